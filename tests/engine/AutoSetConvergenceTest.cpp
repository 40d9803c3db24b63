/*
 * Tests how the learning model decides that it has converged. Most tests build a character model
 * and give it valid audio by filling the analyser window directly. They then set published values,
 * stable values and per-parameter stable counts, call updateConvergence once or a few times, and
 * read back counts, stable values, history means and progress. Other tests cover the threshold
 * history's fluctuation rule, the criteria and history setters, explicit convergence levels,
 * forced and restored results, and the variance helper.
 */
#include "engine/AutoSetCompressor.h"

#include "tests/engine/AutoSetCompressorTestAccess.h"
#include "tests/engine/CharacterModels.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Access = AutoSetCompressorTestAccess;

// Fills the analyser's window and leaves the statistics valid, then puts the four published values where a test
// wants them (within the default-configured character's ranges).
void giveValidAudio(AutoSetCompressor& model) {
    // 173 x 512 = 88576 samples, the count that made hasValidAudio true in the analysis tests;
    // feeding the analyser directly bypasses the model's gate and counters.
    const std::vector<std::vector<double>> block(2, std::vector<double>(512, 0.5));
    for (int i = 0; i < 173; ++i) Access::analyzer(model).process(block);
    Access::stats(model).rmsVal = 0.25;
    Access::stats(model).peakVal = 0.25;
    ASSERT_TRUE(model.hasValidAudio());
}

void publish(AutoSetCompressor& model, double attack, double release, double threshold, double ratio) {
    model.setStableAttack(attack);
    model.setStableRelease(release);
    model.setStableThreshold(threshold);
    model.setStableRatio(ratio);
}

// Overwrites all four stable counts, in the order attack, release, threshold, ratio.
void setCounts(AutoSetCompressor& model, std::array<int32_t, 4> counts) { Access::stableCount(model) = counts; }

TEST(LearningModelConvergence, ProgressCountsEachParameterUpToTheRequiredCount) {
    auto model = makeCharacterModel(kSmooth);  // required 15
    giveValidAudio(*model);
    publish(*model, 8.0, 80.0, -20.0, 4.0);
    setCounts(*model, {14, 14, 14, 13});
    // Each stable test adds one to its count, giving 15 + 15 + 15 + 14 = 59 out of 4 x 15 = 60.
    EXPECT_DOUBLE_EQ(model->updateConvergence(), 59.0 / 60.0);
    EXPECT_DOUBLE_EQ(model->getConvergenceProgress(), 59.0 / 60.0);
    EXPECT_FALSE(model->hasConverged());
    // Until the model converges, the level reads 0.
    EXPECT_EQ(model->getConvergenceLevel(), 0.0);

    // Every count is now at 15 or more, so progress is 1.
    EXPECT_EQ(model->updateConvergence(), 1.0);
    EXPECT_TRUE(model->hasConverged());
    EXPECT_EQ(model->getConvergenceLevel(), 1.0);

    publish(*model, 6.0, 60.0, -40.0, 9.0);  // a converged model no longer tests
    EXPECT_EQ(model->updateConvergence(), 1.0);
    EXPECT_EQ(model->getConvergenceProgress(), 1.0);
}

TEST(LearningModelConvergence, NothingCountsWithoutValidAudio) {
    auto model = makeCharacterModel(kTight);
    setCounts(*model, {5, 5, 5, 5});
    // Without valid audio the test returns 0 and leaves the counts alone.
    EXPECT_EQ(model->updateConvergence(), 0.0);
    EXPECT_EQ(Access::stableCount(*model)[0], 5) << "state kept";

    giveValidAudio(*model);
    model->reset();
    EXPECT_EQ(model->updateConvergence(), 0.0) << "after a reset the window must fill again";
}

TEST(LearningModelConvergence, ModelWithEveryModeOffConvergesOnItsFirstValidTest) {
    AutoSetCompressor model(44100.0, 512);
    giveValidAudio(model);
    // With every mode off, all four parameters count as converged at once.
    EXPECT_EQ(model.updateConvergence(), 1.0);
}

TEST(LearningModelConvergence, StabilityTestsAtTheirExactBoundaries) {
    const struct {
        const char* name;
        AutoSetCompressor::Parameter parameter;
        double first, second;
        bool stable;
    } cases[] = {
        {"attack +5%", AutoSetCompressor::kAttack, 20.0, 21.0, true},
        {"attack +5.5%", AutoSetCompressor::kAttack, 20.0, 21.1, false},
        {"release -5%", AutoSetCompressor::kRelease, 200.0, 190.0, true},
        {"release -5.5%", AutoSetCompressor::kRelease, 200.0, 189.0, false},
        {"threshold 1 dB", AutoSetCompressor::kThreshold, -20.0, -21.0, true},
        {"threshold 1.1 dB", AutoSetCompressor::kThreshold, -20.0, -21.1, false},
        {"ratio +10%", AutoSetCompressor::kRatio, 5.0, 5.5, true},
        {"ratio +12%", AutoSetCompressor::kRatio, 5.0, 5.6, false},
    };
    for (const auto& c : cases) {
        auto model = makeCharacterModel(kTight);  // tolerance 0.05
        giveValidAudio(*model);
        // Every parameter holds a stable value; the one under test then moves from first to second.
        double values[] = {10.0, 300.0, -30.0, 3.0};
        values[c.parameter] = c.first;
        publish(*model, values[0], values[1], values[2], values[3]);
        setCounts(*model, {3, 3, 3, 3});
        // The stable value stays at first while the published value moves to second, so the test
        // compares the two.
        Access::published(*model, c.parameter).store(c.second);
        model->updateConvergence();
        // A passing test raises the count from 3 to 4, and a failing one clears it. At this
        // tolerance attack and release pass up to 5% change, threshold up to 1, and ratio 10% but
        // not 12%.
        EXPECT_EQ(Access::stableCount(*model)[c.parameter], c.stable ? 4 : 0) << c.name;
    }
}

TEST(LearningModelConvergence, FirstTestOfEachParameterFailsAfterSetUp) {
    auto model = makeCharacterModel(kFat);
    giveValidAudio(*model);
    // The published values differ from the initial stable values of -1 and -1000, so each first
    // test fails and stores the published value.
    Access::publishedThreshold(*model).store(-20.0);
    Access::publishedAttack(*model).store(0.8);
    setCounts(*model, {3, 3, 3, 3});
    model->updateConvergence();
    EXPECT_EQ(Access::stableCount(*model)[AutoSetCompressor::kAttack], 0) << "stable value starts at -1";
    EXPECT_EQ(Access::stableCount(*model)[AutoSetCompressor::kThreshold], 0) << "stable value starts at -1000";
    EXPECT_EQ(Access::stableValue(*model)[AutoSetCompressor::kThreshold], -20.0);
}

TEST(LearningModelConvergence, OutOfRangeThresholdClearsItsCountAndSkipsTheHistory) {
    auto model = makeCharacterModel(kTight);
    giveValidAudio(*model);
    publish(*model, 10.0, 300.0, -20.0, 3.0);
    Access::publishedThreshold(*model).store(-3.0);  // above the -6 ceiling
    setCounts(*model, {3, 3, 3, 3});
    model->updateConvergence();
    // Out of range: the count is cleared and the history is not fed, yet the stable value still
    // takes the published -3.
    EXPECT_EQ(Access::stableCount(*model)[AutoSetCompressor::kThreshold], 0);
    EXPECT_TRUE(Access::thresholdHistory(*model).empty());
    EXPECT_EQ(Access::stableValue(*model)[AutoSetCompressor::kThreshold], -3.0);
}

TEST(LearningModelConvergence, FrozenOrManualParametersCountAsConverged) {
    auto model = makeCharacterModel(kTight);
    giveValidAudio(*model);
    // analysisDone freezes attack: it counts as converged, and its stable value takes the
    // published 500 even though that is outside the range.
    Access::analysisDone(*model)[AutoSetCompressor::kAttack] = true;
    Access::publishedAttack(*model).store(500.0);  // out of range, but frozen
    // Ratio in manual mode also counts as converged.
    model->setAutoRatio(false);
    model->updateConvergence();
    EXPECT_TRUE(model->isParameterConverged("attack"));
    EXPECT_EQ(model->getStableAttack(), 500.0);
    EXPECT_TRUE(model->isParameterConverged("ratio"));
    EXPECT_EQ(model->getStableRatio(), -1.0) << "a manual mode leaves its stable value alone";
}

TEST(LearningModelConvergence, FluctuatingHistoryAdoptsItsMean) {
    auto model = makeCharacterModel(kTight);
    // The values alternate between -20 and -22, a variance of 1. The first nine return false
    // because testing starts once the 20-value window is half full.
    for (int i = 1; i <= 9; ++i) EXPECT_FALSE(Access::updateHistory(*model, i % 2 ? -20.0 : -22.0)) << i;
    // Tests 10 to 108 all find fluctuation, but after these 99 no mean has been adopted yet.
    for (int i = 10; i <= 108; ++i) {
        EXPECT_TRUE(Access::updateHistory(*model, i % 2 ? -20.0 : -22.0)) << i;
        EXPECT_EQ(Access::historyMean(*model)[0], 0.0) << i;
    }
    // The hundredth fluctuating test adopts the window mean of -21, and the window never grows
    // past 20.
    EXPECT_TRUE(Access::updateHistory(*model, -20.0));  // the 109th
    EXPECT_DOUBLE_EQ(Access::historyMean(*model)[0], -21.0);
    EXPECT_EQ(Access::historyFluctuationCount(*model)[0], 1);
    EXPECT_EQ(Access::thresholdHistory(*model).size(), 20u);
    EXPECT_TRUE(model->isHistoryFluctuating("threshold"));
    EXPECT_TRUE(Access::updateHistory(*model, -22.0));
    EXPECT_DOUBLE_EQ(Access::historyMean(*model)[0], -21.0) << "kept while the run goes on";

    // Twenty values of -21 replace the window; with no variance left, the mean is discarded.
    for (int i = 0; i < 20; ++i) Access::updateHistory(*model, -21.0);
    EXPECT_EQ(Access::historyMean(*model)[0], 0.0) << "a settled window discards the mean";
    EXPECT_FALSE(model->isHistoryFluctuating("threshold"));
}

TEST(LearningModelConvergence, AdoptedMeanIsPublishedUnrounded) {
    auto model = makeCharacterModel(kTight);
    giveValidAudio(*model);
    publish(*model, 10.0, 300.0, -20.0, 3.0);
    // One fluctuating test short of adoption.
    Access::historyFluctuationCount(*model)[0] = 99;
    Access::thresholdHistory(*model) = std::vector<double>(19, -20.0);
    Access::thresholdHistory(*model).back() = -21.25;  // window of 20 after the next value: variance > 0.05
    Access::publishedThreshold(*model).store(-23.0);
    model->updateConvergence();
    // (-360 - 21.25 - 23) / 20 = -20.2125, the mean of the window with the new -23 appended.
    const double mean = (18 * -20.0 - 21.25 - 23.0) / 20.0;
    EXPECT_DOUBLE_EQ(Access::historyMean(*model)[0], mean);
    // The published, smoothed and stable values all take this mean exactly, without rounding.
    EXPECT_DOUBLE_EQ(Access::publishedThreshold(*model).load(), mean);
    EXPECT_DOUBLE_EQ(Access::smoothedThreshold(*model), mean);
    EXPECT_DOUBLE_EQ(model->getStableThreshold(), mean);
    EXPECT_TRUE(model->isParameterConverged("threshold"));
}

TEST(LearningModelConvergence, ConstantHistoryConvergesThroughTheOrdinaryTest) {
    auto model = makeCharacterModel(kTight);
    giveValidAudio(*model);
    publish(*model, 10.0, 300.0, -20.0, 3.0);
    setCounts(*model, {0, 0, 0, 0});
    double progress = 0.0;
    // With nothing moving, full progress comes within 11 tests and no mean is ever adopted.
    for (int i = 0; i < 11 && progress < 1.0; ++i) progress = model->updateConvergence();
    EXPECT_EQ(progress, 1.0);
    EXPECT_EQ(Access::historyMean(*model)[0], 0.0);
}

TEST(LearningModelConvergence, NamesAreExact) {
    auto model = makeCharacterModel(kTight);
    model->forceConvergence();
    EXPECT_TRUE(model->isParameterConverged("attack"));
    // Names are case-sensitive, and knee is not a name this check accepts.
    EXPECT_FALSE(model->isParameterConverged("Attack"));
    EXPECT_FALSE(model->isParameterConverged("knee"));
    EXPECT_FALSE(model->isHistoryFluctuating("attack")) << "never fed";
    EXPECT_FALSE(model->isHistoryFluctuating("gain"));
}

TEST(LearningModelConvergence, SettingsSetters) {
    auto model = makeCharacterModel(kTight);
    setCounts(*model, {4, 4, 4, 4});
    // Speed 0 and count 50 are accepted, giving count 50, tolerance 0.05 and adaptation speed
    // 0.001; every count is cleared.
    model->setConvergenceSpeed(0.0, 50);
    EXPECT_EQ(Access::requiredStableCount(*model), 50);
    EXPECT_EQ(Access::convergenceTolerance(*model), 0.05);
    EXPECT_EQ(Access::adaptationSpeed(*model), 0.001);
    EXPECT_EQ(Access::stableCount(*model)[2], 0);
    // A count of 101 is rejected, so neither value changes.
    model->setConvergenceSpeed(0.5, 101);
    EXPECT_EQ(Access::requiredStableCount(*model), 50);
    EXPECT_DOUBLE_EQ(Access::convergenceTolerance(*model), 0.05);

    setCounts(*model, {4, 4, 4, 4});
    // Rejected values leave the count and tolerance as they were, but the stable counts are still
    // cleared.
    model->setConvergenceCriteria(0, 2.0);
    EXPECT_EQ(Access::requiredStableCount(*model), 50);
    EXPECT_DOUBLE_EQ(Access::convergenceTolerance(*model), 0.05);
    EXPECT_EQ(Access::stableCount(*model)[1], 0);

    // The first argument is the history size, raised from 3 to 5; the second the fluctuation
    // blocks, raised from 5 to 10; the third the variance limit, lowered from 1.0 to 0.5.
    model->setHistoryParams(3, 5, 1.0);
    EXPECT_EQ(Access::historySize(*model), 5);
    EXPECT_EQ(Access::requiredFluctuationBlocks(*model), 10);
    EXPECT_EQ(Access::varianceLimit(*model), 0.5);
    EXPECT_FALSE(Access::updateHistory(*model, -20.0));
    // The variance of -20 and -30 is 25, above the 0.5 limit.
    EXPECT_TRUE(Access::updateHistory(*model, -30.0)) << "with five values the test starts at two";
    // From the other side: 500 is lowered to 100, 5000 to 1000, and 0.0 raised to 0.01.
    model->setHistoryParams(500, 5000, 0.0);
    EXPECT_EQ(Access::historySize(*model), 100);
    EXPECT_EQ(Access::requiredFluctuationBlocks(*model), 1000);
    EXPECT_EQ(Access::varianceLimit(*model), 0.01);
}

TEST(LearningModelConvergence, ConvergenceLevelRules) {
    const struct {
        double level;
        bool converged;
        double stored, published;
    } cases[] = {{0.99, true, 0.99, 0.99}, {0.5, false, 0.5, 0.0}, {1.5, true, 1.0, 1.0}, {-1.0, false, 0.0, 0.0},
                 {std::numeric_limits<double>::quiet_NaN(), false, 0.0, 0.0}};
    // A level of 0.99 or more counts as converged. The stored level is clamped to 0 to 1, with NaN
    // stored as 0, and progress shows the level only when converged.
    for (const auto& c : cases) {
        auto model = makeCharacterModel(kSmooth);
        EXPECT_EQ(model->setConvergenceLevel(c.level), c.converged) << c.level;
        EXPECT_EQ(model->hasConverged(), c.converged) << c.level;
        EXPECT_EQ(model->getConvergenceLevel(), c.stored) << c.level;
        EXPECT_EQ(model->getConvergenceProgress(), c.published) << c.level;
    }
    auto model = makeCharacterModel(kSmooth);
    model->setConvergenceLevel(0.99);
    EXPECT_FALSE(model->isConverged()) << "0.99 is below 1";
    // A converged model returns its stored level without testing again.
    EXPECT_EQ(model->updateConvergence(), 0.99);
    model->resetConvergence();
    EXPECT_FALSE(model->hasConverged());
    EXPECT_EQ(model->getConvergenceProgress(), 0.0);
}

TEST(LearningModelConvergence, ForcedAndRestoredConvergence) {
    auto model = makeCharacterModel(kTight);
    // Forcing sets kTight's stable values to 50, 500, -20 and 4, and progress to 1.
    model->forceConvergence();
    EXPECT_TRUE(model->hasConverged());
    EXPECT_EQ(model->getConvergenceProgress(), 1.0);
    EXPECT_EQ(model->getStableAttack(), 50.0);
    EXPECT_EQ(model->getStableRelease(), 500.0);
    EXPECT_EQ(model->getStableThreshold(), -20.0);
    EXPECT_EQ(model->getStableRatio(), 4.0);

    auto restored = makeCharacterModel(kTight);
    // Level 1.0 restores as converged, with each value clamped to kTight's ranges: 50 becomes 30,
    // 2000 becomes 1000, and -80 becomes -60.
    EXPECT_TRUE(restored->restoreRecommendations(50.0, 2000.0, -80.0, 3.25, 1.0));
    EXPECT_EQ(restored->getRecommendedAttack(), 30.0) << "limited to the range";
    EXPECT_EQ(restored->getRecommendedRelease(), 1000.0);
    EXPECT_EQ(restored->getRecommendedThreshold(), -60.0);
    EXPECT_EQ(restored->getRecommendedRatio(), 3.25);
    EXPECT_EQ(restored->getStableRelease(), 1000.0);
    EXPECT_TRUE(restored->isParameterConverged("release"));
    // A level of 0.2 is refused, and progress stays at 0.
    EXPECT_FALSE(restored->restoreRecommendations(10.0, 200.0, -20.0, 3.0, 0.2));
    EXPECT_EQ(restored->getConvergenceProgress(), 0.0);
}

TEST(LearningModelConvergence, PopulationVariance) {
    // Population variance divides by n: {1, 3} has mean 2 and squared deviations 1 + 1, so 2 / 2 =
    // 1; one value or none gives 0.
    EXPECT_EQ(AutoSetCompressor::computeVariance({1.0, 3.0}), 1.0);
    EXPECT_EQ(AutoSetCompressor::computeVariance({5.0}), 0.0);
    EXPECT_EQ(AutoSetCompressor::computeVariance({}), 0.0);
    EXPECT_DOUBLE_EQ(AutoSetCompressor::computeVariance({-20.0, -22.0, -20.0, -22.0}), 1.0);
}

}  // namespace
