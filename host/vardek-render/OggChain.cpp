#include "host/vardek-render/OggChain.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

bool IsChainedOgg(int descriptor)
{
    // Each page: "OggS", a version, flags (0x02 the first page of a stream), positions, a count of segments and
    // their sizes, then the segments.
    constexpr ssize_t kHeadBytes = 27;
    uint8_t page[kHeadBytes + 255];
    bool pastTheStarts = false;
    for (off_t at = 0;;) {
        if (pread(descriptor, page, kHeadBytes, at) != kHeadBytes || std::memcmp(page, "OggS", 4) != 0) {
            return false;
        }
        const bool starts = (page[5] & 0x02) != 0;
        if (starts && pastTheStarts) {
            return true;
        }
        if (!starts) {
            pastTheStarts = true;
        }
        const ssize_t segments = page[26];
        if (pread(descriptor, page + kHeadBytes, segments, at + kHeadBytes) != segments) {
            return false;
        }
        at += kHeadBytes + segments;
        for (ssize_t i = 0; i < segments; ++i) {
            at += page[kHeadBytes + i];
        }
    }
}
