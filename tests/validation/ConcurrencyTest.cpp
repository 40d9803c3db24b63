// Everything a host and an open editor do off the audio thread, all at once while audio runs: parameters from a
// host thread, page messages and idle ticks on the main thread, states saved and restored from a third. Under
// ThreadSanitizer any unguarded sharing fails the run; everywhere the audio thread must neither allocate nor wait.
// Every round of every thread starts after a fresh audio block, so all of it overlaps the audio.
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "editor/MessageTags.h"
#include "tests/support/EditorSession.h"
#include "tests/validation/ValidationSupport.h"

namespace {

class Concurrency : public EditorSession {};

TEST_F(Concurrency, HostEditorAndStateWorkWhileAudioRuns)
{
    StartAudio();
    OpenEditor();
    WatchedAudioThread audio(*session, 48000.0, 64, 200);
    std::thread host([&] {
        std::mt19937 random(5u);
        std::uniform_real_distribution<double> normalised(0.0, 1.0);
        for (int round = 0; round < 300; ++round) {
            audio.AwaitNextBlock();
            session->SetParameter(round % kNumParams, round % kNumParams == kParamBypass ? 0.0 : normalised(random));
        }
    });
    std::thread state([&] {
        std::vector<uint8_t> saved = session->SaveState();
        for (int round = 0; round < 40; ++round) {
            audio.AwaitNextBlock();
            if (round % 2 == 0) {
                saved = session->SaveState();
            } else {
                EXPECT_TRUE(session->RestoreState(saved));
            }
        }
    });

    // The main thread: the page moves controls, asks for presets, themes, sizes and resets, and the idle tick
    // sends meters.
    for (int round = 0; round < 60; ++round) {
        audio.AwaitNextBlock();
        plugin().DispatchPageMessage(nlohmann::json{{"msg", "BPCFUI"}, {"paramIdx", kParamCompressionAmount}}.dump());
        plugin().DispatchPageMessage(
            nlohmann::json{{"msg", "SPVFUI"}, {"paramIdx", round % kNumParams}, {"value", (round % 9) / 8.0}}
                .dump());
        plugin().DispatchPageMessage(nlohmann::json{{"msg", "EPCFUI"}, {"paramIdx", kParamCompressionAmount}}.dump());
        switch (round % 6) {
            case 0: SendPageMessage(kMsgTagSetPreferences, R"({"dark":")" + std::to_string(round % 3) + "\"}"); break;
            case 1: SendPageMessage(kMsgTagSaveUserPreset, "Take " + std::to_string(round % 4)); break;
            case 2: SendPageMessage(kMsgTagLoadUserPreset, "Take " + std::to_string(round % 4)); break;
            case 3: SendPageMessage(kMsgTagResetLearning, ""); break;
            case 4: SendPageMessage(kMsgTagLoadFactoryPreset, "Empty"); break;
            case 5: SendPageMessage(kMsgTagResizeEditor, R"({"x":800,"y":500})"); break;
        }
        plugin().OnIdleTimer();
        webView.TakeScripts();
    }
    host.join();
    state.join();
    audio.Finish();
    audio.ExpectRealTimeSafe();
}

// A host may reset on its real-time thread outside the block callback. While another thread works on the models,
// the reset leaves their new format to the next block instead of waiting.
TEST(AudioReset, NeverWaitsForTheModels)
{
    auto session = StartedSession(48000.0, 256);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread modelWork([&] {
        std::lock_guard<std::mutex> lock(VardekTolvanicProbe::ModelLock(plugin));
        held.store(true);
        // Bounded, so that a reset that does wait ends up counted rather than stuck.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (!release.load() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
    });
    while (!held.load()) {
        std::this_thread::yield();
    }
    session->SetFormat(96000.0, 512);
    {
        LockProbe::Watch watch;
        session->StartProcessing();
        if (LockProbe::Available()) {
            EXPECT_EQ(watch.blockingCalls(), 0);
        }
    }
    release.store(true);
    modelWork.join();

    AudioBuffers buffers(2, 512);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 512);
    for (int character = 0; character < kNumCharacters; ++character) {
        EXPECT_EQ(plugin.GetModel(static_cast<ECharacter>(character)).getSampleRate(), 96000.0);
        EXPECT_EQ(plugin.GetModel(static_cast<ECharacter>(character)).getBlockSize(), 512);
    }
}

}  // namespace
