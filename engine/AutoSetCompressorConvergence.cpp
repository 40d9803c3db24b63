/*
 * Decides when the learned attack, release, threshold and ratio have settled, and reports that as
 * progress from 0 to 1. updateConvergence rounds each recommendation and passes it to
 * testTimeParameter or testLevelParameter. Each test raises or resets that parameter's count in
 * stableCount, and the capped counts are averaged into the progress that gets published. Threshold
 * and ratio also go through a rolling history: when its variance stays high for long enough, the
 * parameter settles on the history mean. Once every count reaches requiredStableCount, the result
 * latches in converged until resetConvergence or setConvergenceLevel clears it.
 */
#include "engine/AutoSetCompressor.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>

namespace {
// Arithmetic mean, used both for the variance and for the mean that a fluctuating history settles
// on.
double meanOf(const std::vector<double>& values) {
    double sum = 0.0;
    for (double x : values) sum += x;
    return sum / static_cast<double>(values.size());
}
}  // namespace

double AutoSetCompressor::updateConvergence() {
    // Once latched, no parameter is tested any more, so counts and histories stay as they are and
    // the stored level is republished.
    if (converged) {
        publishProgress(convergenceLevel);
        return convergenceLevel;
    }
    // Invalid or silent audio reports no progress but leaves the counts untouched.
    if (!hasValidAudio()) {
        publishProgress(0.0);
        return 0.0;
    }
    // Rounding to one decimal keeps tiny drifts from breaking a run of stable readings.
    const double attack = roundToOneDecimal(getRecommendedAttack());
    const double release = roundToOneDecimal(getRecommendedRelease());
    const double threshold = roundToOneDecimal(getRecommendedThreshold());
    const double ratio = roundToOneDecimal(getRecommendedRatio());

    testTimeParameter(kAttack, autoAttack.load(), minAttack, maxAttack, attack);
    testTimeParameter(kRelease, autoRelease.load(), minRelease, maxRelease, release);
    testLevelParameter(kThreshold, autoThreshold.load(), minThreshold, maxThreshold, threshold, thresholdHistory,
                       kThresholdHistory, smoothedThreshold, recommendedThreshold);
    testLevelParameter(kRatio, autoRatio.load(), minRatio, maxRatio, ratio, ratioHistory, kRatioHistory,
                       smoothedRatio, recommendedRatio);

    bool allReached = true;
    double share = 0.0;
    // Progress is the mean of each count over the requirement, capped at 1 because counts keep
    // growing past it. With requiredStableCount 10 and counts 10, 5, 0 and 14, share is 1 + 0.5 +
    // 0 + 1 = 2.5, giving 0.625.
    for (int p = 0; p < 4; ++p) {
        allReached = allReached && stableCount[p] >= requiredStableCount;
        share += std::min(static_cast<double>(stableCount[p]) / requiredStableCount, 1.0);
    }
    if (!allReached) {
        const double progress = 0.25 * share;
        publishProgress(progress);
        return progress;
    }
    converged = true;
    convergenceLevel = 1.0;
    publishProgress(1.0);
    return 1.0;
}

// Compares with the value stored at the previous test. Threshold allows an absolute gap of 20 ×
// tolerance in dB, ratio a relative gap of 2 × tolerance, and attack and release a relative gap of
// tolerance. With tolerance 0.05 that is 1 dB, 10 % and 5 %, so 10 ms followed by 10.4 ms counts
// as stable. The checks on the previous value make the test fail until a usable earlier value
// exists.
bool AutoSetCompressor::isStable(Parameter parameter, double value) const {
    const double last = stableValue[parameter];
    switch (parameter) {
        case kThreshold:
            return last > -999.0 && std::fabs(value - last) <= 20.0 * convergenceTolerance;
        case kRatio:
            return last > 0.0 && std::fabs(value - last) / last <= 2.0 * convergenceTolerance;
        default:
            return last > 0.0 && std::fabs(value - last) / last <= convergenceTolerance;
    }
}

void AutoSetCompressor::testTimeParameter(Parameter parameter, bool automatic, double low, double high,
                                          double value) {
    int32_t& count = stableCount[parameter];
    // A manual parameter counts as settled at once, and its reference value is not touched.
    if (!automatic) {
        count = requiredStableCount;
        return;
    }
    // A parameter whose sample budget ran out in updateRecommendations stays settled.
    if (analysisDone[parameter]) {
        count = requiredStableCount;
    } else if (value >= low && value <= high && isStable(parameter, value)) {
        ++count;
    } else {
        count = 0;
    }
    // Stored even after a reset, so the next reading is compared with this one.
    stableValue[parameter] = value;
}

void AutoSetCompressor::testLevelParameter(Parameter parameter, bool automatic, double low, double high,
                                           double value, std::vector<double>& history, HistorySlot slot,
                                           double& smoothed, std::atomic<double>& published) {
    int32_t& count = stableCount[parameter];
    if (!automatic) {
        count = requiredStableCount;
        return;
    }
    if (analysisDone[parameter]) {
        count = requiredStableCount;
    } else if (value < low || value > high) {
        count = 0;  // out of range: the history is not fed
    } else if (updateHistory(history, slot, value) && historyMean[slot] != 0.0) {
        // A parameter that keeps fluctuating settles on the mean of its recent history.
        const double mean = historyMean[slot];
        // Adopting the mean completes the parameter's run at once and writes the unrounded mean
        // straight to the published atomic, bypassing smoothing.
        count = requiredStableCount;
        published.store(mean);
        smoothed = mean;
        stableValue[parameter] = mean;
    } else {
        // A true from updateHistory with no mean yet also lands here, so a fluctuating parameter
        // can still count up while its run builds.
        count = isStable(parameter, value) ? count + 1 : 0;
    }
    // With no mean in play, the raw reading becomes the reference; after a mean is adopted, the
    // mean stays the reference instead.
    if (historyMean[slot] == 0.0) stableValue[parameter] = value;
}

// Returns true while the history fluctuates, and refreshes historyMean once the run reaches
// requiredFluctuationBlocks. With 10 required, calls 1 to 9 return true with the mean unchanged.
// Call 10 stores the mean and sets the run to 1, so the next refresh comes on call 19.
bool AutoSetCompressor::updateHistory(std::vector<double>& history, HistorySlot slot, double value) {
    history.push_back(value);  // never reallocates: room for historySize + 1 values is kept
    if (static_cast<int>(history.size()) > historySize) history.erase(history.begin());
    // Too short a history proves nothing: with historySize 20, at least 10 values are needed.
    if (static_cast<int>(history.size()) < historySize / 2) return false;

    const double variance = computeVariance(history);
    int32_t& run = historyFluctuationCount[slot];
    double& mean = historyMean[slot];
    // Written as a negation so that a NaN variance also counts as calm. A calm history clears both
    // the run and the mean, which testLevelParameter reads as having no mean.
    if (!(variance > varianceLimit)) {
        run = 0;
        mean = 0.0;
        return false;
    }
    ++run;
    if (run < requiredFluctuationBlocks) return true;
    mean = meanOf(history);
    run = 1;
    return true;
}

// Population variance (divides by n): {1, 3} has mean 2 and variance 1.
double AutoSetCompressor::computeVariance(const std::vector<double>& values) {
    if (values.size() < 2) return 0.0;
    const double mean = meanOf(values);
    double sum = 0.0;
    for (double x : values) sum += (x - mean) * (x - mean);
    return sum / static_cast<double>(values.size());
}

void AutoSetCompressor::resizeHistories() {
    // historySize may have changed, so each history is emptied; historyMean and the fluctuation
    // runs are left as they are.
    for (std::vector<double>* history : {&thresholdHistory, &ratioHistory, &attackHistory, &releaseHistory}) {
        history->clear();
        history->reserve(static_cast<std::size_t>(historySize) + 1);
    }
}

// An out-of-range count or speed keeps the old criterion; speed 0.5 sets the tolerance to 0.05.
// Every count restarts at zero, but a latched convergence stays latched.
void AutoSetCompressor::setConvergenceSpeed(double speed, int count) {
    if (count >= 1 && count <= 100) requiredStableCount = count;
    if (speed > 0.0 && speed <= 1.0) convergenceTolerance = 0.1 * speed;
    adaptationSpeed = std::max(std::min(speed, 1.0), 0.001);
    stableCount.fill(0);
}

void AutoSetCompressor::setConvergenceCriteria(int count, double tolerance) {
    if (count >= 1 && count <= 100) requiredStableCount = count;
    if (tolerance > 0.0 && tolerance <= 1.0) convergenceTolerance = tolerance;
    stableCount.fill(0);
}

// Inputs are clamped rather than rejected, so a size of 200 becomes 100.
void AutoSetCompressor::setHistoryParams(int size, int blocks, double limit) {
    historySize = std::clamp(size, 5, 100);
    requiredFluctuationBlocks = std::clamp(blocks, 10, 1000);
    varianceLimit = std::max(std::min(limit, 0.5), 0.01);
    resizeHistories();
}

// Seeds fixed reference values in parameter order (attack, release, threshold, ratio), which later
// stability tests compare against.
void AutoSetCompressor::forceConvergence() {
    stableCount.fill(requiredStableCount);
    stableValue = {50.0, 500.0, -20.0, 4.0};
    converged = true;
    convergenceLevel = 1.0;
    publishProgress(1.0);
}

// stableCount is untouched, so if every count still meets the requirement, the next
// updateConvergence latches again at once.
void AutoSetCompressor::resetConvergence() {
    converged = false;
    convergenceLevel = 0.0;
    publishProgress(0.0);
}

// Clamps first so the smoothed, published and reference values agree; if low exceeds high, low
// wins. The parameter is then marked settled.
void AutoSetCompressor::applyStable(Parameter parameter, double value, double low, double high, double& smoothed,
                                    std::atomic<double>& published) {
    const double x = std::max(std::min(value, high), low);
    smoothed = x;
    published.store(x);
    stableValue[parameter] = x;
    stableCount[parameter] = requiredStableCount;
}

void AutoSetCompressor::setStableAttack(double ms) {
    applyStable(kAttack, ms, minAttack, maxAttack, smoothedAttack, recommendedAttack);
}

void AutoSetCompressor::setStableRelease(double ms) {
    applyStable(kRelease, ms, minRelease, maxRelease, smoothedRelease, recommendedRelease);
}

void AutoSetCompressor::setStableThreshold(double dB) {
    applyStable(kThreshold, dB, minThreshold, maxThreshold, smoothedThreshold, recommendedThreshold);
}

void AutoSetCompressor::setStableRatio(double ratio) {
    applyStable(kRatio, ratio, minRatio, maxRatio, smoothedRatio, recommendedRatio);
}

// A level of 0.99 or more latches convergence with full counts. Below that, the level is stored
// but progress is published as 0, so 0.5 shows as 0.
bool AutoSetCompressor::setConvergenceLevel(double level) {
    double x = level;
    if (!(x >= 0.0)) x = 0.0;  // not a number counts as 0
    if (x > 1.0) x = 1.0;
    convergenceLevel = x;
    if (x >= 0.99) {
        stableCount.fill(requiredStableCount);
        converged = true;
    } else {
        converged = false;
    }
    publishProgress(converged ? convergenceLevel : 0.0);
    return converged;
}

// The values go in first so their counts are full before the level decides whether convergence
// latches.
bool AutoSetCompressor::restoreRecommendations(double attack, double release, double threshold, double ratio,
                                               double level) {
    setStableAttack(attack);
    setStableRelease(release);
    setStableThreshold(threshold);
    setStableRatio(ratio);
    return setConvergenceLevel(level);
}

// Runs a full convergence step, so it feeds the histories and changes counts like any other call.
bool AutoSetCompressor::isConverged() { return updateConvergence() >= 1.0; }

// Names must match exactly in lower case; any other name gives false.
bool AutoSetCompressor::isParameterConverged(const std::string& name) const {
    static const char* const kNames[] = {"attack", "release", "threshold", "ratio"};
    for (int p = 0; p < 4; ++p) {
        if (name == kNames[p]) return stableCount[p] >= requiredStableCount;
    }
    return false;
}

// This order follows the history slots, not the parameter order used by isParameterConverged.
bool AutoSetCompressor::isHistoryFluctuating(const std::string& name) const {
    static const char* const kNames[] = {"threshold", "ratio", "attack", "release"};
    for (int slot = 0; slot < kHistoryCount; ++slot) {
        if (name == kNames[slot]) return historyFluctuationCount[slot] > 0;
    }
    return false;
}
