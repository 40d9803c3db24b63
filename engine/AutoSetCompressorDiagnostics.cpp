// Inspection and experimentation operations of the learning model. The plug-in's flow calls none of them.
#include "engine/AutoSetCompressor.h"
#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace {

// Clamps to [low, high]; if low exceeds high, the result is low.
double limited(double value, double low, double high) { return std::max(std::min(value, high), low); }

// The sign is dropped and the magnitude floored at 1e-9, so silence reads as -180 dB rather than
// minus infinity.
double magnitudeDb(double linear) { return 20.0 * std::log10(std::max(std::fabs(linear), 1e-9)); }

const char* tag(bool automatic) { return automatic ? "[AUTO]" : "[MANUAL]"; }

}  // namespace

// Although it only builds a report, it writes into the time-constant model: it widens the found
// crest range and overwrites curAttack and curRelease, which computeRelease later reads.
std::string AutoSetCompressor::getAnalysisStats() {
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot whatever the global locale is, and every
    // number prints with two decimals.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2);

    out << "=== AutoSetCompressor Analysis Stats ===\n";
    out << "Audio Status: " << (hasValidAudio() ? "Valid" : "Invalid/Silent") << "\n";
    out << "Material Type: " << materialType << "\n";
    out << "RMS Level: " << getRmsLevelDb() << " dB\n";
    out << "Peak Level: " << getPeakLevelDb() << " dB\n";
    out << "Crest Factor: " << getCrestFactor() << " dB\n";
    out << "Estimated GR: " << getEstimatedGainReduction() << " dB\n";
    out << "\n";
    out << "Recommended Parameters:\n";
    out << "  Attack: " << getRecommendedAttack() << " ms " << tag(autoAttack.load()) << "\n";
    out << "  Release: " << getRecommendedRelease() << " ms " << tag(autoRelease.load()) << "\n";
    out << "  Threshold: " << getRecommendedThreshold() << " dB " << tag(autoThreshold.load()) << "\n";
    out << "  Ratio: " << getRecommendedRatio() << ":1 " << tag(autoRatio.load()) << "\n";
    out << "  Knee: " << recommendedKnee.load() << " dB " << tag(autoKnee.load()) << "\n";
    out << "  Makeup Gain: " << recommendedMakeup.load() << " dB " << tag(autoMakeup.load()) << "\n";

    if (dynamicsAnalyzer) {
        out << "\n";
        out << "DynamicsAnalyzer Recommendations:\n";
        out << "  Threshold: " << dynamicsAnalyzer->recommendedThreshold << " dB\n";
        out << "  Ratio: " << dynamicsAnalyzer->recommendedRatio << ":1\n";
    }

    if (autoTimeConstant) {
        AutoTimeCostant& stats = *autoTimeConstant;
        const double crest = stats.scaledByPowerRatio(0.1);
        out << "\n";
        out << "AutoTimeCostant Analysis:\n";
        out << "  Current Crest: " << crest << "\n";
        // The crest range grows only after a peak has been measured.
        if (stats.peakMeasured()) {
            stats.minFoundCrestVal = std::min(stats.minFoundCrestVal, crest);
            stats.maxFoundCrestVal = std::max(stats.maxFoundCrestVal, crest);
        }
        // The model keeps no running average; the middle of the range seen so far stands for it, or the current
        // measure while that range is still empty.
        const bool crestFound = stats.minFoundCrestVal <= stats.maxFoundCrestVal;
        const double averageCrest =
            crestFound ? stats.minFoundCrestVal + (stats.maxFoundCrestVal - stats.minFoundCrestVal) * 0.5 : crest;
        out << "  Avg Crest: " << averageCrest << "\n";
        // Stored so the release line below subtracts this attack.
        stats.curAttack = stats.rawAttackEstimate();
        out << "  Current Attack: " << stats.curAttack << " ms\n";
        stats.curRelease = stats.rawReleaseEstimate();
        // Release is shown net of attack and floored at minTimeRelease, as in computeRelease: raw
        // 120 ms with attack 20 ms and a floor of 30 ms prints 100.
        out << "  Current Release: " << std::max(stats.curRelease - stats.curAttack, stats.minTimeRelease) << " ms\n";
        out << "  Common Attack: " << stats.estimateAttack() << " ms\n";
        out << "  Common Release: " << stats.estimateRelease() << " ms\n";
    }

    out << "\n";
    out << "Audio Configuration:\n";
    out << "  Sample Rate: " << sampleRate << " Hz\n";
    out << "  Block Size: " << blockSize << " samples\n";
    out << "  Channels: " << numChannels << "\n";
    // Widened to 64 bits before multiplying so the product cannot overflow int; a block of 512
    // prints 2048.
    out << "  Buffer Size: " << 4 * static_cast<int64_t>(blockSize) << " samples per channel\n";
    out << "\n";
    out << "Analysis Configuration:\n";
    out << "  Target Dynamic Range: " << targetDynamicRange << " dB\n";
    out << "  Target Level: " << targetLevel << " dB\n";
    out << "  Adaptation Speed: " << adaptationSpeed << "\n";
    out << "  Bypassed: " << (bypassed.load() ? "Yes" : "No") << "\n";
    out << "\n";
    out << "Parameter Limits:\n";
    out << "  Attack Range: " << minAttack << " - " << maxAttack << " ms\n";
    out << "  Release Range: " << minRelease << " - " << maxRelease << " ms\n";
    out << "  Threshold Range: " << minThreshold << " - " << maxThreshold << " dB\n";
    out << "  Ratio Range: " << minRatio << " - " << maxRatio << ":1\n";
    return out.str();
}

AutoSetRecommendations AutoSetCompressor::getRecommendations() const {
    AutoSetRecommendations recommendations;
    recommendations.attack = getRecommendedAttack();
    recommendations.release = getRecommendedRelease();
    recommendations.threshold = getRecommendedThreshold();
    recommendations.ratio = getRecommendedRatio();
    recommendations.knee = recommendedKnee.load();
    recommendations.makeup = recommendedMakeup.load();
    // False while bypassed, even when valid audio is present.
    recommendations.isValid = hasValidAudio() && !bypassed.load();
    recommendations.materialType = getMaterialType();
    return recommendations;
}

AutoSetStatus AutoSetCompressor::getStatus() {
    AutoSetStatus status;
    const bool valid = hasValidAudio();
    // All six scores share one flat value: 10 with valid audio, 0 without.
    const int32_t score = valid ? 10 : 0;

    const double attack = getRecommendedAttack();
    const double release = getRecommendedRelease();
    // Strict comparisons mean a recommendation sitting exactly on a limit counts as out of range.
    status.timeStatus.attackInRange = valid && minAttack < attack && attack < maxAttack;
    status.timeStatus.releaseInRange = valid && minRelease < release && release < maxRelease;
    status.timeStatus.hasValidAudio = valid;
    status.timeStatus.score1 = status.timeStatus.score2 = status.timeStatus.score3 = score;

    const double threshold = getRecommendedThreshold();
    const double ratio = getRecommendedRatio();
    status.levelStatus.thresholdInRange = valid && minThreshold < threshold && threshold < maxThreshold;
    status.levelStatus.ratioInRange = valid && minRatio < ratio && ratio < maxRatio;
    status.levelStatus.hasValidAudio = valid;
    status.levelStatus.score1 = status.levelStatus.score2 = status.levelStatus.score3 = score;

    // updateConvergence advances the counts and may adopt a history mean into the published
    // threshold or ratio. The values read after it can therefore differ from those checked above.
    status.progress = updateConvergence();
    status.validity = hasValidAudio() ? 1.0 : 0.0;
    status.attack = getRecommendedAttack();
    status.release = getRecommendedRelease();
    status.threshold = getRecommendedThreshold();
    status.ratio = getRecommendedRatio();
    status.crestFactor = getCrestFactor();
    return status;
}

// Checks run in order and the first match wins. Crest 14 with RMS at -25 dB gives Dynamic/Jazz.
// Crest 16 with RMS at -15 dB skips that and gives Very Dynamic. Crest 7 falls through to
// Moderately Compressed.
std::string AutoSetCompressor::classifyMaterial() const {
    if (!dynamicsAnalyzer) return "Moderately Compressed";
    const double crest = dynamicsAnalyzer->crestFactor;
    const double rmsDb = magnitudeDb(dynamicsAnalyzer->rmsLevel);
    const double peakDb = magnitudeDb(dynamicsAnalyzer->peakLevel);
    if (crest > 18) return "Classical/Orchestral";
    if (crest > 12 && rmsDb < -20) return "Dynamic/Jazz";
    if (crest < 6 && peakDb > -10) return "Heavily Compressed/Pop";
    if (crest >= 8 && crest > 15) return "Very Dynamic";
    if (crest >= 8) return "Mixed/General";
    return "Moderately Compressed";
}

// Blends the common estimate, this call's raw estimate and that raw estimate folded into the found
// range, weighted 50/30/20. It then shortens the result for high crest and lengthens it below 6.
// Inputs of 10, 20 and 15 ms give 14 ms, or 9.8 ms above targetDynamicRange and 18.2 ms below 6,
// before clamping.
double AutoSetCompressor::computeAttack() {
    if (!autoTimeConstant) return smoothedAttack;
    AutoTimeCostant& stats = *autoTimeConstant;
    const double common = stats.estimateAttack();
    const double current = stats.rawAttackEstimate();
    // computeRelease subtracts curAttack, so calling this first makes the release use the same
    // attack.
    stats.curAttack = current;
    // Until audio has been measured, the third term uses minTimeAttack.
    const double mid = stats.hasMeasuredAudio()
                           ? AutoTimeCostant::foldIntoFoundRange(current, stats.minFoundAttack, stats.maxFoundAttack)
                           : stats.minTimeAttack;
    double attack = 0.5 * common + 0.3 * current + 0.2 * mid;
    const double crest = getCrestFactor();
    if (crest > targetDynamicRange) {
        attack = 0.7 * attack;
    } else if (crest < 6) {
        attack = 1.3 * attack;
    }
    return limited(attack, minAttack, maxAttack);
}

double AutoSetCompressor::computeRelease() {
    if (!autoTimeConstant) return smoothedRelease;
    AutoTimeCostant& stats = *autoTimeConstant;
    const double common = stats.estimateRelease();
    stats.curRelease = stats.rawReleaseEstimate();
    const double current = std::max(stats.curRelease - stats.curAttack, stats.minTimeRelease);
    const double mid = stats.hasMeasuredAudio()
                           ? AutoTimeCostant::foldIntoFoundRange(current, stats.minFoundRelease, stats.maxFoundRelease)
                           : stats.minTimeRelease;
    double release = 0.5 * common + 0.3 * current + 0.2 * mid;
    // A crest equal to the target takes the 0.9 branch. Inputs of 200, 100 and 150 ms blend to 160
    // ms, then become 192 or 144 ms.
    release = getCrestFactor() > targetDynamicRange ? release * 1.2 : release * 0.9;
    return limited(release, minRelease, maxRelease);
}

double AutoSetCompressor::computeThreshold() const {
    if (!dynamicsAnalyzer) return smoothedThreshold;
    // The threshold stays at least 3 dB below the peak. For a -6 dB peak, a proposal of -12.34
    // rounds to -12.3 and is kept, while -5 would be pulled to -9.
    const double proposed = roundToOneDecimal(dynamicsAnalyzer->recommendedThreshold);
    const double belowPeak = magnitudeDb(dynamicsAnalyzer->peakLevel) - 3;
    return limited(std::min(belowPeak, proposed), minThreshold, maxThreshold);
}

double AutoSetCompressor::computeRatio() const {
    if (!dynamicsAnalyzer) return smoothedRatio;
    double ratio = dynamicsAnalyzer->recommendedRatio;
    const double crest = dynamicsAnalyzer->crestFactor;
    // A recommended 4:1 at crest 16 becomes 3:1, then 2.4:1 if the estimated gain reduction
    // exceeds 8, before clamping.
    if (crest > 15) {
        ratio = std::max(ratio - 1, 1.5);
    } else if (crest < 6) {
        ratio = std::min(ratio + 0.5, maxRatio);
    }
    if (dynamicsAnalyzer->estimatedGainReduction > 8) ratio = 0.8 * ratio;
    return limited(ratio, minRatio, maxRatio);
}

// Above the threshold, it fills the gap left after compression, clamped to 0–30: level -10,
// threshold -20 and ratio 4 compress to -17.5, so a target of -14 gives 3.5. Below the threshold,
// it gives a quarter of the gap up to 6: level -30 with target -14 gives 4.
double AutoSetCompressor::estimateMakeupGain(double levelDb, double thresholdDb, double ratio, double targetLevelDb) {
    if (thresholdDb <= -100 || levelDb <= -100 || ratio <= 1) return 0.0;
    if (levelDb > thresholdDb) {
        const double compressed = levelDb - (1 - 1 / ratio) * (levelDb - thresholdDb);
        return limited(targetLevelDb - compressed, 0.0, 30.0);
    }
    return targetLevelDb > levelDb ? std::min((targetLevelDb - levelDb) * 0.25, 6.0) : 0.0;
}

double AutoSetCompressor::estimateCompressedDynamicRange(double rmsDb, double peakDb, double thresholdDb,
                                                         double ratio) {
    // A ratio of 0 or less (or none at all) would divide by zero or take a root of a negative: it compresses nothing.
    if (!(ratio > 0)) ratio = 1;
    // Works in linear amplitude: the part above the threshold is divided by √ratio for RMS and by
    // ratio for the peak. RMS -20 dB, peak 0 dB, threshold -20 dB and ratio 4 keep RMS at 0.1 and
    // bring the peak to 0.325, a range of about 10.24 dB. The floors avoid the log of zero, and
    // the result is at least 0.1.
    double rms = std::pow(10.0, rmsDb / 20);
    double peak = std::pow(10.0, peakDb / 20);
    const double threshold = std::pow(10.0, thresholdDb / 20);
    if (rms > threshold) rms = threshold + (rms - threshold) / std::sqrt(ratio);
    if (peak > threshold) peak = threshold + (peak - threshold) / ratio;
    return std::max(20 * std::log10(std::max(peak, 1e-10)) - 20 * std::log10(std::max(rms, 1e-10)), 0.1);
}
