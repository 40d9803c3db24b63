/*
 * Encodes bytes three at a time into four alphabet characters, padding a last one or two bytes
 * with "=", and decodes by shifting six bits per character into an accumulator and emitting a byte
 * whenever eight are ready.
 */
#include "platform/framework/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    if (const std::size_t rest = size - i; rest > 0) {
        // One leftover byte fills two sextets and two fill three: "M" (0x4D) gives "TQ==" and "Ma"
        // gives "TWE=".
        const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<std::uint8_t> Base64DecodeLenient(std::string_view text) {
    // Sized from the text length alone, so padding and trailing garbage still count: "MQ==" makes
    // three bytes.
    std::vector<std::uint8_t> buffer(3 * text.size() / 4, 0);
    std::size_t written = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (char c : text) {
        if (written == buffer.size()) break;
        const int sextet = sextetOf(c);
        if (sextet < 0) break;
        // Only the low bitCount + 8 bits are ever read, so the bits shifted out of the 32-bit
        // accumulator do not matter.
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        bitCount += 6;
        // The leftover bits wait for the next character: after "MQ", 12 bits give 0x31 and 4 zero
        // bits remain.
        if (bitCount >= 8) {
            bitCount -= 8;
            buffer[written++] = static_cast<std::uint8_t>((bits >> bitCount) & 0xFF);
        }
    }
    return buffer;
}
