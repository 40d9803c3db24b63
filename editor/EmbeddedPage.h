#pragma once

#include <string_view>
#include <vector>

// Decodes stored page text into a fresh zero-filled buffer. Decoding runs from the first character and ends at the
// first one outside the standard base64 alphabet (padding, a line break, the terminating zero); bits of an
// incomplete last group are dropped. The buffer always has room for everything the text can decode to plus one
// zero byte, so the page it holds is a zero-terminated text whether or not the text was padded.
std::vector<char> DecodeStoredPage(std::string_view storedText);
