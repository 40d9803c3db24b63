/*
 * Reads fixed-size fields from an open file by position. ReadAt fetches an exact byte count with
 * pread, which leaves the descriptor's offset alone. Number assembles an unsigned integer in
 * either byte order, and NumberAt combines the two. HasWave64Guid checks the tail of a chunk's
 * 16-byte id.
 */
#include "host/vardek-render/FileChunks.h"

#include <unistd.h>

#include <limits>

bool ReadAt(int descriptor, uint64_t at, uint8_t* into, size_t size)
{
    // Offsets beyond what off_t holds are refused before the cast, and a short read counts as
    // failure.
    return at <= static_cast<uint64_t>(std::numeric_limits<off_t>::max()) &&
           pread(descriptor, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

uint64_t Number(const uint8_t* bytes, size_t size, bool bigEndian)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        // Bytes 01 02 give 0x0102 big-endian and 0x0201 little-endian. size must be at most 8 for
        // the value to fit.
        value = value << 8 | bytes[bigEndian ? i : size - 1 - i];
    }
    return value;
}

std::optional<uint64_t> NumberAt(int descriptor, uint64_t at, size_t size, bool bigEndian)
{
    // Eight bytes, so size must not exceed 8.
    uint8_t bytes[8];
    if (!ReadAt(descriptor, at, bytes, size)) {
        return std::nullopt;
    }
    return Number(bytes, size, bigEndian);
}

bool HasWave64Guid(const Chunk& chunk)
{
    static const uint8_t kRest[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    // Only the 12 bytes after the first four are compared. The first four are left for Named to
    // match against a RIFF name.
    return std::memcmp(chunk.id + 4, kRest, sizeof kRest) == 0;
}
