// The learning model's audio path must never allocate, nor decay into subnormal arithmetic.

#include "engine/AutoSetCompressor.h"

#include "tests/engine/AutoSetCompressorTestAccess.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/DenormalOperandFlag.h"
#include "tests/engine/CharacterModels.h"
#include "tests/engine/SignalFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

TEST(LearningModelRealTime, AudioPathNeverAllocates) {
    std::unique_ptr<AutoSetCompressor> models[3];
    for (int i = 0; i < 3; ++i) {
        models[i] = makeCharacterModel(kCharacters[i]);
        models[i]->setSampleRateAndBlockSize(48000.0, 512);
        models[i]->setNumChannels(2);
    }
    fixtures::BlockSource loud(fixtures::drumHits(48000.0, 4), 2, 8192);
    fixtures::BlockSource fluctuating(fixtures::sineBursts(48000.0), 2, 8192);
    fixtures::BlockSource quiet(fixtures::silence(), 2, 8192);
    const int sizes[] = {1, 64, 511, 512, 4096, 8192, 200000 % 8192};
    const double* const* blocks[3];

    AllocationProbe::Watch counter;
    long blockCount = 0;
    // Long enough to fill the window, fill and slide the histories and freeze every parameter.
    for (int round = 0; round < 2000; ++round) {
        const int frames = sizes[round % 7];
        blocks[0] = loud.next(frames);
        blocks[1] = fluctuating.next(frames);
        blocks[2] = quiet.next(frames);
        for (auto& model : models) {
            for (const double* const* block : blocks) {
                model->updateConvergence();
                model->processBlock(block, frames, round % 13 == 0 ? 1 : 2);
                ++blockCount;
            }
            model->setTargetDynamicRange(model->getCrestFactor() * 0.5);
            model->getConvergenceProgress();
        }
    }
    EXPECT_EQ(counter.allocations(), 0) << "over " << blockCount << " blocks";
    for (auto& model : models) EXPECT_TRUE(model->hasValidAudio());
}

TEST(LearningModelRealTime, NonFiniteAndEmptyBlocksDoNotAllocate) {
    auto model = makeCharacterModel(kTight);
    std::vector<double> left(512, std::numeric_limits<double>::quiet_NaN()), right(512, 0.5);
    double* channels[] = {left.data(), right.data()};
    AllocationProbe::Watch counter;
    model->processBlock(channels, 512, 2);
    model->processBlock(channels, 0, 2);
    model->processBlock(nullptr, 512, 0);
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(LearningModelRealTime, ResetAndSameLengthRestoreReuseTheWindow) {
    auto model = makeCharacterModel(kFat);
    fixtures::BlockSource source(fixtures::denseNoise(0.5, 1), 2, 512);
    for (int i = 0; i < 200; ++i) model->processBlock(source.next(512), 512, 2);
    const AutoSetState snapshot = model->getState();

    AllocationProbe::Watch counter;
    model->reset();
    model->setSampleRateAndBlockSize(44100.0, 512);
    model->setState(snapshot);
    EXPECT_EQ(counter.allocations(), 0);
}

// The plug-in makes its models before the host gives the rate, and a host may restore a state or reset learning
// before that too: none of it builds a window that the configuration would replace. Once configured, the model's
// blocks find a window built, whatever reset or restore came between.
TEST(LearningModelRealTime, WindowIsBuiltOnceAtTheConfiguredRate) {
    using Access = AutoSetCompressorTestAccess;
    auto model = makeCharacterModel(kTight);
    const AutoSetState stored = model->getStoredState();  // as a state chunk brings it: no window
    model->setState(stored);
    model->reset();
    EXPECT_TRUE(Access::analyzer(*model).getRingBuffers().empty());

    model->setSampleRateAndBlockSize(48000.0, 512);
    ASSERT_EQ(Access::analyzer(*model).getRingBuffers().size(), 2u);
    EXPECT_EQ(Access::analyzer(*model).getRingBuffers()[0].size(), 96000u);

    const AutoSetState snapshotWithoutWindow = makeCharacterModel(kFat)->getState();
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"learning reset", [&] { model->reset(); }},
        {"stored state", [&] { model->setState(stored); }},
        {"snapshot of a model without a window", [&] { model->setState(snapshotWithoutWindow); }},
    };
    fixtures::BlockSource source(fixtures::denseNoise(0.5, 3), 2, 512);
    for (const Step& step : steps) {
        step.run();
        AllocationProbe::Watch counter;
        model->processBlock(source.next(512), 512, 2);
        EXPECT_EQ(counter.allocations(), 0) << step.name;
    }
}

// A converged model still takes a recommendation step on every block (the plug-in re-applies the amount), and each
// step decays the time estimates' error multipliers. 80,000 blocks of 64 frames, two minutes at 44.1 kHz, take
// them far past the point where they would turn subnormal.
TEST(LearningModelRealTime, LongConvergedRunAtSmallBlocksNeverTouchesASubnormal) {
    if (!DenormalOperandFlag::Available()) GTEST_SKIP() << "no denormal-operand flag on this processor";
    constexpr int kBlock = 64;
    constexpr int kBlocks = 80000;
    auto model = makeCharacterModel(kTight);
    model->setSampleRateAndBlockSize(44100.0, kBlock);
    fixtures::BlockSource source(fixtures::square(100.0, 0.5, 44100.0), 2, kBlock);
    int convergedAt = -1;
    int firstFlaggedBlock = -1;
    for (int b = 0; b < kBlocks; ++b) {
        DenormalOperandFlag::Clear();
        if (model->updateConvergence() < 1.0) {
            model->processBlock(source.next(kBlock), kBlock, 2);
        } else {
            if (convergedAt < 0) convergedAt = b;
            model->setTargetDynamicRange(model->getCrestFactor() * 0.5);
        }
        if (DenormalOperandFlag::Raised() && firstFlaggedBlock < 0) firstFlaggedBlock = b;
    }
    ASSERT_GE(convergedAt, 0);
    ASSERT_LT(convergedAt, kBlocks / 10) << "most of the run must be converged";
    EXPECT_EQ(firstFlaggedBlock, -1) << "arithmetic on a subnormal value in block " << firstFlaggedBlock;
    const AutoTimeCostant& stats = AutoSetCompressorTestAccess::stats(*model);
    EXPECT_EQ(stats.lastAttackErrMult, 0.0) << "flushed to 0";
    EXPECT_EQ(stats.lastReleaseErrMult, 0.0) << "flushed to 0";
}

}  // namespace
