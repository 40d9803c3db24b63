/*
 * Appends bytes to a vector and reads them back from given positions with a bounds check. Integers
 * and doubles are split into bytes lowest first, so the layout does not depend on the machine's
 * byte order.
 */
#include "platform/framework/IByteChunk.h"

#include <cstring>

IByteChunk::IByteChunk(const uint8_t* data, int size)
{
    // A null pointer or a size of zero or less gives an empty chunk.
    if (data && size > 0) {
        mBytes.assign(data, data + size);
    }
}

void IByteChunk::Resize(int size)
{
    mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
}

int IByteChunk::PutBytes(const void* data, int size)
{
    if (data && size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
    }
    return Size();
}

int IByteChunk::PutInt32(int32_t value)
{
    // Goes through unsigned so the shifts are defined for negative values; 0x01020304 is stored as
    // 04 03 02 01.
    const auto bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    return PutBytes(bytes, 4);
}

int IByteChunk::PutDouble(double value)
{
    // The double's bit pattern is copied whole, then written lowest byte first.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    return PutBytes(bytes, 8);
}

int IByteChunk::GetBytes(void* out, int size, int startPos) const
{
    // The sum is formed in 64 bits so a startPos near INT_MAX cannot overflow; in a 10-byte chunk,
    // 4 bytes from position 8 reach 12 and are refused.
    if (startPos < 0 || size < 0 || static_cast<int64_t>(startPos) + size > static_cast<int64_t>(mBytes.size())) {
        return -1;
    }
    if (size > 0) {
        std::memcpy(out, mBytes.data() + startPos, static_cast<size_t>(size));
    }
    return startPos + size;
}

int IByteChunk::GetInt32(int32_t& out, int startPos) const
{
    uint8_t bytes[4];
    const int pos = GetBytes(bytes, 4, startPos);
    // On failure out is left untouched.
    if (pos >= 0) {
        out = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                   (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    }
    return pos;
}

int IByteChunk::GetDouble(double& out, int startPos) const
{
    uint8_t bytes[8];
    const int pos = GetBytes(bytes, 8, startPos);
    if (pos >= 0) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        }
        std::memcpy(&out, &bits, sizeof out);
    }
    return pos;
}
