#include "editor/PresetPath.h"

namespace {

struct SequenceRule {
    int length;                           // 0: no character starts with this byte
    unsigned char secondLow, secondHigh;  // the second byte's range; the bytes after it are 80..BF
};

// The well-formed UTF-8 sequences, by lead byte: this rules out stray continuation bytes, overlong forms,
// surrogates and values past U+10FFFF.
SequenceRule sequenceRule(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// C0, DEL and C1 (U+0080 to U+009F, encoded C2 80 to C2 9F): none belongs in a file name.
bool isControlCharacter(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    return lead == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

bool isValidUtf8WithoutControls(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const SequenceRule rule = sequenceRule(static_cast<unsigned char>(text[at]));
        if (rule.length == 0 || text.size() - at < static_cast<std::size_t>(rule.length)) return false;
        const std::string_view sequence = text.substr(at, static_cast<std::size_t>(rule.length));
        for (std::size_t i = 1; i < sequence.size(); ++i) {
            const auto byte = static_cast<unsigned char>(sequence[i]);
            const unsigned char low = i == 1 ? rule.secondLow : 0x80;
            const unsigned char high = i == 1 ? rule.secondHigh : 0xBF;
            if (byte < low || byte > high) return false;
        }
        if (isControlCharacter(sequence)) return false;
        at += sequence.size();
    }
    return true;
}

}  // namespace

std::optional<std::string> UserPresetPath(const std::string& folder, std::string_view pageText) {
    if (pageText == "." || pageText == "..") return std::nullopt;
    if (pageText.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
    if (!isValidUtf8WithoutControls(pageText) || IsReservedOnPlatform(pageText)) return std::nullopt;
    return folder + "/" + std::string(pageText) + ".fxp";
}
