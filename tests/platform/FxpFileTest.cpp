/*
 * Checks BuildFxpChunkProgram's byte layout and ParseFxpProgram, which returns an empty result for
 * files that are cut short, foreign or hold a value outside 0..1, and sets the optional FxpRefusal
 * out-parameter to say which. Helpers build one valid chunk program and patch single fields in
 * place, so each bad file differs from a good one in just one way. The 28-byte name sits at
 * offsets 28..55, the big-endian chunk size at 56..59 and the chunk from 60.
 */
#include "platform/framework/FxpFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

// Expected plug-in code, written big-endian at offset 16; any other value there is refused as
// foreign.
constexpr std::uint32_t kOVL2 = 0x4F564C32;
using Bytes = std::vector<std::uint8_t>;

Bytes frameworkChunk(const std::string& state) {
    Bytes chunk;
    AppendFrameworkChunkHeader(chunk);
    chunk.insert(chunk.end(), state.begin(), state.end());
    return chunk;
}

// Seven parameters: the count each parse below expects unless it passes another.
Bytes sampleFile(const std::string& presetName = "Empty") {
    return BuildFxpChunkProgram({kOVL2, 10002, 7, presetName}, frameworkChunk("STATE"));
}

// Most significant byte first, so 2 at offset 12 becomes 0,0,0,2; indexing is unchecked, so offset
// + 3 must lie inside the file.
void putBigEndian(Bytes& file, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

TEST(FxpFile, LayoutOfAChunkProgram) {
    const Bytes file = sampleFile();
    // 0x27,0x12 is 0x2712 = 10002, and the size 73 equals the whole file: 60 header bytes plus a
    // 13-byte chunk of 8 framework-header bytes and 5 of state.
    const Bytes expectedHeader = {
        'C', 'c', 'n', 'K', 0, 0, 0, 73,  'F', 'P', 'C', 'h', 0, 0, 0, 1,   //
        'O', 'V', 'L', '2', 0, 0, 0x27, 0x12, 0, 0, 0, 7,                   // version 10002, 7 parameters
        'E', 'm', 'p', 't', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 13,                                                        // chunk size
        't', 'f', 'f', 'p', 0, 0, 1, 0,                                     // framework magic and version, LE
        'S', 'T', 'A', 'T', 'E'};
    EXPECT_EQ(file, expectedHeader);
}

TEST(FxpFile, NameFieldIsCutTo27BytesAndAlwaysTerminated) {
    // Of 40 characters only 27 fit, at offsets 28..54, leaving offset 55 for the terminator, and
    // parsing reads back exactly those 27.
    const Bytes file = sampleFile(std::string(40, 'x'));
    EXPECT_EQ(std::string(file.begin() + 28, file.begin() + 55), std::string(27, 'x'));
    EXPECT_EQ(file[55], 0);
    const auto program = ParseFxpProgram(file.data(), file.size(), kOVL2, 7);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->name, std::string(27, 'x'));
}

TEST(FxpFile, ReadsTheStateBehindTheFrameworkHeaderOrAtTheChunkStart) {
    // The two temporaries live to the end of the full expression and are built alike, so the size
    // matches the data.
    const auto program = ParseFxpProgram(sampleFile().data(), sampleFile().size(), kOVL2, 7);
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->isChunk);
    EXPECT_EQ(program->name, "Empty");
    EXPECT_EQ(std::string(program->state.begin(), program->state.end()), "STATE");

    const std::string raw = "RAWSTATE-WITHOUT-HEADER";
    const Bytes bare = BuildFxpChunkProgram({kOVL2, 1, 7, ""}, Bytes(raw.begin(), raw.end()));
    const auto bareProgram = ParseFxpProgram(bare.data(), bare.size(), kOVL2, 7);
    ASSERT_TRUE(bareProgram);
    EXPECT_EQ(std::string(bareProgram->state.begin(), bareProgram->state.end()), raw);
    EXPECT_EQ(bareProgram->name, "");
}

// Keeps the 56 bytes up to the end of the name, sets the FxCk tag and appends each float
// big-endian, so 0.25f (0x3E800000) gives 3E 80 00 00. The count field still says 7, yet parsing
// with 3 succeeds, so the number of values read comes from the caller.
Bytes parameterProgram(std::initializer_list<float> values) {
    Bytes file = sampleFile();
    file.resize(56);
    std::memcpy(file.data() + 8, "FxCk", 4);
    for (float value : values) {
        std::uint32_t raw;
        std::memcpy(&raw, &value, 4);
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(raw >> shift));
    }
    return file;
}

TEST(FxpFile, ParameterProgramsGiveOneValuePerParameter) {
    const Bytes file = parameterProgram({0.0f, 0.25f, 1.0f});
    const auto program = ParseFxpProgram(file.data(), file.size(), kOVL2, 3);
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->isChunk);
    EXPECT_EQ(program->normalisedValues, (std::vector<float>{0.0f, 0.25f, 1.0f}));
    FxpRefusal why = FxpRefusal::None;
    // Four values need 16 bytes after offset 56, but only 12 are there.
    EXPECT_FALSE(ParseFxpProgram(file.data(), file.size(), kOVL2, 4, &why)) << "a value missing";
    EXPECT_EQ(why, FxpRefusal::CutShort);
}

// Normalised values lie in 0..1, as the framework writes them: others are refused, never clamped into range.
TEST(FxpFile, AParameterValueOutsideZeroToOneOrNotANumberIsRefused) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // 1.0000001f is the smallest float above 1 and -1e-30f lies just below zero; NaN compares
    // false with any bound.
    for (const float value : {5.0f, -3.0f, 1.0000001f, -1e-30f, kInfinity, -kInfinity,
                              std::numeric_limits<float>::quiet_NaN()}) {
        const Bytes file = parameterProgram({0.5f, value});
        FxpRefusal why = FxpRefusal::None;
        EXPECT_FALSE(ParseFxpProgram(file.data(), file.size(), kOVL2, 2, &why)) << value;
        EXPECT_EQ(why, FxpRefusal::ValueOutOfRange) << value;
    }
}

// Three bytes that already differ from the magic count as foreign, while a prefix of a good file
// is only cut short. A chunk size of 0xFFFFFFFF is cut short as well, and 60 bytes read as a
// parameter program hold one value where seven need 28.
TEST(FxpFile, RefusesShortAndHostileFilesSayingWhy) {
    const Bytes good = sampleFile();
    constexpr FxpRefusal kCut = FxpRefusal::CutShort, kForeign = FxpRefusal::NotThisPlugins;
    const struct { const char* what; Bytes file; FxpRefusal why; } cases[] = {
        {"empty", {}, kCut},
        {"19 bytes", Bytes(good.begin(), good.begin() + 19), kCut},
        {"3 bytes of something else", {'R', 'I', 'F'}, kForeign},
        {"header cut before the chunk size", Bytes(good.begin(), good.begin() + 58), kCut},
        {"chunk cut short", Bytes(good.begin(), good.end() - 1), kCut},
        {"wrong magic", [&] { Bytes f = good; f[0] = 'X'; return f; }(), kForeign},
        {"version 2", [&] { Bytes f = good; putBigEndian(f, 12, 2); return f; }(), kForeign},
        {"another plug-in", [&] { Bytes f = good; putBigEndian(f, 16, 0x41424344); return f; }(), kForeign},
        {"unknown format", [&] { Bytes f = good; std::memcpy(&f[8], "FBCh", 4); return f; }(), kForeign},
        {"chunk size past the end", [&] { Bytes f = good; putBigEndian(f, 56, 0xFFFFFFFF); return f; }(), kCut},
        {"parameter values past the end", [&] { Bytes f(good.begin(), good.begin() + 60);
                                                std::memcpy(&f[8], "FxCk", 4); return f; }(), kCut},
    };
    for (const auto& c : cases) {
        FxpRefusal why = FxpRefusal::None;
        EXPECT_FALSE(ParseFxpProgram(c.file.data(), c.file.size(), kOVL2, 7, &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

// Seven values make 56 + 28 = 84 bytes; each cut leaves the last value partial.
TEST(FxpFile, AParameterProgramWhoseLastValueIsCutShortIsRefused) {
    Bytes file = sampleFile();
    file.resize(56);
    std::memcpy(file.data() + 8, "FxCk", 4);
    for (int i = 0; i < 7; ++i) {
        for (std::uint8_t byte : {0x3E, 0x80, 0x00, 0x00}) file.push_back(byte);  // 0.25f
    }
    ASSERT_TRUE(ParseFxpProgram(file.data(), file.size(), kOVL2, 7));
    for (int missing : {1, 2, 3, 4}) {
        // A copy of exactly the bytes left, so nothing readable lies behind them.
        const Bytes cut(file.begin(), file.end() - missing);
        EXPECT_FALSE(ParseFxpProgram(cut.data(), cut.size(), kOVL2, 7)) << missing << " bytes missing";
    }
}

// The chunk size, 13, bounds the state, so the trailing byte stays out of it.
TEST(FxpFile, AChunkShorterThanTheFileIsReadToItsSizeOnly) {
    Bytes file = sampleFile();
    file.push_back('!');
    const auto program = ParseFxpProgram(file.data(), file.size(), kOVL2, 7);
    ASSERT_TRUE(program);
    EXPECT_EQ(std::string(program->state.begin(), program->state.end()), "STATE");
}

}  // namespace
