#include "engine/AutoSetCompressor.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
bool acceptsSampleRate(double rate) { return rate > 0.0 && rate <= AutoSetCompressor::kMaxSampleRate; }
bool acceptsBlockSize(int size) { return size >= 1 && size <= AutoSetCompressor::kMaxBlockSize; }
bool acceptsChannels(int count) { return count >= 1 && count <= AutoSetCompressor::kMaxChannels; }
double smoothingFor(double rate, int blockSize) { return 1.0 - std::exp(-blockSize / (0.2 * rate)); }
}  // namespace

AutoSetCompressor::AutoSetCompressor(double rate, int size)
    : autoTimeConstant(std::make_unique<AutoTimeCostant>()),
      dynamicsAnalyzer(std::make_unique<DynamicsAnalyzer>()),
      sampleRate(rate),
      blockSize(size) {
    dynamicsAnalyzer->setSampleRate(static_cast<int>(rate));
    channelPointers.reserve(kMaxChannels);
    setDefaults();
}

AutoSetCompressor::~AutoSetCompressor() = default;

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
    smoothingCoeff = smoothingFor(sampleRate, blockSize);
    publishDefaults();
    resizeHistories();
}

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

void AutoSetCompressor::setSampleRate(double rate) {
    if (!acceptsSampleRate(rate)) return;
    sampleRate = rate;
    dynamicsAnalyzer->setSampleRate(static_cast<int>(rate));
    smoothingCoeff = smoothingFor(sampleRate, blockSize);
}

void AutoSetCompressor::setBlockSize(int size) {
    if (acceptsBlockSize(size)) blockSize = size;
}

void AutoSetCompressor::setNumChannels(int count) {
    if (acceptsChannels(count)) numChannels = count;
}

void AutoSetCompressor::setSampleRateAndBlockSize(double rate, int size) {
    if (!acceptsSampleRate(rate) || !acceptsBlockSize(size)) return;
    sampleRate = rate;
    blockSize = size;
    maxAnalysisSamples = 10.0 * rate;
    dynamicsAnalyzer->setSampleRate(static_cast<int>(rate));
}

void AutoSetCompressor::configure(double rate, int size, int count) {
    if (!acceptsSampleRate(rate) || !acceptsBlockSize(size) || !acceptsChannels(count)) return;
    sampleRate = rate;
    blockSize = size;
    numChannels = count;
    maxAnalysisSamples = 10.0 * rate;
    dynamicsAnalyzer->setSampleRate(static_cast<int>(rate));
    autoTimeConstant->clearStatistics();
}

AutoSetAudioConfig AutoSetCompressor::getAudioConfig() const {
    AutoSetAudioConfig config;
    config.sampleRate = sampleRate;
    config.blockSize = blockSize;
    config.numChannels = numChannels;
    config.isValid = numChannels > 0 && blockSize > 0 && sampleRate > 0.0;
    return config;
}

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

void AutoSetCompressor::setAttackRange(double low, double high) {
    minAttack = std::max(low, 0.1);
    maxAttack = std::min(high, 1000.0);
    if (minAttack > maxAttack) std::swap(minAttack, maxAttack);
    if (!autoTimeConstant) return;
    autoTimeConstant->minTimeAttack = autoTimeConstant->maxFoundAttack = minAttack;
    autoTimeConstant->maxTimeAttack = autoTimeConstant->minFoundAttack = maxAttack;
}

void AutoSetCompressor::setReleaseRange(double low, double high) {
    minRelease = std::max(low, 1.0);
    maxRelease = std::min(high, 5000.0);
    if (minRelease > maxRelease) std::swap(minRelease, maxRelease);
    if (!autoTimeConstant) return;
    autoTimeConstant->minTimeRelease = autoTimeConstant->maxFoundRelease = minRelease;
    autoTimeConstant->maxTimeRelease = autoTimeConstant->minFoundRelease = maxRelease;
}

void AutoSetCompressor::setThresholdRange(double a, double b) {
    a = std::max(std::min(a, 0.0), -60.0);
    b = std::max(std::min(b, 0.0), -60.0);
    minThreshold = std::min(a, b);
    maxThreshold = std::max(a, b);
}

void AutoSetCompressor::setRatioRange(double low, double high) {
    minRatio = std::max(low, 1.0);
    maxRatio = std::min(high, 20.0);
    if (minRatio > maxRatio) std::swap(minRatio, maxRatio);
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

void AutoSetCompressor::setAdaptationSpeed(double speed) { adaptationSpeed = std::max(std::min(speed, 1.0), 0.01); }

void AutoSetCompressor::setTargetLevel(double dB) {
    targetLevel = std::max(std::min(dB, 0.0), -30.0);
    dynamicsAnalyzer->normalizationLevel = dB;
}

double AutoSetCompressor::getRecommendedAttack() const {
    return autoAttack.load() && autoTimeConstant ? recommendedAttack.load() : 10.0;
}

double AutoSetCompressor::getRecommendedRelease() const {
    return autoRelease.load() && autoTimeConstant ? recommendedRelease.load() : 100.0;
}

double AutoSetCompressor::getRecommendedThreshold() const {
    return autoThreshold.load() && dynamicsAnalyzer ? recommendedThreshold.load() * thresholdScale : -12.0;
}

double AutoSetCompressor::getRecommendedRatio() const {
    if (!autoRatio.load() || !dynamicsAnalyzer) return 4.0;
    return std::max(std::min(recommendedRatio.load() * ratioScale, maxRatio), minRatio);
}

double AutoSetCompressor::getRecommendedKnee() const { return recommendedKnee.load(); }

double AutoSetCompressor::getRecommendedMakeup() const { return recommendedMakeup.load(); }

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

bool AutoSetCompressor::hasValidAudio() const {
    return autoTimeConstant && autoTimeConstant->scaledByPowerRatio(0.1) > 0.001 && dynamicsAnalyzer &&
           dynamicsAnalyzer->isRingFilled();
}

std::string AutoSetCompressor::getMaterialType() const { return materialType; }
