/*
 * Tests how a character's learning model is cleared, and how its state is saved and restored.
 * Models come from the plug-in's character table. They are fed stereo 512-frame blocks from signal
 * fixtures through processBlock, and their private parts are read and written through the test
 * access class. reset must clear recommendations, statistics, counters and the analysis window
 * while keeping ranges and convergence settings, and clearHistory must clear only the histories.
 * getState and setState must round-trip published values, statistics and window, leave stability
 * counts alone, and rebuild a missing window at the model's own rate.
 */
#include "engine/AutoSetCompressor.h"

#include "engine/Decibels.h"
#include "tests/engine/AutoSetCompressorTestAccess.h"
#include "tests/engine/CharacterModels.h"
#include "tests/engine/SignalFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Access = AutoSetCompressorTestAccess;

// Streams the signal as stereo 512-frame blocks into processBlock, so each call adds 512 samples
// to every parameter's analysed count; 180 blocks add 92,160.
void learn(AutoSetCompressor& model, fixtures::Signal signal, int blocks) {
    fixtures::BlockSource source(std::move(signal), 2, 512);
    for (int i = 0; i < blocks; ++i) model.processBlock(source.next(512), 512, 2);
}

bool sameBits(const AutoTimeCostant& a, const AutoTimeCostant& b) {
    return a.validAudio == b.validAudio &&
           std::memcmp(&a.crestCoeff, &b.crestCoeff, 19 * sizeof(double)) == 0;  // the 19 doubles in a row
}

// Requires exact equality of every analyser field, including the whole ring of window samples, its
// write index and its fill flag, so two analysers only pass if the same samples went into the same
// slots.
void expectSameAnalyzer(const DynamicsAnalyzer& a, const DynamicsAnalyzer& b) {
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.rmsLevel, b.rmsLevel);
    EXPECT_EQ(a.peakLevel, b.peakLevel);
    EXPECT_EQ(a.crestFactor, b.crestFactor);
    EXPECT_EQ(a.recommendedRatio, b.recommendedRatio);
    EXPECT_EQ(a.recommendedThreshold, b.recommendedThreshold);
    EXPECT_EQ(a.estimatedGainReduction, b.estimatedGainReduction);
    EXPECT_EQ(a.targetDynamicRange, b.targetDynamicRange);
    EXPECT_EQ(a.normalizationLevel, b.normalizationLevel);
    EXPECT_EQ(a.peakTimeConstant, b.peakTimeConstant);
    EXPECT_EQ(a.getRingBuffers(), b.getRingBuffers());
    EXPECT_EQ(a.getWriteIndex(), b.getWriteIndex());
    EXPECT_EQ(a.isRingFilled(), b.isRingFilled());
}

TEST(LearningModelReset, RestartsLearningAndKeepsTheSettings) {
    auto model = makeCharacterModel(kTight);
    // Construction ran one recommendation step; 861 blocks make 862, and 862 x 512 = 441,344 samples pass the
    // limit of 441,000: every parameter is frozen.
    learn(*model, fixtures::square(100.0, 0.5, 44100.0), 861);
    // The freeze is confirmed before reset, so the checks after it show reset undoing it.
    for (int p = 0; p < AutoSetCompressor::kParameterCount; ++p) ASSERT_TRUE(Access::analysisDone(*model)[p]) << p;
    // Copied rather than referenced, because reset changes the record in place.
    const AutoTimeCostant before = Access::stats(*model);
    ASSERT_TRUE(model->hasValidAudio());

    model->reset();
    const AutoSetState state = model->getState();
    EXPECT_EQ(state.recommendedAttack, 10.0);
    EXPECT_EQ(state.recommendedRelease, 100.0);
    EXPECT_EQ(state.recommendedThreshold, -15.0);
    EXPECT_EQ(state.recommendedRatio, 2.0);
    EXPECT_EQ(model->getRecommendedKnee(), 2.0);
    EXPECT_EQ(model->getRecommendedMakeup(), 0.0);
    EXPECT_EQ(model->getMaterialType(), "Unknown");
    EXPECT_EQ(model->getConvergenceProgress(), 0.0);
    EXPECT_FALSE(model->hasValidAudio());

    const AutoTimeCostant& stats = Access::stats(*model);
    EXPECT_FALSE(stats.validAudio);
    EXPECT_EQ(stats.rmsVal, 0.0);
    EXPECT_EQ(stats.minFoundAttack, 1000.0);
    EXPECT_EQ(stats.maxFoundRelease, 0.0);
    EXPECT_EQ(stats.lastAttack, before.lastAttack) << "the hysteresis carries on from before the reset";
    EXPECT_EQ(stats.lastAttackErrMult, before.lastAttackErrMult);
    EXPECT_EQ(stats.minTimeAttack, 3.0);

    for (int p = 0; p < AutoSetCompressor::kParameterCount; ++p) {
        EXPECT_EQ(Access::analyzedSamples(*model)[p], 0);
        EXPECT_FALSE(Access::analysisDone(*model)[p]);
    }
    // The stability counters start from zero again, and the stable values go back to their
    // starting values as listed.
    EXPECT_EQ(Access::stableCount(*model), (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Access::stableValue(*model), (std::array<double, 4>{-1.0, -1.0, -1000.0, -1.0}));
    EXPECT_TRUE(Access::thresholdHistory(*model).empty());
    EXPECT_EQ(Access::historyMean(*model), (std::array<double, 4>{}));

    const DynamicsAnalyzer& analyzer = Access::analyzer(*model);
    // The rate survives, and the window keeps its full length but is zeroed: 2 x 44,100 = 88,200
    // samples, with the write index back at the start.
    EXPECT_EQ(analyzer.sampleRate, 44100);
    EXPECT_FALSE(analyzer.isRingFilled());
    EXPECT_EQ(analyzer.getWriteIndex(), 0);
    EXPECT_EQ(analyzer.getRingBuffers()[0], std::vector<double>(88200, 0.0));

    // Modes, ranges and convergence settings survive.
    EXPECT_EQ(model->getRecommendedAttack(), 10.0);
    double low = 0, high = 0;
    // Ranges and the required stability count are settings, not learned state, so reset keeps
    // them.
    model->getAttackRange(low, high);
    EXPECT_EQ(low, 3.0);
    EXPECT_EQ(Access::requiredStableCount(*model), 10);

    // Other material, quiet enough to want makeup, until the two-second window has filled again (173 blocks), which
    // the makeup waits for: every parameter learns again from its reset value, counting its samples from zero.
    learn(*model, fixtures::denseNoise(0.3, 8), 180);
    // Reset values in the order of the checks after reset: attack, release, threshold, ratio,
    // knee, makeup.
    const double resetValues[] = {10.0, 100.0, -15.0, 2.0, 2.0, 0.0};
    for (int p = 0; p < AutoSetCompressor::kParameterCount; ++p) {
        const auto parameter = static_cast<AutoSetCompressor::Parameter>(p);
        EXPECT_NE(Access::published(*model, parameter).load(), resetValues[p]) << p << " learns again";
        // Counting restarted at reset, so each count is 180 x 512 = 92,160 samples, and none is
        // done yet, so nothing froze again.
        EXPECT_EQ(Access::analyzedSamples(*model)[p], 180 * 512) << p;
        EXPECT_FALSE(Access::analysisDone(*model)[p]) << p;
    }
}

TEST(LearningModelReset, FatSnapshotReportsTheRawRatio) {
    auto model = makeCharacterModel(kFat);
    model->reset();
    // getState reports the stored 2.0 that reset left, while the getter clamps it into Fat's ratio
    // range, whose floor is therefore 4.
    EXPECT_EQ(model->getState().recommendedRatio, 2.0);
    EXPECT_EQ(model->getRecommendedRatio(), 4.0) << "the getter limits to Fat's range";
}

TEST(LearningModelReset, ClearHistoryTouchesOnlyTheHistories) {
    auto model = makeCharacterModel(kTight);
    // Fifteen values alternating -25 (even i) and -20 (odd i) feed the threshold history.
    for (int i = 0; i < 15; ++i) Access::updateHistory(*model, i % 2 ? -20.0 : -25.0);
    // Planted values: the history mean must be cleared, the stable count must survive.
    Access::historyMean(*model)[1] = 3.0;
    Access::stableCount(*model)[0] = 7;
    model->setConvergenceLevel(0.4);
    model->clearHistory();
    EXPECT_TRUE(Access::thresholdHistory(*model).empty());
    // The history is emptied, not released: it keeps room for at least 21 entries.
    EXPECT_GE(Access::thresholdHistory(*model).capacity(), 21u);
    EXPECT_EQ(Access::historyFluctuationCount(*model), (std::array<int32_t, 4>{}));
    EXPECT_EQ(Access::historyMean(*model), (std::array<double, 4>{}));
    EXPECT_EQ(Access::stableCount(*model)[0], 7);
    EXPECT_EQ(model->getConvergenceLevel(), 0.4);
}

TEST(LearningModelSnapshot, ReportsTheStoredLevelNotTheProgress) {
    auto model = makeCharacterModel(kTight);
    learn(*model, fixtures::square(100.0, 0.5, 44100.0), 200);
    // Stable counts of 10, 10, 10 and 6, with the stable values set to the current recommendations
    // rounded to one decimal, let updateConvergence report progress above 0.8.
    Access::stableCount(*model) = {10, 10, 10, 6};
    Access::stableValue(*model) = {roundToOneDecimal(model->getRecommendedAttack()),
                                   roundToOneDecimal(model->getRecommendedRelease()),
                                   roundToOneDecimal(model->getRecommendedThreshold()),
                                   roundToOneDecimal(model->getRecommendedRatio())};
    model->updateConvergence();
    ASSERT_GT(model->getConvergenceProgress(), 0.8);
    const AutoSetState state = model->getState();
    // The snapshot carries the stored convergence level, still 0, and the converged flag, not the
    // progress just computed.
    EXPECT_EQ(state.convergenceLevel, 0.0);
    EXPECT_FALSE(state.isInitialized);
    EXPECT_TRUE(state.hasValidAudio);
}

TEST(LearningModelSnapshot, RoundTripRestoresPublishedStoredAndWindowState) {
    auto original = makeCharacterModel(kTight);
    learn(*original, fixtures::drumHits(44100.0, 11), 300);
    // Run before the snapshot, so the snapshot holds whatever level this call stores.
    original->updateConvergence();
    const AutoSetState snapshot = original->getState();
    EXPECT_EQ(snapshot.recommendedAttack, original->getRecommendedAttack());
    EXPECT_EQ(snapshot.recommendedThreshold, original->getRecommendedThreshold());

    // A second model with different history restores the snapshot...
    auto restored = makeCharacterModel(kTight);
    // Different material, so any equality after setState can only come from the snapshot.
    learn(*restored, fixtures::sineBursts(44100.0), 250);
    const auto countsBefore = Access::stableCount(*restored);
    const auto analysedBefore = Access::analyzedSamples(*restored);
    restored->setState(snapshot);

    EXPECT_EQ(restored->getRecommendedAttack(), snapshot.recommendedAttack);
    EXPECT_EQ(restored->getRecommendedRelease(), snapshot.recommendedRelease);
    EXPECT_EQ(restored->getRecommendedThreshold(), snapshot.recommendedThreshold);
    EXPECT_EQ(Access::published(*restored, AutoSetCompressor::kRatio).load(), snapshot.recommendedRatio)
        << "the raw value, not limited to the range";
    EXPECT_EQ(Access::smoothedAttack(*restored), snapshot.recommendedAttack);
    EXPECT_EQ(restored->hasConverged(), snapshot.isInitialized);
    // Progress reads 0 after this restore even though the stored flag came across.
    EXPECT_EQ(restored->getConvergenceProgress(), 0.0);
    EXPECT_TRUE(sameBits(Access::stats(*restored), Access::stats(*original)));
    expectSameAnalyzer(Access::analyzer(*restored), Access::analyzer(*original));
    EXPECT_EQ(Access::stableCount(*restored), countsBefore) << "counts are not part of the snapshot";
    EXPECT_EQ(Access::analyzedSamples(*restored), analysedBefore);

    // ...and from there learns exactly as the original does (no freeze or adoption comes in between).
    Access::smoothedThreshold(*original) = snapshot.recommendedThreshold;
    Access::smoothedRatio(*original) = snapshot.recommendedRatio;
    Access::smoothedAttack(*original) = snapshot.recommendedAttack;
    learn(*original, fixtures::denseNoise(0.5, 5), 40);
    learn(*restored, fixtures::denseNoise(0.5, 5), 40);
    EXPECT_EQ(restored->getRecommendedThreshold(), original->getRecommendedThreshold());
    EXPECT_EQ(restored->getRecommendedRatio(), original->getRecommendedRatio());
    EXPECT_EQ(restored->getRecommendedAttack(), original->getRecommendedAttack());
    expectSameAnalyzer(Access::analyzer(*restored), Access::analyzer(*original));
}

TEST(LearningModelSnapshot, ConvergedFlagWithAPartialLevelKeepsLearningAtThatProgress) {
    auto model = makeCharacterModel(kTight);
    AutoSetState state = model->getState();
    state.isInitialized = true;
    state.convergenceLevel = 0.5;
    model->setState(state);
    // A converged flag with level 0.5 restores progress 0.5, and updateConvergence keeps returning
    // that level instead of recomputing it from the stable counts.
    EXPECT_EQ(model->getConvergenceProgress(), 0.5);
    EXPECT_EQ(model->updateConvergence(), 0.5);
    const double before = model->getRecommendedAttack();
    learn(*model, fixtures::denseNoise(0.8, 2), 20);
    EXPECT_NE(model->getRecommendedAttack(), before) << "a level below 1 keeps the plug-in feeding it";
    EXPECT_EQ(model->updateConvergence(), 0.5);
}

TEST(LearningModelSnapshot, StoredStateWithoutAWindowGetsOneAndLearnsAgain) {
    auto model = makeCharacterModel(kTight);
    // The model runs at 48 kHz, while the stored analyser says 44,100.
    model->setSampleRateAndBlockSize(48000.0, 512);
    AutoSetState stored;  // as a state chunk brings it: analyser fields only, no window
    stored.recommendedAttack = 12.0;
    stored.recommendedRelease = 300.0;
    stored.recommendedThreshold = -20.0;
    stored.recommendedRatio = 3.0;
    stored.dynamicsAnalyzer.sampleRate = 44100;
    model->setState(stored);
    // The model's rate decides the window length: 2 x 48,000 = 96,000 samples.
    EXPECT_EQ(Access::analyzer(*model).getRingLength(), 96000) << "an empty window at the model's rate";
    EXPECT_EQ(model->getRecommendedAttack(), 12.0);

    // 188 blocks of 512 are 96,256 samples, just over the 96,000-sample window, so it fills again
    // before the convergence checks.
    learn(*model, fixtures::denseNoise(0.5, 9), 188);
    EXPECT_TRUE(model->hasValidAudio());
    model->updateConvergence();  // the first test after set-up only records the values
    EXPECT_GT(model->updateConvergence(), 0.0);
}

}  // namespace
