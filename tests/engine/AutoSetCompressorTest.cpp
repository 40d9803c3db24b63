/*
 * Tests the learning compressor model's setup and its per-block analysis. The setup tests build a
 * model at 44100 and 512 and check its defaults, which setters accept, reject or clamp values, and
 * how the modes choose between learned and fallback values. The analysis tests feed blocks through
 * processBlock, either as channel pointers via analyse or as nested vectors. They compare a
 * Footprint taken before and after a block to tell whether that block was analysed.
 * AutoSetCompressorTestAccess reads and writes the model's private state for both groups.
 */
#include "engine/AutoSetCompressor.h"

#include "tests/engine/AutoSetCompressorTestAccess.h"
#include "tests/engine/SignalFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Access = AutoSetCompressorTestAccess;
using Block = std::vector<std::vector<double>>;

// Passes one pointer per channel and takes the frame count from the first channel, or 0 when there
// are no channels, so every channel must be at least that long. The block is a copy that stays
// alive for the whole call.
void analyse(AutoSetCompressor& model, Block block) {
    std::vector<double*> pointers;
    for (auto& channel : block) pointers.push_back(channel.data());
    model.processBlock(pointers.data(), block.empty() ? 0 : static_cast<int>(block[0].size()),
                       static_cast<int>(block.size()));
}

Block constant(int channels, int frames, double value) { return Block(channels, std::vector<double>(frames, value)); }

// What a block can change: statistics, window, counters and published values.
struct Footprint {
    double rmsVal, peakVal;
    int writeIndex;
    int64_t analyzedAttack;
    double attack, threshold;
    // Exact equality: a test proving that a block left the model alone needs every field
    // unchanged.
    bool operator==(const Footprint& o) const {
        return rmsVal == o.rmsVal && peakVal == o.peakVal && writeIndex == o.writeIndex &&
               analyzedAttack == o.analyzedAttack && attack == o.attack && threshold == o.threshold;
    }
};

Footprint footprint(AutoSetCompressor& model) {
    // Only analyzedSamples[0] is read; it grows by the block's frame count when a block is
    // analysed, 512 in VectorBlocksHaveNoGate.
    return {Access::stats(model).rmsVal, Access::stats(model).peakVal, Access::analyzer(model).getWriteIndex(),
            Access::analyzedSamples(model)[0], Access::publishedAttack(model).load(),
            Access::publishedThreshold(model).load()};
}

// A model at the plug-in's construction rate with every parameter learning.
struct LearningModel : AutoSetCompressor {
    // Every mode starts off, so setAllAuto(true) switches each one on from off and clears every
    // learning counter.
    LearningModel() : AutoSetCompressor(44100.0, 512) { setAllAuto(true); }
};

TEST(LearningModelSetup, ConstructionDefaults) {
    AutoSetCompressor model(44100.0, 512);
    EXPECT_EQ(Access::publishedAttack(model).load(), 10.0);
    EXPECT_EQ(Access::publishedThreshold(model).load(), -15.0);
    EXPECT_EQ(Access::publishedRatio(model).load(), 2.0);
    EXPECT_EQ(model.getRecommendedKnee(), 2.0);
    EXPECT_EQ(model.getRecommendedMakeup(), 0.0);
    // Every mode is off, so the getters fall back.
    EXPECT_EQ(model.getRecommendedAttack(), 10.0);
    EXPECT_EQ(model.getRecommendedRelease(), 100.0);
    EXPECT_EQ(model.getRecommendedThreshold(), -12.0);
    EXPECT_EQ(model.getRecommendedRatio(), 4.0);
    // 1 - exp(-512 / (0.2 x 44100)) = 1 - exp(-0.05805) ≈ 0.05640.
    EXPECT_DOUBLE_EQ(Access::smoothingCoeff(model), 0.05639712689658394);
    // Ten seconds at 44100: 10 x 44100.
    EXPECT_EQ(Access::maxAnalysisSamples(model), 441000.0);
    EXPECT_EQ(model.getNumChannels(), 2);
    EXPECT_EQ(model.getMaterialType(), "Unknown");
    EXPECT_EQ(model.getConvergenceProgress(), 0.0);
    EXPECT_TRUE(model.isActive());

    const AutoTimeCostant& stats = Access::stats(model);
    EXPECT_TRUE(stats.validAudio);
    // Each found extreme starts at the limit opposite its name, so any estimate inside the range
    // lies beyond it.
    EXPECT_EQ(stats.minTimeAttack, 0.5);
    EXPECT_EQ(stats.maxFoundAttack, 0.5);
    EXPECT_EQ(stats.maxTimeAttack, 200.0);
    EXPECT_EQ(stats.minFoundAttack, 200.0);
    EXPECT_EQ(stats.minTimeRelease, 10.0);
    EXPECT_EQ(stats.maxTimeRelease, 2000.0);
    EXPECT_EQ(Access::analyzer(model).sampleRate, 44100);
    // Two seconds of samples: 2 x 44100 = 88200.
    EXPECT_EQ(Access::analyzer(model).getRingLength(), 88200);

    double low = 0, high = 0;
    model.getRatioRange(low, high);
    EXPECT_EQ(low, 1.5);
    EXPECT_EQ(high, 10.0);
    model.getThresholdRange(low, high);
    EXPECT_EQ(low, -40.0);
    EXPECT_EQ(high, -3.0);
    const AutoSetAudioConfig config = model.getAudioConfig();
    EXPECT_EQ(config.sampleRate, 44100.0);
    EXPECT_EQ(config.blockSize, 512);
    EXPECT_TRUE(config.isValid);
}

TEST(LearningModelSetup, AudioConfigurationAcceptsOnlyItsRanges) {
    struct Case {
        double rate;
        int blockSize;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A rejected pair leaves every value as constructed; 384000 and 8192 are the largest values
    // accepted here, and zero, negative or NaN rates are refused.
    const Case cases[] = {{48000, 512, true},   {384000, 8192, true}, {48000, 0, false},  {0, 512, false},
                          {500000, 512, false}, {-44100, 512, false}, {nan, 512, false}, {48000, 8193, false}};
    for (const Case& c : cases) {
        AutoSetCompressor model(44100.0, 512);
        model.setSampleRateAndBlockSize(c.rate, c.blockSize);
        // An accepted pair sets the analysis cap to ten seconds at the new rate and passes the
        // rate to the analyser; a rejected one changes neither.
        EXPECT_EQ(Access::maxAnalysisSamples(model), c.accepted ? 10.0 * c.rate : 441000.0) << c.rate;
        EXPECT_EQ(model.getBlockSize(), c.accepted ? c.blockSize : 512) << c.rate;
        EXPECT_EQ(Access::analyzer(model).sampleRate, c.accepted ? static_cast<int>(c.rate) : 44100) << c.rate;
        // This call never recomputes the smoothing coefficient, even for an accepted rate;
        // setSampleRate below does.
        EXPECT_DOUBLE_EQ(Access::smoothingCoeff(model), 0.05639712689658394) << "kept at any rate";
    }

    AutoSetCompressor model(44100.0, 512);
    model.setSampleRate(48000.0);
    EXPECT_DOUBLE_EQ(Access::smoothingCoeff(model), 0.05193606150660446);  // 1 - exp(-512 / (0.2 x 48000))
    // setSampleRate leaves the ten-second cap at the 44100 value.
    EXPECT_EQ(Access::maxAnalysisSamples(model), 441000.0);
    // Each bad rate is ignored: zero, negative, or above 384000.
    for (double bad : {0.0, -1.0, 384001.0}) model.setSampleRate(bad);
    EXPECT_EQ(model.getSampleRate(), 48000.0);

    for (int bad : {0, 8193}) model.setBlockSize(bad);
    model.setBlockSize(64);
    EXPECT_EQ(model.getBlockSize(), 64);
    // Channel counts outside 1 to 32 are ignored.
    for (int bad : {0, 33, -2}) model.setNumChannels(bad);
    EXPECT_EQ(model.getNumChannels(), 2);
    model.setNumChannels(32);
    EXPECT_EQ(model.getNumChannels(), 32);

    model.configure(96000.0, 128, 0);  // one value out: nothing changes
    EXPECT_EQ(model.getSampleRate(), 48000.0);
    // Set non-default values so the reset done by the next accepted configure can be seen.
    Access::stats(model).rmsVal = 0.3;
    Access::stats(model).maxFoundAttack = 7.0;
    // An accepted configure sets rate, block size and channels together, clears the statistics and
    // marks audio invalid, but keeps the time limits.
    model.configure(96000.0, 128, 1);
    EXPECT_EQ(model.getSampleRate(), 96000.0);
    EXPECT_EQ(model.getNumChannels(), 1);
    EXPECT_EQ(Access::maxAnalysisSamples(model), 960000.0);
    EXPECT_EQ(Access::stats(model).rmsVal, 0.0);
    EXPECT_EQ(Access::stats(model).maxFoundAttack, 0.0);
    EXPECT_FALSE(Access::stats(model).validAudio);
    EXPECT_EQ(Access::stats(model).minTimeAttack, 0.5) << "time limits survive";
}

TEST(LearningModelSetup, RangeSettersClampAndOrder) {
    struct Case {
        const char* name;
        // Member pointers let one table drive all four range setters and their getters.
        void (AutoSetCompressor::*set)(double, double);
        void (AutoSetCompressor::*get)(double&, double&) const;
        double a, b, low, high;
    };
    // Limits: attack 0.1 to 1000, release 1 to 5000, threshold -60 to 0, ratio 1 to 20. The two
    // ends are ordered before they are clamped.
    const Case cases[] = {
        {"attack swapped", &AutoSetCompressor::setAttackRange, &AutoSetCompressor::getAttackRange, 300, 5, 5, 300},
        {"attack clamped", &AutoSetCompressor::setAttackRange, &AutoSetCompressor::getAttackRange, 0.01, 2000, 0.1,
         1000},
        {"release clamped", &AutoSetCompressor::setReleaseRange, &AutoSetCompressor::getReleaseRange, 0, 9000, 1,
         5000},
        {"threshold ordered", &AutoSetCompressor::setThresholdRange, &AutoSetCompressor::getThresholdRange, -6, -60,
         -60, -6},
        {"threshold clamped", &AutoSetCompressor::setThresholdRange, &AutoSetCompressor::getThresholdRange, 5, -80,
         -60, 0},
        {"ratio clamped", &AutoSetCompressor::setRatioRange, &AutoSetCompressor::getRatioRange, 0.5, 30, 1, 20},
        {"ratio swapped", &AutoSetCompressor::setRatioRange, &AutoSetCompressor::getRatioRange, 10, 2, 2, 10},
        // Reversed arguments beyond the limits are ordered first, so neither end slips past its limit.
        {"attack reversed beyond both limits", &AutoSetCompressor::setAttackRange, &AutoSetCompressor::getAttackRange,
         2000, 0.01, 0.1, 1000},
        {"release reversed beyond both limits", &AutoSetCompressor::setReleaseRange,
         &AutoSetCompressor::getReleaseRange, 9000, 0, 1, 5000},
        {"ratio reversed beyond both limits", &AutoSetCompressor::setRatioRange, &AutoSetCompressor::getRatioRange, 30,
         0.5, 1, 20},
        // Both ends beyond the same limit: the range closes at that limit instead of turning inside out.
        {"attack wholly above", &AutoSetCompressor::setAttackRange, &AutoSetCompressor::getAttackRange, 3000, 2000,
         1000, 1000},
        {"release wholly below", &AutoSetCompressor::setReleaseRange, &AutoSetCompressor::getReleaseRange, 0.5, 0.2, 1,
         1},
    };
    // A fresh model per case, so no case sees another's range.
    for (const Case& c : cases) {
        AutoSetCompressor model(44100.0, 512);
        (model.*c.set)(c.a, c.b);
        double low = 0, high = 0;
        (model.*c.get)(low, high);
        EXPECT_EQ(low, c.low) << c.name;
        EXPECT_EQ(high, c.high) << c.name;
    }

    AutoSetCompressor model(44100.0, 512);
    // The setter also seeds the statistics: the low end goes to minTimeAttack and maxFoundAttack,
    // the high end to maxTimeAttack and minFoundAttack.
    model.setAttackRange(300, 5);
    EXPECT_EQ(Access::stats(model).minTimeAttack, 5.0);
    EXPECT_EQ(Access::stats(model).maxFoundAttack, 5.0);
    EXPECT_EQ(Access::stats(model).maxTimeAttack, 300.0);
    EXPECT_EQ(Access::stats(model).minFoundAttack, 300.0);
    model.setReleaseRange(50, 100);
    EXPECT_EQ(Access::stats(model).minTimeRelease, 50.0);
    EXPECT_EQ(Access::stats(model).maxFoundRelease, 50.0);
    EXPECT_EQ(Access::stats(model).maxTimeRelease, 100.0);
    EXPECT_EQ(Access::stats(model).minFoundRelease, 100.0);
    model.setAttackRange(2000, 0.01);
    EXPECT_EQ(Access::stats(model).minTimeAttack, 0.1) << "the floor the estimates divide by";
    model.setReleaseRange(9000, 0);
    EXPECT_EQ(Access::stats(model).minTimeRelease, 1.0);
}

// Arguments no plug-in passes: every conversion to int stays defined (the sanitizer build watches), rates the
// analyser cannot build for leave it without a window, and the report writes the true buffer size.
TEST(LearningModelSetup, ConstructorArgumentsBeyondRangeConvertSafely) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double rate;
        int blockSize;
        int32_t analyserRate;
        const char* bufferLine;
    };
    // NaN, infinite and plus or minus 1e12 rates leave the analyser's rate at -1, and 48000.7 is
    // truncated to 48000. The buffer line reports four times the block size in a type wide enough
    // not to overflow: 512 x 4 = 2048, 2^30 x 4 = 4294967296, INT_MAX x 4 = 8589934588.
    const Case cases[] = {
        {std::nan(""), 512, -1, "  Buffer Size: 2048 samples"},
        {1e12, 512, -1, "  Buffer Size: 2048 samples"},
        {-1e12, 512, -1, "  Buffer Size: 2048 samples"},
        {kInf, 512, -1, "  Buffer Size: 2048 samples"},
        {48000.7, 512, 48000, "  Buffer Size: 2048 samples"},
        {44100, 1 << 30, 44100, "  Buffer Size: 4294967296 samples"},
        {44100, std::numeric_limits<int>::max(), 44100, "  Buffer Size: 8589934588 samples"},
        {44100, std::numeric_limits<int>::min(), 44100, "  Buffer Size: -8589934592 samples"},
    };
    for (const Case& c : cases) {
        AutoSetCompressor model(c.rate, c.blockSize);
        EXPECT_EQ(Access::analyzer(model).sampleRate, c.analyserRate) << c.rate;
        // After reset the analyser keeps the same rate, including -1.
        model.reset();
        EXPECT_EQ(Access::analyzer(model).sampleRate, c.analyserRate) << c.rate << " after a reset";
        EXPECT_NE(model.getAnalysisStats().find(c.bufferLine), std::string::npos) << c.rate << " " << c.blockSize;
    }
}

TEST(LearningModelSetup, TargetsAndSpeedAreLimited) {
    AutoSetCompressor model(44100.0, 512);
    // The model clamps its target level to -30 to 0.
    model.setTargetLevel(-40.0);
    EXPECT_EQ(Access::targetLevel(model), -30.0);
    EXPECT_EQ(Access::analyzer(model).normalizationLevel, -40.0) << "the analyser takes the value as passed";
    model.setTargetLevel(3.0);
    EXPECT_EQ(Access::targetLevel(model), 0.0);

    // Adaptation speed is clamped to 0.01 to 1.
    model.setAdaptationSpeed(5.0);
    EXPECT_EQ(Access::adaptationSpeed(model), 1.0);
    model.setAdaptationSpeed(0.001);
    EXPECT_EQ(Access::adaptationSpeed(model), 0.01);
}

TEST(LearningModelSetup, GettersApplyModesAndTheRatioRange) {
    AutoSetCompressor model(44100.0, 512);
    model.setRatioRange(2, 10);
    // A learned ratio of 12 lies above the range, which shows that the getter clamps.
    Access::publishedRatio(model).store(12.0);
    EXPECT_EQ(model.getRecommendedRatio(), 4.0) << "off: the fallback whatever was learned";
    model.setAutoRatio(true);
    // With the mode on, the published 12 is clamped to the range top of 10, and later 1 to the
    // bottom of 2.
    EXPECT_EQ(model.getRecommendedRatio(), 10.0);
    Access::publishedRatio(model).store(1.0);
    EXPECT_EQ(model.getRecommendedRatio(), 2.0);

    Access::publishedThreshold(model).store(-20.5);
    model.setAutoThreshold(true);
    EXPECT_EQ(model.getRecommendedThreshold(), -20.5);
    model.setAutoKnee(false);
    EXPECT_EQ(model.getRecommendedKnee(), 2.0) << "knee and makeup ignore their flags";
}

TEST(LearningModelSetup, SwitchingAModeOnRestartsItsLearningOnlyFromOff) {
    LearningModel model;
    // Mark every parameter as deep into learning, so that a restart shows up as 0 and false.
    Access::analyzedSamples(model).fill(5000);
    Access::analysisDone(model).fill(true);

    model.setAutoAttack(true);  // already on
    EXPECT_EQ(Access::analyzedSamples(model)[0], 5000);
    EXPECT_TRUE(Access::analysisDone(model)[0]);

    // Switching modes off keeps their learning state.
    model.setAllAuto(false);
    EXPECT_EQ(Access::analyzedSamples(model)[3], 5000);
    EXPECT_TRUE(Access::analysisDone(model)[3]);

    // Only the parameter switched on from off restarts; attack, still on, keeps its 5000.
    model.setAutoRelease(true);
    EXPECT_EQ(Access::analyzedSamples(model)[1], 0);
    EXPECT_FALSE(Access::analysisDone(model)[1]);
    EXPECT_EQ(Access::analyzedSamples(model)[0], 5000);

    // After setAllAuto(false), switching everything on restarts every parameter.
    model.setAllAuto(true);
    for (int p = 0; p < AutoSetCompressor::kParameterCount; ++p) {
        EXPECT_EQ(Access::analyzedSamples(model)[p], 0) << p;
        EXPECT_FALSE(Access::analysisDone(model)[p]) << p;
    }
}

TEST(LearningModelAnalysis, GateSkipsBlocksAtOrBelowMinusSixtyDb) {
    struct Case {
        double loudest;
        bool analysed;
    };
    // Most of each block sits at 0.0001, under the gate, so the single sample at index 300
    // decides. Its absolute value must be above 0.001, so 0.001 and -0.001 are skipped, while a
    // value just above passes.
    const Case cases[] = {{0.0, false}, {0.001, false}, {-0.001, false}, {0.001000000000000137, true},
                          {0.0011, true}, {-0.5, true}};
    for (const Case& c : cases) {
        LearningModel model;
        const Footprint before = footprint(model);
        Block block = constant(2, 512, 0.0001);
        block[1][300] = c.loudest;
        analyse(model, block);
        // A block counts as analysed when any footprint field changed.
        EXPECT_EQ(!(footprint(model) == before), c.analysed) << c.loudest;
    }
}

TEST(LearningModelAnalysis, SignOfTheLoudestSampleDoesNotMatter) {
    LearningModel positive;
    LearningModel negative;
    // The two models get identical blocks except for the sign of one peak sample, and their
    // footprints must match exactly.
    for (int i = 0; i < 200; ++i) {
        Block block = constant(2, 512, 0.2);
        block[0][100] = 0.5;
        analyse(positive, block);
        block[0][100] = -0.5;
        analyse(negative, block);
    }
    EXPECT_TRUE(footprint(positive) == footprint(negative));
    // The peak level holds the absolute value.
    EXPECT_EQ(Access::analyzer(positive).peakLevel, 0.5);
}

TEST(LearningModelAnalysis, BlockHoldingANonFiniteSampleIsNotAnalysed) {
    LearningModel model;
    // 180 x 512 = 92160 samples, more than the 88200-sample window, so the model has valid audio
    // before the bad blocks arrive.
    for (int i = 0; i < 180; ++i) analyse(model, constant(2, 512, 0.5));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const Footprint before = footprint(model);
        Block block = constant(2, 512, 0.5);
        // One bad sample, the last one of the last channel, is enough to drop the whole block.
        block[1][511] = bad;
        analyse(model, block);
        EXPECT_TRUE(footprint(model) == before);
        Block vectors = constant(2, 512, 0.5);
        vectors[0][0] = bad;
        // The vector form drops the block too, here with the bad sample first.
        model.processBlock(vectors);
        EXPECT_TRUE(footprint(model) == before);
    }
    analyse(model, constant(2, 512, 0.5));
    EXPECT_NEAR(Access::stats(model).rmsVal, 0.25, 1e-12) << "long settled on the squares of 0.5";
    EXPECT_TRUE(model.hasValidAudio()) << "the model can still converge";
}

TEST(LearningModelAnalysis, BypassedModelIgnoresBlocksAndTheirChannelCount) {
    LearningModel model;
    model.setBypass(true);
    EXPECT_FALSE(model.isActive());
    const Footprint before = footprint(model);
    // A one-channel block would otherwise change the channel count, as the next test shows.
    analyse(model, constant(1, 512, 0.5));
    model.processBlock(constant(1, 512, 0.5));
    EXPECT_TRUE(footprint(model) == before);
    EXPECT_EQ(model.getNumChannels(), 2);
}

TEST(LearningModelAnalysis, ChannelCountFollowsBlocksWithinItsRange) {
    LearningModel model;
    const Footprint before = footprint(model);
    // 40 is outside 1 to 32, so the count stays, yet the block is still analysed.
    analyse(model, constant(40, 512, 0.5));
    EXPECT_EQ(model.getNumChannels(), 2) << "40 channels are out of range";
    EXPECT_FALSE(footprint(model) == before) << "but the block is analysed";

    const Footprint afterWide = footprint(model);
    // One channel with no frames: the channel count follows it, and nothing else moves.
    analyse(model, constant(1, 0, 0.5));
    EXPECT_EQ(model.getNumChannels(), 1);
    EXPECT_TRUE(footprint(model) == afterWide) << "a block of no frames does nothing else";
}

TEST(LearningModelAnalysis, ValidAudioWaitsForTwoSecondsOfAnalysedBlocks) {
    LearningModel model;
    // 172 loud blocks give 172 x 512 = 88064 samples, short of the 88200-sample window; the silent
    // blocks are gated and add nothing.
    for (int i = 0; i < 172; ++i) {
        analyse(model, constant(2, 512, 1.0));
        analyse(model, constant(2, 512, 0.0));  // gated: does not count
    }
    EXPECT_FALSE(model.hasValidAudio());
    // The 173rd loud block brings the total to 88576, which fills the window.
    analyse(model, constant(2, 512, 1.0));
    EXPECT_TRUE(model.hasValidAudio());
    // The analyser's time constant is the learned attack divided by 1000.
    EXPECT_DOUBLE_EQ(Access::analyzer(model).peakTimeConstant, Access::stats(model).lastAttack / 1000.0);
}

TEST(LearningModelAnalysis, VectorBlocksHaveNoGate) {
    LearningModel model;
    // 0.0005 lies under the 0.001 gate of the pointer form, yet this block is analysed: the window
    // and the first counter both advance by 512.
    model.processBlock(constant(2, 512, 0.0005));
    EXPECT_EQ(Access::analyzer(model).getWriteIndex(), 512);
    EXPECT_EQ(Access::analyzedSamples(model)[0], 512);
    EXPECT_EQ(Access::analyzer(model).peakTimeConstant, 0.0) << "this form leaves the attack time alone";
    // A block with no channels and a block with one empty channel are both ignored.
    model.processBlock(Block{});
    model.processBlock(Block{{}});
    EXPECT_EQ(Access::analyzedSamples(model)[0], 512);
}

}  // namespace
