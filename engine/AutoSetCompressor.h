#pragma once

#include "engine/AutoTimeCostant.h"
#include "engine/DynamicsAnalyzer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AutoSetAudioConfig {
    double sampleRate = 0.0;
    int32_t blockSize = 0;
    int32_t numChannels = 0;
    bool isValid = false;
};

// Snapshot of one learning model, as the state chunk stores it. Owns its copy of the analyser, window included.
struct AutoSetState {
    double recommendedAttack = 0.0;
    double recommendedRelease = 0.0;
    double recommendedThreshold = 0.0;
    double recommendedRatio = 0.0;
    double convergenceLevel = 0.0;
    bool hasValidAudio = false;
    bool isInitialized = false;  // the model's converged flag
    AutoTimeCostant autoTimeConstant;
    DynamicsAnalyzer dynamicsAnalyzer;
};

struct AutoSetRecommendations {
    double attack = 0.0;
    double release = 0.0;
    double threshold = 0.0;
    double ratio = 0.0;
    double knee = 0.0;
    double makeup = 0.0;
    bool isValid = false;
    std::string materialType;
};

struct AutoSetTimeStatus {
    bool attackInRange = false;
    bool releaseInRange = false;
    bool hasValidAudio = false;
    int32_t score1 = 0;
    int32_t score2 = 0;
    int32_t score3 = 0;
};

struct AutoSetLevelStatus {
    bool thresholdInRange = false;
    bool ratioInRange = false;
    bool hasValidAudio = false;
    int32_t score1 = 0;
    int32_t score2 = 0;
    int32_t score3 = 0;
};

struct AutoSetStatus {
    AutoSetTimeStatus timeStatus;
    AutoSetLevelStatus levelStatus;
    double progress = 0.0;
    double validity = 0.0;
    double attack = 0.0;
    double release = 0.0;
    double threshold = 0.0;
    double ratio = 0.0;
    double crestFactor = 0.0;
};

// A learning model: listens to blocks, proposes attack, release, threshold, ratio, knee and makeup, and decides
// when it has learned enough.
//
// Threads: block analysis, the recommendation step and the convergence test run on the thread that feeds the model
// (the audio thread); the published values, the mode flags, `bypassed` and the learning progress are atomic and may
// be read from anywhere. Everything else, reset and snapshots included, must not overlap block analysis; the owner
// serialises it. Block analysis, the recommendation step and the convergence test never allocate once the model
// has been configured (setSampleRate, setSampleRateAndBlockSize or configure); without that, the first analysed
// block builds the analyser's window at the constructor's rate.
class AutoSetCompressor {
public:
    // Parameter order of analyzedSamples and analysisDone.
    enum Parameter { kAttack = 0, kRelease, kThreshold, kRatio, kKnee, kMakeup, kParameterCount };
    // Slot order of historyFluctuationCount and historyMean.
    enum HistorySlot { kThresholdHistory = 0, kRatioHistory, kAttackHistory, kReleaseHistory, kHistoryCount };

    static constexpr double kMaxSampleRate = DynamicsAnalyzer::kMaxSampleRate;  // one limit for the engine
    static constexpr int kMaxBlockSize = 8192;
    static constexpr int kMaxChannels = 32;

    AutoSetCompressor(double sampleRate, int blockSize);
    ~AutoSetCompressor();
    AutoSetCompressor(const AutoSetCompressor&) = delete;
    AutoSetCompressor& operator=(const AutoSetCompressor&) = delete;

    // Configuration; a value outside its accepted range leaves the model unchanged.
    void setSampleRate(double sampleRate);
    void setBlockSize(int blockSize);
    void setNumChannels(int numChannels);
    void setSampleRateAndBlockSize(double sampleRate, int blockSize);
    void configure(double sampleRate, int blockSize, int numChannels);
    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    int getNumChannels() const { return numChannels; }
    AutoSetAudioConfig getAudioConfig() const;

    // Automatic modes: switching one on from off restarts that parameter's learning.
    void setAutoAttack(bool on);
    void setAutoRelease(bool on);
    void setAutoThreshold(bool on);
    void setAutoRatio(bool on);
    void setAutoKnee(bool on);
    void setAutoMakeup(bool on);
    void setAllAuto(bool on);

    // Ranges are clamped to their limits and ordered.
    void setAttackRange(double minMs, double maxMs);
    void setReleaseRange(double minMs, double maxMs);
    void setThresholdRange(double a, double b);
    void setRatioRange(double minRatio, double maxRatio);
    void getAttackRange(double& minMs, double& maxMs) const;
    void getReleaseRange(double& minMs, double& maxMs) const;
    void getThresholdRange(double& minDb, double& maxDb) const;
    void getRatioRange(double& minRatio, double& maxRatio) const;
    void setAdaptationSpeed(double speed);
    void setTargetDynamicRange(double dB);  // also runs one recommendation step
    void setTargetLevel(double dB);

    // Published values, through the mode flags (fallbacks 10 ms, 100 ms, -12 dB, 4:1).
    double getRecommendedAttack() const;
    double getRecommendedRelease() const;
    double getRecommendedThreshold() const;
    double getRecommendedRatio() const;
    double getRecommendedKnee() const;
    double getRecommendedMakeup() const;
    double getCrestFactor() const;
    double getRmsLevelDb() const;
    double getPeakLevelDb() const;
    double getEstimatedGainReduction() const;
    bool hasValidAudio() const;
    std::string getMaterialType() const;

    // Block analysis. Blocks below -60 dB, or holding a non-finite sample, leave the model untouched.
    void processBlock(const double* const* channels, int numFrames, int numChannels);
    void processBlock(const std::vector<std::vector<double>>& channels);

    // Recommendations.
    void updateRecommendations();
    double computeMakeupGain() const;
    double computeKnee() const;
    double smoothValue(double current, double target) const;

    // Convergence.
    double updateConvergence();
    double getConvergenceProgress() const { return convergenceProgress.load(); }
    void setConvergenceSpeed(double speed, int count);
    void setConvergenceCriteria(int count, double tolerance);
    void setHistoryParams(int size, int blocks, double limit);
    void forceConvergence();
    void resetConvergence();
    void setStableAttack(double ms);
    void setStableRelease(double ms);
    void setStableThreshold(double dB);
    void setStableRatio(double ratio);
    bool setConvergenceLevel(double level);
    bool restoreRecommendations(double attack, double release, double threshold, double ratio, double level);
    bool hasConverged() const { return converged; }
    double getConvergenceLevel() const { return convergenceLevel; }
    double getStableAttack() const { return stableValue[kAttack]; }
    double getStableRelease() const { return stableValue[kRelease]; }
    double getStableThreshold() const { return stableValue[kThreshold]; }
    double getStableRatio() const { return stableValue[kRatio]; }
    bool isConverged();
    bool isParameterConverged(const std::string& name) const;
    bool isHistoryFluctuating(const std::string& name) const;
    static double computeVariance(const std::vector<double>& values);

    // Reset and snapshot; they rewrite or copy the analyser's window, so they belong outside the audio path.
    void reset();
    void clearHistory();
    AutoSetState getState() const;
    // getState without the analyser's window: what the state chunk stores, taken in microseconds and without
    // allocating.
    AutoSetState getStoredState() const;
    void setState(const AutoSetState& state);

    // Bypass of block analysis.
    void setBypass(bool on) { bypassed.store(on); }
    bool isActive() const { return !bypassed.load(); }

    // Diagnostics and alternative rules (AutoSetCompressorDiagnostics.cpp).
    std::string getAnalysisStats();
    AutoSetRecommendations getRecommendations() const;
    AutoSetStatus getStatus();
    std::string classifyMaterial() const;
    double computeAttack();
    double computeRelease();
    double computeThreshold() const;
    double computeRatio() const;
    static double estimateMakeupGain(double levelDb, double thresholdDb, double ratio, double targetLevelDb);
    static double estimateCompressedDynamicRange(double rmsDb, double peakDb, double thresholdDb, double ratio);

private:
    friend struct AutoSetCompressorTestAccess;

    void setDefaults();
    // The analyser's rate, and its rings built at once when the model knows its processing rate.
    void setAnalyserRate(double rate);
    // An accepted rate that processing will use.
    void setProcessingRate(double rate);
    void setAutoFlag(std::atomic<bool>& flag, Parameter parameter, bool on);
    void publishDefaults();
    void publishProgress(double progress) { convergenceProgress.store(progress); }
    void applyStable(Parameter parameter, double value, double low, double high, double& smoothed,
                     std::atomic<double>& published);
    bool isStable(Parameter parameter, double value) const;
    void testTimeParameter(Parameter parameter, bool automatic, double low, double high, double value);
    void testLevelParameter(Parameter parameter, bool automatic, double low, double high, double value,
                            std::vector<double>& history, HistorySlot slot, double& smoothed,
                            std::atomic<double>& published);
    bool updateHistory(std::vector<double>& history, HistorySlot slot, double value);
    void resizeHistories();

    std::array<int64_t, kParameterCount> analyzedSamples{};
    std::array<bool, kParameterCount> analysisDone{};
    double maxAnalysisSamples = 441000.0;
    std::unique_ptr<AutoTimeCostant> autoTimeConstant;
    std::unique_ptr<DynamicsAnalyzer> dynamicsAnalyzer;
    double sampleRate;
    // Set by the first accepted configuration. Until then the rate is the constructor's guess, and the analyser
    // leaves its window to the first block rather than build one that the configuration would replace.
    bool processingRateKnown = false;
    int32_t blockSize;
    int32_t numChannels = 2;
    std::atomic<bool> autoAttack{false};
    std::atomic<bool> autoRelease{false};
    std::atomic<bool> autoThreshold{false};
    std::atomic<bool> autoRatio{false};
    std::atomic<bool> autoKnee{false};
    std::atomic<bool> autoMakeup{false};
    std::atomic<bool> bypassed{false};
    double adaptationSpeed = 0.1;
    double targetDynamicRange = 12.0;
    double targetLevel = -6.0;
    double minAttack = 0.5;
    double maxAttack = 200.0;
    double minRelease = 10.0;
    double maxRelease = 2000.0;
    double minThreshold = -40.0;
    double maxThreshold = -3.0;
    double minRatio = 1.5;
    double maxRatio = 10.0;
    std::atomic<double> recommendedAttack{0.0};
    std::atomic<double> recommendedRelease{0.0};
    std::atomic<double> recommendedThreshold{0.0};
    std::atomic<double> recommendedRatio{0.0};
    std::atomic<double> recommendedKnee{0.0};
    std::atomic<double> recommendedMakeup{0.0};
    double smoothedAttack = 0.0;
    double smoothedRelease = 0.0;
    double smoothedThreshold = 0.0;
    double smoothedRatio = 0.0;
    double smoothedKnee = 0.0;
    double smoothedMakeup = 0.0;
    double smoothingCoeff = 0.0;
    std::string materialType = "Unknown";
    std::array<int32_t, 4> stableCount{};
    std::array<double, 4> stableValue{-1.0, -1.0, -1000.0, -1.0};  // attack, release, threshold, ratio
    int32_t requiredStableCount = 10;
    double convergenceTolerance = 0.02;
    double thresholdScale = 1.0;
    double ratioScale = 1.0;
    bool converged = false;
    double convergenceLevel = 0.0;
    std::vector<double> thresholdHistory;
    std::vector<double> ratioHistory;
    std::vector<double> attackHistory;   // never fed; kept for its fluctuation query
    std::vector<double> releaseHistory;  // never fed likewise
    std::array<int32_t, kHistoryCount> historyFluctuationCount{};
    std::array<double, kHistoryCount> historyMean{};
    int32_t historySize = 20;
    int32_t requiredFluctuationBlocks = 100;
    double varianceLimit = 0.05;
    std::atomic<double> convergenceProgress{0.0};
    std::vector<const double*> channelPointers;  // the vector overload's view of its channels
};
