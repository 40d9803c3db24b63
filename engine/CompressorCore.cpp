#include "engine/CompressorCore.h"

#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDetectorFloor = 1e-6;  // -120 dBFS
// Larger detector inputs are held here so that their squares, and the RMS window's sum, stay finite.
constexpr double kDetectorCeiling = 1e100;
// Envelope and makeup values below this many neper change no gain by a single bit; flushing them to 0 keeps
// long silences out of subnormal arithmetic.
constexpr double kFlushToZero = 1e-20;

double toNeper(double dB) { return std::log(std::pow(10.0, dB / 20.0)); }
double toDecibels(double neper) { return 20.0 * std::log10(std::exp(neper)); }

// A non-finite detector input counts as silence, so one bad sample cannot poison the envelopes or the window.
double detectorInput(double x) {
    x = std::fabs(x);
    if (!std::isfinite(x)) return 0.0;
    return x < kDetectorCeiling ? x : kDetectorCeiling;
}

// Truncates toward zero, saturating at the int32 range; NaN gives 0.
int32_t truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Closes 1 - 1/e of a step in `ms`. Zero, negative or undefined times give 0: the envelope follows its input.
double timeConstantCoeff(int32_t sampleRate, double ms) {
    const double samples = sampleRate * (ms / 1000.0);
    return samples > 0.0 ? std::exp(-1.0 / samples) : 0.0;
}

// Closes 99.9 % of a step (-60 dB) in `ms`.
double sixtyDecibelCoeff(int32_t sampleRate, double ms) {
    const double samples = sampleRate * ms * 0.001;
    return samples > 0.0 ? std::pow(0.001, 1.0 / samples) : 0.0;
}

// Both candidates are computed before the choice, so that the next sample waits for a multiply-add and a select
// rather than for the comparison as well.
double follow(double value, double target, double attackCoeff, double releaseCoeff) {
    const double attacked = attackCoeff * value + (1.0 - attackCoeff) * target;
    const double released = releaseCoeff * value + (1.0 - releaseCoeff) * target;
    value = target > value ? attacked : released;
    return value < kFlushToZero ? 0.0 : value;
}

// The value that `pick` (a minimum or a maximum) keeps out of `count` values and `start`. Four running results
// keep each comparison from waiting on the one before.
template <class Pick>
double extreme(const double* values, int count, double start, Pick pick) {
    double a = start, b = start, c = start, d = start;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        a = pick(values[i], a);
        b = pick(values[i + 1], b);
        c = pick(values[i + 2], c);
        d = pick(values[i + 3], d);
    }
    for (; i < count; ++i) a = pick(values[i], a);
    return pick(pick(a, b), pick(c, d));
}

double smallest(const double* values, int count, double start) {
    return extreme(values, count, start, [](double x, double y) { return std::min(x, y); });
}

double largest(const double* values, int count, double start) {
    return extreme(values, count, start, [](double x, double y) { return std::max(x, y); });
}

// The block's channels, with the count fixed at compile time for mono and stereo so the per-sample loops unroll.
template <int FixedCount>  // 0: the count is known only at run time
class ChannelSet {
public:
    ChannelSet(double* const* pointers, int runtimeCount) : pointers(pointers), runtimeCount(runtimeCount) {}

    int count() const { return FixedCount > 0 ? FixedCount : runtimeCount; }

    // Summed in channel order.
    double mean(int i) const {
        double sum = 0.0;
        for (int c = 0; c < count(); ++c) sum += pointers[c][i];
        return sum / count();
    }

    void scale(int i, double gain) const {
        for (int c = 0; c < count(); ++c) pointers[c][i] *= gain;
    }

private:
    double* const* pointers;
    int runtimeCount;
};

}  // namespace

// The gain computer for one piece: the settings as per-piece constants and the running state as locals, stored
// back into the compressor when the piece ends. Its two serial passes sit on either side of the vector logarithm
// and the vector exponential.
class CompressorCore::GainComputer {
public:
    explicit GainComputer(CompressorCore& core)
        : core(core),
          threshold(core.autoThreshold ? crestThreshold(core.autoTimeConstant) : core.threshold),
          kneeWidth(core.kneeWidth),
          ratio(core.ratio >= 1.0 ? core.ratio : 1.0),
          makeup(core.makeup),
          rmsMode(core.detectorMode == 2),
          rmsWindowSamples(core.rmsWindowSamples),
          dualRelease(core.dualRelease),
          alternateGain(core.alternateGain),
          autoMakeup(core.autoMakeup),
          // The margin dwarfs the rounding of exp and log for every threshold that exp can represent.
          surelyBelowThreshold(std::exp(threshold - 1e-6)),
          attack(core.envelope.attackCoeff),
          release(core.envelope.releaseCoeff),
          secondAttack(core.secondEnvelope.attackCoeff),
          secondRelease(core.secondEnvelope.releaseCoeff),
          value(core.envelope.value),
          secondValue(core.secondEnvelope.value),
          makeupState(core.makeupState),
          detectorPeak(core.detectorPeak),
          rmsValue(core.rmsValue),
          window(core.rmsWindow) {}

    void storeBack() {
        core.envelope.value = value;
        core.secondEnvelope.value = secondValue;
        core.makeupState = makeupState;
        core.detectorPeak = detectorPeak;
        core.rmsValue = rmsValue;
        core.rmsWindow = window;
    }

    // Floored linear detector levels of a piece's detector samples.
    void detectLevels(const double* key, double* levels, int length) {
        if (rmsMode) {
            RmsWindow ring = window;
            for (int i = 0; i < length; ++i) {
                const double x = detectorInput(key[i]);
                ring.push(x * x, rmsWindowSamples);
                levels[i] = ring.rms();
            }
            window = ring;
            if (length > 0) rmsValue = levels[length - 1];
        } else {
            for (int i = 0; i < length; ++i) levels[i] = detectorInput(key[i]);
        }
        const double pieceLoudest = largest(levels, length, 0.0);
        detectorPeak = std::max(detectorPeak, pieceLoudest);
        loudestLevel = std::max(pieceLoudest, kDetectorFloor);
        for (int i = 0; i < length; ++i) levels[i] = std::max(levels[i], kDetectorFloor);
    }

    // Logarithms of the levels, in place. A piece that stays clearly below the threshold needs none: the threshold
    // itself then stands in for every logarithm, which gives the same zero excess.
    void takeLogarithms(double* levels, int length) const {
        if (loudestLevel < surelyBelowThreshold) {
            std::fill(levels, levels + length, threshold);
        } else {
            VectorMath::log(levels, length);
        }
    }

    // Turns the logarithms of a piece's detector levels, in place, into the exponents of their linear gains:
    // makeup minus reduction. The serial part of the piece: the state stays in locals, which the values written
    // cannot alias.
    void gainExponents(double* values, int length) {
        double envelopeValue = value;
        double secondEnvelopeValue = secondValue;
        double runningMakeup = makeupState;
        for (int i = 0; i < length; ++i) {
            const double over = std::max(0.0, values[i] - threshold);
            envelopeValue = follow(envelopeValue, over, attack, release);
            double h = envelopeValue;
            if (dualRelease) {
                secondEnvelopeValue = follow(secondEnvelopeValue, over, secondAttack, secondRelease);
                h = 0.5 * envelopeValue + 0.5 * secondEnvelopeValue;
            }

            const double w = alternateGain ? std::max(0.0, -(0.5 * threshold + runningMakeup)) : kneeWidth;
            double k = 0.0;
            if (h >= w / 2) {
                k = h;
            } else if (h > -w / 2) {
                const double inKnee = h + w / 2;
                k = inKnee * inKnee / (2 * w);
            }
            double reduction = k;
            if (k > 0.0) reduction = alternateGain ? -k : k - k / ratio;

            double m = makeup;
            if (autoMakeup) {
                runningMakeup = 0.99 * runningMakeup + 0.01 * reduction;
                if (std::fabs(runningMakeup) < kFlushToZero) runningMakeup = 0.0;
                m = runningMakeup;
            }
            values[i] = m - reduction;
        }
        value = envelopeValue;
        secondValue = secondEnvelopeValue;
        makeupState = runningMakeup;
    }

private:
    // Threshold from the smallest crest ratio seen so far. The measure is constant over a block (the statistics
    // pass runs before it), so taking it once per piece gives what every sample would. Left unguarded: before any
    // peak the NaN measure leaves the found range alone, where a 0 would make the threshold ln 0.
    static double crestThreshold(AutoTimeCostant& stats) {
        const double crest = 0.1 * stats.rmsVal / stats.peakVal;
        if (crest < stats.minFoundCrestVal) stats.minFoundCrestVal = crest;
        if (crest > stats.maxFoundCrestVal) stats.maxFoundCrestVal = crest;
        return std::log(stats.minFoundCrestVal);
    }

    CompressorCore& core;
    const double threshold;
    const double kneeWidth;
    const double ratio;
    const double makeup;
    const bool rmsMode;
    const int32_t rmsWindowSamples;
    const bool dualRelease;
    const bool alternateGain;
    const bool autoMakeup;
    const double surelyBelowThreshold;
    const double attack;
    const double release;
    const double secondAttack;
    const double secondRelease;
    double value;
    double secondValue;
    double makeupState;
    double detectorPeak;
    double rmsValue;
    RmsWindow window;
    double loudestLevel = 0.0;  // of the piece, floored
};

CompressorCore::CompressorCore(double minAttackMs, double maxAttackMs, double minReleaseMs, double maxReleaseMs)
    : keyBuffer(kDefaultBlockSize, 0.0), stageBuffer(kDefaultBlockSize, 0.0), rmsStorage(kMaxRmsWindowSamples, 0.0) {
    static_assert((kMaxRmsWindowSamples & (kMaxRmsWindowSamples - 1)) == 0, "the ring indexes with a mask");
    rmsWindow.ring = rmsStorage.data();
    rmsWindow.mask = kMaxRmsWindowSamples - 1;
    autoTimeConstant.minTimeAttack = autoTimeConstant.maxFoundAttack = minAttackMs;
    autoTimeConstant.maxTimeAttack = autoTimeConstant.minFoundAttack = maxAttackMs;
    autoTimeConstant.minTimeRelease = autoTimeConstant.maxFoundRelease = minReleaseMs;
    autoTimeConstant.maxTimeRelease = autoTimeConstant.minFoundRelease = maxReleaseMs;
    secondReleaseMs = releaseMs * releaseMultiplier;
}

void CompressorCore::setSampleRate(double hz) {
    sampleRate = hz;
    envelope.sampleRate = secondEnvelope.sampleRate = truncateToInt(hz);
    holdSamples = truncateToInt(hz * holdMs / 1000);
    if (detectorMode == 2) emptyRmsWindow();
}

void CompressorCore::setNumChannels(int n) { numChannels = n; }

void CompressorCore::setBlockSize(int n) {
    if (n < 1) return;
    keyBuffer.assign(static_cast<size_t>(n), 0.0);
    stageBuffer.assign(static_cast<size_t>(n), 0.0);
}

void CompressorCore::setAttack(double ms) { attackMs = ms; }

void CompressorCore::setRelease(double ms) {
    releaseMs = ms;
    if (dualRelease) secondReleaseMs = ms * releaseMultiplier;
}

void CompressorCore::setRatio(double r) { ratio = r; }
void CompressorCore::setThreshold(double dB) { threshold = toNeper(dB); }
void CompressorCore::setKnee(double dB) { kneeWidth = toNeper(dB); }
double CompressorCore::getThreshold() const { return toDecibels(threshold); }
double CompressorCore::getKnee() const { return toDecibels(kneeWidth); }
void CompressorCore::setMakeupGain(double dB) { makeup = toNeper(dB); }

void CompressorCore::setDualRelease(bool on) {
    dualRelease = on;
    if (on && secondReleaseMs == 0.0) secondReleaseMs = releaseMs * releaseMultiplier;
}

void CompressorCore::setFeedbackDetection(bool on) { feedbackDetection = on; }

void CompressorCore::setDetectorMode(int m) {
    const bool wasRms = detectorMode == 2;
    detectorMode = m;
    if (m == 2 && !wasRms) emptyRmsWindow();
    if (m == 1) {
        peakHoldValue = 0.0;
        holdCounter = 0;
    }
}

void CompressorCore::setRmsWindowMs(double ms) {
    if (!(ms > 0.0) || !std::isfinite(ms)) return;
    const double samples = ms * sampleRate / 1000;
    // Truncation lands in 1..8192 exactly when the unrounded length does in [1, 8193).
    if (!(samples >= 1.0 && samples < kMaxRmsWindowSamples + 1.0)) return;
    setRmsWindowSamples(static_cast<int>(samples));
}

void CompressorCore::setRmsWindowSamples(int n) {
    if (n < 1 || n > kMaxRmsWindowSamples || n == rmsWindowSamples) return;
    rmsWindowSamples = n;
    emptyRmsWindow();
}

void CompressorCore::setHoldTime(double ms) {
    if (!(ms >= 0.0) || !std::isfinite(ms)) return;
    const double samples = ms * sampleRate / 1000;
    if (!(samples >= 0.0 && samples <= static_cast<double>(std::numeric_limits<int32_t>::max()))) return;
    holdMs = ms;
    holdSamples = static_cast<int32_t>(samples);
    holdCounter = 0;
}

void CompressorCore::setReleaseMultiplier(double x) {
    if (!(x > 0.1 && x <= 20.0)) return;
    releaseMultiplier = x;
    secondReleaseMs = x * releaseMs;
}

void CompressorCore::setSecondReleaseTime(double ms) {
    if (!(ms > 0.0 && ms <= 10000.0)) return;
    secondReleaseMs = ms;
    if (releaseMs > 0.0) releaseMultiplier = ms / releaseMs;
}

void CompressorCore::setAutoMakeup(bool on) { autoMakeup = on; }
void CompressorCore::setAutoAttack(bool on) { autoAttack = on; }
void CompressorCore::setAutoRelease(bool on) { autoRelease = on; }
void CompressorCore::setAutoThreshold(bool on) { autoThreshold = on; }
void CompressorCore::setAlternateGain(bool on) { alternateGain = on; }
void CompressorCore::setUseSidechain(bool on) { useSidechain = on; }
void CompressorCore::setSidechain(double** channels) { sidechain = channels; }

void CompressorCore::updateCoefficients() {
    AutoTimeCostant& stats = autoTimeConstant;
    double attackTime = attackMs;
    if (autoAttack) {
        attackTime = stats.minTimeAttack;
        if (stats.hasMeasuredAudio()) {
            stats.curAttack = stats.rawAttackEstimate();
            attackTime =
                AutoTimeCostant::foldIntoFoundRange(stats.curAttack, stats.minFoundAttack, stats.maxFoundAttack);
        }
    }
    envelope.attackCoeff = timeConstantCoeff(envelope.sampleRate, attackTime);

    double releaseTime = releaseMs;
    if (autoRelease) {
        releaseTime = stats.minTimeRelease;
        if (stats.hasMeasuredAudio()) {
            stats.curRelease = stats.rawReleaseEstimate();
            const double r = std::max(stats.minTimeRelease, stats.curRelease - stats.curAttack);
            releaseTime = AutoTimeCostant::foldIntoFoundRange(r, stats.minFoundRelease, stats.maxFoundRelease);
        }
    }
    envelope.releaseCoeff = timeConstantCoeff(envelope.sampleRate, releaseTime);

    if (dualRelease) {
        // The second envelope always takes the manual attack.
        secondEnvelope.attackCoeff = sixtyDecibelCoeff(secondEnvelope.sampleRate, attackMs);
        secondEnvelope.releaseCoeff = sixtyDecibelCoeff(secondEnvelope.sampleRate, secondReleaseMs);
    }
}

void CompressorCore::process(double** channels, int nFrames) {
    const int channelCount = std::max(0, static_cast<int>(numChannels));
    const int frames = channelCount > 0 ? std::max(0, nFrames) : 0;
    double** sidechainChannels = useSidechain && sidechain != nullptr && sidechain[0] != nullptr ? sidechain : nullptr;

    autoTimeConstant.updateLevelStatistics(sidechainChannels != nullptr ? sidechainChannels : channels, channelCount,
                                           frames);
    blockMinGain.store(1.0, std::memory_order_relaxed);
    updateCoefficients();
    detectorPeak = 0.0;

    // keyBuffer is only as long as the block size; longer blocks run in pieces of that length.
    const int pieceLength = static_cast<int>(keyBuffer.size());
    double minGain = 1.0;
    for (int offset = 0; offset < frames; offset += pieceLength) {
        const int length = std::min(pieceLength, frames - offset);
        double pieceMin = 1.0;
        if (channelCount == 1) {
            pieceMin = processPiece<1>(channels, sidechainChannels, offset, length);
        } else if (channelCount == 2) {
            pieceMin = processPiece<2>(channels, sidechainChannels, offset, length);
        } else {
            pieceMin = processPiece<0>(channels, sidechainChannels, offset, length);
        }
        minGain = std::min(minGain, pieceMin);
    }
    blockMinGain.store(minGain, std::memory_order_relaxed);
}

template <int FixedCount>
double CompressorCore::processPiece(double** channels, double* const* sidechainChannels, int offset, int length) {
    // A local gain computer keeps the running state in registers for the whole piece.
    GainComputer gain(*this);
    const ChannelSet<FixedCount> audio(channels, numChannels);
    double* key = keyBuffer.data();
    double* work = stageBuffer.data();

    // In feedback mode the detector hears the previous piece's output at the same index: a delay of one block.
    if (!feedbackDetection) {
        for (int i = 0; i < length; ++i) key[i] = audio.mean(offset + i);
    } else if (sidechainChannels != nullptr) {
        const ChannelSet<FixedCount> sidechainAudio(sidechainChannels, numChannels);
        for (int i = 0; i < length; ++i) key[i] = sidechainAudio.mean(offset + i);
    }

    gain.detectLevels(key, work, length);
    gain.takeLogarithms(work, length);
    gain.gainExponents(work, length);
    VectorMath::exp(work, length);

    for (int i = 0; i < length; ++i) audio.scale(offset + i, work[i]);
    if (feedbackDetection && !useSidechain) {
        for (int i = 0; i < length; ++i) key[i] = audio.mean(offset + i);
    }
    gain.storeBack();
    return smallest(work, length, 1.0);
}

double CompressorCore::getGainReductionDb() const {
    const double g = std::min(1.0, std::max(1e-6, blockMinGain.load(std::memory_order_relaxed)));
    return g >= 1.0 ? 0.0 : -20.0 * std::log10(g);
}

void CompressorCore::emptyRmsWindow() {
    rmsWindow.clear();
    rmsValue = 0.0;
}

void CompressorCore::reset() {
    makeupState = 0.0;
    blockMinGain.store(1.0, std::memory_order_relaxed);
    detectorPeak = 0.0;
    peakHoldValue = 0.0;
    holdCounter = 0;
    emptyRmsWindow();
    envelope.value = 0.0;
    secondEnvelope.value = 0.0;
    autoTimeConstant.clearStatistics();
}

double CompressorCore::detectPeakHold(double x) {
    const double a = detectorInput(x);
    if (a > peakHoldValue) {
        peakHoldValue = a;
        holdCounter = holdSamples;
        return a;
    }
    if (holdCounter > 0) {
        --holdCounter;
        return peakHoldValue;
    }
    peakHoldValue = std::max(peakHoldValue * 0.9999, a);
    return peakHoldValue;
}

double CompressorCore::detectRms(double x) {
    const double a = detectorInput(x);
    rmsWindow.push(a * a, rmsWindowSamples);
    rmsValue = rmsWindow.rms();
    return rmsValue;
}

double CompressorCore::getRms() { return rmsWindow.rms(); }
