#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One UTF-8 sequence as read from a text: its code point and how many bytes it takes.
struct Utf8Sequence {
    char32_t code;      // meaningful only when valid
    std::size_t length; // at least 1
    bool valid;         // false for stray or cut-short sequences, overlong forms, surrogates and values past U+10FFFF
};

// Reads the sequence that starts at text[at] (at < text.size()). An ill-formed one spans its lead byte and the
// continuation bytes that follow it, so that a reader that puts U+FFFD in its place resumes at the next lead byte.
Utf8Sequence ReadUtf8(std::string_view text, std::size_t at);

// Appends one code point as UTF-16: one unit, or a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t code);
