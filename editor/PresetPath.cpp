#include "editor/PresetPath.h"

namespace {

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// C0 and DEL are checked on the page's bytes; C1 controls (U+0080 to U+009F) arrive as single bytes too.
bool isControlByte(unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F); }

}  // namespace

std::optional<std::string> UserPresetPath(const std::string& folder, std::string_view pageText) {
    if (pageText == "." || pageText == "..") return std::nullopt;
    for (const char c : pageText) {
        if (c == '/' || c == '\\' || isControlByte(static_cast<unsigned char>(c))) return std::nullopt;
    }
    const std::string name = latin1ToUtf8(pageText);
    if (IsReservedOnPlatform(name)) return std::nullopt;
    return folder + "/" + name + ".fxp";
}
