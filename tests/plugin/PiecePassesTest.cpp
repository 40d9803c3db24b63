/*
 * Checks the piece passes, which apply a gain, may also copy or saturate, and return the running
 * peak, against one-sample-at-a-time reference formulas. The first test aims hand-built cases at
 * ties, remainders, not-a-number, infinities and signed zeros. The second compares every pass bit
 * for bit with the references on random pieces.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/PiecePasses.h"

namespace {

// The meter's rule one sample at a time.
double PlainPeak(const std::vector<double>& samples, double held)
{
    for (double x : samples) {
        // Strict greater-than on magnitudes: a tie keeps the earlier value, the held one included.
        // A not-a-number sample never replaces it, and -0.0 never replaces 0.0.
        if (std::fabs(x) > std::fabs(held)) {
            held = x;
        }
    }
    return held;
}

double PlainSaturated(double x, double distortionPercent)
{
    // A soft clip scaled in and out by k. At 35 % distortion k is 1.35, so x = 1 drives to 1.35,
    // clips to 1.35 / 2.35 ≈ 0.574 and returns ≈ 0.426.
    const double k = 1.0 + distortionPercent / 100.0;
    const double driven = x * k;
    return (driven / (std::fabs(driven) + 1.0)) / k;
}

// Bit patterns, so that signed zeros and not-a-number samples compare too.
std::vector<uint64_t> Bits(const std::vector<double>& samples)
{
    std::vector<uint64_t> bits(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        std::memcpy(&bits[i], &samples[i], sizeof(double));
    }
    return bits;
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PiecePasses, PeaksFollowTheRuleWhereverTheWinnerStands)
{
    struct Case {
        const char* what;
        std::vector<double> samples;
        double held, peak;
    };
    const Case cases[] = {
        {"opposite signs tie, the earlier in a later lane", {0.0, -0.5, 0.5, 0.0}, 0.0, -0.5},
        {"a later group's tie in an earlier lane loses", {0.0, 0.0, 0.0, 0.9, -0.9, 0.0, 0.0, 0.0}, 0.0, 0.9},
        {"the earlier group wins a tie", {0.1, -0.9, 0.2, 0.3, 0.1, 0.9, 0.2, 0.3}, 0.0, -0.9},
        {"the largest in the remainder", {0.1, 0.1, 0.1, 0.1, 0.1, -0.7, 0.1}, 0.0, -0.7},
        {"the remainder ties with a lane", {0.7, 0.1, 0.1, 0.1, 0.1, -0.7}, 0.0, 0.7},
        {"the earlier piece wins a tie", {0.1, 0.8, 0.1, 0.1}, -0.8, -0.8},
        {"the earlier piece loses to a larger", {0.1, 0.81, 0.1, 0.1}, -0.8, 0.81},
        {"not a number never wins", {kNan, 0.2, kNan, kNan, kNan}, 0.0, 0.2},
        {"only not a number", {kNan, kNan, kNan, kNan}, 0.0, 0.0},
        {"infinity wins", {0.5, -kInf, 0.5, kInf}, 0.0, -kInf},
        {"a negative zero is no larger than zero", {-0.0, -0.0, -0.0, -0.0, -0.0}, 0.0, 0.0},
        {"nothing to meter", {}, 0.3, 0.3},
    };
    for (const Case& c : cases) {
        std::vector<double> samples = c.samples;
        // Gain 1.0 leaves the samples as they are, so only the metering is tested; the empty piece
        // must return the held value unchanged.
        const double peak = ApplyGainWithPeak(samples.data(), static_cast<int>(samples.size()), 1.0, c.held);
        EXPECT_EQ(Bits({peak}), Bits({c.peak})) << c.what;
    }
}

// Random pieces of every length up to a few lane groups, from few distinct magnitudes so that ties abound: each
// pass stores exactly what the plain formulas give and meters as the plain rule does.
TEST(PiecePasses, EveryPassMatchesThePlainFormulasBitForBit)
{
    // A fixed seed, so every run draws the same pieces.
    std::mt19937 random(11);
    const double levels[] = {-1.0, -0.5, -0.25, 0.0, 0.25, 0.5, 1.0, kNan};
    std::uniform_int_distribution<int> pick(0, 7);
    const double gain = 0.7071;
    const double distortion = 35.0;
    for (int length = 0; length <= 19; ++length) {
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<double> original(static_cast<size_t>(length));
            for (double& x : original) {
                x = levels[pick(random)];
            }
            // pick % 7 folds index 7 onto index 0, so the held peak is never not-a-number but can
            // be -1 × gain.
            const double held = levels[pick(random) % 7] * gain;
            std::vector<double> gained(original.size()), saturated(original.size());
            for (size_t i = 0; i < original.size(); ++i) {
                gained[i] = original[i] * gain;
                saturated[i] = PlainSaturated(gained[i], distortion);
            }
            // Every pass must meter the gained samples, not the originals or the saturated output.
            const double expectedPeak = PlainPeak(gained, held);
            SCOPED_TRACE("length " + std::to_string(length) + " trial " + std::to_string(trial));

            std::vector<double> inPlace = original;
            EXPECT_EQ(Bits({ApplyGainWithPeak(inPlace.data(), length, gain, held)}), Bits({expectedPeak}));
            EXPECT_EQ(Bits(inPlace), Bits(gained));

            std::vector<double> input = original, output(original.size());
            EXPECT_EQ(Bits({ApplyGainAndCopyWithPeak(input.data(), output.data(), length, gain, held)}),
                      Bits({expectedPeak}));
            // The copying pass leaves its input gained too, not only the output copy.
            EXPECT_EQ(Bits(input), Bits(gained));
            EXPECT_EQ(Bits(output), Bits(gained));

            input = original;
            EXPECT_EQ(Bits({ApplyGainAndSaturateWithPeak(input.data(), output.data(), length, gain, distortion,
                                                          held)}),
                      Bits({expectedPeak}));
            // The saturating pass leaves the gained signal in its input and the saturated one in
            // its output.
            EXPECT_EQ(Bits(input), Bits(gained));
            EXPECT_EQ(Bits(output), Bits(saturated));

            // Saturate works in place, so this overwrites the gained reference, which is done
            // last, after every use of it.
            Saturate(gained.data(), length, distortion);
            EXPECT_EQ(Bits(gained), Bits(saturated));
        }
    }
}

}  // namespace
