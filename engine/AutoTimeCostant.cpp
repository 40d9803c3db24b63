#include "engine/AutoTimeCostant.h"

#include <algorithm>
#include <cmath>

namespace {
// Squares below this (-30 dBFS) count as silence.
constexpr double kQuietSquare = 0.001;
constexpr double kAcceptance = 0.1;
constexpr double kErrMultDecay = 0.99;
// Estimates inside time ranges the model's setters allow differ by a factor of 10,000 at most, so a multiplier
// below 1e-5 can never pass the acceptance test again. Flushing far below that changes no accepted estimate and
// keeps a converged model, which still decays its multipliers on every block, out of subnormal arithmetic.
constexpr double kErrMultFloor = 1e-20;

double decayed(double errMult) {
    errMult *= kErrMultDecay;
    return errMult < kErrMultFloor ? 0.0 : errMult;
}
}  // namespace

void AutoTimeCostant::updateLevelStatistics(const double* const* channels, int numChannels, int numFrames) {
    double rms = rmsVal;
    double peak = peakVal;
    const double coeff = crestCoeff;
    for (int ch = 0; ch < numChannels; ++ch) {
        const double* samples = channels[ch];
        for (int i = 0; i < numFrames; ++i) {
            const double s = samples[i] * samples[i];
            // The 1e-6 floor of a square lies below the quiet bound, so a floored square always ends the pass.
            // A non-finite sample counts as silence so it cannot poison the statistics.
            if (!(s >= kQuietSquare) || !std::isfinite(s)) {
                rmsVal = rms;
                peakVal = peak;
                return;
            }
            rms = rms + (s - rms) * coeff;
            peak = peak + (s - peak) * coeff;
            if (s > peak) peak = s;
        }
    }
    rmsVal = rms;
    peakVal = peak;
    if (rmsVal > kQuietSquare || peakVal > kQuietSquare) validAudio = true;
}

double AutoTimeCostant::foldIntoFoundRange(double value, double& minFound, double& maxFound) {
    maxFound = std::max(maxFound, value);
    minFound = std::min(minFound, value);
    return minFound + (maxFound - minFound) * 0.5;
}

void AutoTimeCostant::clearStatistics() {
    validAudio = false;
    rmsVal = 0.0;
    peakVal = 0.0;
    minFoundCrestVal = 1000.0;
    maxFoundCrestVal = 0.0;
    maxFoundAttack = 0.0;
    minFoundAttack = 1000.0;
    maxFoundRelease = 0.0;
    minFoundRelease = 1000.0;
}

double AutoTimeCostant::estimateAttack() {
    if (rmsVal < kQuietSquare) return minTimeAttack;
    const double cur = rawAttackEstimate();
    curAttack = cur;
    if (std::fabs(1.0 - lastAttack / cur) * lastAttackErrMult > kAcceptance) {
        lastAttack = cur;
        return cur;
    }
    lastAttackErrMult = decayed(lastAttackErrMult);
    return lastAttack;
}

double AutoTimeCostant::estimateRelease() {
    if (rmsVal < kQuietSquare) return minTimeRelease;
    const double r = rawReleaseEstimate();
    curRelease = r;
    double candidate = r - curAttack;
    if (candidate < minTimeRelease) candidate = minTimeRelease;
    if (std::fabs(1.0 - lastRelease / candidate) * lastReleaseErrMult > kAcceptance) {
        lastRelease = candidate;
        return candidate;
    }
    lastReleaseErrMult = decayed(lastReleaseErrMult);
    return lastRelease;
}
