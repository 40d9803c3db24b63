// A state saved, restored into a fresh instance and saved again comes back with every value it stores, whatever the
// parameters and whatever the models have learnt, and byte for byte from then on; restoring while audio runs is
// safe.
#include <atomic>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/validation/ValidationSupport.h"

namespace {

// Parameters at random, and models in every stage: untouched (the input turned all the way down), learning with a
// full window, converged.
std::unique_ptr<HostSession> SessionWithRandomState(uint32_t seed, double rate, int blockSize, int channels)
{
    auto session = StartedSession(rate, blockSize, channels);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> normalised(0.0, 1.0);
    if (seed % 4 == 0) {
        session->SetParameter(kParamInputGain, 0.0);
    }
    RunProgramme(*session, 2.5 + seed % 3, blockSize, rate, channels, seed);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    if (seed % 2 == 1) {
        VardekTolvanicProbe::Model(plugin, static_cast<int>(seed / 2 % kNumCharacters)).forceConvergence();
    }
    for (int p = 0; p < kNumParams; ++p) {
        session->SetParameter(p, normalised(random));
    }
    return session;
}

// The state's values as the reader takes them. A model's "hasValidAudio" is written for the record only: the
// analyser's window is not stored, so a restored model has yet to hear valid audio of its own.
nlohmann::json StoredValues(const std::vector<uint8_t>& state)
{
    const std::string bytes(state.begin(), state.end());
    const size_t begin = bytes.find('{');
    const size_t end = bytes.rfind('}');
    if (begin == std::string::npos || end == std::string::npos) {
        return nullptr;
    }
    nlohmann::json values = nlohmann::json::parse(bytes.substr(begin, end - begin + 1));
    if (values.contains("autoset")) {
        for (auto& model : values["autoset"]) {
            model.erase("hasValidAudio");
        }
    }
    return values;
}

struct Format {
    double rate;
    int blockSize;
    int channels;
};

TEST(StateRoundTrip, SaveRestoreIntoAFreshInstanceSaveAgainKeepsEveryStoredValue)
{
    const Format formats[] = {{44100.0, 512, 2}, {48000.0, 64, 1}, {96000.0, 1024, 2}, {44055.94, 500, 2}};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const Format& format = formats[seed % 4];
        auto original = SessionWithRandomState(seed, format.rate, format.blockSize, format.channels);
        const std::vector<uint8_t> first = original->SaveState();

        // A fresh instance as hosts make them when a project opens: the state restored once processing has
        // started, or before.
        for (bool started : {true, false}) {
            auto fresh = HostSession::Create();
            fresh->ConnectChannels(format.channels, format.channels);
            fresh->SetFormat(format.rate, format.blockSize);
            fresh->ApplyAllParameters();
            if (started) {
                fresh->StartProcessing();
            }
            ASSERT_TRUE(fresh->RestoreState(first)) << "seed " << seed;
            if (!started) {
                fresh->StartProcessing();
            }
            const std::vector<uint8_t> second = fresh->SaveState();
            EXPECT_EQ(StoredValues(second), StoredValues(first)) << "seed " << seed << ", started " << started;
            for (int p = 0; p < kNumParams; ++p) {
                EXPECT_EQ(fresh->Plugin().GetParam(p)->Value(), original->Plugin().GetParam(p)->Value())
                    << "seed " << seed << ", parameter " << p;
            }
            // From the second generation on, nothing the format leaves out is left to differ: the bytes repeat.
            auto third = StartedSession(format.rate, format.blockSize, format.channels);
            ASSERT_TRUE(third->RestoreState(second));
            EXPECT_EQ(third->SaveState(), second) << "seed " << seed;
        }
    }
}

// One thread plays while another restores two different states in turn; afterwards the plug-in saves every value of
// the last one restored, and the audio thread never allocated or waited.
TEST(StateRoundTrip, RestoringWhileAudioRunsOnAnotherThread)
{
    const std::vector<uint8_t> states[] = {SessionWithRandomState(3, 48000.0, 256, 2)->SaveState(),
                                           SessionWithRandomState(5, 48000.0, 256, 2)->SaveState()};
    for (const auto& state : states) {
        ASSERT_NE(std::string(state.begin(), state.end()).find("\"autoset\""), std::string::npos) << "learnt models";
    }
    auto session = StartedSession(48000.0, 256, 2);
    WatchedAudioThread audio(*session, 48000.0, 256, 50);
    for (int round = 0; round < 30; ++round) {
        audio.AwaitNextBlock();
        EXPECT_TRUE(session->RestoreState(states[round % 2]));
    }
    audio.Finish();
    audio.ExpectRealTimeSafe();
    ASSERT_TRUE(session->RestoreState(states[1]));
    EXPECT_EQ(StoredValues(session->SaveState()), StoredValues(states[1]));
}

}  // namespace
