/*
 * Tests AutoTimeCostant's level statistics and time estimates on their own. updateLevelStatistics
 * is driven through Block, which turns channel vectors into the pointer array the method takes,
 * and the tests trace its smoothed mean square and peak square sample by sample. estimateAttack
 * and estimateRelease are then given chosen rmsVal and peakVal values to check how they map onto
 * the time range and how the hysteresis holds back small changes.
 */
#include "engine/AutoTimeCostant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Holds one vector per channel; run passes their data pointers and takes the frame count from the
// first channel, or 0 with no channels, so a longer later channel is read only that far.
struct Block {
    std::vector<std::vector<double>> channels;
    void run(AutoTimeCostant& record) const {
        std::vector<const double*> pointers;
        for (const auto& channel : channels) pointers.push_back(channel.data());
        record.updateLevelStatistics(pointers.data(), static_cast<int>(pointers.size()),
                                     channels.empty() ? 0 : static_cast<int>(channels[0].size()));
    }
};

// A default record with validAudio cleared, so each check can see whether the pass set it.
AutoTimeCostant quietRecord() {
    AutoTimeCostant record;
    record.validAudio = false;
    return record;
}

TEST(LevelStatistics, ConstantHalfScaleFollowsClosedForm) {
    for (int n : {1, 2, 10, 512}) {
        AutoTimeCostant record = quietRecord();
        Block{{std::vector<double>(n, -0.5)}}.run(record);  // sign must not matter
        // Each sample moves rmsVal 1% of the way toward its square, starting from 0. After n
        // samples of 0.25 it is 0.25 x (1 - 0.99^n), e.g. 0.0025 for n = 1. peakVal holds the
        // largest square, 0.25.
        EXPECT_NEAR(record.rmsVal, 0.25 * (1.0 - std::pow(0.99, n)), 1e-15) << n;
        EXPECT_DOUBLE_EQ(record.peakVal, 0.25) << n;
        EXPECT_TRUE(record.validAudio) << n;
    }
}

TEST(LevelStatistics, QuietSampleEndsThePassKeepingWhatCameBefore) {
    AutoTimeCostant first = quietRecord();
    // 0.01 counts as quiet, so the pass ends at the first sample and the 0.9 samples are never
    // seen.
    Block{{{0.01, 0.9, 0.9}}}.run(first);
    EXPECT_EQ(first.rmsVal, 0.0);
    EXPECT_EQ(first.peakVal, 0.0);
    EXPECT_FALSE(first.validAudio);

    // Three squares of 0.25 are taken in before the quiet sample: 0.25 x (1 - 0.99^3).
    AutoTimeCostant middle = quietRecord();
    // The frame count is 2, taken from channel 0, so channel 1's last 0.5 is never read; its 0.0
    // is the quiet sample.
    Block{{{0.5, 0.5}, {0.5, 0.0, 0.5}}}.run(middle);
    EXPECT_DOUBLE_EQ(middle.rmsVal, 0.00742525);
    EXPECT_DOUBLE_EQ(middle.peakVal, 0.25);
    EXPECT_FALSE(middle.validAudio) << "an early end skips the validity step";
}

TEST(LevelStatistics, EmptyPassOnlyRunsTheValidityStep) {
    AutoTimeCostant record = quietRecord();
    record.rmsVal = 0.002;
    record.peakVal = 0.002;
    // With null pointers and zero channels and frames no sample is read, and the validity step
    // alone judges the stored levels of 0.002 as valid.
    record.updateLevelStatistics(nullptr, 0, 0);
    EXPECT_TRUE(record.validAudio);
    EXPECT_EQ(record.rmsVal, 0.002);
}

TEST(LevelStatistics, NonFiniteSamplesCountAsSilence) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // The pass ends at the bad sample, as at a quiet one: only the first 0.5 counts.
        AutoTimeCostant record = quietRecord();
        Block{{{0.5, bad, 0.5}}}.run(record);
        // One square of 0.25 taken in at 1%: 0.0025.
        EXPECT_DOUBLE_EQ(record.rmsVal, 0.0025) << bad;
        EXPECT_DOUBLE_EQ(record.peakVal, 0.25) << bad;
        EXPECT_FALSE(record.validAudio) << bad;
        // Two more squares of 0.25: 0.0025 + 0.2475 x 0.01 = 0.004975, then + 0.245025 x 0.01.
        Block{{{0.5, 0.5}}}.run(record);
        EXPECT_DOUBLE_EQ(record.rmsVal, 0.00742525) << bad;
        EXPECT_DOUBLE_EQ(record.peakVal, 0.25) << bad;
        // This pass runs to its end, so the validity step runs and sets validAudio.
        EXPECT_TRUE(record.validAudio) << bad;
    }
}

TEST(AttackEstimate, WithoutSignalReturnsTheFloorAndChangesNothing) {
    AutoTimeCostant record;
    record.rmsVal = 0.0005;
    record.peakVal = 0.001;
    // A peak of 0.001 with rms 0.0005 counts as no signal: both estimates return their range
    // floor, and the current value, held value and multipliers keep the values checked below.
    EXPECT_EQ(record.estimateAttack(), record.minTimeAttack);
    EXPECT_EQ(record.estimateRelease(), record.minTimeRelease);
    EXPECT_EQ(record.curAttack, 1.0);
    EXPECT_EQ(record.lastAttack, 0.0);
    EXPECT_EQ(record.lastAttackErrMult, 1.0);
    EXPECT_EQ(record.lastReleaseErrMult, 1.0);
}

TEST(AttackEstimate, FirstIsAcceptedThenAnUnchangedOneDecaysTheMultiplier) {
    AutoTimeCostant record;
    record.minTimeAttack = 0.5;
    record.maxTimeAttack = 200.0;
    record.rmsVal = 0.25;
    record.peakVal = 0.5;
    const double expected = 100.25;  // 0.5 + 199.5 x 0.25 / 0.5
    // The first estimate replaces the held value of 0 and leaves the multiplier at 1.
    EXPECT_DOUBLE_EQ(record.estimateAttack(), expected);
    EXPECT_EQ(record.lastAttack, record.curAttack);
    EXPECT_EQ(record.lastAttackErrMult, 1.0);
    // The same raw value again is no change, so the held value stays and the multiplier decays by
    // 0.99.
    EXPECT_DOUBLE_EQ(record.estimateAttack(), expected);
    EXPECT_DOUBLE_EQ(record.lastAttackErrMult, 0.99);
}

TEST(AttackEstimate, HysteresisHoldsSmallWeightedChanges) {
    struct Case {
        double held, multiplier, ratio;
        double raw;  // 1 + 100 x rmsVal / peakVal ms
        bool accepted;
    };
    // Each case sets the held value and multiplier, then a raw estimate of 1 + 100 x ratio with
    // peak 1. A change passes when |raw - held| / raw times the multiplier exceeds 0.1, e.g. 7/58
    // x 0.5 = 0.06 is held and 41/51 = 0.8 passes. A held case also decays the multiplier by 0.99.
    const Case cases[] = {
        {51.0, 1.0, 0.5, 51.0, false},   // equal values never pass
        {51.0, 1.0, 0.57, 58.0, true},   // 7/58 = 0.12 > 0.1
        {51.0, 0.5, 0.57, 58.0, false},  // the same change weighted by 0.5
        {10.0, 1.0, 0.5, 51.0, true},
    };
    for (const Case& c : cases) {
        AutoTimeCostant record;
        record.minTimeAttack = 1.0;
        record.maxTimeAttack = 101.0;
        record.lastAttack = c.held;
        record.lastAttackErrMult = c.multiplier;
        record.peakVal = 1.0;
        record.rmsVal = c.ratio;
        EXPECT_DOUBLE_EQ(record.estimateAttack(), c.accepted ? c.raw : c.held) << c.held << " " << c.ratio;
        // In every case curAttack takes the raw estimate, whether it was accepted or not.
        EXPECT_DOUBLE_EQ(record.curAttack, c.raw);
        EXPECT_DOUBLE_EQ(record.lastAttackErrMult, c.accepted ? c.multiplier : c.multiplier * 0.99);
    }
}

TEST(ReleaseEstimate, CandidateSubtractsRawAttackAndIsFloored) {
    AutoTimeCostant record;
    record.minTimeRelease = 50.0;
    record.maxTimeRelease = 150.0;
    record.rmsVal = 0.1;
    record.peakVal = 1.0;  // raw release 60 ms
    record.curAttack = 20.0;
    // The raw release, 50 + 100 x 0.1 = 60 ms, is kept in curRelease; minus curAttack 20 the
    // candidate is 40, raised to the 50 ms floor.
    EXPECT_DOUBLE_EQ(record.estimateRelease(), 50.0);
    EXPECT_DOUBLE_EQ(record.curRelease, 60.0);
    // With attack 5 the candidate is 55, weighed against the held 50.
    record.curAttack = 5.0;
    record.lastReleaseErrMult = 1.0;
    EXPECT_DOUBLE_EQ(record.estimateRelease(), 50.0) << "55 vs 50 is a change of 1/11, below 0.1";
    EXPECT_DOUBLE_EQ(record.lastReleaseErrMult, 0.99);
}

}  // namespace
