// TEMPORARY: stand-in definitions of the editor-side members of VardekTolvanic, so the plug-in links before the
// editor side exists. Whoever adds the real definitions under editor/ deletes each one from here (and this file
// with the last of them, together with its line in plugin/CMakeLists.txt).
#include "plugin/VardekTolvanic.h"

void VardekTolvanic::OnEditorOpened()
{
    editorOpen.store(true);
}

void VardekTolvanic::OnIdleTick() {}

bool VardekTolvanic::OnMessageFromPage(int /*msgTag*/, int /*ctrlTag*/, int /*dataSize*/, const void* /*data*/)
{
    return true;
}

EditorPreferences VardekTolvanic::LoadPreferences()
{
    return {};
}

void VardekTolvanic::SavePreferences(const EditorPreferences& /*preferences*/) {}

void VardekTolvanic::ScanUserPresets() {}

void VardekTolvanic::SendAutoSetReadiness() {}

void VardekTolvanic::LoadEmbeddedPage() {}
