/*
 * Sets up the auto-set compressor model and exposes its settings and read-outs. The constructor
 * and the setters check sample rate, block size and channel count against the class limits, then
 * store them and pass the rate on to the dynamics analyser. Until setProcessingRate has run, the
 * analyser waits for the first block to build its ring. After that it builds the ring at once.
 * Range setters keep the model's bounds and the time-constant record in step, and the getters fall
 * back to fixed values when auto mode is off.
 */
#include "engine/AutoSetCompressor.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// NaN fails both comparisons, so it is rejected along with zero and negative rates.
bool acceptsSampleRate(double rate) { return rate > 0.0 && rate <= AutoSetCompressor::kMaxSampleRate; }
bool acceptsBlockSize(int size) { return size >= 1 && size <= AutoSetCompressor::kMaxBlockSize; }
bool acceptsChannels(int count) { return count >= 1 && count <= AutoSetCompressor::kMaxChannels; }
// Negated after the division so that no block size, INT_MIN included, overflows.
double smoothingFor(double rate, int blockSize) { return 1.0 - std::exp(-(blockSize / (0.2 * rate))); }

// Orders the pair, then holds both ends within [lowest, highest]: reversed arguments cannot slip past a limit.
void setOrderedRange(double a, double b, double lowest, double highest, double& low, double& high) {
    // For example, (200, 0.5) against [0.1, 1000] becomes low 0.5, high 200, and (-80, 10) against
    // [-60, 0] becomes low -60, high 0.
    if (a > b) std::swap(a, b);
    low = std::max(std::min(a, highest), lowest);
    high = std::max(std::min(b, highest), lowest);
}
}  // namespace

// Rate and size are stored here without checks; setAnalyserRate passes 0 to the analyser for a
// rejected rate, and setDefaults derives the smoothing coefficient from both values.
AutoSetCompressor::AutoSetCompressor(double rate, int size)
    : autoTimeConstant(std::make_unique<AutoTimeCostant>()),
      dynamicsAnalyzer(std::make_unique<DynamicsAnalyzer>()),
      sampleRate(rate),
      blockSize(size) {
    setAnalyserRate(rate);
    // Reserving the largest channel count means later filling up to kMaxChannels pointers needs no
    // reallocation.
    channelPointers.reserve(kMaxChannels);
    setDefaults();
}

AutoSetCompressor::~AutoSetCompressor() = default;

// Before the int conversion a rate such as 48000.7 is truncated to 48000.
void AutoSetCompressor::setAnalyserRate(double rate) {
    // The analyser refuses every rate outside the accepted ones anyway; handing it 0 for them keeps the conversion
    // defined for NaN and for rates beyond int.
    dynamicsAnalyzer->setSampleRate(acceptsSampleRate(rate) ? static_cast<int>(rate) : 0,
                                    processingRateKnown ? DynamicsAnalyzer::RingBuilding::Now
                                                        : DynamicsAnalyzer::RingBuilding::OnFirstBlock);
}

// No check here: every caller shown tests the rate first. Setting the flag before the analyser
// call makes it build its ring now, not on the first block.
void AutoSetCompressor::setProcessingRate(double rate) {
    sampleRate = rate;
    processingRateKnown = true;
    setAnalyserRate(rate);
}

// The found ranges start inverted, with maxFound at the lower time bound and minFound at the upper
// one. The first folded estimate therefore collapses the range onto itself. With attack bounds
// 0.5..200 and a first estimate of 50, the found range becomes [50, 50] and its midpoint 50.
void AutoSetCompressor::setDefaults() {
    adaptationSpeed = 0.1;
    targetDynamicRange = 12.0;
    targetLevel = -6.0;
    minAttack = 0.5;
    maxAttack = 200.0;
    minRelease = 10.0;
    maxRelease = 2000.0;
    minThreshold = -40.0;
    maxThreshold = -3.0;
    minRatio = 1.5;
    maxRatio = 10.0;
    autoTimeConstant->minTimeAttack = autoTimeConstant->maxFoundAttack = 0.5;
    autoTimeConstant->maxTimeAttack = autoTimeConstant->minFoundAttack = maxAttack;
    autoTimeConstant->minTimeRelease = autoTimeConstant->maxFoundRelease = minRelease;
    autoTimeConstant->maxTimeRelease = autoTimeConstant->minFoundRelease = maxRelease;
    // At 48000 Hz with 512-sample blocks: 1 - exp(-512 / 9600) ≈ 0.052.
    smoothingCoeff = smoothingFor(sampleRate, blockSize);
    publishDefaults();
    resizeHistories();
}

// The smoothed values and the published atomics get the same starting values, so readers never see
// a recommendation that smoothing has not reached.
void AutoSetCompressor::publishDefaults() {
    smoothedAttack = 10.0;
    smoothedRelease = 100.0;
    smoothedThreshold = -15.0;
    smoothedRatio = 2.0;
    smoothedKnee = 2.0;
    smoothedMakeup = 0.0;
    recommendedAttack.store(smoothedAttack);
    recommendedRelease.store(smoothedRelease);
    recommendedThreshold.store(smoothedThreshold);
    recommendedRatio.store(smoothedRatio);
    recommendedKnee.store(smoothedKnee);
    recommendedMakeup.store(smoothedMakeup);
}

// A rejected rate leaves every field unchanged.
void AutoSetCompressor::setSampleRate(double rate) {
    if (!acceptsSampleRate(rate)) return;
    setProcessingRate(rate);
    smoothingCoeff = smoothingFor(sampleRate, blockSize);
}

void AutoSetCompressor::setBlockSize(int size) {
    if (acceptsBlockSize(size)) blockSize = size;
}

void AutoSetCompressor::setNumChannels(int count) {
    if (acceptsChannels(count)) numChannels = count;
}

// Both arguments are checked before any field changes, so a bad pair never leaves a half-applied
// update. maxAnalysisSamples covers ten seconds, for example 480000 at 48000 Hz.
void AutoSetCompressor::setSampleRateAndBlockSize(double rate, int size) {
    if (!acceptsSampleRate(rate) || !acceptsBlockSize(size)) return;
    blockSize = size;
    maxAnalysisSamples = 10.0 * rate;
    setProcessingRate(rate);
}

// Besides the audio settings, this also forgets the level statistics and found ranges, though the
// time ranges stay.
void AutoSetCompressor::configure(double rate, int size, int count) {
    if (!acceptsSampleRate(rate) || !acceptsBlockSize(size) || !acceptsChannels(count)) return;
    blockSize = size;
    numChannels = count;
    maxAnalysisSamples = 10.0 * rate;
    setProcessingRate(rate);
    autoTimeConstant->clearStatistics();
}

// isValid is true only when all three values are positive.
AutoSetAudioConfig AutoSetCompressor::getAudioConfig() const {
    AutoSetAudioConfig config;
    config.sampleRate = sampleRate;
    config.blockSize = blockSize;
    config.numChannels = numChannels;
    config.isValid = numChannels > 0 && blockSize > 0 && sampleRate > 0.0;
    return config;
}

// Only a switch from off to on restarts that parameter's analysis. Setting an enabled flag on
// again keeps its sample count and done state.
void AutoSetCompressor::setAutoFlag(std::atomic<bool>& flag, Parameter parameter, bool on) {
    if (on && !flag.load()) {
        analyzedSamples[parameter] = 0;
        analysisDone[parameter] = false;
    }
    flag.store(on);
}

void AutoSetCompressor::setAutoAttack(bool on) { setAutoFlag(autoAttack, kAttack, on); }
void AutoSetCompressor::setAutoRelease(bool on) { setAutoFlag(autoRelease, kRelease, on); }
void AutoSetCompressor::setAutoThreshold(bool on) { setAutoFlag(autoThreshold, kThreshold, on); }
void AutoSetCompressor::setAutoRatio(bool on) { setAutoFlag(autoRatio, kRatio, on); }
void AutoSetCompressor::setAutoKnee(bool on) { setAutoFlag(autoKnee, kKnee, on); }
void AutoSetCompressor::setAutoMakeup(bool on) { setAutoFlag(autoMakeup, kMakeup, on); }

void AutoSetCompressor::setAllAuto(bool on) {
    setAutoAttack(on);
    setAutoRelease(on);
    setAutoThreshold(on);
    setAutoRatio(on);
    setAutoKnee(on);
    setAutoMakeup(on);
}

// After clamping, the time range and the inverted found range are reset to the new bounds, so
// earlier estimates no longer widen the range.
void AutoSetCompressor::setAttackRange(double low, double high) {
    setOrderedRange(low, high, 0.1, 1000.0, minAttack, maxAttack);
    if (!autoTimeConstant) return;
    autoTimeConstant->minTimeAttack = autoTimeConstant->maxFoundAttack = minAttack;
    autoTimeConstant->maxTimeAttack = autoTimeConstant->minFoundAttack = maxAttack;
}

void AutoSetCompressor::setReleaseRange(double low, double high) {
    setOrderedRange(low, high, 1.0, 5000.0, minRelease, maxRelease);
    if (!autoTimeConstant) return;
    autoTimeConstant->minTimeRelease = autoTimeConstant->maxFoundRelease = minRelease;
    autoTimeConstant->maxTimeRelease = autoTimeConstant->minFoundRelease = maxRelease;
}

void AutoSetCompressor::setThresholdRange(double a, double b) {
    setOrderedRange(a, b, -60.0, 0.0, minThreshold, maxThreshold);
}

void AutoSetCompressor::setRatioRange(double low, double high) {
    setOrderedRange(low, high, 1.0, 20.0, minRatio, maxRatio);
}

void AutoSetCompressor::getAttackRange(double& low, double& high) const {
    low = minAttack;
    high = maxAttack;
}

void AutoSetCompressor::getReleaseRange(double& low, double& high) const {
    low = minRelease;
    high = maxRelease;
}

void AutoSetCompressor::getThresholdRange(double& low, double& high) const {
    low = minThreshold;
    high = maxThreshold;
}

void AutoSetCompressor::getRatioRange(double& low, double& high) const {
    low = minRatio;
    high = maxRatio;
}

// Held in [0.01, 1]: 5 gives 1, and 0 gives 0.01.
void AutoSetCompressor::setAdaptationSpeed(double speed) { adaptationSpeed = std::max(std::min(speed, 1.0), 0.01); }

void AutoSetCompressor::setTargetLevel(double dB) {
    targetLevel = std::max(std::min(dB, 0.0), -30.0);
    dynamicsAnalyzer->normalizationLevel = dB;
}

// With auto attack off, the fixed 10 is returned, not the stored recommendation.
double AutoSetCompressor::getRecommendedAttack() const {
    return autoAttack.load() && autoTimeConstant ? recommendedAttack.load() : 10.0;
}

double AutoSetCompressor::getRecommendedRelease() const {
    return autoRelease.load() && autoTimeConstant ? recommendedRelease.load() : 100.0;
}

// The stored threshold is scaled by thresholdScale; with auto threshold off, -12 is returned.
double AutoSetCompressor::getRecommendedThreshold() const {
    return autoThreshold.load() && dynamicsAnalyzer ? recommendedThreshold.load() * thresholdScale : -12.0;
}

// The scaled ratio is clamped into the user's range: with the default bounds 1.5..10, a product of
// 12 gives 10 and 1.2 gives 1.5.
double AutoSetCompressor::getRecommendedRatio() const {
    if (!autoRatio.load() || !dynamicsAnalyzer) return 4.0;
    return std::max(std::min(recommendedRatio.load() * ratioScale, maxRatio), minRatio);
}

double AutoSetCompressor::getRecommendedKnee() const { return recommendedKnee.load(); }

double AutoSetCompressor::getRecommendedMakeup() const { return recommendedMakeup.load(); }

// Each read-out below returns a neutral value when there is no analyser.
double AutoSetCompressor::getCrestFactor() const { return dynamicsAnalyzer ? dynamicsAnalyzer->crestFactor : 0.0; }

double AutoSetCompressor::getRmsLevelDb() const {
    return dynamicsAnalyzer ? linearToDecibels(dynamicsAnalyzer->rmsLevel) : -60.0;
}

double AutoSetCompressor::getPeakLevelDb() const {
    return dynamicsAnalyzer ? linearToDecibels(dynamicsAnalyzer->peakLevel) : -60.0;
}

double AutoSetCompressor::getEstimatedGainReduction() const {
    return dynamicsAnalyzer ? dynamicsAnalyzer->estimatedGainReduction : 0.0;
}

// Needs rms/peak above 0.01 (0.1 x ratio > 0.001) and a filled ring. A record with no measured
// peak gives 0 and so fails.
bool AutoSetCompressor::hasValidAudio() const {
    return autoTimeConstant && autoTimeConstant->scaledByPowerRatio(0.1) > 0.001 && dynamicsAnalyzer &&
           dynamicsAnalyzer->isRingFilled();
}

std::string AutoSetCompressor::getMaterialType() const { return materialType; }
