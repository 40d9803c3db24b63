#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

// The chunks WAVE, Wave64, AIFF and CAF files are made of, read from the file itself.

// Chunks looked at before the one sought: enough for any header a writer adds, few enough for a damaged one.
constexpr int kMostChunks = 64;

// False where the file ends before size bytes from at.
bool ReadAt(int descriptor, uint64_t at, uint8_t* into, size_t size);
uint64_t Number(const uint8_t* bytes, size_t size, bool bigEndian);
std::optional<uint64_t> NumberAt(int descriptor, uint64_t at, size_t size, bool bigEndian);

struct ChunkLayout {
    uint64_t first;     // where the first chunk's head lies
    size_t idBytes;     // 4, or a Wave64 GUID's 16
    size_t sizeBytes;   // 4 or 8
    bool bigEndian;
    bool sizeHasHead;   // Wave64 counts a chunk's head in its size
    uint64_t align;     // chunks begin at multiples of this
};

// Wave64's chunks follow the file's 40-byte head.
constexpr ChunkLayout kWave64Chunks{40, 16, 8, false, true, 8};

struct Chunk {
    uint8_t id[16];
    uint64_t content;  // where its content begins
    uint64_t size;     // of its content
};

inline bool Named(const Chunk& chunk, const char* name)
{
    return std::memcmp(chunk.id, name, 4) == 0;
}

// Whether a Wave64 chunk's GUID is one of those that begin with a RIFF chunk's name.
bool HasWave64Guid(const Chunk& chunk);

// Calls visit with each chunk in turn, until it returns false, the chunks end or one cannot be read.
template <typename Visit>
void ForEachChunk(int descriptor, const ChunkLayout& layout, Visit visit)
{
    const size_t headBytes = layout.idBytes + layout.sizeBytes;
    uint64_t at = layout.first;
    for (int count = 0; count < kMostChunks; ++count) {
        uint8_t head[24];
        if (!ReadAt(descriptor, at, head, headBytes)) {
            return;
        }
        Chunk chunk{};
        std::memcpy(chunk.id, head, layout.idBytes);
        chunk.content = at + headBytes;
        chunk.size = Number(head + layout.idBytes, layout.sizeBytes, layout.bigEndian);
        if (layout.sizeHasHead) {
            if (chunk.size < headBytes) {
                return;
            }
            chunk.size -= headBytes;
        }
        if (!visit(chunk)) {
            return;
        }
        const uint64_t end = chunk.content + chunk.size;
        const uint64_t next = end + (layout.align - end % layout.align) % layout.align;
        if (end < chunk.content || next <= at) {  // beyond what any file holds
            return;
        }
        at = next;
    }
}
