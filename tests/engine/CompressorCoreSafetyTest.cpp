// The compressor under input its owner should never give it, and on the audio thread's terms.
#include "engine/CompressorCore.h"
#include "tests/support/AllocationProbe.h"
#include "tests/engine/CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class Character { Peak, Rms, DualReleaseFeedback };

// Names each character in failure messages.
std::string name(Character character) {
    switch (character) {
        case Character::Peak: return "peak";
        case Character::Rms: return "rms";
        case Character::DualReleaseFeedback: return "dual release feedback";
    }
    return "";
}

// Gives every character the same compressor at 48 kHz with 2 channels: 2 ms attack, 40 ms release,
// -24 dB threshold, 4:1 and a 6 dB knee. Only Rms uses detector mode 2, with a 2 ms window (96
// samples at 48 kHz); only DualReleaseFeedback turns on dual release and feedback detection.
void configure(CompressorCore& compressor, Character character, int blockSize) {
    compressor.setSampleRate(48000);
    compressor.setNumChannels(2);
    compressor.setBlockSize(blockSize);
    compressor.setAttack(2);
    compressor.setRelease(40);
    compressor.setThreshold(-24);
    compressor.setRatio(4);
    compressor.setKnee(6);
    compressor.setDetectorMode(character == Character::Rms ? 2 : 1);
    if (character == Character::Rms) compressor.setRmsWindowMs(2);
    compressor.setDualRelease(character == Character::DualReleaseFeedback);
    compressor.setFeedbackDetection(character == Character::DualReleaseFeedback);
}

const Character kCharacters[] = {Character::Peak, Character::Rms, Character::DualReleaseFeedback};

TEST(CompressorSafety, RatioBelowOneActsAsOne) {
    // The constant 0.9 is about -0.9 dB, some 19 dB over the -20 dB threshold, so any compression
    // would show; every ratio here must leave the samples untouched and report no reduction.
    for (double ratio : {0.0, 0.5, -3.0, kNaN, 1.0}) {
        PluginCompressor compressor;  // a ratio of 0 until the first setRatio
        compressor.setNumChannels(1);
        compressor.setThreshold(-20);
        // Skipping the setter lets the 0.0 case run on the constructor's value.
        if (ratio != 0.0) compressor.setRatio(ratio);
        AudioBlock block(1, 4, 0.9);
        compressor.process(block.pointers(), 4);
        EXPECT_EQ(block.channel(0), std::vector<double>(4, 0.9)) << ratio;
        EXPECT_EQ(compressor.getGainReductionDb(), 0.0) << ratio;
    }
}

// A non-finite sample reaches the detector as silence: everything after it matches a run in which the channels
// cancelled to silence at that frame.
TEST(CompressorSafety, NonFiniteInputCountsAsSilence) {
    // Frame 100 lies in the second 64-frame block, so the bad sample arrives once detector state
    // has built up.
    constexpr int kBad = 100;
    for (Character character : kCharacters) {
        for (double bad : {kNaN, kInfinity, -kInfinity}) {
            PluginCompressor poisoned;
            PluginCompressor reference;
            configure(poisoned, character, 64);
            configure(reference, character, 64);
            AudioBlock in = AudioBlock::sweep(2, 1024, 0, -40);
            // Copied before the bad sample is written, so the two runs share every other input
            // sample.
            AudioBlock silenced = in;
            in.channel(0)[kBad] = bad;
            // Makes the two channels sum to zero at that frame in the reference run.
            silenced.channel(0)[kBad] = -silenced.channel(1)[kBad];
            processInBlocks(poisoned, in, 64);
            processInBlocks(reference, silenced, 64);

            const std::string label = name(character) + " " + std::to_string(bad);
            // At the bad frame only channel 1 is compared, since channel 0's input differs there;
            // from the next frame on, both channels must match exactly.
            EXPECT_EQ(in.channel(1)[kBad], silenced.channel(1)[kBad]) << label;
            for (int i = kBad + 1; i < in.frames(); ++i) {
                ASSERT_EQ(in.channel(0)[i], silenced.channel(0)[i]) << label << " frame " << i;
                ASSERT_EQ(in.channel(1)[i], silenced.channel(1)[i]) << label << " frame " << i;
            }
            EXPECT_EQ(poisoned.getGainReductionDb(), reference.getGainReductionDb()) << label;
        }
    }
}

TEST(CompressorSafety, HugeFiniteInputLeavesTheRmsWindowUsable) {
    PluginCompressor compressor;
    configure(compressor, Character::Rms, 64);
    AudioBlock in = AudioBlock::sweep(2, 1024, -6, -6);
    // 1e300 is finite, but its square, 1e600, lies beyond the largest double of about 1.8e308; the
    // outputs after it and the RMS must still be finite.
    in.channel(0)[10] = in.channel(1)[10] = 1e300;
    processInBlocks(compressor, in, 64);
    for (int i = 11; i < in.frames(); ++i) ASSERT_TRUE(std::isfinite(in.channel(0)[i])) << i;
    EXPECT_TRUE(std::isfinite(compressor.getRms()));
    // The level stays at -6 dB, 18 dB over the -24 dB threshold, so compression must still be
    // under way.
    EXPECT_GT(compressor.getGainReductionDb(), 0.0);
}

TEST(CompressorSafety, OutOfRangeTimesAreRefusedWithoutOverflow) {
    PluginCompressor compressor;
    compressor.setSampleRate(48000);
    compressor.setDetectorMode(2);
    compressor.setRmsWindowSamples(100);
    compressor.setHoldTime(5);
    // The 100-sample window is seeded with 0.5, so a refused length shows as the same length and
    // the same RMS, while an accepted one would empty the window.
    compressor.detectRms(0.5);
    // At 48 kHz, 1e-6 ms is 0.048 samples, under one, and 1e12 ms is 4.8e10 samples, beyond a
    // 32-bit int's range of about 2.1e9; both must be refused, like NaN, the infinities and
    // non-positive times.
    for (double ms : {kNaN, kInfinity, -kInfinity, -1.0, 0.0, 1e-6, 1e12, 1e300}) {
        compressor.setRmsWindowMs(ms);
        EXPECT_EQ(compressor.getRmsWindowSamples(), 100) << ms;
        EXPECT_EQ(compressor.getRms(), 0.5) << ms;
    }
    for (double ms : {kNaN, kInfinity, -1.0, 1e300}) {
        compressor.setHoldTime(ms);
        EXPECT_EQ(compressor.getHoldTime(), 5) << ms;
    }
    // Zero is a valid hold time and is taken.
    compressor.setHoldTime(0);
    EXPECT_EQ(compressor.getHoldTime(), 0);
    for (double hz : {kNaN, 1e300, -1e300}) {
        compressor.setSampleRate(hz);  // no undefined conversion; the owner gives a sane rate again
        compressor.setSampleRate(48000);
    }
}

TEST(CompressorSafety, OversizedBlocksRunInPiecesOfTheBlockSize) {
    for (Character character : kCharacters) {
        PluginCompressor whole;
        PluginCompressor pieces;
        configure(whole, character, 64);
        configure(pieces, character, 64);
        // 1000 frames are 15 pieces of 64 plus one of 40; one call on all of them must give the
        // same output, bit for bit, as the 64-frame run.
        const AudioBlock in = AudioBlock::sweep(2, 1000, 0, -30);
        AudioBlock outWhole = in;
        AudioBlock outPieces = in;
        whole.process(outWhole.pointers(), outWhole.frames());
        processInBlocks(pieces, outPieces, 64);
        EXPECT_EQ(outWhole.channel(0), outPieces.channel(0)) << name(character);
        EXPECT_EQ(outWhole.channel(1), outPieces.channel(1)) << name(character);

        // Dual release with feedback detection is only held to the 64-frame split.
        if (character != Character::DualReleaseFeedback) {
            // Feed-forward output does not depend on the block size at all, also where pieces end inside a vector.
            for (int blockSize : {1024, 333, 7}) {
                PluginCompressor other;
                configure(other, character, blockSize);
                AudioBlock outOther = in;
                other.process(outOther.pointers(), outOther.frames());
                EXPECT_EQ(outWhole.channel(0), outOther.channel(0)) << name(character) << " " << blockSize;
            }
        }
    }
}

// The plug-in re-applies its character on every block once learning has converged.
TEST(CompressorSafety, ReapplyingTheDetectorSettingsKeepsTheRmsWindow) {
    PluginCompressor reapplied;
    PluginCompressor untouched;
    // Both models get identical settings through the base class: the Rms character with an 86 ms
    // window, 4,128 samples at 48 kHz, or about 16 blocks of 256.
    for (CompressorCore* compressor : {static_cast<CompressorCore*>(&reapplied), static_cast<CompressorCore*>(&untouched)}) {
        configure(*compressor, Character::Rms, 256);
        compressor->setRmsWindowMs(86);
    }
    AudioBlock a = AudioBlock::sweep(2, 256 * 200, -6, -30);
    AudioBlock b = a;
    // 200 blocks of 256. Before each block, reapplied gets the same mode and window length again,
    // and its output must match untouched exactly, so those calls must keep the window's contents.
    for (int first = 0; first < a.frames(); first += 256) {
        reapplied.setDetectorMode(2);
        reapplied.setRmsWindowMs(86);
        AudioBlock partA = a.slice(first, 256);
        AudioBlock partB = b.slice(first, 256);
        reapplied.process(partA.pointers(), 256);
        untouched.process(partB.pointers(), 256);
        a.place(partA, first);
        b.place(partB, first);
    }
    EXPECT_EQ(a.channel(0), b.channel(0));

    // A different length or a change of mode still starts an empty window.
    const double rms = reapplied.getRms();
    ASSERT_GT(rms, 0.0);
    // A new length, 50 ms, empties the window, so the RMS reads 0.
    reapplied.setRmsWindowMs(50);
    EXPECT_EQ(reapplied.getRms(), 0.0);
    // Refill with 0.5, then switch the mode away and back: the window is empty again.
    reapplied.detectRms(0.5);
    reapplied.setDetectorMode(1);
    reapplied.setDetectorMode(2);
    EXPECT_EQ(reapplied.getRms(), 0.0);
}

// A fresh record claims valid audio before any peak is measured. Blocks heard then run on the bottom of the time
// ranges and fold nothing into the found ranges, so the automatic times later follow the audio exactly as if those
// blocks had never come: about 50 ms of attack on a dense square wave, not half of that.
TEST(CompressorSafety, BlocksBeforeAnyPeakLeaveTheAutomaticTimesAlone) {
    struct Case {
        const char* name;
        int frames;
        double level;
    };
    // Three lead-ins before any peak: 512 silent frames, 64 frames at 0.01, and a call with no
    // frames.
    const Case leadIns[] = {{"silence", 512, 0.0}, {"quiet", 64, 0.01}, {"empty", 0, 0.0}};
    // Automatic attack and release on one channel at 48 kHz, with a -20 dB threshold and 4:1.
    auto automaticTimes = [](CompressorCore& compressor) {
        compressor.setSampleRate(48000);
        compressor.setNumChannels(1);
        compressor.setAutoAttack(true);
        compressor.setAutoRelease(true);
        compressor.setThreshold(-20);
        compressor.setRatio(4);
    };
    for (const Case& lead : leadIns) {
        PluginCompressor compressor, reference;
        automaticTimes(compressor);
        automaticTimes(reference);
        AudioBlock leadIn(1, lead.frames, lead.level);
        compressor.process(leadIn.pointers(), lead.frames);
        const AutoTimeCostant& stats = compressor.getAutoTimeConstant();
        // The lead-in must leave the found attack and release minimums at their start values, 50
        // ms and 5000 ms, and the current times finite.
        EXPECT_EQ(stats.minFoundAttack, 50.0) << lead.name;
        EXPECT_EQ(stats.minFoundRelease, 5000.0) << lead.name;
        EXPECT_TRUE(std::isfinite(stats.curAttack) && std::isfinite(stats.curRelease)) << lead.name;

        AudioBlock square(1, 512);
        // A square wave of ±0.9 that flips every 24 samples: a 48-sample period, 1 kHz at 48 kHz.
        for (int i = 0; i < 512; ++i) square.channel(0)[i] = (i / 24) % 2 == 0 ? 0.9 : -0.9;
        for (int block = 0; block < 4; ++block) {
            AudioBlock heard = square, referenceHeard = square;
            compressor.process(heard.pointers(), 512);
            reference.process(referenceHeard.pointers(), 512);
            // Each block must come out bit for bit as the reference's, so the lead-in changed
            // nothing the later audio hears.
            ASSERT_TRUE(heard.channel(0) == referenceHeard.channel(0)) << lead.name << " block " << block;
        }
        const AutoTimeCostant& expected = reference.getAutoTimeConstant();
        EXPECT_EQ(stats.minFoundAttack, expected.minFoundAttack) << lead.name;
        EXPECT_EQ(stats.maxFoundAttack, expected.maxFoundAttack) << lead.name;
        EXPECT_EQ(stats.minFoundRelease, expected.minFoundRelease) << lead.name;
        EXPECT_EQ(stats.maxFoundRelease, expected.maxFoundRelease) << lead.name;
        // The midpoint of the found attack range, its minimum plus half its span, must be over 49
        // ms.
        EXPECT_GT(stats.minFoundAttack + (stats.maxFoundAttack - stats.minFoundAttack) * 0.5, 49.0) << lead.name;
    }
}

TEST(CompressorSafety, NoChannelsOrNegativeFramesProcessNothing) {
    PluginCompressor compressor;
    // With zero channels the call reads nothing and leaves the block alone.
    compressor.setNumChannels(0);
    compressor.setThreshold(-20);
    compressor.setRatio(4);
    AudioBlock block(1, 4, 0.9);
    compressor.process(block.pointers(), 4);
    compressor.setNumChannels(1);
    // A negative frame count on one channel must also process nothing.
    compressor.process(block.pointers(), -5);
    EXPECT_EQ(block.channel(0), std::vector<double>(4, 0.9));
    EXPECT_EQ(compressor.getGainReductionDb(), 0.0);
}

TEST(CompressorRealTime, ProcessAndTheSettersItMeetsNeverAllocate) {
    {
        // Checks that the probe counts: one raw operator new must register as one allocation.
        AllocationProbe::Watch counter;
        void* probe = ::operator new(16);
        ::operator delete(probe);
        ASSERT_EQ(counter.allocations(), 1) << "the counter must see allocations";
    }
    // Everything that allocates during set-up (the compressor, its settings, the sidechain key and
    // the audio blocks) comes before the counter starts.
    for (Character character : kCharacters) {
        PluginCompressor compressor;
        configure(compressor, character, 256);
        AudioBlock key = AudioBlock::sweep(2, 1024, -3, -3);
        compressor.setSidechain(key.pointers());
        AudioBlock audio = AudioBlock::sweep(2, 1024, 0, -50);
        AudioBlock silence(2, 1024);
        {
            AllocationProbe::Watch counter;
            // Frame counts of 0, 1, a full block, a part block, and 1024, four times the 256-frame
            // block size.
            for (int frames : {0, 1, 256, 100, 1024}) compressor.process(audio.pointers(), frames);
            compressor.setUseSidechain(true);
            compressor.process(audio.pointers(), 256);
            compressor.setUseSidechain(false);
            for (int i = 0; i < 40; ++i) {  // more than the longest window, so the ring wraps
                compressor.setDetectorMode(2);
                compressor.setRmsWindowMs(86);
                compressor.setKnee(6);
                compressor.setRatio(3);
                compressor.setThreshold(-30);
                compressor.process((i % 2 ? silence : audio).pointers(), 1024);
            }
            // An 8192-sample window fed 9 x 1024 = 9,216 frames, so this ring wraps as well.
            compressor.setRmsWindowSamples(8192);
            for (int i = 0; i < 9; ++i) compressor.process(audio.pointers(), 1024);
            // Reading the gain reduction and calling reset are inside the watch too; none of it
            // may allocate.
            compressor.getGainReductionDb();
            compressor.reset();
            EXPECT_EQ(counter.allocations(), 0) << name(character);
        }
    }
}

}  // namespace
