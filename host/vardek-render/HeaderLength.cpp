#include "host/vardek-render/HeaderLength.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// Chunks looked at before the audio's: enough for any header a writer adds, few enough for a damaged one.
constexpr int kMostChunks = 64;

bool ReadAt(int descriptor, uint64_t at, uint8_t* into, size_t size)
{
    return pread(descriptor, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

uint64_t Number(const uint8_t* bytes, int size, bool bigEndian)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = value << 8 | bytes[bigEndian ? i : size - 1 - i];
    }
    return value;
}

// What a 32-bit size field holds when the writer could not go back to fill it in.
bool DeclaresNone(uint64_t size)
{
    return size == 0 || size == 0xFFFFFFFF;
}

// The bytes of one frame where every frame has the same size; 0 where it varies.
int BytesPerFrame(const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return info.channels;
    case SF_FORMAT_PCM_16:
        return 2 * info.channels;
    case SF_FORMAT_PCM_24:
        return 3 * info.channels;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4 * info.channels;
    case SF_FORMAT_DOUBLE:
        return 8 * info.channels;
    default:
        return 0;
    }
}

// The size of the "data" chunk of a RIFF, RIFX or RF64 file, whose chunks have a 4-byte name and size and are
// padded to even sizes; RF64 keeps the size in its "ds64" chunk.
std::optional<uint64_t> RiffDataBytes(int descriptor)
{
    uint8_t header[12];
    if (!ReadAt(descriptor, 0, header, sizeof header) || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    const bool bigEndian = std::memcmp(header, "RIFX", 4) == 0;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0 || std::memcmp(header, "BW64", 4) == 0;
    std::optional<uint64_t> ds64Data;
    uint64_t at = sizeof header;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        uint8_t head[8];
        if (!ReadAt(descriptor, at, head, sizeof head)) {
            return std::nullopt;
        }
        const uint64_t size = Number(head + 4, 4, bigEndian);
        if (rf64 && std::memcmp(head, "ds64", 4) == 0) {
            uint8_t sizes[16];  // of the whole file, then of the audio
            if (!ReadAt(descriptor, at + 8, sizes, sizeof sizes)) {
                return std::nullopt;
            }
            ds64Data = Number(sizes + 8, 8, false);
        }
        if (std::memcmp(head, "data", 4) == 0) {
            if (rf64 && size == 0xFFFFFFFF) {
                return ds64Data;
            }
            return DeclaresNone(size) ? std::nullopt : std::optional<uint64_t>(size);
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// Wave64: chunks named by 16-byte GUIDs, with 8-byte sizes that count their own 24-byte head, aligned to 8 bytes.
std::optional<uint64_t> Wave64DataBytes(int descriptor)
{
    static const uint8_t kData[16] = {'d', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11,
                                      0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    uint64_t at = 40;  // behind the riff and wave GUIDs and the file's size
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        uint8_t head[24];
        if (!ReadAt(descriptor, at, head, sizeof head)) {
            return std::nullopt;
        }
        const uint64_t size = Number(head + 16, 8, false);
        if (size < sizeof head) {
            return std::nullopt;
        }
        if (std::memcmp(head, kData, sizeof kData) == 0) {
            return size - sizeof head;
        }
        at += (size + 7) & ~uint64_t{7};
    }
    return std::nullopt;
}

// AIFF and AIFC count the frames in their "COMM" chunk (packets, for the compressed encodings).
std::optional<long long> AiffFrames(int descriptor)
{
    uint64_t at = 12;  // behind "FORM", its size and "AIFF" or "AIFC"
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        uint8_t head[14];  // a chunk's name and size, and for "COMM" the channels and frames
        if (!ReadAt(descriptor, at, head, sizeof head)) {
            return std::nullopt;
        }
        const uint64_t size = Number(head + 4, 4, true);
        if (std::memcmp(head, "COMM", 4) == 0) {
            return static_cast<long long>(Number(head + 10, 4, true));
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// AU: ".snd" (or "dns." little-endian), the audio's offset, then its size.
std::optional<uint64_t> AuDataBytes(int descriptor)
{
    uint8_t header[12];
    if (!ReadAt(descriptor, 0, header, sizeof header)) {
        return std::nullopt;
    }
    const uint64_t size = Number(header + 8, 4, std::memcmp(header, ".snd", 4) == 0);
    return DeclaresNone(size) ? std::nullopt : std::optional<uint64_t>(size);
}

}  // namespace

std::optional<long long> HeaderFrames(int descriptor, const SF_INFO& info)
{
    const int frameBytes = BytesPerFrame(info);
    if (frameBytes == 0) {
        return std::nullopt;
    }
    std::optional<uint64_t> bytes;
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_AIFF:
        return AiffFrames(descriptor);
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        bytes = RiffDataBytes(descriptor);
        break;
    case SF_FORMAT_W64:
        bytes = Wave64DataBytes(descriptor);
        break;
    case SF_FORMAT_AU:
        bytes = AuDataBytes(descriptor);
        break;
    default:
        return std::nullopt;
    }
    if (!bytes) {
        return std::nullopt;
    }
    return static_cast<long long>(*bytes / static_cast<uint64_t>(frameBytes));
}
