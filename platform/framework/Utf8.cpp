/*
 * Decodes UTF-8 one sequence at a time and encodes code points as UTF-16, so a caller can convert
 * text piece by piece and put U+FFFD in place of bad sequences.
 */
#include "platform/framework/Utf8.h"

Utf8Sequence ReadUtf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t expected = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        expected = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        expected = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        expected = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return {0, 1, false};
    }
    std::size_t length = 1;
    // Stops at the end of the text or at the first byte that is not a continuation byte. For E2 82
    // 41 the result spans two bytes and is invalid, and reading resumes at 41.
    for (; length < expected && at + length < text.size(); ++length) {
        const auto next = static_cast<unsigned char>(text[at + length]);
        if ((next & 0xC0) != 0x80) break;
        code = (code << 6) | (next & 0x3F);
    }
    // An overlong form such as C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so
    // it is invalid.
    const bool valid = length == expected && code >= smallest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return {code, length, valid};
}

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        // For U+1F600, 0xF600 splits into a high part of 0x3D and a low part of 0x200, giving D83D
        // DE00.
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}
