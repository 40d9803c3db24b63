// What follows loud audio: long silence must not leave subnormal values decaying in the engine, and broken input
// (NaN, infinities, full-scale squares) must not stop the plug-in from treating the finite audio after it.
#include <limits>
#include <vector>

#include "tests/validation/ValidationSupport.h"

namespace {

void FillSquare(AudioBuffers& buffers, int64_t startFrame, double rate, double level)
{
    for (size_t i = 0; i < buffers.in[0].size(); ++i) {
        const double t = static_cast<double>(startFrame + static_cast<int64_t>(i)) / rate;
        const double sample = std::fmod(t * 100.0, 1.0) < 0.5 ? level : -level;
        for (auto& channel : buffers.in) {
            channel[i] = sample;
        }
    }
}

void FillConstant(AudioBuffers& buffers, double value)
{
    for (auto& channel : buffers.in) {
        std::fill(channel.begin(), channel.end(), value);
    }
}

// Each character and the bypass, after five seconds of loud squares: twenty seconds of digital silence.
TEST(Silence, TwentySecondsAfterLoudAudioLeaveNoSubnormalAnywhere)
{
    if (!DenormalOperandFlag::Available()) {
        GTEST_SKIP() << "no denormal-operand flag on this processor";
    }
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    for (int character = 0; character < kNumCharacters; ++character) {
        auto session = StartedSession(kRate, kBlock, 2);
        session->SetParameter(kParamCompressionType, character / 2.0);
        session->SetParameter(kParamCompressionAmount, 1.0);
        AudioBuffers buffers(2, kBlock);
        int64_t frame = 0;
        for (; frame < static_cast<int64_t>(5 * kRate); frame += kBlock) {
            FillSquare(buffers, frame, kRate, 1.0);
            session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), kBlock);
        }

        FillConstant(buffers, 0.0);
        RealTimeWatch watch;
        int firstFlaggedBlock = -1;
        const int silentBlocks = static_cast<int>(20 * kRate / kBlock);
        for (int b = 0; b < silentBlocks; ++b) {
            DenormalOperandFlag::Clear();
            session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), kBlock);
            if (DenormalOperandFlag::Raised() && firstFlaggedBlock < 0) {
                firstFlaggedBlock = b;
            }
            double loudest = 0.0;  // a plain loop: the watch counts what the checks allocate too
            for (const auto& channel : buffers.out) {
                for (double x : channel) {
                    loudest = std::max(loudest, std::fabs(x));
                }
            }
            ASSERT_EQ(loudest, 0.0) << "silence in gives silence out, block " << b;
        }
        EXPECT_EQ(firstFlaggedBlock, -1) << "character " << character
                                         << ": arithmetic on a subnormal value in silent block " << firstFlaggedBlock
                                         << " of " << silentBlocks;
        EXPECT_REAL_TIME_SAFE(watch);
    }
}

// Broken input, then programme material: the output is finite again within half a second and stays in range.
TEST(ExtremeInput, ThePluginRecoversForTheFiniteAudioThatFollows)
{
    constexpr double kRate = 44100.0;
    constexpr int kBlock = 256;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Poison {
        const char* name;
        double value;  // 0: a full-scale square instead
    };
    const Poison poisons[] = {{"NaN", nan}, {"+inf", inf}, {"-inf", -inf}, {"full-scale square", 0.0}};
    for (const Poison& poison : poisons) {
        auto session = StartedSession(kRate, kBlock, 2);
        RunProgramme(*session, 3.0, kBlock, kRate);
        AudioBuffers buffers(2, kBlock);

        RealTimeWatch watch;
        for (int b = 0; b < 200; ++b) {
            if (poison.value == 0.0) {
                FillSquare(buffers, b * kBlock, kRate, 1.0);
            } else {
                FillProgramme(buffers, b * kBlock, kRate, 2);
                buffers.in[b % 2][static_cast<size_t>(b % kBlock)] = poison.value;  // one bad sample a block
                if (b % 10 == 0) {
                    FillConstant(buffers, poison.value);  // and now and then a whole bad block
                }
            }
            session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), kBlock);
        }
        const int recoveryBlocks = static_cast<int>(0.5 * kRate / kBlock);
        double loudest = 0.0;
        for (int b = 0; b < 400; ++b) {
            FillProgramme(buffers, b * kBlock, kRate, 8);
            session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), kBlock);
            if (b >= recoveryBlocks) {
                ASSERT_TRUE(CleanAudibleOutput(buffers, kBlock)) << poison.name << ", block " << b << " after it";
                for (const auto& channel : buffers.out) {
                    for (double x : channel) {
                        loudest = std::max(loudest, std::fabs(x));
                    }
                }
            }
        }
        EXPECT_REAL_TIME_SAFE(watch);
        EXPECT_GT(loudest, 0.01) << poison.name << ": the audio that follows is heard again";
        EXPECT_LE(loudest, 4.0) << poison.name;
        // The meter is clamped to 0..120 dB, so a gain gone bad shows as its 120 dB end; the music reduces it less.
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        EXPECT_GT(plugin.GetCompressor().getGainReductionDb(), 0.0) << poison.name;
        EXPECT_LT(plugin.GetCompressor().getGainReductionDb(), 60.0) << poison.name;
        // Each model's proposals stay inside its character's ranges.
        const struct { double ratioMin, ratioMax; } ranges[] = {{2.0, 10.0}, {2.0, 10.0}, {4.0, 20.0}};
        for (int character = 0; character < kNumCharacters; ++character) {
            const AutoSetCompressor& model = plugin.GetModel(static_cast<ECharacter>(character));
            const std::string label = std::string(poison.name) + " " + std::to_string(character);
            EXPECT_GE(model.getRecommendedThreshold(), -60.0) << label;
            EXPECT_LE(model.getRecommendedThreshold(), -6.0) << label;
            EXPECT_GE(model.getRecommendedRatio(), ranges[character].ratioMin) << label;
            EXPECT_LE(model.getRecommendedRatio(), ranges[character].ratioMax) << label;
        }
    }
}

}  // namespace
