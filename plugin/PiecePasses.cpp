#include "plugin/PiecePasses.h"

#include <cmath>

namespace {

// Peak candidates are kept in this many independent lanes, which the compiler turns into vector operations;
// enough of them that each lane's update has time to land before the next group needs it.
constexpr int kLanes = 8;

double LaterPeak(double held, double sample)
{
    return std::fabs(sample) > std::fabs(held) ? sample : held;
}

double FirstOfMagnitude(const double* samples, int nFrames, double magnitude)
{
    for (int i = 0; i < nFrames; ++i) {
        if (std::fabs(samples[i]) == magnitude) {
            return samples[i];
        }
    }
    return 0.0;
}

// Calls sample(i) for every frame in order; it stores what its pass writes and returns the value to meter, which it
// leaves in metered[i]. Returns the peak after held.
template <typename Sample>
double MeterEach(const double* metered, int nFrames, double held, Sample sample)
{
    double lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= nFrames; i += kLanes) {
        for (int k = 0; k < kLanes; ++k) {
            const double x = sample(i + k);
            lane[k] = std::fabs(x) > std::fabs(lane[k]) ? x : lane[k];
        }
    }
    // Each lane holds its own earliest peak; lanes that tie with opposite signs cannot tell which came first.
    double best = lane[0];
    bool signsDiffer = false;
    for (int k = 1; k < kLanes; ++k) {
        if (std::fabs(lane[k]) > std::fabs(best)) {
            best = lane[k];
            signsDiffer = false;
        } else if (std::fabs(lane[k]) == std::fabs(best) && lane[k] != best) {
            signsDiffer = true;
        }
    }
    if (signsDiffer && std::fabs(best) > std::fabs(held)) {
        best = FirstOfMagnitude(metered, i, std::fabs(best));
    }
    held = LaterPeak(held, best);
    for (; i < nFrames; ++i) {
        held = LaterPeak(held, sample(i));
    }
    return held;
}

double SaturationFactor(double distortionPercent)
{
    return 1.0 + distortionPercent / 100.0;
}

double Saturated(double x, double k)
{
    const double driven = x * k;
    return (driven / (std::fabs(driven) + 1.0)) / k;
}

}  // namespace

double ApplyGainWithPeak(double* samples, int nFrames, double gain, double held)
{
    return MeterEach(samples, nFrames, held, [=](int i) { return samples[i] *= gain; });
}

double ApplyGainAndCopyWithPeak(double* __restrict input, double* __restrict output, int nFrames, double gain,
                                double held)
{
    return MeterEach(input, nFrames, held, [=](int i) {
        const double x = input[i] * gain;
        input[i] = x;
        output[i] = x;
        return x;
    });
}

double ApplyGainAndSaturateWithPeak(double* __restrict input, double* __restrict output, int nFrames, double gain,
                                    double distortionPercent, double held)
{
    const double k = SaturationFactor(distortionPercent);
    return MeterEach(input, nFrames, held, [=](int i) {
        const double x = input[i] * gain;
        input[i] = x;
        output[i] = Saturated(x, k);
        return x;
    });
}

void Saturate(double* samples, int nFrames, double distortionPercent)
{
    const double k = SaturationFactor(distortionPercent);
    for (int i = 0; i < nFrames; ++i) {
        samples[i] = Saturated(samples[i], k);
    }
}
