#include "host/vardek-render/HeaderLength.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "host/vardek-render/FileChunks.h"

namespace {

// More bytes, or frames, than any disk holds.
constexpr uint64_t kBeyondAnyDisk = uint64_t{1} << 62;

// The unit the audio comes in: a frame, or for the block codecs a block of several frames.
struct Blocks {
    uint64_t bytes = 0;  // 0 where frames vary in size, or the encoding is not one checked here
    uint64_t frames = 1;
};

// Where the header says the audio lies and how many bytes of it it states.
struct Audio {
    uint64_t start = 0;
    uint64_t bytes = 0;
    Blocks blocks;
};

Blocks FixedFrames(const SF_INFO& info)
{
    const auto channels = static_cast<uint64_t>(std::max(info.channels, 0));
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return {channels};
    case SF_FORMAT_PCM_16:
        return {2 * channels};
    case SF_FORMAT_PCM_24:
        return {3 * channels};
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return {4 * channels};
    case SF_FORMAT_DOUBLE:
        return {8 * channels};
    default:
        return {};
    }
}

bool IsBlockCodec(const SF_INFO& info)
{
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_IMA_ADPCM || encoding == SF_FORMAT_MS_ADPCM || encoding == SF_FORMAT_GSM610;
}

// See the header: what streaming writers leave where the size goes.
bool IsPlaceholder(uint64_t bytes, uint64_t blockBytes)
{
    if (bytes == 0 || bytes >= kBeyondAnyDisk) {
        return true;
    }
    for (const uint64_t written : {0x7F000000u, 0x7FFFF000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        if (bytes == written || bytes == written - written % blockBytes) {
            return true;
        }
    }
    return false;
}

// A block codec's block size and frames per block, as its WAVE format chunk gives them.
Blocks CodecBlocks(int descriptor, const Chunk& format, bool bigEndian)
{
    constexpr uint64_t kBlockAlign = 12, kSamplesPerBlock = 18;
    if (format.size < kSamplesPerBlock + 2) {
        return {};
    }
    const auto bytes = NumberAt(descriptor, format.content + kBlockAlign, 2, bigEndian);
    const auto frames = NumberAt(descriptor, format.content + kSamplesPerBlock, 2, bigEndian);
    if (!bytes || !frames || *bytes == 0 || *frames == 0) {
        return {};
    }
    return {*bytes, *frames};
}

// RIFF, RIFX and RF64 (which keeps the size of large audio in its "ds64" chunk), and Wave64, whose chunks are named
// by GUIDs that begin with the RIFF names.
std::optional<Audio> WaveAudio(int descriptor, const SF_INFO& info)
{
    uint8_t header[12];
    if (!ReadAt(descriptor, 0, header, sizeof header)) {
        return std::nullopt;
    }
    const bool wave64 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_W64;
    const bool bigEndian = std::memcmp(header, "RIFX", 4) == 0;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0 || std::memcmp(header, "BW64", 4) == 0;
    if (!wave64 && std::memcmp(header + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    const ChunkLayout layout = wave64 ? kWave64Chunks : ChunkLayout{12, 4, 4, bigEndian, false, 2};
    std::optional<Chunk> format;
    std::optional<uint64_t> ds64Bytes;
    std::optional<Audio> audio;
    ForEachChunk(descriptor, layout, [&](const Chunk& chunk) {
        if (wave64 && !HasWave64Guid(chunk)) {
            return true;
        }
        if (Named(chunk, "fmt ")) {
            format = chunk;
        } else if (rf64 && Named(chunk, "ds64")) {
            ds64Bytes = NumberAt(descriptor, chunk.content + 8, 8, false);  // behind the whole file's size
        } else if (Named(chunk, "data")) {
            const bool inDs64 = rf64 && chunk.size == 0xFFFFFFFF;
            if (!inDs64 || ds64Bytes) {
                audio = Audio{chunk.content, inDs64 ? *ds64Bytes : chunk.size, Blocks{}};
            }
            return false;
        }
        return true;
    });
    if (!audio) {
        return std::nullopt;
    }
    if (IsBlockCodec(info)) {
        audio->blocks = format ? CodecBlocks(descriptor, *format, bigEndian) : Blocks{};
    } else {
        audio->blocks = FixedFrames(info);
    }
    return audio;
}

// AIFF and AIFC count the frames in "COMM"; the audio follows an offset at the start of "SSND".
std::optional<Audio> AiffAudio(int descriptor, const SF_INFO& info)
{
    std::optional<uint64_t> frames, start;
    ForEachChunk(descriptor, {12, 4, 4, true, false, 2}, [&](const Chunk& chunk) {
        if (Named(chunk, "COMM")) {
            frames = NumberAt(descriptor, chunk.content + 2, 4, true);  // behind the channel count
        } else if (Named(chunk, "SSND")) {
            if (const auto offset = NumberAt(descriptor, chunk.content, 4, true)) {
                start = chunk.content + 8 + *offset;  // behind the offset and the block size
            }
        }
        return !frames || !start;
    });
    const Blocks blocks = FixedFrames(info);
    if (!frames || !start) {
        return std::nullopt;
    }
    return Audio{*start, *frames * blocks.bytes, blocks};
}

// AU: ".snd" (or "dns." little-endian), where the audio starts, then its size.
std::optional<Audio> AuAudio(int descriptor, const SF_INFO& info)
{
    uint8_t header[12];
    if (!ReadAt(descriptor, 0, header, sizeof header)) {
        return std::nullopt;
    }
    const bool bigEndian = std::memcmp(header, ".snd", 4) == 0;
    return Audio{Number(header + 4, 4, bigEndian), Number(header + 8, 4, bigEndian), FixedFrames(info)};
}

// CAF: the "data" chunk begins with a count of edits.
std::optional<Audio> CafAudio(int descriptor, const SF_INFO& info)
{
    std::optional<Audio> audio;
    ForEachChunk(descriptor, {8, 4, 8, true, false, 1}, [&](const Chunk& chunk) {
        if (Named(chunk, "data") && chunk.size >= 4) {
            audio = Audio{chunk.content + 4, chunk.size - 4, FixedFrames(info)};
        }
        return !Named(chunk, "data");
    });
    return audio;
}

bool IsAlac(const SF_INFO& info)
{
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_ALAC_16 || encoding == SF_FORMAT_ALAC_20 || encoding == SF_FORMAT_ALAC_24 ||
           encoding == SF_FORMAT_ALAC_32;
}

// ALAC in CAF: the packet table states the frames. libsndfile reads packets only as far as they go, so its own count
// shows a cut.
std::optional<StatedLength> AlacLength(int descriptor)
{
    std::optional<uint64_t> frames;
    ForEachChunk(descriptor, {8, 4, 8, true, false, 1}, [&](const Chunk& chunk) {
        if (Named(chunk, "pakt")) {
            frames = NumberAt(descriptor, chunk.content + 8, 8, true);  // behind the count of packets
        }
        return !frames;
    });
    if (!frames || *frames == 0 || *frames >= kBeyondAnyDisk) {
        return std::nullopt;
    }
    return StatedLength{static_cast<long long>(*frames), static_cast<long long>(*frames)};
}

// The bytes the file holds from at on; nothing where its size cannot be known.
std::optional<uint64_t> BytesFrom(int descriptor, uint64_t at)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    const auto fileBytes = static_cast<uint64_t>(status.st_size);
    return fileBytes > at ? fileBytes - at : 0;
}

std::optional<StatedLength> LengthOf(int descriptor, const Audio& audio)
{
    const Blocks& blocks = audio.blocks;
    if (blocks.bytes == 0 || IsPlaceholder(audio.bytes, blocks.bytes) ||
        audio.bytes / blocks.bytes > static_cast<uint64_t>(std::numeric_limits<long long>::max()) / blocks.frames) {
        return std::nullopt;
    }
    const auto available = BytesFrom(descriptor, audio.start);
    if (!available) {
        return std::nullopt;
    }
    const uint64_t held = std::min(audio.bytes, *available);
    const auto frames = [&](uint64_t bytes) { return static_cast<long long>(bytes / blocks.bytes * blocks.frames); };
    return StatedLength{frames(audio.bytes), frames(held)};
}

}  // namespace

std::optional<StatedLength> HeaderLength(int descriptor, const SF_INFO& info)
{
    std::optional<Audio> audio;
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
        audio = WaveAudio(descriptor, info);
        break;
    case SF_FORMAT_AIFF:
        audio = AiffAudio(descriptor, info);
        break;
    case SF_FORMAT_AU:
        audio = AuAudio(descriptor, info);
        break;
    case SF_FORMAT_CAF:
        if (IsAlac(info)) {
            return AlacLength(descriptor);
        }
        audio = CafAudio(descriptor, info);
        break;
    default:
        break;
    }
    return audio ? LengthOf(descriptor, *audio) : std::nullopt;
}

std::optional<AudioSpan> WaveAudioSpan(int descriptor, const SF_INFO& info)
{
    const auto audio = WaveAudio(descriptor, info);
    const auto available = audio ? BytesFrom(descriptor, audio->start) : std::nullopt;
    if (!available) {
        return std::nullopt;
    }
    return AudioSpan{audio->start, IsPlaceholder(audio->bytes, 1) ? *available : std::min(audio->bytes, *available)};
}
