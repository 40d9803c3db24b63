#include "engine/CompressorCore.h"
#include "tests/engine/CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Without a sample rate every envelope coefficient is 0, so each sample's gain is the static curve itself.
TEST(CompressorCurve, StaticCurveAcrossLevelsRatiosAndKnees) {
    struct Case {
        double levelDb, ratio, kneeDb, reductionDb;
    };
    // Threshold -20 dB. Below it a knee leaves the standing reduction W/8 x (1 - 1/ratio).
    const Case cases[] = {
        {-40, 2, 0, 0},      {-40, 4, 0, 0},      {-17, 2, 0, 1.5},     {-17, 4, 0, 2.25},
        {-17, 10, 0, 2.7},   {-10, 2, 0, 5},      {-10, 4, 0, 7.5},     {-10, 10, 0, 9},
        {0, 4, 0, 15},       {-10, 1, 0, 0},      {-19.995, 4, 0, 0.00375},      {-40, 2, 9, 0.5625},  {-40, 4, 9, 0.84375},
        {-40, 10, 9, 1.0125}, {-20, 4, 9, 0.84375}, {-17, 2, 9, 1.5625}, {-17, 4, 9, 2.34375},
        {-17, 10, 9, 2.8125}, {-15.5, 4, 9, 3.375}, {-10, 4, 9, 7.5},   {0, 4, 9, 15},
        {-40, 1, 9, 0},      {-40, 4, 6, 0.5625}, {-40, 4, 3, 0.28125},
        // Across a knee of width W: the curve (h + W/2)^2 / 2W from the threshold (h = 0, k = W/8) to W/2 above
        // it, where it meets k = h, then the straight line. 9 dB at 4:1 and 6 dB at 2:1, at the threshold, the
        // middle, the upper edge and between one half and one whole knee width above the threshold.
        {-17.75, 4, 9, 1.8984375}, {-13, 4, 9, 5.25},
        {-20, 2, 6, 0.375},  {-18.5, 2, 6, 0.84375}, {-17, 2, 6, 1.5}, {-15.5, 2, 6, 2.25},
    };
    for (const Case& c : cases) {
        PluginCompressor compressor;
        compressor.setNumChannels(1);
        compressor.setThreshold(-20);
        compressor.setRatio(c.ratio);
        compressor.setKnee(c.kneeDb);
        const double in = dbToLinear(c.levelDb);
        AudioBlock block(1, 4, in);
        compressor.process(block.pointers(), block.frames());
        const std::string label = "level " + std::to_string(c.levelDb) + " ratio " + std::to_string(c.ratio) +
                                  " knee " + std::to_string(c.kneeDb);
        EXPECT_NEAR(linearToDb(block.channel(0)[3] / in), -c.reductionDb, 1e-9) << label;
        EXPECT_NEAR(compressor.getGainReductionDb(), c.reductionDb, 1e-9) << label;
    }
}

TEST(CompressorCurve, SilenceSettlesAtTheKneesStandingReduction) {
    for (double knee : {0.0, 9.0}) {
        PluginCompressor compressor;
        compressor.setSampleRate(48000);
        compressor.setNumChannels(2);
        compressor.setBlockSize(512);
        compressor.setAttack(5);
        compressor.setRelease(50);
        compressor.setThreshold(-20);
        compressor.setRatio(4);
        compressor.setKnee(knee);
        AudioBlock loud = AudioBlock::sweep(2, 512, 0, 0);
        compressor.process(loud.pointers(), 512);
        for (int i = 0; i < 200; ++i) {
            AudioBlock silence(2, 512);
            compressor.process(silence.pointers(), 512);
        }
        EXPECT_NEAR(compressor.getGainReductionDb(), knee == 0 ? 0.0 : 0.84375, 1e-9) << knee;
    }
}

TEST(CompressorCurve, MakeupGainAndTheMeter) {
    struct Case {
        double makeupDb, inputDb, thresholdDb, meterDb;
    };
    const Case cases[] = {
        {linearToDb(0.5), -60, 0, 6.020599913279624},  // gain 0.5
        {linearToDb(1.2), -60, 0, 0},                  // a gain above 1 reads 0
        {0, -6, -200, 120},                            // a gain of 2e-10 is held at 120 dB
        {0, -60, 0, 0},
    };
    for (const Case& c : cases) {
        PluginCompressor compressor;
        compressor.setNumChannels(1);
        compressor.setRatio(kInfinity);
        compressor.setThreshold(c.thresholdDb);
        compressor.setMakeupGain(c.makeupDb);
        AudioBlock block(1, 8, dbToLinear(c.inputDb));
        compressor.process(block.pointers(), 8);
        EXPECT_NEAR(compressor.getGainReductionDb(), c.meterDb, 1e-9) << c.makeupDb << " " << c.thresholdDb;
        // A block of no frames starts the meter anew and touches nothing else.
        compressor.process(block.pointers(), 0);
        EXPECT_EQ(compressor.getGainReductionDb(), 0.0);
    }
}

TEST(CompressorCurve, StereoDetectorHearsTheMeanOfTheChannels) {
    PluginCompressor compressor;
    compressor.setNumChannels(2);
    compressor.setThreshold(-20);
    compressor.setRatio(kInfinity);
    AudioBlock block(2, 2);
    block.channel(0) = {0.9, 0.9};
    block.channel(1) = {-0.9, 0.1};  // means 0 and 0.5
    compressor.process(block.pointers(), 2);
    EXPECT_EQ(block.channel(0)[0], 0.9) << "opposite channels cancel: no reduction";
    EXPECT_EQ(block.channel(1)[0], -0.9);
    EXPECT_NEAR(block.channel(0)[1], 0.9 * 0.1 / 0.5, 1e-12) << "one gain for both channels";
    EXPECT_NEAR(block.channel(1)[1], 0.1 * 0.1 / 0.5, 1e-12);
    EXPECT_NEAR(compressor.getDetectorPeak(), 0.5, 1e-15);
}

// Reduction in dB at every frame of a constant input below 1.0, read from the output.
std::vector<double> reductionPerFrame(const AudioBlock& in, const AudioBlock& out) {
    std::vector<double> reduction(in.frames());
    for (int i = 0; i < in.frames(); ++i) reduction[i] = -linearToDb(out.channel(0)[i] / in.channel(0)[i]);
    return reduction;
}

// A limiter (ratio infinite) 60 dB below the input: the reduction is the envelope itself.
void configureLimiter(CompressorCore& compressor, double sampleRate, double attackMs, double releaseMs) {
    compressor.setSampleRate(sampleRate);
    compressor.setNumChannels(1);
    compressor.setBlockSize(256);
    compressor.setAttack(attackMs);
    compressor.setRelease(releaseMs);
    compressor.setThreshold(-60);
    compressor.setRatio(kInfinity);
}

TEST(CompressorEnvelope, StepClosesOneMinusOneOverEInTheAttackAndReleaseTimes) {
    struct Case {
        double sampleRate, attackMs, releaseMs;
    };
    for (const Case& c : {Case{48000, 10, 100}, Case{44100, 10, 50}, Case{96000, 5, 20}}) {
        PluginCompressor compressor;
        configureLimiter(compressor, c.sampleRate, c.attackMs, c.releaseMs);
        const int attackFrames = static_cast<int>(c.sampleRate * c.attackMs / 1000);
        const int releaseFrames = static_cast<int>(c.sampleRate * c.releaseMs / 1000);
        // 40 dB over the threshold for 30 attack times, then 40 dB under it (no reduction) for a release time.
        const int stepDown = 30 * attackFrames;
        AudioBlock in(1, stepDown + releaseFrames, dbToLinear(-20));
        for (int i = stepDown; i < in.frames(); ++i) in.channel(0)[i] = dbToLinear(-100);
        AudioBlock out = in;
        processInBlocks(compressor, out, 256);
        const std::vector<double> reduction = reductionPerFrame(in, out);

        EXPECT_NEAR(reduction[attackFrames - 1], 40 * (1 - std::exp(-1.0)), 1e-9) << c.sampleRate;
        const double settled = reduction[stepDown - 1];
        EXPECT_NEAR(settled, 40, 1e-9);
        EXPECT_NEAR(reduction[stepDown + releaseFrames - 1] / settled, std::exp(-1.0), 1e-9) << c.sampleRate;
    }
}

TEST(CompressorEnvelope, SecondEnvelopeClosesSixtyDecibelsInItsTimes) {
    PluginCompressor compressor;
    configureLimiter(compressor, 48000, 10, 0);  // the main release follows the level at once
    compressor.setDualRelease(true);              // second release stays at its initial 300 ms
    ASSERT_EQ(compressor.getSecondReleaseTime(), 300);
    const int attackFrames = 480;
    const int stepDown = 48000;
    const int secondReleaseFrames = 14400;
    AudioBlock in(1, stepDown + secondReleaseFrames, dbToLinear(-20));
    for (int i = stepDown; i < in.frames(); ++i) in.channel(0)[i] = dbToLinear(-100);
    AudioBlock out = in;
    processInBlocks(compressor, out, 256);
    const std::vector<double> reduction = reductionPerFrame(in, out);

    // The main envelope closes 1 - 1/e of the step in the attack time, the second one 99.9 %; both are averaged.
    EXPECT_NEAR(reduction[attackFrames - 1], 0.5 * 40 * (1 - std::exp(-1.0)) + 0.5 * 40 * 0.999, 1e-9);
    EXPECT_NEAR(reduction[stepDown - 1], 40, 1e-9);
    EXPECT_NEAR(reduction[stepDown + secondReleaseFrames - 1], 0.5 * 40 * 0.001, 1e-9);
}

TEST(CompressorEnvelope, NewTimesTakeEffectAtTheNextBlock) {
    PluginCompressor compressor;
    configureLimiter(compressor, 48000, 10, 100);
    AudioBlock first(1, 256, dbToLinear(-20));
    const AudioBlock firstIn = first;
    compressor.process(first.pointers(), 256);
    compressor.setAttack(0);  // a zero time follows the level sample by sample
    AudioBlock second(1, 256, dbToLinear(-20));
    compressor.process(second.pointers(), 256);
    EXPECT_GT(reductionPerFrame(firstIn, first)[255], 10.0);
    EXPECT_LT(reductionPerFrame(firstIn, first)[255], 39.0);
    EXPECT_NEAR(reductionPerFrame(firstIn, second)[0], 40, 1e-9);
}

TEST(CompressorDualRelease, SecondReleaseFollowsTheReleaseOnlyWhileDualReleaseIsOn) {
    PluginCompressor compressor;
    compressor.setRelease(3000);
    compressor.setDualRelease(true);
    EXPECT_EQ(compressor.getSecondReleaseTime(), 300);
    compressor.setRelease(3000);
    compressor.setDualRelease(true);
    EXPECT_EQ(compressor.getSecondReleaseTime(), 9000);
    compressor.setDualRelease(false);
    EXPECT_EQ(compressor.getSecondReleaseTime(), 9000);
    EXPECT_FALSE(compressor.getDualRelease());
}

TEST(CompressorDualRelease, MultiplierAndSecondTimeRanges) {
    struct Case {
        bool setsMultiplier;
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {true, 0.1, false}, {true, 0.11, true},  {true, 20, true},    {true, 20.5, false},
        {true, std::nan(""), false}, {false, 0, false}, {false, 10000, true}, {false, 10001, false},
        {false, std::nan(""), false},
    };
    for (const Case& c : cases) {
        PluginCompressor compressor;
        compressor.setRelease(200);
        if (c.setsMultiplier) {
            compressor.setReleaseMultiplier(c.value);
            EXPECT_EQ(compressor.getReleaseMultiplier(), c.accepted ? c.value : 3.0) << c.value;
            EXPECT_EQ(compressor.getSecondReleaseTime(), c.accepted ? c.value * 200 : 300.0) << c.value;
        } else {
            compressor.setSecondReleaseTime(c.value);
            EXPECT_EQ(compressor.getSecondReleaseTime(), c.accepted ? c.value : 300.0) << c.value;
            EXPECT_EQ(compressor.getReleaseMultiplier(), c.accepted ? c.value / 200 : 3.0) << c.value;
        }
    }
}

TEST(CompressorRmsDetector, ConstantInputReadsItsLevelFromTheFirstSample) {
    PluginCompressor compressor;
    compressor.setSampleRate(48000);
    compressor.setNumChannels(1);
    compressor.setDetectorMode(2);
    compressor.setRmsWindowMs(86);
    compressor.setThreshold(0);
    for (int frames : {1, 1, 100}) {
        AudioBlock block(1, frames, -0.3);
        compressor.process(block.pointers(), frames);
        EXPECT_NEAR(compressor.getRmsValue(), 0.3, 1e-15);
        EXPECT_NEAR(compressor.getDetectorPeak(), 0.3, 1e-15);
    }
    EXPECT_EQ(compressor.getPeakHoldValue(), 0.0) << "peak hold reads 0 outside mode 1";
}

TEST(CompressorRmsDetector, WindowSlidesOverItsLengthIncludingTheLongest) {
    PluginCompressor compressor;
    compressor.setDetectorMode(2);
    compressor.setRmsWindowSamples(4);
    const double expected[] = {1, 1, 1, 1, std::sqrt(0.75), std::sqrt(0.5), std::sqrt(0.25), 0};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(compressor.detectRms(i < 4 ? -1.0 : 0.0), expected[i]) << i;

    compressor.setRmsWindowSamples(8192);
    EXPECT_EQ(compressor.getRms(), 0.0) << "a new length empties the window";
    for (int i = 0; i < 8192; ++i) compressor.detectRms(1.0);
    for (int i = 0; i < 4096; ++i) compressor.detectRms(0.0);
    EXPECT_DOUBLE_EQ(compressor.getRms(), std::sqrt(0.5));
    for (int i = 0; i < 4096; ++i) compressor.detectRms(0.0);
    EXPECT_EQ(compressor.getRms(), 0.0);
    EXPECT_EQ(compressor.getRmsValue(), 0.0);
}

TEST(CompressorRmsDetector, WindowLengthPerSampleRate) {
    struct Case {
        double sampleRate;
        int expected;  // 1024 (the initial length) when refused
    };
    const Case cases[] = {{44100, 3792}, {48000, 4128}, {88200, 7585}, {95267.4, 8192}, {95267.45, 1024},
                          {96000, 1024}};
    for (const Case& c : cases) {
        PluginCompressor compressor;
        compressor.setSampleRate(c.sampleRate);
        compressor.setDetectorMode(2);
        compressor.detectRms(0.5);
        compressor.setRmsWindowMs(86);
        EXPECT_EQ(compressor.getRmsWindowSamples(), c.expected) << c.sampleRate;
        EXPECT_EQ(compressor.getRms(), c.expected == 1024 ? 0.5 : 0.0) << "a refused call keeps the window";
    }
    PluginCompressor compressor;
    compressor.setSampleRate(44100);
    compressor.setRmsWindowMs(86);
    compressor.setSampleRate(48000);
    EXPECT_EQ(compressor.getRmsWindowSamples(), 3792) << "a new rate does not recompute the length";
}

// A 4 ms window at 1000 Hz holds 4 samples. With times of 0 the envelope is the over-threshold amount itself, so
// threshold -20 dB and ratio 2 give each sample the gain sqrt(0.1 / rms) of its window.
TEST(CompressorRmsDetector, ProcessUsesTheConfiguredWindowFrameByFrame) {
    PluginCompressor compressor;
    compressor.setSampleRate(1000);
    compressor.setNumChannels(1);
    compressor.setAttack(0);
    compressor.setRelease(0);
    compressor.setThreshold(-20);
    compressor.setRatio(2);
    compressor.setDetectorMode(2);
    compressor.setRmsWindowMs(4);
    AudioBlock audio(1, 12);
    for (int i = 0; i < 12; ++i) audio.channel(0)[i] = i < 4 ? 1.0 : i < 8 ? -0.5 : 0.2;
    processInBlocks(compressor, audio, 5);  // the window runs on across blocks
    const double expected[12] = {
        0.31622776601683794, 0.31622776601683794, 0.31622776601683794, 0.31622776601683794,  // rms 1
        -0.16653831334339092, -0.17782794100389229, -0.19441308418139641,  // rms sqrt(3.25/4), sqrt(2.5/4), sqrt(1.75/4)
        -0.22360679774997896,                                                // rms 0.5
        0.09487203596112076, 0.10249153442493582, 0.11468181627628934,     // rms sqrt(0.79/4), sqrt(0.58/4), sqrt(0.37/4)
        0.1414213562373095,                                                  // rms 0.2
    };
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(audio.channel(0)[i], expected[i], 1e-12 * std::fabs(expected[i])) << i;
    EXPECT_NEAR(compressor.getRmsValue(), 0.2, 1e-15);
}

TEST(CompressorPeakHold, HoldsThenDecays) {
    PluginCompressor compressor;
    compressor.setSampleRate(1000);  // hold of 10 ms = 10 samples
    compressor.setDetectorMode(1);
    EXPECT_EQ(compressor.detectPeakHold(-0.5), 0.5);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(compressor.detectPeakHold(0.1), 0.5) << i;
    EXPECT_EQ(compressor.detectPeakHold(0.1), 0.5 * 0.9999);
    EXPECT_EQ(compressor.detectPeakHold(0.6), 0.6);
    EXPECT_EQ(compressor.getPeakHoldValue(), 0.6);

    compressor.setHoldTime(3);
    EXPECT_EQ(compressor.getHoldTime(), 3);
    compressor.setDetectorMode(1);  // clears the held peak
    EXPECT_EQ(compressor.getPeakHoldValue(), 0.0);
    compressor.detectPeakHold(0.5);
    for (int i = 0; i < 3; ++i) compressor.detectPeakHold(0.0);
    EXPECT_EQ(compressor.detectPeakHold(0.0), 0.5 * 0.9999);
}

// Steady material for the automatic attack, release and threshold: square waves of one magnitude each, whose
// statistics have a closed form. From (rms, peak), n samples of magnitude a at or below the peak's root give
// rms = a^2 + (rms - a^2) x 0.99^n and peak = a^2 + (peak - a^2) x 0.99^n; a sample above it sets peak = a^2.
struct SteadyMaterial {
    // 4999 samples at 0.25, then one at 1: rms 0.99 x 0.0625 + 0.01 (0.99^4999 is below 1e-21), peak 1.
    static AudioBlock loudWithAPeak() {
        AudioBlock block = square(5000, 0.25);
        block.channel(0)[4999] = 1.0;
        return block;
    }
    static constexpr double kFirstRatio = 0.071875;
    // Then 1000 samples at 0.05: under a -20 dB threshold, over the statistics' -30 dB floor.
    static AudioBlock quiet() { return square(1000, 0.05); }
    static double rmsAfterQuiet() { return 0.0025 + (kFirstRatio - 0.0025) * std::pow(0.99, 1000); }
    static double secondRatio() { return rmsAfterQuiet() / (0.0025 + (1.0 - 0.0025) * std::pow(0.99, 1000)); }
    // Then one sample at 1: rms 0.99 x rms + 0.01, peak 1.
    static AudioBlock fullScale() { return AudioBlock(1, 1, 1.0); }
    static double thirdRatio() { return 0.99 * rmsAfterQuiet() + 0.01; }

    static AudioBlock square(int frames, double magnitude) {
        AudioBlock block(1, frames);
        for (int i = 0; i < frames; ++i) block.channel(0)[i] = (i / 24) % 2 == 0 ? magnitude : -magnitude;
        return block;
    }
};

// A one-pole step of time constant `ms` at 48 kHz from the envelope value `from` toward `over` (neper), as the
// gain of a hard-knee limiter.
double limiterGainAfterOneStep(double from, double over, double ms) {
    const double c = std::exp(-1.0 / (48000 * ms / 1000));
    return std::exp(-(c * from + (1 - c) * over));
}

// Attack 10 to 110 ms and release 20 to 220 ms: the estimates are 10 + 100 x ratio and 20 + 200 x ratio, so the
// release candidate (estimate minus attack) 10 + 100 x ratio meets the 20 ms floor below a ratio of 0.1.
TEST(CompressorAutomatic, AttackAndReleaseInUseAreTheMiddlesOfTheRangesFound) {
    CompressorCore compressor(10, 110, 20, 220);
    compressor.setSampleRate(48000);
    compressor.setNumChannels(1);
    compressor.setThreshold(-20);
    compressor.setRatio(kInfinity);
    compressor.setAutoAttack(true);
    compressor.setAutoRelease(true);

    // Attack 10 + 100 x 0.071875 = 17.1875 ms, the only one found; the release candidate 34.375 - 17.1875 is
    // raised to 20.
    const AudioBlock loudIn = SteadyMaterial::loudWithAPeak();
    AudioBlock loud = loudIn;
    compressor.process(loud.pointers(), loud.frames());
    EXPECT_NEAR(loud.channel(0)[0] / loudIn.channel(0)[0], limiterGainAfterOneStep(0, std::log(2.5), 17.1875),
                1e-12);
    const double afterLoud = -std::log(loud.channel(0)[4999]);

    // Under the threshold the envelope only releases, with the middle of the release candidates 20 and
    // 10 + 100 x ratio, through all 1000 samples.
    const double ratio2 = SteadyMaterial::secondRatio();
    const double release2 = (20 + 10 + 100 * ratio2) / 2;
    AudioBlock quiet = SteadyMaterial::quiet();
    compressor.process(quiet.pointers(), quiet.frames());
    const double releaseCoeff = std::exp(-1.0 / (48000 * release2 / 1000));
    EXPECT_NEAR(std::fabs(quiet.channel(0)[999]), 0.05 * std::exp(-afterLoud * std::pow(releaseCoeff, 1000)),
                1e-12);
    const double afterQuiet = -std::log(std::fabs(quiet.channel(0)[999]) / 0.05);

    // The attack range found now runs from this block's estimate up to the last block's.
    const double attack3 = (10 + 100 * SteadyMaterial::thirdRatio() + 10 + 100 * ratio2) / 2;
    AudioBlock peak = SteadyMaterial::fullScale();
    compressor.process(peak.pointers(), 1);
    EXPECT_NEAR(peak.channel(0)[0], limiterGainAfterOneStep(afterQuiet, std::log(10.0), attack3), 1e-12);

    const AutoTimeCostant& stats = compressor.getAutoTimeConstant();
    EXPECT_NEAR(stats.minFoundRelease, 20, 1e-12);
    EXPECT_NEAR(stats.maxFoundRelease, 10 + 100 * ratio2, 1e-9);
    EXPECT_NEAR(stats.curRelease, 20 + 200 * SteadyMaterial::thirdRatio(), 1e-9) << "before the attack is taken off";
}

// With times of 0 the envelope is the over-threshold amount itself, so a limiter brings every sample above the
// threshold down to exactly the threshold: 0.1 x the smallest rms / peak heard so far.
TEST(CompressorAutomatic, ThresholdFollowsTheSmallestCrestRatioFound) {
    PluginCompressor compressor;
    compressor.setSampleRate(48000);
    compressor.setNumChannels(1);
    compressor.setAttack(0);
    compressor.setRelease(0);
    compressor.setRatio(kInfinity);
    compressor.setAutoThreshold(true);

    AudioBlock loud = SteadyMaterial::loudWithAPeak();
    compressor.process(loud.pointers(), loud.frames());
    EXPECT_NEAR(loud.channel(0)[0], 0.0071875, 1e-15);
    EXPECT_NEAR(loud.channel(0)[4999], 0.0071875, 1e-15);

    AudioBlock quiet = SteadyMaterial::quiet();
    ASSERT_GT(SteadyMaterial::secondRatio(), 0.9);
    compressor.process(quiet.pointers(), quiet.frames());
    EXPECT_NEAR(quiet.channel(0)[999], -0.0071875, 1e-15) << "a larger ratio leaves the threshold where it was";

    AudioBlock peak = SteadyMaterial::fullScale();
    compressor.process(peak.pointers(), 1);
    EXPECT_NEAR(peak.channel(0)[0], 0.1 * SteadyMaterial::thirdRatio(), 1e-15);
    EXPECT_NEAR(compressor.getAutoTimeConstant().maxFoundCrestVal, 0.1 * SteadyMaterial::secondRatio(), 1e-15);
}

// Mono, hard knee, no envelope smoothing: gain 1 at or below 0.1 (-20 dB), 0.1 / level above it.
void configureInstantFeedback(CompressorCore& compressor, int blockSize) {
    compressor.setNumChannels(1);
    compressor.setBlockSize(blockSize);
    compressor.setThreshold(-20);
    compressor.setRatio(kInfinity);
    compressor.setFeedbackDetection(true);
}

TEST(CompressorFeedback, DetectorHearsThePreviousBlocksOutputAtTheSameIndex) {
    PluginCompressor compressor;
    configureInstantFeedback(compressor, 8);
    AudioBlock first(1, 8, 0.5);
    compressor.process(first.pointers(), 8);
    EXPECT_EQ(first.channel(0), std::vector<double>(8, 0.5)) << "the first block hears silence";

    AudioBlock second(1, 8, 0.01);
    second.channel(0)[3] = 1.0;
    compressor.process(second.pointers(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(second.channel(0)[i], (i == 3 ? 1.0 : 0.01) * 0.2, 1e-15) << i;

    AudioBlock third(1, 8, 0.01);
    compressor.process(third.pointers(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(third.channel(0)[i], i == 3 ? 0.005 : 0.01, 1e-15) << i;
}

TEST(CompressorFeedback, FirstFeedbackBlockHearsThePreviousFeedForwardInput) {
    PluginCompressor compressor;
    configureInstantFeedback(compressor, 4);
    compressor.setNumChannels(2);
    compressor.setFeedbackDetection(false);
    AudioBlock feedForward(2, 4);
    feedForward.channel(0) = {0.8, 0.8, 0.0, 0.0};
    feedForward.channel(1) = {0.2, 0.2, 0.0, 0.0};  // means 0.5 at the first two indices
    compressor.process(feedForward.pointers(), 4);

    compressor.setFeedbackDetection(true);
    AudioBlock block(2, 4, 0.01);
    compressor.process(block.pointers(), 4);
    EXPECT_NEAR(block.channel(0)[0], 0.01 * 0.2, 1e-15);
    EXPECT_NEAR(block.channel(1)[1], 0.01 * 0.2, 1e-15);
    EXPECT_EQ(block.channel(0)[2], 0.01);
}

TEST(CompressorSidechain, FeedsTheStatisticsAndOnlyInFeedbackModeTheDetector) {
    for (bool feedback : {false, true}) {
        PluginCompressor compressor;
        configureInstantFeedback(compressor, 4);
        compressor.setFeedbackDetection(feedback);
        AudioBlock key(1, 4, 0.5);
        compressor.setSidechain(key.pointers());
        compressor.setUseSidechain(true);
        AudioBlock block(1, 4, 0.05);
        compressor.process(block.pointers(), 4);
        EXPECT_NEAR(block.channel(0)[0], feedback ? 0.05 * 0.2 : 0.05, 1e-15) << feedback;
        EXPECT_NEAR(compressor.getAutoTimeConstant().peakVal, 0.25, 1e-15) << "statistics over the key";
    }
}

TEST(CompressorReset, ClearsRunningStateAndKeepsSettings) {
    PluginCompressor compressor;
    configureLimiter(compressor, 48000, 1, 5000);
    compressor.setDetectorMode(2);
    AudioBlock loud(1, 256, 0.5);
    compressor.process(loud.pointers(), 256);
    ASSERT_GT(compressor.getGainReductionDb(), 50);

    compressor.reset();
    EXPECT_EQ(compressor.getGainReductionDb(), 0.0);
    EXPECT_EQ(compressor.getRms(), 0.0);
    EXPECT_FALSE(compressor.getAutoTimeConstant().validAudio);
    EXPECT_EQ(compressor.getAutoTimeConstant().peakVal, 0.0);
    EXPECT_EQ(compressor.getRelease(), 5000);
    EXPECT_EQ(compressor.getDetectorMode(), 2);
    AudioBlock quiet(1, 16, dbToLinear(-100));
    compressor.process(quiet.pointers(), 16);
    EXPECT_EQ(quiet.channel(0)[0], dbToLinear(-100)) << "the slow release does not carry over a reset";
}

}  // namespace
