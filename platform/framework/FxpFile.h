#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Program (".fxp") files: a big-endian program header, then either an opaque chunk ("FPCh") or one big-endian
// float per parameter ("FxCk"). The chunk this framework writes starts with its own little-endian magic and
// version, then the plug-in's state.

constexpr std::uint32_t kFrameworkChunkMagic = 0x70666674;  // "tffp" when read as little-endian bytes
constexpr std::uint32_t kFrameworkChunkVersion = 0x00010000;
constexpr std::size_t kFxpHeaderSize = 60;               // up to and including the chunk size
constexpr std::size_t kFxpMaxFileSize = 16u << 20;      // far above any state this plug-in writes

struct FxpProgramHeader {
    std::uint32_t pluginId = 0;
    std::uint32_t pluginVersion = 0;  // major * 10000 + minor * 100 + patch
    std::uint32_t numParams = 0;
    std::string presetName;           // cut to 27 bytes in the file
};

// Appends the framework's chunk header (magic and version, little-endian) that precedes the plug-in's state.
void AppendFrameworkChunkHeader(std::vector<std::uint8_t>& chunk);

// The whole file for an opaque chunk: header, chunk size, chunk.
std::vector<std::uint8_t> BuildFxpChunkProgram(const FxpProgramHeader& header, const std::vector<std::uint8_t>& chunk);

struct FxpProgram {
    std::string name;                       // the name field up to its first zero byte; empty when absent
    bool isChunk = false;
    std::vector<std::uint8_t> state;        // isChunk: the plug-in's state, behind the framework header if present
    std::vector<float> normalisedValues;    // !isChunk: one per parameter
};

// Why a program file was refused.
enum class FxpRefusal {
    None,
    NotThisPlugins,   // not a program file, or one of another plug-in, format version or format
    CutShort,         // the file ends before what its header promises
    ValueOutOfRange,  // a parameter value that is not finite or lies outside 0..1
    StateRefused,     // the plug-in's state reader refused the chunk (its own reason says why)
};

// Checks the size before every field and refuses (nullopt, and the reason in why where it is given) a file that is
// not a program of this plug-in or does not hold what its header promises: wrong magic, version or identifier, an
// unknown format, a chunk size that reaches past the end, too few parameter values, or a normalised value that is
// not finite or lies outside 0..1.
std::optional<FxpProgram> ParseFxpProgram(const std::uint8_t* bytes, std::size_t size, std::uint32_t pluginId,
                                          std::size_t numParams, FxpRefusal* why = nullptr);
