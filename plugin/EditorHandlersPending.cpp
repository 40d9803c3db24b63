// TEMPORARY: stand-in definitions of the editor-side members of VardekTolvanic, so the plug-in links before the
// editor side exists. Whoever adds the real definitions under editor/ deletes each one from here (and this file
// with the last of them, together with its line in plugin/CMakeLists.txt).
#include "plugin/VardekTolvanic.h"

void VardekTolvanic::LoadEmbeddedPage() {}
