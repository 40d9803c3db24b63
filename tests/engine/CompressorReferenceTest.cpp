// The compressor against a plain per-sample reading of its formulas: one std::log and one std::exp per frame,
// no stages, no vectors. Whatever the block is cut into, the output stays within 1e-12 of it.
#include "engine/CompressorCore.h"
#include "tests/engine/CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace {

struct Character {
    std::string name;
    int detectorMode;
    double kneeDb;
    bool dualRelease;
    bool feedback;
    bool autoMakeup;
    bool alternateGain;
};

constexpr double kRate = 48000;
constexpr double kAttackMs = 3;
constexpr double kReleaseMs = 60;
constexpr double kThresholdDb = -24;
constexpr double kRatio = 4;
constexpr int kRmsWindow = 96;

double neper(double dB) { return std::log(std::pow(10.0, dB / 20.0)); }

class ReferenceCompressor {
public:
    // The key buffer is sized to the block size because it is indexed by frame position within a
    // call. In feedback mode it keeps the previous call's output mean at each index, so every call
    // must pass no more frames than this size.
    ReferenceCompressor(const Character& character, int blockSize)
        : character(character), key(blockSize, 0.0) {}

    void process(AudioBlock& block) {
        const int frames = block.frames();
        // The main coefficients close 1 - 1/e of a step in the attack or release time. The second
        // pair leaves 0.001 of the step after the attack time, or after three release times.
        const double attack = std::exp(-1.0 / (kRate * (kAttackMs / 1000.0)));
        const double release = std::exp(-1.0 / (kRate * (kReleaseMs / 1000.0)));
        const double secondAttack = std::pow(0.001, 1.0 / (kRate * kAttackMs * 0.001));
        const double secondRelease = std::pow(0.001, 1.0 / (kRate * 3 * kReleaseMs * 0.001));
        for (int i = 0; i < frames; ++i) {
            // Feed-forward detection hears the mean of the two input channels before any gain.
            // Feedback detection instead reads the key left by the previous call at the same
            // index.
            if (!character.feedback) key[i] = (block.channel(0)[i] + block.channel(1)[i]) / 2;
            double x = std::fabs(key[i]);
            if (character.detectorMode == 2) {
                window.push_back(x * x);
                rmsSum += x * x;
                // The window keeps at most kRmsWindow squares. Because the sum is divided by the
                // current size, the first samples already read their own level.
                if (static_cast<int>(window.size()) > kRmsWindow) {
                    rmsSum -= window.front();
                    window.pop_front();
                }
                // Subtracting old squares can drift below zero through rounding, and the square
                // root needs a non-negative sum.
                if (rmsSum < 0.0) rmsSum = 0.0;
                x = std::sqrt(rmsSum / static_cast<double>(window.size()));
            }
            const double t = neper(kThresholdDb);
            // This is the level above the threshold in nepers, with the level floored at 1e-6 so
            // that silence gives a finite log. For example, x = 1 gives 0 - (-2.763) = 2.763.
            const double over = std::max(0.0, std::log(std::max(x, 1e-6)) - t);
            value = follow(value, over, attack, release);
            double h = value;
            if (character.dualRelease) {
                secondValue = follow(secondValue, over, secondAttack, secondRelease);
                h = 0.5 * value + 0.5 * secondValue;
            }
            // In alternate-gain mode the knee width comes from the threshold and the smoothed
            // makeup state, floored at 0. Otherwise it is the configured knee in nepers.
            const double w =
                character.alternateGain ? std::max(0.0, -(0.5 * t + makeupState)) : neper(character.kneeDb);
            double k = 0.0;
            // With a width of 0, h >= 0 takes the first branch and anything below 0 gives k = 0,
            // so the knee reduces to a hard edge.
            if (h >= w / 2) {
                k = h;
            } else if (h > -w / 2) {
                k = (h + w / 2) * (h + w / 2) / (2 * w);
            }
            double reduction = k;
            // The ratio applies only above zero. For example, k = 2 at 4:1 reduces by 1.5 nepers,
            // while alternate gain uses -k instead.
            if (k > 0.0) reduction = character.alternateGain ? -k : k - k / kRatio;
            double m = 0.0;
            if (character.autoMakeup) {
                // Makeup is a one-pole average of the reduction with factor 0.99, added back in
                // the exponent below.
                makeupState = 0.99 * makeupState + 0.01 * reduction;
                m = makeupState;
            }
            const double gain = std::exp(m - reduction);
            block.channel(0)[i] *= gain;
            block.channel(1)[i] *= gain;
            // The mean is stored after the gain so that the next call's detector hears this
            // output.
            if (character.feedback) key[i] = (block.channel(0)[i] + block.channel(1)[i]) / 2;
        }
    }

private:
    // The attack coefficient is used only while the target rises above the state. Equal or falling
    // targets release.
    static double follow(double value, double target, double attack, double release) {
        const double c = target > value ? attack : release;
        return c * value + (1.0 - c) * target;
    }

    Character character;
    std::vector<double> key;
    std::deque<double> window;
    double rmsSum = 0.0;
    double value = 0.0;
    double secondValue = 0.0;
    double makeupState = 0.0;
};

void configure(CompressorCore& compressor, const Character& character, int blockSize) {
    compressor.setSampleRate(kRate);
    compressor.setNumChannels(2);
    compressor.setBlockSize(blockSize);
    compressor.setDualRelease(character.dualRelease);  // first, so that the second release follows the release
    compressor.setAttack(kAttackMs);
    compressor.setRelease(kReleaseMs);
    compressor.setThreshold(kThresholdDb);
    compressor.setRatio(kRatio);
    compressor.setKnee(character.kneeDb);
    compressor.setDetectorMode(character.detectorMode);
    compressor.setRmsWindowSamples(kRmsWindow);
    compressor.setFeedbackDetection(character.feedback);
    compressor.setAutoMakeup(character.autoMakeup);
    compressor.setAlternateGain(character.alternateGain);
}

TEST(CompressorReference, OutputWithinOneInATrillionOfThePlainFormulas) {
    const Character characters[] = {
        {"peak, hard knee", 1, 0, false, false, false, false},
        {"peak, 6 dB knee", 1, 6, false, false, false, false},
        {"rms, 9 dB knee", 2, 9, false, false, false, false},
        {"dual release", 1, 3, true, false, false, false},
        {"feedback, dual release", 1, 9, true, true, false, false},
        {"automatic makeup", 2, 6, false, false, true, false},
        {"alternate gain", 1, 0, false, false, true, true},
    };
    // Calls of odd lengths, so that pieces end inside a vector.
    const int callLengths[] = {512, 1, 37, 250, 3, 511, 2};
    for (const Character& character : characters) {
        PluginCompressor compressor;
        configure(compressor, character, 512);
        ReferenceCompressor reference(character, 512);
        AudioBlock in = AudioBlock::sweep(2, 3000, 0, -60);
        int first = 0;
        // The lengths cycle through a total of 1316 frames. Over 3000 frames, two full cycles use
        // 2632, and the last piece is clipped from 512 to 368.
        for (int call = 0; first < in.frames(); ++call) {
            const int length = std::min(callLengths[call % 7], in.frames() - first);
            AudioBlock actual = in.slice(first, length);
            AudioBlock expected = actual;
            compressor.process(actual.pointers(), length);
            reference.process(expected);
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < length; ++i) {
                    const double want = expected.channel(c)[i];
                    // The tolerance is relative, so an expected value of exactly 0 must be matched
                    // exactly.
                    ASSERT_NEAR(actual.channel(c)[i], want, 1e-12 * std::fabs(want))
                        << character.name << " frame " << first + i;
                }
            }
            first += length;
        }
    }
}

}  // namespace
