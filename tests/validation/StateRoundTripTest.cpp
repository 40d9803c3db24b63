// A state saved, restored into a fresh instance and saved again comes back with every value it stores, whatever the
// parameters and whatever the models have learnt, and byte for byte from then on; restoring while audio runs is
// safe.
#include <atomic>
#include <functional>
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
    // Both flavours store the state chunk from the first byte on; VST3 puts its bypass word behind it.
    const IByteChunk chunk(state.data(), static_cast<int>(state.size()));
    nlohmann::json values = nlohmann::json::parse(ChunkText(chunk));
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

std::unique_ptr<HostSession> SessionWithoutRulesApplied(double rate, int blockSize)
{
    auto session = HostSession::Create();
    session->ConnectChannels(2, 2);
    session->SetFormat(rate, blockSize);
    session->StartProcessing();
    return session;
}

// The rules applied as if for the first time: Smooth, the default character, leaves a trace only in the second
// release, which a second application in a row triples; the compressor's dual release goes back to how it was
// built first.
void ApplyRulesAsForTheFirstTime(HostSession& session)
{
    CompressorCore& compressor = VardekTolvanicProbe::SettledCompressor(VardekTolvanicProbe::Of(session));
    compressor.setDualRelease(false);
    compressor.setSecondReleaseTime(300.0);
    session.ApplyAllParameters();
}

std::vector<std::string> ModelsIn(const std::vector<uint8_t>& state)
{
    std::vector<std::string> models;
    const nlohmann::json autoset = StoredValues(state).value("autoset", nlohmann::json::object());
    for (const auto& model : autoset.items()) {
        models.push_back(model.key());
    }
    return models;
}

// Saved with the rules just applied: loaded into a fresh instance, the state saves to the same bytes and the
// compressor sounds as the source's did; with two generations, the same for the state that instance saves,
// loaded once more.
void ExpectReloadsToTheSameBytesAndSound(HostSession& source, double rate, int blockSize, int generations = 1)
{
    ApplyRulesAsForTheFirstTime(source);
    const std::vector<uint8_t> saved = source.SaveState();
    ASSERT_EQ(ModelsIn(saved), (std::vector<std::string>{"fat", "smooth", "tight"}));
    const CompressorSettings sourceSettings(VardekTolvanicProbe::SettledCompressor(VardekTolvanicProbe::Of(source)));
    std::vector<uint8_t> previous = saved;
    for (int generation = 1; generation <= generations; ++generation) {
        SCOPED_TRACE(generation == 1 ? "loaded" : "loaded, saved and loaded again");
        auto loaded = SessionWithoutRulesApplied(rate, blockSize);
        ASSERT_TRUE(loaded->RestoreState(previous));
        const std::vector<uint8_t> resaved = loaded->SaveState();
        EXPECT_EQ(ModelsIn(resaved), ModelsIn(saved));
        EXPECT_TRUE(resaved == saved) << nlohmann::json::diff(StoredValues(saved), StoredValues(resaved)).dump();
        EXPECT_EQ(CompressorSettings(VardekTolvanicProbe::SettledCompressor(VardekTolvanicProbe::Of(*loaded))),
                  sourceSettings);
        previous = resaved;
    }
}

// Models saved as soon as all three hold valid audio, half way to convergence, converged, and restored then
// saved, at every rate and block size.
TEST(StateRoundTrip, EveryFormatAndPointOfLearningReloadsToTheSameBytesAndSound)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (int blockSize : {64, 512, 1024, 2048, 4096, 8192}) {
            auto source = SessionWithoutRulesApplied(rate, blockSize);
            VardekTolvanic& plugin = VardekTolvanicProbe::Of(*source);
            // The models' mean learning progress, once all three hold valid audio (-1 before).
            const auto progress = [&] {
                double mean = 0.0;
                for (int character = 0; character < kNumCharacters; ++character) {
                    const AutoSetCompressor& model = plugin.GetModel(static_cast<ECharacter>(character));
                    if (!model.hasValidAudio()) {
                        return -1.0;
                    }
                    mean += model.getConvergenceProgress() / kNumCharacters;
                }
                return mean;
            };
            AudioBuffers buffers(2, blockSize);
            int64_t frame = 0;
            const auto learnUntil = [&](double goal) {
                for (; progress() < goal && frame < static_cast<int64_t>(6.0 * rate); frame += blockSize) {
                    FillProgramme(buffers, frame, rate, 3);
                    source->ProcessBlock(buffers.Inputs(), buffers.Outputs(), blockSize);
                }
                return progress() >= goal;
            };
            SCOPED_TRACE(testing::Message() << rate << " Hz, block " << blockSize);
            ASSERT_TRUE(learnUntil(0.0));
            {
                SCOPED_TRACE("just valid");
                ExpectReloadsToTheSameBytesAndSound(*source, rate, blockSize);
            }
            ASSERT_TRUE(learnUntil(0.5));
            {
                SCOPED_TRACE("half learned");
                ExpectReloadsToTheSameBytesAndSound(*source, rate, blockSize);
            }
            // Declared converged: once all three converge by themselves, every block applies the rules anew.
            ForceAllConverged(plugin);
            SCOPED_TRACE("converged");
            ExpectReloadsToTheSameBytesAndSound(*source, rate, blockSize, 2);
        }
    }
}

// Saving reads what the models last published and never holds them up: the audio thread learns from every block
// while another thread saves, and ends exactly where it ends without saves.
TEST(StateRoundTrip, SavingWhileAudioRunsCostsNoLearning)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlockSize = 256;
    constexpr int kBlocks = 470;  // 2.5 s: the models hear valid audio and learn on
    // Every block watched: what the audio thread allocated and waited for in all. beforeBlock runs outside the watch.
    const auto play = [](HostSession& session, const std::function<void(int)>& beforeBlock) {
        AudioBuffers buffers(2, kBlockSize);
        long allocationsAndWaits = 0;
        for (int block = 0; block < kBlocks; ++block) {
            beforeBlock(block);
            FillProgramme(buffers, block * kBlockSize, kRate, 9);
            RealTimeWatch watch;
            session.ProcessBlock(buffers.Inputs(), buffers.Outputs(), kBlockSize);
            allocationsAndWaits += watch.Allocations() + (LockProbe::Available() ? watch.LockWaits() : 0);
        }
        return allocationsAndWaits;
    };
    auto undisturbed = StartedSession(kRate, kBlockSize);
    play(*undisturbed, [](int) {});

    auto saved = StartedSession(kRate, kBlockSize);
    std::atomic<bool> playing{true};
    std::atomic<long> saves{0};
    std::thread saver([&] {
        while (playing.load()) {
            saved->SaveState();
            ++saves;
        }
    });
    // A save finishes between every two blocks, however the threads are scheduled: the two always overlap.
    const auto afterAnotherSave = [&saves](int block) {
        while (saves.load() <= block) {
            std::this_thread::yield();
        }
    };
    EXPECT_EQ(play(*saved, afterAnotherSave), 0);
    playing.store(false);
    saver.join();
    const std::vector<uint8_t> expected = undisturbed->SaveState();
    const std::vector<uint8_t> actual = saved->SaveState();
    EXPECT_TRUE(actual == expected) << nlohmann::json::diff(StoredValues(expected), StoredValues(actual)).dump();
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
