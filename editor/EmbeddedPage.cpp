#include "editor/EmbeddedPage.h"

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::vector<char> DecodeStoredPage(std::string_view storedText) {
    // Six bits a character; the extra byte is the terminator.
    std::vector<char> buffer(storedText.size() * 6 / 8 + 1, 0);
    std::size_t written = 0;
    unsigned bits = 0;
    int bitCount = 0;
    for (const char c : storedText) {
        const int value = base64Value(c);
        if (value < 0) break;
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            buffer[written++] = static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return buffer;
}
