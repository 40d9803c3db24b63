/*
 * Turns the analysers' measurements into the six published compressor settings. processBlock calls
 * updateRecommendations after feeding both analysers. Each automatic lane then moves its smoothed
 * value one step toward its target and stores it in an atomic, until the lane's sample budget runs
 * out and it freezes, possibly on its history mean. Knee follows the crest factor in three steps,
 * and makeup gain is derived from the published threshold and ratio.
 */
#include "engine/AutoSetCompressor.h"

#include "engine/Decibels.h"

#include <algorithm>

namespace {
// A crest of 15 itself gives 3, and 10 gives 1.
double kneeForCrest(double crestDb) {
    if (crestDb > 15.0) return 6.0;
    if (crestDb > 10.0) return 3.0;
    return 1.0;
}
}  // namespace

// Runs a full recommendation step at once, which also counts one block toward each lane's budget.
void AutoSetCompressor::setTargetDynamicRange(double dB) {
    dynamicsAnalyzer->setTargetDynamicRange(dB);
    updateRecommendations();
}

// One step of exponential smoothing: a coefficient of 0.1 moves 10 toward 20 to 11.
double AutoSetCompressor::smoothValue(double current, double target) const {
    return current + (target - current) * smoothingCoeff;
}

double AutoSetCompressor::computeKnee() const { return kneeForCrest(dynamicsAnalyzer ? dynamicsAnalyzer->crestFactor : 0.0); }

double AutoSetCompressor::computeMakeupGain() const {
    const double threshold = getRecommendedThreshold();
    const double ratio = getRecommendedRatio();
    const double rms = getRmsLevelDb();
    const double peak = getPeakLevelDb();
    double gain = 0.0;
    double cap = 20.0;
    // Without a usable threshold, ratio or RMS, it falls back to 80 % of the estimated gain
    // reduction, capped at 20 instead of 24.
    if (threshold > -100.0 && ratio > 1.0 && rms > -100.0) {
        if (rms > threshold) {
            const double compressed = rms - (1.0 - 1.0 / ratio) * (rms - threshold);
            gain = std::max(std::min(targetLevel - compressed, 30.0), 0.0);
            // Higher ratios already pull the level up less evenly, so they get a smaller share of the gap.
            const double share = ratio <= 2.0 ? 0.85 : ratio >= 8.0 ? 0.65 : 0.85 - 0.2 * (ratio - 2.0) / 6.0;
            // Ratio 5 gives a share of 0.85 − 0.2 × 3 / 6 = 0.75.
            gain *= share;
        } else if (targetLevel > rms) {
            gain = std::min((targetLevel - rms) * 0.25, 6.0);
        }
        cap = 24.0;
    } else {
        gain = 0.8 * getEstimatedGainReduction();
    }
    if (targetLevel < peak + gain) gain = targetLevel - peak;  // never push the peak past the target
    return std::max(std::min(gain, cap), 0.0);
}

void AutoSetCompressor::updateRecommendations() {
    const double attackTarget = autoTimeConstant->estimateAttack();
    const double releaseTarget = autoTimeConstant->estimateRelease();
    const double crest = dynamicsAnalyzer->crestFactor;
    const double thresholdTarget = dynamicsAnalyzer->recommendedThreshold;
    const double ratioTarget = dynamicsAnalyzer->recommendedRatio;
    const double kneeTarget = kneeForCrest(crest);
    const double makeupTarget = computeMakeupGain();  // sees the threshold and ratio of the previous step
    const auto limit = static_cast<int64_t>(maxAnalysisSamples);

    struct Lane {
        const std::atomic<bool>& automatic;
        double& smoothed;
        std::atomic<double>& published;
        double target;
        // Attack, release, threshold and ratio publish rounded values and may adopt a history mean at the freeze;
        // knee and makeup have no history (-1) and publish unrounded.
        int historySlot;
        bool meanMayBeNegative;
    };
    const Lane lanes[kParameterCount] = {
        {autoAttack, smoothedAttack, recommendedAttack, attackTarget, kAttackHistory, false},
        {autoRelease, smoothedRelease, recommendedRelease, releaseTarget, kReleaseHistory, false},
        {autoThreshold, smoothedThreshold, recommendedThreshold, thresholdTarget, kThresholdHistory, true},
        {autoRatio, smoothedRatio, recommendedRatio, ratioTarget, kRatioHistory, false},
        {autoKnee, smoothedKnee, recommendedKnee, kneeTarget, -1, false},
        {autoMakeup, smoothedMakeup, recommendedMakeup, makeupTarget, -1, false},
    };

    // Lane index p also indexes analysisDone, analyzedSamples and stableCount, so the lanes must
    // stay in parameter order.
    for (int p = 0; p < kParameterCount; ++p) {
        const Lane& lane = lanes[p];
        if (!lane.automatic.load() || analysisDone[p]) continue;
        analyzedSamples[p] += blockSize;
        // With blockSize 512 and a limit of 48000, the lane freezes on its 94th block, since 94 ×
        // 512 = 48128.
        if (analyzedSamples[p] > limit) {
            analysisDone[p] = true;
            if (lane.historySlot < 0) continue;
            stableCount[p] = requiredStableCount;
            const double mean = historyMean[lane.historySlot];
            // A zero mean means there is none. Threshold means in dB may be negative, while other
            // means must be positive to be used.
            if (lane.meanMayBeNegative ? mean != 0.0 : mean > 0.0) {
                lane.smoothed = mean;
                lane.published.store(roundToOneDecimal(mean));
            }
            continue;
        }
        lane.smoothed = smoothValue(lane.smoothed, lane.target);
        lane.published.store(lane.historySlot >= 0 ? roundToOneDecimal(lane.smoothed) : lane.smoothed);
    }
}
