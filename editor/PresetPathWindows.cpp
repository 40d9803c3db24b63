/*
 * Decides which preset names Windows will not take as file names. A name is refused when it holds
 * a character Windows forbids in file names, or when its part before the first dot, without
 * trailing spaces, is a device name in any letter case.
 */
#include "editor/PresetPath.h"

#include <array>
#include <cctype>

namespace {

// Compares byte by byte through std::toupper, so the sizes must agree first; "con" and "CON" are
// equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Windows treats these as devices whatever follows the first dot and whatever the case: "con.fxp" is the console.
bool isDeviceName(std::string_view name) {
    // With no dot, find gives npos and substr keeps the whole name. Trailing spaces are dropped
    // because Windows ignores them, so "CON .x" still yields "CON".
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> kDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const auto device : kDevices) {
        if (equalsIgnoringCase(stem, device)) return true;
    }
    static constexpr std::array<std::string_view, 12> kPortDigits{"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                                  "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    for (const std::string_view port : {std::string_view("COM"), std::string_view("LPT")}) {
        // A stem must have at least one byte after the prefix, and that remainder must equal one
        // whole entry: "COM1" matches, while "COM", "COM0" and "COM10" do not.
        if (stem.size() < 4 || !equalsIgnoringCase(stem.substr(0, 3), port)) continue;
        for (const auto digit : kPortDigits) {
            if (stem.substr(3) == digit) return true;
        }
    }
    return false;
}

}  // namespace

bool IsReservedOnPlatform(std::string_view name) {
    // These are the characters Windows forbids in file names; the separators are already refused
    // for both platforms.
    if (name.find_first_of("<>:\"|?*") != std::string_view::npos) return true;
    return isDeviceName(name);
}
