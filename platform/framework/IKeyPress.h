#pragma once

// A key press from the page, as the editor delegate's key handlers receive it.
struct IKeyPress {
    int VK = 0;             // virtual-key code
    char utf8[5] = {};      // at most four bytes of the key's text, zero-terminated
    bool S = false;         // shift
    bool C = false;         // control
    bool A = false;         // alt
};

// Browser key code to virtual-key code: the codes both sides share pass unchanged, keypad digits become the digit
// keys, everything else is 0.
int VirtualKeyFromBrowserKeyCode(int keyCode);
