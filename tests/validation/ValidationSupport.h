#pragma once

#include <cmath>
#include <cstdint>
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/DenormalOperandFlag.h"
#include "tests/support/LockProbe.h"

inline bool IsSubnormal(double x) { return std::fpclassify(x) == FP_SUBNORMAL; }

// Every sample of the first nFrames finite and none subnormal; the first offender is named.
inline ::testing::AssertionResult CleanOutput(const AudioBuffers& buffers, int nFrames)
{
    for (size_t c = 0; c < buffers.out.size(); ++c) {
        for (int i = 0; i < nFrames; ++i) {
            const double x = buffers.out[c][static_cast<size_t>(i)];
            if (!std::isfinite(x) || IsSubnormal(x)) {
                return ::testing::AssertionFailure() << "channel " << c << " frame " << i << " holds " << x;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Clean, and not silence: 32 frames or more of programme material come out with some sample above -140 dB under
// any settings (the quietest, every gain at its lowest after the deepest reduction, stays near -100 dB). A few
// frames of noise may come near silence by chance, so shorter blocks need only be clean.
inline ::testing::AssertionResult CleanAudibleOutput(const AudioBuffers& buffers, int nFrames)
{
    ::testing::AssertionResult clean = CleanOutput(buffers, nFrames);
    if (!clean || nFrames < 32) {
        return clean;
    }
    for (const auto& channel : buffers.out) {
        for (int i = 0; i < nFrames; ++i) {
            if (std::fabs(channel[static_cast<size_t>(i)]) > 1e-7) {
                return ::testing::AssertionSuccess();
            }
        }
    }
    return ::testing::AssertionFailure() << "all " << nFrames << " frames silent";
}

// Watches the audio thread: what it allocates and every lock it waits on, for as long as it lives.
class RealTimeWatch {
public:
    long Allocations() const { return allocations.allocations(); }
    long LockWaits() const { return locks.blockingCalls(); }

private:
    AllocationProbe::Watch allocations;
    LockProbe::Watch locks;
};

#define EXPECT_REAL_TIME_SAFE(watch)                                        \
    do {                                                                    \
        EXPECT_EQ((watch).Allocations(), 0) << "allocations";               \
        if (LockProbe::Available()) {                                       \
            EXPECT_EQ((watch).LockWaits(), 0) << "locks waited on";         \
        }                                                                   \
    } while (false)

// Plays programme material block after block on its own thread, as a host's audio thread does, watching every
// block, until Finish() (which waits for at least minimumBlocks).
class WatchedAudioThread {
public:
    WatchedAudioThread(HostSession& session, double rate, int blockSize, long minimumBlocks)
        : thread([this, &session, rate, blockSize, minimumBlocks] {
              AudioBuffers buffers(2, blockSize);
              int64_t frame = 0;
              while (!finishing.load() || blocks.load() < minimumBlocks) {
                  FillProgramme(buffers, frame, rate, 6);
                  {
                      RealTimeWatch watch;
                      session.ProcessBlock(buffers.Inputs(), buffers.Outputs(), blockSize);
                      allocations += watch.Allocations();
                      lockWaits += watch.LockWaits();
                  }
                  if (!CleanAudibleOutput(buffers, blockSize)) {
                      clean.store(false);
                  }
                  frame += blockSize;
                  ++blocks;
              }
          })
    {
    }
    ~WatchedAudioThread() { Finish(); }

    // Returns once the audio thread has finished another block, so work done next overlaps the one after it.
    void AwaitNextBlock() const
    {
        const long seen = blocks.load();
        while (blocks.load() == seen) {
            std::this_thread::yield();
        }
    }

    void Finish()
    {
        finishing.store(true);
        if (thread.joinable()) {
            thread.join();
        }
    }
    // After Finish(): clean output, and nothing allocated or waited for, over how many blocks.
    void ExpectRealTimeSafe() const
    {
        EXPECT_TRUE(clean.load());
        EXPECT_EQ(allocations.load(), 0) << "over " << blocks.load() << " blocks";
        if (LockProbe::Available()) {
            EXPECT_EQ(lockWaits.load(), 0) << "over " << blocks.load() << " blocks";
        }
    }

private:
    std::atomic<bool> finishing{false};
    std::atomic<long> blocks{0};
    std::atomic<long> allocations{0};
    std::atomic<long> lockWaits{0};
    std::atomic<bool> clean{true};
    std::thread thread;
};

inline void SetEveryParameterTo(HostSession& session, double normalised)
{
    for (int p = 0; p < kNumParams; ++p) {
        session.SetParameter(p, normalised);
    }
}
