/*
 * Builds and parses program files whose header fields are 32-bit big-endian words.
 * BuildFxpChunkProgram writes the header, a zero-padded name field and the chunk. ParseFxpProgram
 * checks the size before each field it reads and dispatches on the format word. It returns either
 * the chunk's state, without the framework's eight-byte header when that is found, or one
 * normalised value per parameter. Both functions rely on the offsets below, so a layout change
 * must be made to both.
 */
#include "platform/framework/FxpFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The first character lands in the most significant byte, so writing the value big-endian puts the
// characters back in order.
constexpr std::uint32_t fourCC(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

constexpr std::uint32_t kChunkMagic = fourCC("CcnK");
constexpr std::uint32_t kOpaqueChunkFormat = fourCC("FPCh");
constexpr std::uint32_t kParameterFormat = fourCC("FxCk");
// Seven four-byte words fill bytes 0 to 27, the name field bytes 28 to 55 and the chunk size bytes
// 56 to 59, which is why the header is 60 bytes.
constexpr std::size_t kNameOffset = 28;
constexpr std::size_t kNameFieldSize = 28;
constexpr std::size_t kChunkSizeOffset = 56;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift <= 24; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t readBigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t readLittleEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

}  // namespace

void AppendFrameworkChunkHeader(std::vector<std::uint8_t>& chunk) {
    appendLittleEndian(chunk, kFrameworkChunkMagic);
    appendLittleEndian(chunk, kFrameworkChunkVersion);
}

std::vector<std::uint8_t> BuildFxpChunkProgram(const FxpProgramHeader& header, const std::vector<std::uint8_t>& chunk) {
    std::vector<std::uint8_t> file;
    file.reserve(kFxpHeaderSize + chunk.size());
    const auto chunkSize = static_cast<std::uint32_t>(chunk.size());
    appendBigEndian(file, kChunkMagic);
    // The chunk size plus the 60 header bytes: a 100-byte chunk gives 160.
    appendBigEndian(file, chunkSize + static_cast<std::uint32_t>(kFxpHeaderSize));
    appendBigEndian(file, kOpaqueChunkFormat);
    appendBigEndian(file, 1);
    appendBigEndian(file, header.pluginId);
    appendBigEndian(file, header.pluginVersion);
    appendBigEndian(file, header.numParams);
    // Zero-filled and given at most 27 bytes, so the field always ends in a zero byte, where the
    // parser stops.
    std::uint8_t name[kNameFieldSize] = {};
    std::memcpy(name, header.presetName.data(), std::min(header.presetName.size(), kNameFieldSize - 1));
    file.insert(file.end(), name, name + kNameFieldSize);
    appendBigEndian(file, chunkSize);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

std::optional<FxpProgram> ParseFxpProgram(const std::uint8_t* bytes, std::size_t size, std::uint32_t pluginId,
                                          std::size_t numParams, FxpRefusal* why) {
    const auto refuse = [why](FxpRefusal reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (size < 20) {
        // Its magic as far as it goes: a program cut short; anything else is some other file.
        const std::size_t held = std::min<std::size_t>(size, 4);
        const bool begun = std::equal(bytes, bytes + held, "CcnK");
        return refuse(begun ? FxpRefusal::CutShort : FxpRefusal::NotThisPlugins);
    }
    // The format version at offset 12 must be 1 and the identifier at offset 16 must match.
    if (readBigEndian(bytes) != kChunkMagic || readBigEndian(bytes + 12) != 1 ||
        readBigEndian(bytes + 16) != pluginId) {
        return refuse(FxpRefusal::NotThisPlugins);
    }
    const std::uint32_t format = readBigEndian(bytes + 8);
    FxpProgram program;
    if (format == kOpaqueChunkFormat) {
        if (size < kFxpHeaderSize) return refuse(FxpRefusal::CutShort);
        const std::size_t chunkSize = readBigEndian(bytes + kChunkSizeOffset);
        // The chunk size is compared with the bytes left rather than added to the offset, so a
        // huge size field cannot wrap; a 100-byte file allows a chunk of at most 40 bytes.
        if (chunkSize > size - kFxpHeaderSize) return refuse(FxpRefusal::CutShort);
        const std::uint8_t* chunk = bytes + kFxpHeaderSize;
        // Only the magic is checked, not the version; a chunk without the magic is kept whole as
        // state.
        const bool framed = chunkSize >= 8 && readLittleEndian(chunk) == kFrameworkChunkMagic;
        const std::uint8_t* state = framed ? chunk + 8 : chunk;
        program.isChunk = true;
        program.state.assign(state, chunk + chunkSize);
    } else if (format == kParameterFormat) {
        // Parameter values start at offset 56, where a chunk file keeps its size; a 64-byte file
        // holds at most 2 of them.
        if (size < kChunkSizeOffset || numParams > (size - kChunkSizeOffset) / 4) return refuse(FxpRefusal::CutShort);
        for (std::size_t i = 0; i < numParams; ++i) {
            const std::uint32_t raw = readBigEndian(bytes + kChunkSizeOffset + 4 * i);
            float value;
            // The big-endian word's bits become the float as they stand.
            std::memcpy(&value, &raw, sizeof value);
            if (!(value >= 0.0f && value <= 1.0f)) return refuse(FxpRefusal::ValueOutOfRange);  // NaN fails both
            program.normalisedValues.push_back(value);
        }
    } else {
        return refuse(FxpRefusal::NotThisPlugins);
    }
    if (size >= kChunkSizeOffset) {
        const std::uint8_t* field = bytes + kNameOffset;
        program.name.assign(field, std::find(field, field + kNameFieldSize, 0));
    }
    if (why) *why = FxpRefusal::None;
    return program;
}
