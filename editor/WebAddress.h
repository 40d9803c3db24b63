#pragma once

#include <string_view>

// True for an address whose scheme is http or https (in any letter case), the only kind the editor hands to the
// system's browser.
bool IsWebAddress(std::string_view address);
