#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Standard base64 (A-Z a-z 0-9 + /), padded with "=" to a multiple of four characters.
std::string Base64Encode(const void* data, std::size_t size);
inline std::string Base64Encode(std::string_view text) { return Base64Encode(text.data(), text.size()); }

// The page's decoder, lenient on purpose: the result always holds floor(3 * L / 4) bytes for a text of L characters.
// Decoding stops at the first character outside the alphabet ("=" included) or when the buffer is full; what was
// not decoded stays zero. So "MQ==" gives 0x31 0x00 0x00, and garbage gives what came before it.
std::vector<std::uint8_t> Base64DecodeLenient(std::string_view text);
