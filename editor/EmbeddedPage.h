#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Decodes stored page text into a fresh zero-filled buffer. Decoding runs from the first character and ends at the
// first one outside the standard base64 alphabet (padding, a line break, the terminating zero); bits of an
// incomplete last group are dropped. The buffer ends with at least one zero byte even when the text needs no
// padding, so the page it holds is always a zero-terminated text.
std::vector<std::uint8_t> DecodeStoredPage(std::string_view storedText);
