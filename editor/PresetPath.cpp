#include "editor/PresetPath.h"

#include "platform/framework/Utf8.h"

namespace {

// C0, DEL and C1: none belongs in a file name.
bool isControlCharacter(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Unicode's white space, less the controls.
bool isBlank(char32_t code) {
    return code == 0x20 || code == 0xA0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 ||
           code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
}

// Valid UTF-8 without controls, and not blank: an empty name would be a hidden ".fxp", a blank one a row of nothing.
bool isVisibleText(std::string_view text) {
    bool visible = false;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = ReadUtf8(text, at);
        if (!sequence.valid || isControlCharacter(sequence.code)) return false;
        visible = visible || !isBlank(sequence.code);
        at += sequence.length;
    }
    return visible;
}

}  // namespace

std::optional<std::string> UserPresetPath(const std::string& folder, std::string_view pageText) {
    if (pageText == "." || pageText == "..") return std::nullopt;
    if (pageText.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
    if (!isVisibleText(pageText) || IsReservedOnPlatform(pageText)) return std::nullopt;
    return folder + "/" + std::string(pageText) + ".fxp";
}
