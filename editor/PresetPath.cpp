#include "editor/PresetPath.h"

#include "editor/VisibleName.h"
#include "platform/framework/Utf8.h"

namespace {

// C0, DEL and C1: none belongs in a file name.
bool isControlCharacter(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

bool isValidUtf8WithoutControls(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = ReadUtf8(text, at);
        if (!sequence.valid || isControlCharacter(sequence.code)) return false;
        at += sequence.length;
    }
    return true;
}

}  // namespace

std::optional<std::string> UserPresetPath(const std::string& folder, std::string_view pageText) {
    if (pageText == "." || pageText == "..") return std::nullopt;
    if (pageText.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
    // An empty name would be a hidden ".fxp", one that shows nothing a row of nothing.
    if (!isValidUtf8WithoutControls(pageText) || ShowsNothing(pageText) || IsReservedOnPlatform(pageText)) {
        return std::nullopt;
    }
    return folder + "/" + std::string(pageText) + ".fxp";
}

std::optional<std::string> UserPresetPathForSaving(const std::string& folder, std::string_view pageText) {
    return UserPresetPath(folder, TrimInvisibleEnds(pageText));
}
