#include "editor/PageKeys.h"

#include "platform/win32/Win32.h"

// The host window already receives its space-bar key-down from the page's "kp32" message; this post goes to the
// posting thread's own queue (no window), as the editor has always done.
bool PassPageKeyDown(int virtualKeyCode) {
    if (virtualKeyCode != static_cast<int>(VK_SPACE)) return false;
    PostMessageA(nullptr, WM_KEYDOWN, VK_SPACE, 0);
    return true;
}

bool PassPageKeyUp(int) { return true; }
