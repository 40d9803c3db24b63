/*
 * Tests DynamicsAnalyzer as it builds two rings sized to two seconds of the sample rate, refuses
 * rates it cannot use, fills a sliding window block by block and, once the window is full, derives
 * RMS, peak, crest factor, gain reduction, ratio and threshold from it. Most tests drive the
 * analyser through setSampleRate, process and reset, or set its public fields directly and call
 * one computation. The last test runs a long mixed workload and checks every analysed block
 * against PlainWindow, which copies each block into rings, unrolls them and hands the whole window
 * to a second analyser's analyze().
 */
#include "engine/DynamicsAnalyzer.h"

#include "tests/engine/SignalFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Block = std::vector<std::vector<double>>;

// Every sample of every channel holds the same value, so once such blocks fill the window its RMS
// and peak both equal |value|.
Block constantBlock(int channels, int frames, double value) { return Block(channels, std::vector<double>(frames, value)); }

// Stereo by default; a channels value of 1 sends a mono block.
void feed(DynamicsAnalyzer& analyzer, int blocks, int frames, double value, int channels = 2) {
    const Block block = constantBlock(channels, frames, value);
    for (int i = 0; i < blocks; ++i) analyzer.process(block);
}

// The window as a plain reading of the rules keeps it: rings written frame by frame, unrolled oldest first and
// rescanned whole on every block.
class PlainWindow {
public:
    // Two rings of two seconds of frames each, whatever the channel count, matching the ring
    // length the analyser reports (2 × 44100 = 88200).
    void build(int rate) {
        length = 2 * rate;
        rings.assign(2, std::vector<double>(length, 0.0));
        writeIndex = 0;
        filled = false;
    }
    // Keeps the length, as reset() keeps the analyser's ring length, so a reset phase goes on at
    // the old rate.
    void clear() {
        for (auto& ring : rings) std::fill(ring.begin(), ring.end(), 0.0);
        writeIndex = 0;
        filled = false;
    }
    // Returns the unrolled window after the block, or nothing while the rings are filling.
    bool write(const double* const* channels, int numChannels, int frames, Block& window) {
        // At most two channels are written; a mono block leaves the second ring as it was while
        // the shared write position still moves for both.
        const int n = std::min(numChannels, 2);
        for (int c = 0; c < n; ++c) {
            // The modulo wraps inside a block too, so a block longer than the ring overwrites its
            // own early frames and only its last length frames remain.
            for (int j = 0; j < frames; ++j) rings[c][(writeIndex + j) % length] = channels[c][j];
        }
        // Latches: once any block reaches the end of the ring, the window counts as full from then
        // on.
        if (writeIndex + frames >= length) filled = true;
        // For example 88576 frames written into a ring of 88200 leave the position at 376.
        writeIndex = (writeIndex + frames) % length;
        if (!filled) return false;
        // The window gets as many channels as the block, so a mono block is measured on its one
        // channel only.
        window.assign(n, {});
        for (int c = 0; c < n; ++c) {
            // Oldest first: from the write position to the end, then from the start up to the
            // write position.
            window[c].assign(rings[c].begin() + writeIndex, rings[c].end());
            window[c].insert(window[c].end(), rings[c].begin(), rings[c].begin() + writeIndex);
        }
        return true;
    }
    int length = 0;
    int writeIndex = 0;
    bool filled = false;
    std::vector<std::vector<double>> rings;
};

// RMS is compared relative to its size, peak and ratio exactly, crest and threshold to 1e-9; the
// ASSERT stops the check if the plain RMS is zero, where the relative tolerance would be zero too.
void expectSameAsRescan(const DynamicsAnalyzer& fast, const DynamicsAnalyzer& plain, const char* where) {
    ASSERT_GT(plain.rmsLevel, 0.0) << where;
    EXPECT_NEAR(fast.rmsLevel, plain.rmsLevel, 1e-12 * plain.rmsLevel) << where;
    EXPECT_EQ(fast.peakLevel, plain.peakLevel) << where;
    EXPECT_NEAR(fast.crestFactor, plain.crestFactor, 1e-9) << where;
    EXPECT_EQ(fast.recommendedRatio, plain.recommendedRatio) << where;
    EXPECT_NEAR(fast.recommendedThreshold, plain.recommendedThreshold, 1e-9) << where;
}

// A sample rate of -1 marks an analyser with no rate; no rings exist until one is set.
TEST(DynamicsAnalyzer, ConstructionValues) {
    const DynamicsAnalyzer analyzer;
    EXPECT_EQ(analyzer.sampleRate, -1);
    EXPECT_EQ(analyzer.rmsFilterCoeff, 0.001);
    EXPECT_EQ(analyzer.peakFilterCoeff, 0.001);
    EXPECT_EQ(analyzer.targetDynamicRange, 6.0);
    EXPECT_EQ(analyzer.normalizationLevel, -6.0);
    EXPECT_EQ(analyzer.recommendedRatio, 1);
    EXPECT_EQ(analyzer.lastStableThreshold, -6.0);
    EXPECT_TRUE(analyzer.getRingBuffers().empty());
    EXPECT_EQ(analyzer.getRingLength(), 0);
}

// Without a rate blocks are dropped; with one, a block with no channels or with zero-length
// channels still moves nothing.
TEST(DynamicsAnalyzer, ProcessWithoutRateOrFramesDoesNothing) {
    DynamicsAnalyzer analyzer;
    feed(analyzer, 10, 512, 0.5);
    EXPECT_EQ(analyzer.getRingLength(), 0);
    EXPECT_EQ(analyzer.getWriteIndex(), 0);

    analyzer.setSampleRate(100);
    analyzer.process(Block{});
    analyzer.process(Block{{}, {}});
    EXPECT_EQ(analyzer.getWriteIndex(), 0);
}

// Rings are two seconds long, 2 × 44100 = 88200 frames, and both filter coefficients follow from
// the rate.
TEST(DynamicsAnalyzer, SampleRateBuildsTwoRingsOnceAndAgainAfterReset) {
    DynamicsAnalyzer analyzer;
    analyzer.setSampleRate(44100);
    EXPECT_EQ(analyzer.sampleRate, 44100);
    EXPECT_EQ(analyzer.getRingLength(), 88200);
    ASSERT_EQ(analyzer.getRingBuffers().size(), 2u);
    EXPECT_EQ(analyzer.getRingBuffers()[1].size(), 88200u);
    EXPECT_DOUBLE_EQ(analyzer.rmsFilterCoeff, 0.037960649641277766);
    EXPECT_DOUBLE_EQ(analyzer.peakFilterCoeff, 0.10961361787097834);

    feed(analyzer, 1, 100, 0.5, 1);
    // Setting the rate it already has leaves the rings and the write position alone.
    analyzer.setSampleRate(44100);
    EXPECT_EQ(analyzer.getWriteIndex(), 100) << "an unchanged rate keeps the rings";
    EXPECT_EQ(analyzer.getRingBuffers()[0][99], 0.5);

    // Reset zeroes the rings but keeps their length and forgets the rate, so the next
    // setSampleRate counts as a change.
    analyzer.reset();
    EXPECT_EQ(analyzer.sampleRate, -1);
    EXPECT_EQ(analyzer.getRingBuffers()[0][99], 0.0);
    // These 10 frames land in the zeroed rings, then the rebuild throws them away and starts again
    // from position 0.
    feed(analyzer, 1, 10, 0.5, 1);
    analyzer.setSampleRate(44100);
    EXPECT_EQ(analyzer.getWriteIndex(), 0) << "after a reset the same rate rebuilds";
    EXPECT_EQ(analyzer.getRingBuffers()[0][5], 0.0);
}

// Rings left to the first block: everything else is set at once, nothing that is not written builds them, and
// from the first block on the analyser is the one that building them at once would have made.
TEST(DynamicsAnalyzer, RingsLeftToTheFirstBlockAreBuiltThereWithTheSameResults) {
    using Building = DynamicsAnalyzer::RingBuilding;
    // early builds its rings inside setSampleRate; late only records the rate, length and
    // coefficients and waits.
    DynamicsAnalyzer early;
    early.setSampleRate(100);
    DynamicsAnalyzer late;
    late.setSampleRate(100, Building::OnFirstBlock);
    EXPECT_EQ(late.sampleRate, 100);
    EXPECT_EQ(late.getRingLength(), 200);
    EXPECT_EQ(late.rmsFilterCoeff, early.rmsFilterCoeff);
    EXPECT_EQ(late.peakFilterCoeff, early.peakFilterCoeff);
    EXPECT_TRUE(late.getRingBuffers().empty());

    // A block holding a NaN is rejected before writing and an empty block writes nothing, so
    // neither one builds the waiting rings; asking for OnFirstBlock again keeps them waiting.
    Block withNan = constantBlock(2, 64, 0.9);
    withNan[1][10] = std::numeric_limits<double>::quiet_NaN();
    late.process(withNan);
    late.process(Block{{}, {}});
    late.setSampleRate(100, Building::OnFirstBlock);
    EXPECT_TRUE(late.getRingBuffers().empty());

    fixtures::BlockSource source(fixtures::sineBursts(100.0), 2, 64);
    // 250 frames in all against rings of 200, so the comparison covers a wrap and the filled flag
    // as well.
    for (int frames : {64, 1, 37, 64, 64, 20}) {  // past the first wrap
        const double* const* block = source.next(frames);
        early.process(block, 2, frames);
        late.process(block, 2, frames);
        EXPECT_EQ(late.getRingBuffers(), early.getRingBuffers()) << frames;
        EXPECT_EQ(late.getWriteIndex(), early.getWriteIndex()) << frames;
        EXPECT_EQ(late.isRingFilled(), early.isRingFilled()) << frames;
        EXPECT_EQ(late.rmsLevel, early.rmsLevel) << frames;
        EXPECT_EQ(late.peakLevel, early.peakLevel) << frames;
    }
    ASSERT_TRUE(late.isRingFilled());

    // Built rings are rebuilt at once whatever the call says, like a rate change always did.
    late.setSampleRate(50, Building::OnFirstBlock);
    // Rate 50 gives fresh zeroed rings of 100 frames.
    ASSERT_EQ(late.getRingBuffers().size(), 2u);
    EXPECT_EQ(late.getRingBuffers()[0], std::vector<double>(100, 0.0));

    // A later setSampleRate or buildRings builds rings still waiting, at the rate set.
    DynamicsAnalyzer waiting;
    waiting.setSampleRate(100, Building::OnFirstBlock);
    // The same rate without OnFirstBlock still builds, because no rings exist yet.
    waiting.setSampleRate(100);
    ASSERT_EQ(waiting.getRingBuffers().size(), 2u);
    EXPECT_EQ(waiting.getRingBuffers()[1], std::vector<double>(200, 0.0));
    DynamicsAnalyzer built;
    built.setSampleRate(100, Building::OnFirstBlock);
    built.buildRings();
    EXPECT_EQ(built.getRingBuffers(), waiting.getRingBuffers());
    DynamicsAnalyzer noRate;
    // With no rate set there is no length to build from, so buildRings leaves the rings empty.
    noRate.buildRings();
    EXPECT_TRUE(noRate.getRingBuffers().empty());
}

// Each refused rate must leave the rate, ring length, position, contents, filled flag and
// coefficients exactly as they were.
TEST(DynamicsAnalyzer, RefusesRatesThatCannotMakeARingAndKeepsItsState) {
    DynamicsAnalyzer analyzer;
    analyzer.setSampleRate(1000);
    // 3 × 1000 frames against a 2000-frame ring: full, and analysed.
    feed(analyzer, 3, 1000, 0.5);  // filled and analysed
    const DynamicsAnalyzer before = analyzer;
    for (int rate : {0, -1, -44100, INT_MIN, DynamicsAnalyzer::kMaxSampleRate + 1, INT_MAX}) {
        analyzer.setSampleRate(rate);
        EXPECT_EQ(analyzer.sampleRate, 1000) << rate;
        EXPECT_EQ(analyzer.getRingLength(), 2000) << rate;
        EXPECT_EQ(analyzer.getWriteIndex(), before.getWriteIndex()) << rate;
        EXPECT_TRUE(analyzer.isRingFilled()) << rate;
        EXPECT_EQ(analyzer.getRingBuffers(), before.getRingBuffers()) << rate;
        EXPECT_EQ(analyzer.rmsFilterCoeff, before.rmsFilterCoeff) << rate;
    }
    // The largest accepted rate is kMaxSampleRate itself.
    analyzer.setSampleRate(DynamicsAnalyzer::kMaxSampleRate);
    EXPECT_EQ(analyzer.getRingLength(), 2 * DynamicsAnalyzer::kMaxSampleRate);
}

// 172 × 512 = 88064 frames are still short of the 88200-frame ring, so no level is computed and
// RMS stays 0.
TEST(DynamicsAnalyzer, FirstAnalysisOnThe173rdBlockAt44100) {
    DynamicsAnalyzer analyzer;
    analyzer.setSampleRate(44100);
    feed(analyzer, 172, 512, 0.5);
    EXPECT_FALSE(analyzer.isRingFilled());
    EXPECT_EQ(analyzer.rmsLevel, 0.0);
    feed(analyzer, 1, 512, 0.5);
    EXPECT_TRUE(analyzer.isRingFilled());
    EXPECT_DOUBLE_EQ(analyzer.peakLevel, 0.5);
    // 88,576 frames written: the window holds 88,200 samples of 0.5.
    EXPECT_DOUBLE_EQ(analyzer.rmsLevel, 0.5);
    EXPECT_EQ(analyzer.getWriteIndex(), 88576 - 88200);
}

// Each case calls analyze() directly on a one-channel window. A full-scale sine has a crest of
// about 3.0103 dB; with target 0 this gives reduction 3 and ratio 4, and the threshold RMS dB +
// crest / ratio = -3.0103 + 0.7526 = -2.2577 stands under a 0 dB normalization but is held at -6
// under a -6 dB one. A target of 6 dB leaves a negative difference, hence reduction 0 and ratio 1.
TEST(DynamicsAnalyzer, WindowCases) {
    std::vector<double> fullSine(88200);
    for (std::size_t i = 0; i < fullSine.size(); ++i) fullSine[i] = std::sin(2.0 * fixtures::kPi * i / 100.0);
    struct Case {
        const char* name;
        std::vector<double> window;
        double target;
        double normalization;
        double crest;
        double reduction;
        int ratio;
        double threshold;
    };
    const Case cases[] = {
        {"silence", std::vector<double>(1000, 0.0), 0.0, -6.0, 0.0, 0.0, 1, -186.0},
        {"full-scale sine, clamped to normalization", fullSine, 0.0, -6.0, 3.0103, 3.0, 4, -6.0},
        {"full-scale sine, below a 0 dB ceiling", fullSine, 0.0, 0.0, 3.0103, 3.0, 4, -2.2577},
        {"full-scale sine, target above its crest", fullSine, 6.0, -6.0, 3.0103, 0.0, 1, -6.0},  // peakDb - 6
        {"empty window", {}, 0.0, -6.0, 0.0, 0.0, 1, -186.0},
    };
    // A fresh analyser per case, with target and normalization written straight into the fields.
    for (const Case& c : cases) {
        DynamicsAnalyzer analyzer;
        analyzer.targetDynamicRange = c.target;
        analyzer.normalizationLevel = c.normalization;
        analyzer.analyze({c.window});
        EXPECT_NEAR(analyzer.crestFactor, c.crest, 1e-4) << c.name;
        EXPECT_EQ(analyzer.estimatedGainReduction, c.reduction) << c.name;
        EXPECT_EQ(analyzer.recommendedRatio, c.ratio) << c.name;
        EXPECT_NEAR(analyzer.recommendedThreshold, c.threshold, 1e-4) << c.name;
    }
}

TEST(DynamicsAnalyzer, TargetChangeRecomputesFromStoredLevels) {
    struct Case {
        double crest;
        double target;
        double reduction;
        int ratio;
        double threshold;
    };
    // Halves round away from zero. RMS sits at -20 dB, so with reduction the threshold is -20 + crest / ratio;
    // without it, the normalization level (not peak - 6).
    const Case cases[] = {{8.5, 6.0, 3.0, 4, -17.875},          {8.49, 6.0, 2.0, 3, -17.17},
                          {14.2, 6.0, 8.0, 9, -18.422222222222222}, {6.0, 6.0, 0.0, 1, -3.0},
                          {3.0, 12.0, 0.0, 1, -3.0},               {20.0, 0.0, 20.0, 21, -19.047619047619047}};
    // setTargetDynamicRange recomputes from the stored RMS, peak and crest with no new window. For
    // crest 8.5 and target 6 the difference 2.5 rounds up to 3, giving ratio 4 and threshold -20 +
    // 8.5 / 4 = -17.875; 8.49 leaves 2.49, rounded to 2, ratio 3.
    for (const Case& c : cases) {
        DynamicsAnalyzer analyzer;
        analyzer.rmsLevel = 0.1;
        // Peak is placed crest dB above the -20 dB RMS so that the stored levels agree with the
        // stored crest.
        analyzer.peakLevel = 0.1 * std::pow(10.0, c.crest / 20.0);
        analyzer.crestFactor = c.crest;
        analyzer.normalizationLevel = -3.0;
        analyzer.setTargetDynamicRange(c.target);
        EXPECT_EQ(analyzer.targetDynamicRange, c.target);
        EXPECT_EQ(analyzer.estimatedGainReduction, c.reduction) << c.crest << " vs " << c.target;
        EXPECT_EQ(analyzer.recommendedRatio, c.ratio) << c.crest << " vs " << c.target;
        EXPECT_NEAR(analyzer.recommendedThreshold, c.threshold, 1e-12) << c.crest << " vs " << c.target;
    }
}

// Targets no plug-in control produces: the reduction is whole, never NaN, and small enough that the ratio
// 1 + reduction is an int32 (the sanitizer build checks that every conversion on the way is defined).
TEST(DynamicsAnalyzer, ExtremeTargetsKeepTheRatioWithinInt) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr int32_t kLargestRatio = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        double target;
        double storedTarget;
        double reduction;
        int32_t ratio;
    };
    const Case cases[] = {
        {"NaN counts as 0", std::nan(""), 0.0, 20.0, 21},
        {"far below", -1e12, -1e12, kLargestRatio - 1.0, kLargestRatio},
        {"minus infinity", -kInf, -kInf, kLargestRatio - 1.0, kLargestRatio},
        {"far above", 1e12, 1e12, 0.0, 1},
        {"plus infinity", kInf, kInf, 0.0, 1},
    };
    for (const Case& c : cases) {
        DynamicsAnalyzer analyzer;
        analyzer.rmsLevel = 0.1;
        analyzer.peakLevel = 1.0;
        analyzer.crestFactor = 20.0;
        analyzer.setTargetDynamicRange(c.target);
        EXPECT_EQ(analyzer.targetDynamicRange, c.storedTarget) << c.name;
        EXPECT_EQ(analyzer.estimatedGainReduction, c.reduction) << c.name;
        EXPECT_EQ(analyzer.recommendedRatio, c.ratio) << c.name;
        EXPECT_EQ(analyzer.ratioFromGainReduction(), c.ratio) << c.name;
        EXPECT_TRUE(std::isfinite(analyzer.recommendedThreshold)) << c.name;
    }

    // The field itself may hold anything a caller put there.
    const struct {
        double reduction;
        double ratio;
    } fields[] = {{std::nan(""), 1.0}, {1e12, kLargestRatio}, {-1e12, -(kLargestRatio - 2.0)}, {-0.5, 0.0}};
    for (const auto& f : fields) {
        DynamicsAnalyzer analyzer;
        analyzer.estimatedGainReduction = f.reduction;
        EXPECT_EQ(analyzer.ratioFromGainReduction(), f.ratio) << f.reduction;
    }
}

// Arguments are RMS, peak, ratio and reduction.
TEST(DynamicsAnalyzer, ThresholdSitsOneRatioThOfTheCrestAboveRmsWithinSixtyDb) {
    DynamicsAnalyzer analyzer;
    analyzer.normalizationLevel = 0.0;
    // RMS -40 dB, peak -20 dB, reduction 3, ratio 4: -40 + 20 / 4 = -35.
    EXPECT_NEAR(analyzer.computeThreshold(0.01, 0.1, 4, 3.0), -35.0, 1e-9);
    // Far below: held 60 dB under the ceiling.
    EXPECT_NEAR(analyzer.computeThreshold(1e-5, 1e-4, 2, 1.0), -60.0, 1e-12);
}

// At rate 50 one block of 100 frames fills both rings. Left RMS is 0.5 and right RMS 0.8; the
// result is the larger of the two, not a figure for both channels taken together.
TEST(DynamicsAnalyzer, StereoRingsShareOnePositionAndTheLouderChannelSetsRms) {
    DynamicsAnalyzer analyzer;
    analyzer.setSampleRate(50);  // rings of 100
    Block block = {std::vector<double>(100), std::vector<double>(100)};
    for (int i = 0; i < 100; ++i) {
        block[0][i] = 0.5;
        block[1][i] = i % 2 == 0 ? 0.8 : -0.8;
    }
    analyzer.process(block);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(analyzer.getRingBuffers()[0][i], block[0][i]);
        EXPECT_EQ(analyzer.getRingBuffers()[1][i], block[1][i]);
    }
    EXPECT_DOUBLE_EQ(analyzer.rmsLevel, 0.8) << "the larger channel RMS, not the RMS of the sum";
    EXPECT_DOUBLE_EQ(analyzer.peakLevel, 0.8);
}

// The mono block overwrites ring 0 only; ring 1 still holds 0.25, yet the RMS is 0.5 because just
// the block's one channel is measured.
TEST(DynamicsAnalyzer, MonoBlockWritesTheFirstRingOnly) {
    DynamicsAnalyzer analyzer;
    analyzer.setSampleRate(50);
    feed(analyzer, 1, 100, 0.25, 2);
    feed(analyzer, 1, 100, 0.5, 1);
    EXPECT_EQ(analyzer.getRingBuffers()[0][0], 0.5);
    EXPECT_EQ(analyzer.getRingBuffers()[1][0], 0.25);
    EXPECT_DOUBLE_EQ(analyzer.rmsLevel, 0.5) << "only the channels of the block are measured";
}

// One bad sample in the last frame of the second channel makes the whole block count as never
// sent: position, contents and levels stay put. The next 128 good frames plus the earlier 128 fill
// the 100-frame window with 0.5 again.
TEST(DynamicsAnalyzer, BlockHoldingANonFiniteSampleIsIgnored) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        DynamicsAnalyzer analyzer;
        analyzer.setSampleRate(50);
        feed(analyzer, 2, 64, 0.5);
        const DynamicsAnalyzer before = analyzer;
        Block block = constantBlock(2, 64, 0.9);
        block[1][63] = bad;
        analyzer.process(block);
        EXPECT_EQ(analyzer.getWriteIndex(), before.getWriteIndex());
        EXPECT_EQ(analyzer.getRingBuffers(), before.getRingBuffers());
        EXPECT_EQ(analyzer.rmsLevel, before.rmsLevel);
        feed(analyzer, 2, 64, 0.5);
        EXPECT_DOUBLE_EQ(analyzer.rmsLevel, 0.5);
        EXPECT_DOUBLE_EQ(analyzer.peakLevel, 0.5);
    }
}

// At rate 50, 3 × 40 = 120 frames overrun the 100-frame ring, so the original is full before it is
// copied and assigned.
TEST(DynamicsAnalyzer, CopyCarriesTheWindowAndAnalysesOnItsNextBlock) {
    DynamicsAnalyzer original;
    original.setSampleRate(50);
    feed(original, 3, 40, 0.5);
    ASSERT_TRUE(original.isRingFilled());

    DynamicsAnalyzer copy(original);
    DynamicsAnalyzer assigned;
    assigned.setSampleRate(50);
    assigned = original;
    for (DynamicsAnalyzer* restored : {&copy, &assigned}) {
        EXPECT_EQ(restored->getRingBuffers(), original.getRingBuffers());
        EXPECT_EQ(restored->getWriteIndex(), original.getWriteIndex());
        // A 10-frame block of 0.9 is enough for a new peak because the copied window already
        // counts as full.
        feed(*restored, 1, 10, 0.9);
        EXPECT_DOUBLE_EQ(restored->peakLevel, 0.9) << "no refill needed";
    }
    EXPECT_DOUBLE_EQ(original.peakLevel, 0.5) << "copies own their rings";
}

// Reset returns levels and ratios to their start values and both thresholds to the normalization
// level (-10 here), keeps the target and the 100-frame ring length, and clears the filled flag.
TEST(DynamicsAnalyzer, ResetValues) {
    DynamicsAnalyzer analyzer;
    analyzer.setSampleRate(50);
    analyzer.normalizationLevel = -10.0;
    analyzer.targetDynamicRange = 3.0;
    feed(analyzer, 2, 64, 0.5);
    analyzer.stabilizeRatio(5);
    analyzer.reset();
    EXPECT_EQ(analyzer.sampleRate, -1);
    EXPECT_EQ(analyzer.rmsLevel, 0.0);
    EXPECT_EQ(analyzer.peakLevel, 0.0);
    EXPECT_EQ(analyzer.recommendedRatio, 1);
    EXPECT_EQ(analyzer.recommendedThreshold, -10.0);
    EXPECT_EQ(analyzer.lastStableThreshold, -10.0);
    EXPECT_EQ(analyzer.lastStableRatio, 1);
    EXPECT_EQ(analyzer.targetDynamicRange, 3.0);
    EXPECT_EQ(analyzer.getRingLength(), 100);
    EXPECT_FALSE(analyzer.isRingFilled());
    EXPECT_EQ(analyzer.getRingBuffers()[0], std::vector<double>(100, 0.0));
    // Until the rate is set again it keeps writing into the zeroed rings from position 0.
    feed(analyzer, 1, 100, 0.25);
    EXPECT_TRUE(analyzer.isRingFilled());
    EXPECT_DOUBLE_EQ(analyzer.rmsLevel, 0.25);
}

// Rate 5 makes rings of 10; three mono frames first move the position to 3. Of the 25 frames only
// 15 to 24 survive, at (3 + j) % 10, the position ends at 28 % 10 = 8, and the peak is the last
// frame, 0.25.
TEST(DynamicsAnalyzer, BlockLongerThanTheRingLeavesItsLastFramesInPlace) {
    DynamicsAnalyzer analyzer;
    analyzer.setSampleRate(5);  // rings of 10
    feed(analyzer, 1, 3, 0.0, 1);
    std::vector<double> frames(25);
    for (int i = 0; i < 25; ++i) frames[i] = 0.01 * (i + 1);
    analyzer.process(Block{frames});
    for (int j = 15; j < 25; ++j) EXPECT_EQ(analyzer.getRingBuffers()[0][(3 + j) % 10], frames[j]) << j;
    EXPECT_EQ(analyzer.getWriteIndex(), (3 + 25) % 10);
    EXPECT_DOUBLE_EQ(analyzer.peakLevel, 0.25);
}

// Empty input gives RMS and peak 0; RMS of {3, -4} is sqrt((9 + 16) / 2) = sqrt(12.5).
TEST(DynamicsAnalyzer, OfferedOperations) {
    DynamicsAnalyzer analyzer;
    EXPECT_EQ(DynamicsAnalyzer::calculateRms({}), 0.0);
    EXPECT_EQ(DynamicsAnalyzer::calculatePeak({}), 0.0);
    EXPECT_DOUBLE_EQ(DynamicsAnalyzer::calculateRms({3.0, -4.0}), std::sqrt(12.5));
    EXPECT_EQ(DynamicsAnalyzer::calculatePeak({0.2, -0.7, 0.5}), 0.7);

    Block channels = {{0.25, -0.5}, {0.1}};
    // One gain serves all channels, chosen so the loudest sample (-0.5) lands on -6 dB; ratios
    // between samples are kept.
    DynamicsAnalyzer::normalize(channels, -6.0);
    EXPECT_NEAR(20.0 * std::log10(std::fabs(channels[0][1])), -6.0, 1e-9);
    EXPECT_NEAR(channels[0][0] / channels[0][1], -0.5, 1e-15);

    // A fractional field rounds down before the one is added: 4.7 gives ratio 5.
    analyzer.estimatedGainReduction = 4.7;
    EXPECT_EQ(analyzer.ratioFromGainReduction(), 5.0);

    analyzer.setTimeConstants(300.0, 100.0);  // the tuned block at 44,100 Hz whatever the rate
    EXPECT_DOUBLE_EQ(analyzer.rmsFilterCoeff, 0.037960649641277766);
    EXPECT_DOUBLE_EQ(analyzer.peakFilterCoeff, 0.10961361787097834);
    // Extreme time constants stop at the coefficient limits 0.5 and 0.001.
    analyzer.setTimeConstants(0.001, 1e9);
    EXPECT_EQ(analyzer.rmsFilterCoeff, 0.5);
    EXPECT_EQ(analyzer.peakFilterCoeff, 0.001);
    analyzer.sampleRate = 44100;
    // Recomputing from the 44,100 Hz rate gives the same coefficient that 300 and 100 gave above.
    analyzer.updateFilterCoefficients();
    EXPECT_DOUBLE_EQ(analyzer.rmsFilterCoeff, 0.037960649641277766);
}

// A new ratio replaces the last stable one only when |1 - last / new| is above 0.5; a held value
// also lowers the error multiplier from 1 to 0.999. Thresholds follow the same rule from the
// starting -6: -20 is taken, and |1 - (-20 / -25)| = 0.2 holds -25 back.
TEST(DynamicsAnalyzer, StabilizersHoldSmallChangesAndLoosenSlowly) {
    DynamicsAnalyzer analyzer;
    EXPECT_EQ(analyzer.stabilizeRatio(4), 4);  // |1 - 1/4| = 0.75 > 0.5
    EXPECT_EQ(analyzer.stabilizeRatio(5), 4);  // |1 - 4/5| = 0.2: held
    EXPECT_DOUBLE_EQ(analyzer.ratioErrorMult, 0.999);
    EXPECT_EQ(analyzer.stabilizeRatio(9), 9);  // |1 - 4/9| = 0.56

    EXPECT_EQ(analyzer.stabilizeThreshold(-20.0), -20.0);  // |1 - (-6 / -20)| = 0.7
    EXPECT_EQ(analyzer.stabilizeThreshold(-25.0), -20.0);
    EXPECT_DOUBLE_EQ(analyzer.thresholdErrorMult, 0.999);
    analyzer.lastStableThreshold = 0.0;
    EXPECT_EQ(analyzer.stabilizeThreshold(-1.0), -1.0) << "a zero threshold always takes the new value";
}

// The window's levels are kept per chunk; they must match a plain rescan of the unrolled window on every block,
// through rate changes, resets, mono blocks, copies and blocks longer than the window.
TEST(DynamicsAnalyzer, RunningLevelsMatchAPlainRescan) {
    struct Phase {
        int rate;
        bool reset;
        fixtures::Signal signal;
        int blocks;
    };
    // Its own seed drives the block lengths, apart from the signals.
    fixtures::Noise envelope(7);
    // The noise source and the gain sit behind shared_ptr, so every copy of the lambda moves the
    // same state forward. Every 997th frame sets a new gain between 0 and -80 dB.
    auto randomNoise = [&](uint64_t seed) {
        auto noise = std::make_shared<fixtures::Noise>(seed);
        auto gain = std::make_shared<double>(0.5);
        return fixtures::Signal([noise, gain](int, int64_t frame) {
            if (frame % 997 == 0) *gain = std::pow(10.0, -4.0 * std::fabs(noise->next()));  // 0 to -80 dB steps
            return *gain * noise->next();
        });
    };
    // Five harmonics of 220 Hz, shifted in phase per channel, re-struck every 0.7 s with an
    // exponential decay, and 80 dB quieter after the first 1.5 s.
    auto music = [](double rate) {
        return fixtures::Signal([rate](int channel, int64_t frame) {
            const double t = static_cast<double>(frame) / rate;
            const double note = std::fmod(t, 0.7);
            double x = 0.0;
            for (int h = 1; h <= 5; ++h) x += std::sin(2.0 * fixtures::kPi * 220.0 * h * t + channel) / h;
            const double loudPassage = t < 1.5 ? 1.0 : 1e-4;  // a loud opening, then a very quiet passage
            return 0.3 * loudPassage * std::exp(-note * 4.0) * x;
        });
    };
    // A reset phase keeps the previous rate: rings of 16000 after 8000 Hz, 88200 after 44100 Hz.
    const Phase phases[] = {
        {1000, false, randomNoise(1), 400},
        {8000, false, music(8000), 300},
        {8000, true, randomNoise(2), 200},
        {44100, false, music(44100), 150},
        {44100, true, music(44100), 120},
        {500, false, randomNoise(3), 300},  // blocks up to 4096 overrun the 1000-sample window
    };

    DynamicsAnalyzer fast;
    DynamicsAnalyzer plain;
    PlainWindow window;
    Block unrolled;
    int compared = 0;
    for (const Phase& phase : phases) {
        if (phase.reset) {
            fast.reset();
            window.clear();
        } else {
            fast.setSampleRate(phase.rate);
            window.build(phase.rate);
        }
        // Blocks of up to 4096 frames per call.
        fixtures::BlockSource source(phase.signal, 2, 4096);
        for (int b = 0; b < phase.blocks; ++b) {
            // Every third block is scaled by 4095 and the rest by 700, with at least one frame, so
            // short blocks alternate with blocks that can overrun the smallest window.
            const int frames = 1 + static_cast<int>(std::fabs(envelope.next()) * (b % 3 == 0 ? 4095 : 700));
            // Block 5 of every 17 is mono.
            const int channels = b % 17 == 5 ? 1 : 2;
            const double* const* block = source.next(frames);
            fast.process(block, channels, frames);
            // The analyser carries on as its own copy, so a copy has to continue without
            // refilling.
            if (b % 50 == 49) fast = DynamicsAnalyzer(fast);  // a restored copy carries on seamlessly
            // While the plain rings are still filling, the analyser must not report a full window
            // either.
            if (!window.write(block, channels, frames, unrolled)) {
                EXPECT_FALSE(fast.isRingFilled());
                continue;
            }
            ASSERT_TRUE(fast.isRingFilled());
            ASSERT_EQ(fast.getWriteIndex(), window.writeIndex);
            // plain has no rings of its own; it only analyses the unrolled window, as a full
            // rescan would.
            plain.analyze(unrolled);
            expectSameAsRescan(fast, plain, "block");
            ++compared;
            // Stops at the first failing block instead of repeating the failure on every later
            // block.
            if (HasFailure()) return;
        }
    }
    // More than 1000 analysed blocks, so the comparison was not skipped by a window that never
    // filled.
    EXPECT_GT(compared, 1000);
}

}  // namespace
