/*
 * Copies incoming blocks into two rings of two seconds and keeps a running-level tracker for each
 * ring in step with its contents. Once the rings have filled, it turns the largest channel RMS and
 * peak into a crest factor and a proposal: a whole-dB reduction, a ratio of one plus that
 * reduction, and a threshold held between normalizationLevel and 60 dB below it. setSampleRate (or
 * a later buildRings) must set ringLength before blocks are stored. The stabilizers damp
 * successive proposals with error multipliers that only reset() restores.
 */
#include "engine/DynamicsAnalyzer.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// 512 samples at 44,100 Hz, whatever the rate: the block the filter coefficients were tuned for.
constexpr double kTunedBlockSeconds = 0.011609977324263039;

// At 44,100 Hz the RMS coefficient is 1 - exp(-0.01161 / 0.3), about 0.038, which lies inside the
// clamp.
double clampFilterCoeff(double coeff) { return std::min(std::max(coeff, 0.001), 0.5); }

// The largest reduction whose ratio, 1 + reduction, still fits the integer ratio.
constexpr double kMaxGainReduction = std::numeric_limits<int32_t>::max() - 1.0;

// Whole dB of reduction for the excess of the crest factor over the target. NaN counts as 0, and the value is held
// where the ratio derived from it stays an int32.
double wholeGainReduction(double excessDb) {
    // Example: a crest factor of 20 dB against a target of 6 gives 14 dB, and so a ratio of 15; a
    // negative excess gives 0.
    if (std::isnan(excessDb)) return 0.0;
    return std::round(std::min(std::max(excessDb, 0.0), kMaxGainReduction));
}

bool allFinite(const double* samples, int count) {
    bool finite = true;
    // The comparison is false for both infinity and NaN. The loop scans every sample with no early
    // exit.
    for (int i = 0; i < count; ++i) finite &= std::fabs(samples[i]) <= std::numeric_limits<double>::max();
    return finite;
}
}  // namespace

void DynamicsAnalyzer::setSampleRate(int newRate, RingBuilding building) {
    if (newRate < 1 || newRate > kMaxSampleRate) return;
    // Two seconds of frames; at the largest accepted rate this is 768,000, which fits an int32.
    const int32_t newLength = 2 * newRate;
    const bool ringsBuilt = !ringBuffers.empty();
    const bool waitForBlock = building == RingBuilding::OnFirstBlock;
    // At an unchanged rate only rings left to the first block and wanted now are still to be made.
    if (newRate == sampleRate && newLength == ringLength && (ringsBuilt || waitForBlock)) return;
    sampleRate = newRate;
    updateFilterCoefficients();
    ringLength = newLength;
    writeIndex = 0;
    ringFilled = false;
    // Existing rings are rebuilt at the new length. Otherwise building waits for buildRings or the
    // first block.
    if (ringsBuilt || !waitForBlock) makeRings();
}

void DynamicsAnalyzer::buildRings() {
    // A ringLength of 0 means no rate has been set, so nothing is built.
    if (ringLength > 0 && ringBuffers.empty()) makeRings();
}

void DynamicsAnalyzer::makeRings() {
    ringBuffers.resize(kRingCount);
    windowLevels.resize(kRingCount);
    for (int c = 0; c < kRingCount; ++c) {
        ringBuffers[c].assign(static_cast<std::size_t>(ringLength), 0.0);
        // Resizing also clears the levels, so they match the freshly zeroed ring.
        windowLevels[c].resize(ringLength);
    }
}

void DynamicsAnalyzer::process(const std::vector<std::vector<double>>& block) {
    // The frame count comes from channel 0, so each other channel used is read for that many
    // frames.
    if (block.empty() || block[0].empty()) return;
    const double* channels[kRingCount] = {nullptr, nullptr};
    const int numChannels = static_cast<int>(std::min<std::size_t>(block.size(), kRingCount));
    for (int c = 0; c < numChannels; ++c) channels[c] = block[c].data();
    process(channels, numChannels, static_cast<int>(block[0].size()));
}

void DynamicsAnalyzer::process(const double* const* channels, int numChannels, int numFrames) {
    if (channels == nullptr) return;
    const int n = ringsWritten(numChannels);
    for (int c = 0; c < n; ++c) {
        // One non-finite sample in a stored channel drops the whole block, leaving the rings,
        // writeIndex and levels untouched.
        if (!allFinite(channels[c], numFrames)) return;
    }
    processFinite(channels, numChannels, numFrames);
}

void DynamicsAnalyzer::processFinite(const double* const* channels, int numChannels, int numFrames) {
    const int n = ringsWritten(numChannels);
    // n is 0 while no rate is set, because ringLength is 0.
    if (n <= 0 || numFrames <= 0 || channels == nullptr) return;
    buildRings();

    // Only the last ringLength frames of an oversized block survive the wrap, so only they are written.
    const int skipped = std::max(numFrames - ringLength, 0);
    // Example with ringLength 88,200 and writeIndex 88,000: a 300-frame block starts at 88,000,
    // writes 200 frames to the end and wraps 100 frames to the start. A 100,000-frame block skips
    // 11,800 frames and starts at 11,600.
    const int start = static_cast<int>((static_cast<int64_t>(writeIndex) + skipped) % ringLength);
    const int written = numFrames - skipped;
    for (int c = 0; c < n; ++c) {
        double* ring = ringBuffers[c].data();
        const double* source = channels[c] + skipped;
        const int firstRun = std::min(written, ringLength - start);
        std::copy(source, source + firstRun, ring + start);
        if (firstRun < written) std::copy(source + firstRun, source + written, ring);
    }
    // A ring the block leaves alone (the second one, under a mono block) is not measured until a block writes it.
    for (int c = 0; c < static_cast<int>(ringBuffers.size()); ++c) {
        if (c < n) {
            windowLevels[c].refresh(ringBuffers[c].data(), start, written);
        } else {
            // The untouched ring's tracker only counts the frames here; its head catches up on the
            // next refresh.
            windowLevels[c].skip(numFrames);
        }
    }
    if (static_cast<int64_t>(writeIndex) + numFrames >= ringLength) ringFilled = true;
    // The write index advances by the whole block, skipped frames included, which matches where
    // start placed them.
    writeIndex = static_cast<int32_t>((static_cast<int64_t>(writeIndex) + numFrames) % ringLength);

    // Until the rings fill, the levels and the proposal keep their previous values.
    if (ringFilled) measureWindow(n);
}

void DynamicsAnalyzer::measureWindow(int numChannels) {
    double rms = 0.0;
    double peak = 0.0;
    for (int c = 0; c < numChannels; ++c) {
        // Each channel's RMS spans the full ring length, and the larger channel wins; the channels
        // are not averaged.
        rms = std::max(rms, std::sqrt(windowLevels[c].sumOfSquares() / ringLength));
        peak = std::max(peak, windowLevels[c].peak());
    }
    rmsLevel = rms;
    peakLevel = peak;
    updateProposal();
}

void DynamicsAnalyzer::analyze(const std::vector<std::vector<double>>& window) {
    double rms = 0.0;
    double peak = 0.0;
    for (const auto& channel : window) {
        // Unlike the rings, each channel here is measured over its own length.
        rms = std::max(rms, calculateRms(channel));
        peak = std::max(peak, calculatePeak(channel));
    }
    rmsLevel = rms;
    peakLevel = peak;
    updateProposal();
}

void DynamicsAnalyzer::updateProposal() {
    const double peakDb = linearToDecibels(peakLevel);
    const double rmsDb = linearToDecibels(rmsLevel);
    crestFactor = peakDb - rmsDb;
    // With no reduction, the threshold sits 6 dB below the peak. A silent window floors both
    // levels at about -180 dB, so the crest factor is 0.
    propose(rmsDb, peakDb, peakDb - 6.0);
}

void DynamicsAnalyzer::propose(double rmsDb, double peakDb, double thresholdWithoutReduction) {
    estimatedGainReduction = wholeGainReduction(crestFactor - targetDynamicRange);
    recommendedRatio = 1 + static_cast<int32_t>(estimatedGainReduction);
    // Example: rms -20 dB, peak 0 dB, reduction 14, ratio 15 gives -20 + (1 - 14/15) * 20, about
    // -18.67 dB.
    recommendedThreshold = estimatedGainReduction > 0.0
                               ? thresholdFromDecibels(rmsDb, peakDb, recommendedRatio, estimatedGainReduction)
                               : thresholdWithoutReduction;
}

void DynamicsAnalyzer::setTargetDynamicRange(double dB) {
    targetDynamicRange = std::isnan(dB) ? 0.0 : dB;  // NaN would poison every later proposal and the saved state
    // Here the no-reduction threshold is normalizationLevel, not peak minus 6 dB as in
    // updateProposal.
    propose(linearToDecibels(rmsLevel), linearToDecibels(peakLevel), normalizationLevel);
}

void DynamicsAnalyzer::reset() {
    // An unset rate makes the next setSampleRate, even at the old rate, get past its
    // unchanged-rate check and rebuild the rings.
    sampleRate = -1;
    rmsLevel = 0.0;
    peakLevel = 0.0;
    crestFactor = 0.0;
    recommendedRatio = 1;
    recommendedThreshold = normalizationLevel;
    estimatedGainReduction = 0.0;
    rmsLevelFiltered = 0.0;
    peakLevelFiltered = 0.0;
    blockCount = 0;
    isInitialized = false;
    lastStableRatio = 1;
    lastStableThreshold = normalizationLevel;
    ratioErrorMult = 1.0;
    thresholdErrorMult = 1.0;
    // The rings are zeroed in place: ringLength is kept and nothing is allocated.
    for (auto& ring : ringBuffers) std::fill(ring.begin(), ring.end(), 0.0);
    for (auto& levels : windowLevels) levels.clear();
    writeIndex = 0;
    ringFilled = false;
}

void DynamicsAnalyzer::updateFilterCoefficients() {
    // This uses the actual rate, whereas setTimeConstants always uses the tuned block length.
    const double blockSeconds = 512.0 / sampleRate;
    rmsFilterCoeff = clampFilterCoeff(1.0 - std::exp(-blockSeconds / 0.3));
    peakFilterCoeff = clampFilterCoeff(1.0 - std::exp(-blockSeconds / 0.1));
}

void DynamicsAnalyzer::setTimeConstants(double rmsMs, double peakMs) {
    // A time of 0 ms drives the exponential to 0, giving a coefficient of 1 before the clamp, so
    // 0.5.
    rmsFilterCoeff = clampFilterCoeff(1.0 - std::exp(-kTunedBlockSeconds / (rmsMs / 1000.0)));
    peakFilterCoeff = clampFilterCoeff(1.0 - std::exp(-kTunedBlockSeconds / (peakMs / 1000.0)));
}

double DynamicsAnalyzer::ratioFromGainReduction() const {
    // The field may hold any value a caller or a restore put there: NaN counts as 0 and the rest is held inside
    // the int range before the conversion.
    if (std::isnan(estimatedGainReduction)) return 1.0;
    const double reduction = std::min(std::max(estimatedGainReduction, -kMaxGainReduction), kMaxGainReduction);
    // The conversion truncates toward zero: a reduction of 2.7 gives 3.7, and so 3.
    return static_cast<double>(static_cast<int32_t>(reduction + 1.0));
}

double DynamicsAnalyzer::computeThreshold(double rms, double peak, int ratio, double gainReduction) const {
    return thresholdFromDecibels(linearToDecibels(rms), linearToDecibels(peak), ratio, gainReduction);
}

double DynamicsAnalyzer::thresholdFromDecibels(double rmsDb, double peakDb, int ratio, double gainReduction) const {
    // A reduction of 0 puts the threshold at the peak; a reduction equal to the ratio puts it at
    // the RMS.
    double threshold = rmsDb + (1.0 - gainReduction / ratio) * (peakDb - rmsDb);
    threshold = std::min(threshold, normalizationLevel);
    return std::max(normalizationLevel - 60.0, threshold);
}

double DynamicsAnalyzer::calculateRms(const std::vector<double>& samples) {
    // An empty channel returns 0 instead of dividing by zero.
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (double x : samples) sum += x * x;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double DynamicsAnalyzer::calculatePeak(const std::vector<double>& samples) {
    double peak = 0.0;
    for (double x : samples) peak = std::max(peak, std::fabs(x));
    return peak;
}

void DynamicsAnalyzer::normalize(std::vector<std::vector<double>>& channels, double targetDb) {
    double peak = 0.0;
    for (const auto& channel : channels) peak = std::max(peak, calculatePeak(channel));
    // All-zero input stays zero, because the gain only multiplies the samples.
    const double gain = decibelsToLinear(targetDb - linearToDecibels(peak));
    for (auto& channel : channels) {
        for (double& x : channel) x *= gain;
    }
}

int DynamicsAnalyzer::stabilizeRatio(int ratio) {
    // Example with a last ratio of 4: 7 gives |1 - 4/7| = 0.43, so 4 is kept and the multiplier
    // shrinks; 9 gives 0.56 and is taken. The multiplier is never restored here, so later changes
    // must be ever larger.
    if (std::fabs(1.0 - static_cast<double>(lastStableRatio) / ratio) * ratioErrorMult > 0.5) {
        lastStableRatio = ratio;
        return ratio;
    }
    ratioErrorMult *= 0.999;
    return lastStableRatio;
}

double DynamicsAnalyzer::stabilizeThreshold(double threshold) {
    // Example with a last threshold of -6: -10 gives 0.4 and is refused; -13 gives 0.54 and is
    // taken. A stored threshold near zero always gives way.
    if (std::fabs(lastStableThreshold) < 1e-10 ||
        std::fabs(1.0 - lastStableThreshold / threshold) * thresholdErrorMult > 0.5) {
        lastStableThreshold = threshold;
        return threshold;
    }
    thresholdErrorMult *= 0.999;
    return lastStableThreshold;
}
