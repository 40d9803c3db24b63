/*
 * Checks how a model with every parameter in automatic mode turns analysis into published
 * recommendations. It covers the smoothing step that moves each smoothed value a fixed share
 * toward its target, and rounding of published values to 0.1. It also covers the knee and makeup
 * rules, and the freeze that comes once enough samples are analysed. Most tests set analyzer
 * fields, published values or learning counters through AutoSetCompressorTestAccess. They then run
 * updateRecommendations or one compute method and compare the smoothed value, which keeps full
 * precision, with the rounded published value.
 */
#include "engine/AutoSetCompressor.h"

#include "tests/engine/AutoSetCompressorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Access = AutoSetCompressorTestAccess;

struct LearningModel : AutoSetCompressor {
    // Every parameter starts in automatic mode, so each update step learns.
    LearningModel() : AutoSetCompressor(44100.0, 512) { setAllAuto(true); }
};

double linear(double dB) { return std::pow(10.0, dB / 20.0); }

TEST(LearningModelRecommendations, FirstStepWithoutAudioMovesTowardTheRangeFloors) {
    LearningModel model;
    model.setAttackRange(5, 10);
    model.setReleaseRange(50, 100);
    model.setTargetDynamicRange(0.0);
    // Without signal both estimates return their lower ends: 10 + (5 - 10) x 0.0564 = 9.718, 97.18 likewise.
    EXPECT_EQ(model.getRecommendedAttack(), 9.7);
    EXPECT_EQ(model.getRecommendedRelease(), 97.2);
    // The smoothed value keeps the full step, while the published 9.7 is rounded.
    EXPECT_DOUBLE_EQ(Access::smoothedAttack(model), 10.0 + (5.0 - 10.0) * 0.05639712689658394);
}

TEST(LearningModelRecommendations, KneeFollowsTheCrestFactor) {
    const struct {
        double crest, knee;
    } cases[] = {{0.0, 1.0}, {10.0, 1.0}, {10.5, 3.0}, {15.0, 3.0}, {15.5, 6.0}};
    for (const auto& c : cases) {
        AutoSetCompressor model(44100.0, 512);
        Access::analyzer(model).crestFactor = c.crest;
        EXPECT_EQ(model.computeKnee(), c.knee) << c.crest;
    }
}

TEST(LearningModelRecommendations, MakeupRule) {
    const struct {
        const char* name;
        double threshold, ratio, rmsDb, peakDb, gainReduction, makeup;
        double ratioFloor;
    } cases[] = {
        {"compressed, peak guard lowers it", -30, 2, -20, -12, 0, 6.0, 1.5},
        {"compressed, share between the ends", -30, 5, -20, -25, 0, 16.5, 1.5},
        {"gap capped at 30, high-ratio share", -40, 10, -20, -30, 0, 19.5, 1.5},
        {"peak guard below zero", -20, 4, -10, -1, 0, 0.0, 1.5},
        {"signal below threshold", -10, 4, -20, -12, 0, 3.5, 1.5},
        {"ratio 1: reduction fallback", -30, 1, -20, -12, 5, 4.0, 1.0},
        {"threshold at -100: reduction fallback", -100, 4, -20, -12, 5, 4.0, 1.5},
        {"rms at -100: reduction fallback", -30, 4, -100, -12, 5, 4.0, 1.5},
        {"quiet material: small push, capped at 6", -10, 4, -50, -45, 0, 6.0, 1.5},
    };
    for (const auto& c : cases) {
        LearningModel model;
        // The ratio floor is lowered to 1.0 only for the case whose ratio is 1, so that ratio lies
        // within the range.
        model.setRatioRange(c.ratioFloor, 20);
        // In automatic mode the makeup rule reads the published threshold and ratio stored here.
        Access::publishedThreshold(model).store(c.threshold);
        Access::publishedRatio(model).store(c.ratio);
        DynamicsAnalyzer& analyzer = Access::analyzer(model);
        analyzer.rmsLevel = linear(c.rmsDb);
        analyzer.peakLevel = linear(c.peakDb);
        analyzer.estimatedGainReduction = c.gainReduction;
        // The three fallback cases give 4.0 = 0.8 × the gain reduction of 5, the same factor as
        // the manual-makeup test.
        EXPECT_NEAR(model.computeMakeupGain(), c.makeup, 1e-9) << c.name;
    }
}

TEST(LearningModelRecommendations, MakeupUsesTheFallbacksOfManualModes) {
    AutoSetCompressor model(44100.0, 512);  // threshold -12, ratio 4 through the getters
    Access::analyzer(model).rmsLevel = linear(-20.0);
    Access::analyzer(model).peakLevel = linear(-18.0);
    // Below threshold: (-6 - -20) x 0.25 = 3.5, well under the peak guard.
    EXPECT_NEAR(model.computeMakeupGain(), 3.5, 1e-9);
}

TEST(LearningModelRecommendations, PublishedValuesRoundHalvesAwayFromZero) {
    const struct {
        double mean, published;
    } cases[] = {{0.25, 0.3}, {-0.25, -0.3}, {12.25, 12.3}, {0.75, 0.8}, {-18.26, -18.3}, {-18.24, -18.2}};
    for (const auto& c : cases) {
        LearningModel model;
        // 441,000 analysed samples make the next step the freezing one, which adopts the history
        // mean as the published and smoothed value. For comparison, 861 × 512 = 440,832 and 862 ×
        // 512 = 441,344.
        Access::analyzedSamples(model)[AutoSetCompressor::kThreshold] = 441000;
        Access::historyMean(model)[AutoSetCompressor::kThresholdHistory] = c.mean;
        model.updateRecommendations();
        // Halves round away from zero: 0.25 gives 0.3 and -0.25 gives -0.3, while the smoothed
        // value keeps the exact mean.
        EXPECT_EQ(Access::publishedThreshold(model).load(), c.published) << c.mean;
        EXPECT_EQ(Access::smoothedThreshold(model), c.mean) << c.mean;
    }
}

TEST(LearningModelRecommendations, FreezeComesOnThe862ndStepAndDoesNotSmooth) {
    LearningModel model;
    model.setAttackRange(5, 10);
    // Each step counts one 512-sample block for every unfrozen parameter.
    for (int step = 1; step <= 861; ++step) model.updateRecommendations();
    EXPECT_EQ(Access::analyzedSamples(model)[0], 861 * 512);
    EXPECT_FALSE(Access::analysisDone(model)[0]);
    const double smoothed = Access::smoothedAttack(model);
    const double published = model.getRecommendedAttack();
    const double knee = model.getRecommendedKnee();

    model.updateRecommendations();
    // All parameters freeze together on the same step.
    for (int p = 0; p < AutoSetCompressor::kParameterCount; ++p) EXPECT_TRUE(Access::analysisDone(model)[p]) << p;
    EXPECT_EQ(Access::smoothedAttack(model), smoothed);
    EXPECT_EQ(model.getRecommendedAttack(), published) << "attack has no history: stays as last published";
    EXPECT_EQ(model.getRecommendedKnee(), knee);
    // The freeze also sets the stable count to the required count, so convergence queries report
    // the parameter as converged.
    EXPECT_EQ(Access::stableCount(model)[0], Access::requiredStableCount(model));
    EXPECT_TRUE(model.isParameterConverged("ratio"));

    Access::analyzer(model).crestFactor = 20.0;  // would move knee and threshold if still learning
    Access::analyzer(model).recommendedThreshold = -30.0;
    for (int step = 0; step < 50; ++step) model.updateRecommendations();
    EXPECT_EQ(model.getRecommendedKnee(), knee);
    EXPECT_EQ(Access::analyzedSamples(model)[0], 862 * 512) << "a frozen parameter counts no more";
}

TEST(LearningModelRecommendations, FreezeAdoptsOnlyAHistoryMeanThatMeansSomething) {
    LearningModel model;
    Access::analyzedSamples(model).fill(441000);
    // The first entry is the threshold mean and the second the ratio mean. A threshold mean of 0
    // is not adopted, so the published threshold keeps its value.
    Access::historyMean(model) = {0.0, 3.0, 0.0, 0.0};  // threshold none, ratio 3
    const double threshold = Access::publishedThreshold(model).load();
    model.updateRecommendations();
    EXPECT_EQ(Access::publishedThreshold(model).load(), threshold);
    EXPECT_EQ(Access::publishedRatio(model).load(), 3.0);
    EXPECT_EQ(Access::smoothedRatio(model), 3.0);

    LearningModel negativeRatio;
    Access::analyzedSamples(negativeRatio).fill(441000);
    Access::historyMean(negativeRatio) = {0.0, -3.0, 0.0, 0.0};
    negativeRatio.updateRecommendations();
    // The default published ratio of 2.0 stays.
    EXPECT_EQ(Access::publishedRatio(negativeRatio).load(), 2.0) << "only a positive ratio mean is adopted";
}

TEST(LearningModelRecommendations, SwitchingAFrozenModeOffAndOnRestartsFromItsSmoothedValue) {
    LearningModel model;
    Access::analyzer(model).crestFactor = 20.0;
    Access::analysisDone(model)[AutoSetCompressor::kKnee] = true;
    // The knee is frozen, so despite the crest of 20 its smoothed value stays at the initial 2 dB.
    model.updateRecommendations();
    EXPECT_EQ(Access::smoothedKnee(model), 2.0);

    model.setAutoKnee(false);
    model.updateRecommendations();
    EXPECT_EQ(model.getRecommendedKnee(), 2.0) << "off: nothing changes";
    model.setAutoKnee(true);
    model.updateRecommendations();
    // Switching auto back on clears the freeze: one step moves the knee from 2 toward the 6 dB
    // target.
    EXPECT_DOUBLE_EQ(model.getRecommendedKnee(), 2.0 + (6.0 - 2.0) * 0.05639712689658394);
}

TEST(LearningModelRecommendations, ManualMakeupKeepsItsValue) {
    LearningModel model;
    model.setAutoMakeup(false);
    Access::analyzer(model).estimatedGainReduction = 10.0;
    Access::publishedThreshold(model).store(-200.0);  // fallback branch: 0.8 x 10
    // computeMakeupGain still gives its rule's value in manual mode, but the update step publishes
    // and smooths nothing for it.
    EXPECT_NEAR(model.computeMakeupGain(), 8.0, 1e-12);
    model.updateRecommendations();
    EXPECT_EQ(model.getRecommendedMakeup(), 0.0);
    EXPECT_EQ(Access::smoothedMakeup(model), 0.0);
}

TEST(LearningModelRecommendations, TargetRangeChangeIsAFullStep) {
    LearningModel model;
    Access::analyzer(model).rmsLevel = linear(-20.0);
    Access::analyzer(model).peakLevel = linear(-5.0);
    Access::analyzer(model).crestFactor = 15.0;
    model.setTargetDynamicRange(10.0);
    // Changing the target range reruns the analysis. The crest of 15 less the target of 10 gives a
    // gain reduction of 5, and the analyser proposes a ratio of 6.
    EXPECT_EQ(Access::analyzer(model).estimatedGainReduction, 5.0);
    EXPECT_EQ(Access::analyzer(model).recommendedRatio, 6);
    // The change also runs one update step, counting 512 samples for every parameter.
    for (int p = 0; p < AutoSetCompressor::kParameterCount; ++p) EXPECT_EQ(Access::analyzedSamples(model)[p], 512);
    // The analyser's proposal moved at once and the step already took a share of it.
    EXPECT_DOUBLE_EQ(Access::smoothedRatio(model), 2.0 + (6.0 - 2.0) * 0.05639712689658394);
}

}  // namespace
