#pragma once

// What the editor does with a key pressed or released in the page, by virtual-key code. The answer tells whether
// the key was handled. One definition per platform.
bool PassPageKeyDown(int virtualKeyCode);
bool PassPageKeyUp(int virtualKeyCode);
