// Hosts automate every parameter at once, many times a block: the plug-in must stay finite and bounded, and keep
// learning, without the audio thread allocating or waiting.
#include <random>

#include "tests/validation/ValidationSupport.h"

namespace {

// Input peaks below 0.9; the two gains add at most 30 dB (a factor of 31.6228) and the compressor, without
// make-up, only ever reduces.
constexpr double kOutputBound = 0.9 * 31.6228;

TEST(Automation, RandomChangesOfEveryParameterBetween32SampleSubBlocksWhileLearning)
{
    for (int channels : {1, 2}) {
        auto session = StartedSession(44100.0, 512, channels);
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        std::mt19937 random(1234u + static_cast<unsigned>(channels));
        std::uniform_real_distribution<double> normalised(0.0, 1.0);
        std::uniform_int_distribution<int> parameter(0, kNumParams - 1);
        AudioBuffers buffers(channels, 512);

        double loudest = 0.0;
        int64_t frame = 0;
        RealTimeWatch watch;
        for (int block = 0; block < 600; ++block) {  // about seven seconds
            FillProgramme(buffers, frame, 44100.0, 21);
            for (int offset = 0; offset < 512; offset += 32) {
                // Bypass stays mostly off, so the models keep learning.
                const int p = parameter(random);
                const double value = p == kParamBypass ? (normalised(random) < 0.1 ? 1.0 : 0.0) : normalised(random);
                session->SetParameterOnAudioThread(p, value);
                double* in[2] = {buffers.in[0].data() + offset, buffers.in[channels - 1].data() + offset};
                double* out[2] = {buffers.out[0].data() + offset, buffers.out[channels - 1].data() + offset};
                session->ProcessBlock(in, out, 32);
            }
            ASSERT_TRUE(CleanAudibleOutput(buffers, 512)) << "block " << block;
            for (const auto& channel : buffers.out) {
                for (double x : channel) {
                    loudest = std::max(loudest, std::fabs(x));
                }
            }
            frame += 512;
        }
        EXPECT_REAL_TIME_SAFE(watch);
        EXPECT_LE(loudest, kOutputBound);
        EXPECT_TRUE(plugin.GetModel(kCharacterSmooth).hasValidAudio()) << "the models went on learning";
    }
}

// The same storm delivered from the main thread between blocks, as hosts that automate off the audio thread do.
TEST(Automation, ChangesFromTheMainThreadBetweenSubBlocksKeepTheAudioThreadClean)
{
    auto session = StartedSession(48000.0, 256, 2);
    std::mt19937 random(77u);
    std::uniform_real_distribution<double> normalised(0.0, 1.0);
    AudioBuffers buffers(2, 256);
    long allocations = 0;
    long lockWaits = 0;
    for (int block = 0; block < 400; ++block) {
        FillProgramme(buffers, block * 256, 48000.0, 4);
        for (int offset = 0; offset < 256; offset += 32) {
            for (int p = 0; p < kNumParams; ++p) {
                session->SetParameter(p, p == kParamBypass ? 0.0 : normalised(random));
            }
            double* in[2] = {buffers.in[0].data() + offset, buffers.in[1].data() + offset};
            double* out[2] = {buffers.out[0].data() + offset, buffers.out[1].data() + offset};
            RealTimeWatch watch;
            session->ProcessBlock(in, out, 32);
            allocations += watch.Allocations();
            lockWaits += watch.LockWaits();
        }
        ASSERT_TRUE(CleanAudibleOutput(buffers, 256)) << "block " << block;
    }
    EXPECT_EQ(allocations, 0);
    if (LockProbe::Available()) {
        EXPECT_EQ(lockWaits, 0);
    }
}

}  // namespace
