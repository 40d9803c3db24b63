#include "editor/PageKeys.h"

// The macOS page sends no key messages; a key that arrives anyway is not handled.
bool PassPageKeyDown(int) { return false; }
bool PassPageKeyUp(int) { return false; }
