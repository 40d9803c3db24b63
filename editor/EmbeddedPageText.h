#pragma once

#include <cstddef>

// The editor page as one line of standard base64 text, generated from the page at build time and followed by a
// zero byte. The length excludes that zero byte.
extern const char kEmbeddedPageText[];
extern const std::size_t kEmbeddedPageTextLength;
