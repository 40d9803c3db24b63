/*
 * Static accessors that give tests the learning model's private members: counters, limits,
 * statistics, the analyser, convergence state and the published atomics. Members that tests write
 * come back as references, and members they only read come back by value. published maps a
 * Parameter to its atomic, and updateHistory feeds the threshold history through the model's own
 * method.
 */
#pragma once

#include "engine/AutoSetCompressor.h"

// Reaches the learning model's internal counters so that tests can set up and inspect states that would otherwise
// take minutes of audio.
struct AutoSetCompressorTestAccess {
    using Model = AutoSetCompressor;
    static auto& analyzedSamples(Model& m) { return m.analyzedSamples; }
    static auto& analysisDone(Model& m) { return m.analysisDone; }
    static double maxAnalysisSamples(const Model& m) { return m.maxAnalysisSamples; }
    static double smoothingCoeff(const Model& m) { return m.smoothingCoeff; }
    // Dereferences the model's statistics object; tests write through it to set up states.
    static AutoTimeCostant& stats(Model& m) { return *m.autoTimeConstant; }
    static DynamicsAnalyzer& analyzer(Model& m) { return *m.dynamicsAnalyzer; }
    static double targetLevel(const Model& m) { return m.targetLevel; }
    static double& adaptationSpeed(Model& m) { return m.adaptationSpeed; }
    static auto& stableCount(Model& m) { return m.stableCount; }
    static auto& stableValue(Model& m) { return m.stableValue; }
    static auto& historyMean(Model& m) { return m.historyMean; }
    static auto& historyFluctuationCount(Model& m) { return m.historyFluctuationCount; }
    static auto& thresholdHistory(Model& m) { return m.thresholdHistory; }
    static int requiredStableCount(const Model& m) { return m.requiredStableCount; }
    static double convergenceTolerance(const Model& m) { return m.convergenceTolerance; }
    static int historySize(const Model& m) { return m.historySize; }
    static int requiredFluctuationBlocks(const Model& m) { return m.requiredFluctuationBlocks; }
    static double varianceLimit(const Model& m) { return m.varianceLimit; }
    static double& smoothedAttack(Model& m) { return m.smoothedAttack; }
    static double& smoothedThreshold(Model& m) { return m.smoothedThreshold; }
    static double& smoothedRatio(Model& m) { return m.smoothedRatio; }
    static double& smoothedKnee(Model& m) { return m.smoothedKnee; }
    static double& smoothedMakeup(Model& m) { return m.smoothedMakeup; }
    static std::atomic<double>& publishedThreshold(Model& m) { return m.recommendedThreshold; }
    static std::atomic<double>& publishedRatio(Model& m) { return m.recommendedRatio; }
    static std::atomic<double>& publishedAttack(Model& m) { return m.recommendedAttack; }
    // p indexes this array directly, so it must be one of the six entries, in the order attack,
    // release, threshold, ratio, knee, makeup.
    static std::atomic<double>& published(Model& m, Model::Parameter p) {
        std::atomic<double>* values[] = {&m.recommendedAttack, &m.recommendedRelease, &m.recommendedThreshold,
                                         &m.recommendedRatio, &m.recommendedKnee, &m.recommendedMakeup};
        return *values[p];
    }
    static bool updateHistory(Model& m, double value) {
        // Always feeds the threshold history, whatever value is passed, and returns the model's
        // fluctuation result.
        return m.updateHistory(m.thresholdHistory, Model::kThresholdHistory, value);
    }
};
