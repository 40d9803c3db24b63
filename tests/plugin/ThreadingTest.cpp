#include <atomic>
#include <thread>

#include "tests/plugin/PluginTestSupport.h"

namespace {

// One thread plays audio while another does everything a host and an editor do from the main thread: every
// parameter moved, learning reset, state saved and restored. Under ThreadSanitizer any unguarded sharing fails the
// run; without it the test still shows the plug-in keeps producing finite audio throughout.
TEST(Threads, AudioKeepsRunningWhileTheMainThreadChangesEverything)
{
    auto session = StartedSession(48000.0, 256);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> allFinite{true};

    std::thread audio([&] {
        AudioBuffers buffers(2, 256);
        int64_t frame = 0;
        while (!stop.load()) {
            FillProgramme(buffers, frame, 48000.0, 11);
            session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 256);
            for (double sample : buffers.out[0]) {
                if (!std::isfinite(sample)) {
                    allFinite.store(false);
                }
            }
            frame += 256;
            blocks.fetch_add(1);
        }
    });

    // Each round starts once the audio thread has finished another block, so the two always overlap.
    const auto awaitAudioBlock = [&blocks] {
        const long seen = blocks.load();
        while (blocks.load() == seen) {
            std::this_thread::yield();
        }
    };
    std::vector<uint8_t> saved = session->SaveState();
    for (int round = 0; round < 40; ++round) {
        awaitAudioBlock();
        for (int idx = 0; idx < kNumParams; ++idx) {
            session->SetParameter(idx, ((round + idx) % 5) / 4.0);
        }
        plugin.SetParameterValueFromEditor(kParamCompressionAmount, (round % 7) / 6.0);
        if (round % 10 == 3) {
            plugin.ResetLearning();
        }
        if (round % 4 == 1) {
            saved = session->SaveState();
        }
        if (round % 4 == 2) {
            EXPECT_TRUE(session->RestoreState(saved));
        }
        plugin.TakeQueuedParameterValues([](int, double) {});
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(allFinite.load());
}

}  // namespace
