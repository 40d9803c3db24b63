#include "platform/framework/FxpFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kOVL2 = 0x4F564C32;
using Bytes = std::vector<std::uint8_t>;

Bytes frameworkChunk(const std::string& state) {
    Bytes chunk;
    AppendFrameworkChunkHeader(chunk);
    chunk.insert(chunk.end(), state.begin(), state.end());
    return chunk;
}

Bytes sampleFile(const std::string& presetName = "Empty") {
    return BuildFxpChunkProgram({kOVL2, 10002, 7, presetName}, frameworkChunk("STATE"));
}

void putBigEndian(Bytes& file, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

TEST(FxpFile, LayoutOfAChunkProgram) {
    const Bytes file = sampleFile();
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
    const Bytes file = sampleFile(std::string(40, 'x'));
    EXPECT_EQ(std::string(file.begin() + 28, file.begin() + 55), std::string(27, 'x'));
    EXPECT_EQ(file[55], 0);
    const auto program = ParseFxpProgram(file.data(), file.size(), kOVL2, 7);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->name, std::string(27, 'x'));
}

TEST(FxpFile, ReadsTheStateBehindTheFrameworkHeaderOrAtTheChunkStart) {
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

TEST(FxpFile, ParameterProgramsGiveOneValuePerParameter) {
    Bytes file = sampleFile();
    file.resize(56);
    std::memcpy(file.data() + 8, "FxCk", 4);
    for (float value : {0.25f, 1.0f}) {
        std::uint32_t raw;
        std::memcpy(&raw, &value, 4);
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(raw >> shift));
    }
    const auto program = ParseFxpProgram(file.data(), file.size(), kOVL2, 2);
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->isChunk);
    EXPECT_EQ(program->normalisedValues, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_FALSE(ParseFxpProgram(file.data(), file.size(), kOVL2, 3)) << "a value missing";
    putBigEndian(file, 56, 0x7FC00000);  // a quiet NaN
    EXPECT_FALSE(ParseFxpProgram(file.data(), file.size(), kOVL2, 2)) << "a value that is not a number";
}

TEST(FxpFile, RefusesShortAndHostileFiles) {
    const Bytes good = sampleFile();
    const struct { const char* what; Bytes file; } cases[] = {
        {"empty", {}},
        {"19 bytes", Bytes(good.begin(), good.begin() + 19)},
        {"header cut before the chunk size", Bytes(good.begin(), good.begin() + 58)},
        {"chunk cut short", Bytes(good.begin(), good.end() - 1)},
        {"wrong magic", [&] { Bytes f = good; f[0] = 'X'; return f; }()},
        {"version 2", [&] { Bytes f = good; putBigEndian(f, 12, 2); return f; }()},
        {"another plug-in", [&] { Bytes f = good; putBigEndian(f, 16, 0x41424344); return f; }()},
        {"unknown format", [&] { Bytes f = good; std::memcpy(&f[8], "FBCh", 4); return f; }()},
        {"chunk size past the end", [&] { Bytes f = good; putBigEndian(f, 56, 0xFFFFFFFF); return f; }()},
        {"parameter values past the end", [&] { Bytes f(good.begin(), good.begin() + 60);
                                                std::memcpy(&f[8], "FxCk", 4); return f; }()},
    };
    for (const auto& c : cases) EXPECT_FALSE(ParseFxpProgram(c.file.data(), c.file.size(), kOVL2, 7)) << c.what;
}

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

TEST(FxpFile, AChunkShorterThanTheFileIsReadToItsSizeOnly) {
    Bytes file = sampleFile();
    file.push_back('!');
    const auto program = ParseFxpProgram(file.data(), file.size(), kOVL2, 7);
    ASSERT_TRUE(program);
    EXPECT_EQ(std::string(program->state.begin(), program->state.end()), "STATE");
}

}  // namespace
