#include "host/vardek-render/Wave64Encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/vardek-render/FileChunks.h"

namespace {

constexpr uint8_t kRiffGuid[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                   0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr uint8_t kWaveGuid[16] = {'w', 'a', 'v', 'e', 0xF3, 0xAC, 0xD3, 0x11,
                                   0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// A sub-format GUID that stands for a plain format tag holds the tag in its first two bytes, then one of these:
// the plain encodings', and those of ambisonic B-format audio.
constexpr uint8_t kTagGuidRests[][14] = {
    {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71},
    {0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00},
};
constexpr uint16_t kExtensibleTag = 0xFFFE;

constexpr char kUnsupported[] = "its Wave64 header names an unsupported encoding: ";

// Within the format chunk.
constexpr size_t kBitsAt = 14, kSubFormatAt = 24, kExtensibleBytes = 40;

// The encodings whose plain format chunk is the extensible one's first 16 bytes, in the bytes a sample takes that
// libsndfile reads them in.
struct PlainEncoding {
    uint16_t tag;
    const char* name;
    int sampleBytes[4];  // 0 for none
};
constexpr PlainEncoding kPlainEncodings[] = {
    {0x0001, "PCM", {1, 2, 3, 4}},
    {0x0003, "float", {4, 8}},
    {0x0006, "A-law", {1}},
    {0x0007, "mu-law", {1}},
};

bool TakesWidth(const PlainEncoding& encoding, int bits)
{
    const int bytes = (bits + 7) / 8;
    return bits > 0 && std::find(std::begin(encoding.sampleBytes), std::end(encoding.sampleBytes), bytes) !=
                           std::end(encoding.sampleBytes);
}

// The plain tag an extensible format chunk's sub-format names, or why it cannot be read.
Wave64Encoding FromSubFormat(const uint8_t* format, uint64_t tagAt)
{
    const uint8_t* subFormat = format + kSubFormatAt;
    const auto refused = [&](const std::string& what) { return Wave64Encoding{tagAt, 0, kUnsupported + what}; };
    if (std::none_of(std::begin(kTagGuidRests), std::end(kTagGuidRests),
                     [&](const uint8_t* rest) { return std::memcmp(subFormat + 2, rest, 14) == 0; })) {
        return refused("an unknown sub-format GUID");
    }
    const auto tag = static_cast<uint16_t>(Number(subFormat, 2, false));
    const auto plain = std::find_if(std::begin(kPlainEncodings), std::end(kPlainEncodings),
                                    [&](const PlainEncoding& encoding) { return encoding.tag == tag; });
    if (plain == std::end(kPlainEncodings)) {
        char text[32];
        std::snprintf(text, sizeof text, "sub-format 0x%04X", tag);
        return refused(text);
    }
    const auto bits = static_cast<int>(Number(format + kBitsAt, 2, false));
    if (!TakesWidth(*plain, bits)) {
        return refused(std::to_string(bits) + "-bit " + plain->name);
    }
    return Wave64Encoding{tagAt, tag, ""};
}

}  // namespace

std::optional<Wave64Encoding> ExtensibleWave64(int descriptor)
{
    uint8_t head[40];
    if (!ReadAt(descriptor, 0, head, sizeof head) || std::memcmp(head, kRiffGuid, 16) != 0 ||
        std::memcmp(head + 24, kWaveGuid, 16) != 0) {
        return std::nullopt;
    }
    std::optional<Chunk> chunk;
    ForEachChunk(descriptor, kWave64Chunks, [&](const Chunk& each) {
        if (HasWave64Guid(each) && Named(each, "fmt ")) {
            chunk = each;
        }
        return !chunk;
    });
    uint8_t format[kExtensibleBytes];
    if (!chunk || chunk->size < 2 || !ReadAt(descriptor, chunk->content, format, 2) ||
        Number(format, 2, false) != kExtensibleTag) {
        return std::nullopt;
    }
    if (chunk->size < kExtensibleBytes || !ReadAt(descriptor, chunk->content, format, kExtensibleBytes)) {
        return Wave64Encoding{chunk->content, 0, "its Wave64 format chunk ends before the sub-format it announces"};
    }
    return FromSubFormat(format, chunk->content);
}

std::string PipedWave64SubFormat(SNDFILE* file)
{
    // Only the library's account of the header tells what it held, also where it refused it. In it, Wave64's chunk
    // names are lower case, RIFF's upper case.
    char log[16384] = "";
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string account = log;
    const size_t extensible = account.find("=> WAVE_FORMAT_EXTENSIBLE");
    if (account.find("\nriff : ") == std::string::npos || extensible == std::string::npos) {
        return "";
    }
    const std::string named = "    format : ";
    const size_t at = account.find(named, extensible);
    if (at == std::string::npos) {
        return "unknown";
    }
    const size_t start = at + named.size();
    const std::string subFormat = account.substr(start, account.find('\n', start) - start);
    return subFormat.rfind("pcm", 0) == 0 ? "" : subFormat;
}
