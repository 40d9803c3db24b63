#include "engine/AutoSetCompressor.h"

void AutoSetCompressor::reset() {
    autoTimeConstant->clearStatistics();
    // The analyser's reset marks its rate unset, so this rebuilds an empty window (in place: same length), or
    // leaves it to the first block while the model has none yet and awaits its processing rate.
    dynamicsAnalyzer->reset();
    setAnalyserRate(sampleRate);
    publishDefaults();
    materialType = "Unknown";
    analyzedSamples.fill(0);
    analysisDone.fill(false);
    stableCount.fill(0);
    stableValue = {-1.0, -1.0, -1000.0, -1.0};
    converged = false;
    convergenceLevel = 0.0;
    clearHistory();
    publishProgress(0.0);
}

void AutoSetCompressor::clearHistory() {
    thresholdHistory.clear();  // storage stays allocated
    ratioHistory.clear();
    attackHistory.clear();
    releaseHistory.clear();
    historyFluctuationCount.fill(0);
    historyMean.fill(0.0);
}

namespace {

// The analyser's stored fields, without its window: copying them never allocates.
DynamicsAnalyzer withoutWindow(const DynamicsAnalyzer& analyzer) {
    DynamicsAnalyzer fields;
    static_cast<DynamicsAnalyzerFields&>(fields) = analyzer;
    return fields;
}

}  // namespace

AutoSetState AutoSetCompressor::getState() const {
    AutoSetState state = getStoredState();
    state.dynamicsAnalyzer = *dynamicsAnalyzer;
    return state;
}

AutoSetState AutoSetCompressor::getStoredState() const {
    AutoSetState state;
    state.recommendedAttack = recommendedAttack.load();
    state.recommendedRelease = recommendedRelease.load();
    state.recommendedThreshold = recommendedThreshold.load();
    state.recommendedRatio = recommendedRatio.load();
    state.convergenceLevel = convergenceLevel;
    state.hasValidAudio = hasValidAudio();
    state.isInitialized = converged;
    state.autoTimeConstant = *autoTimeConstant;
    state.dynamicsAnalyzer = withoutWindow(*dynamicsAnalyzer);
    return state;
}

void AutoSetCompressor::setState(const AutoSetState& state) {
    recommendedAttack.store(state.recommendedAttack);
    recommendedRelease.store(state.recommendedRelease);
    recommendedThreshold.store(state.recommendedThreshold);
    recommendedRatio.store(state.recommendedRatio);
    convergenceLevel = state.convergenceLevel;
    converged = state.isInitialized;
    smoothedAttack = state.recommendedAttack;
    smoothedRelease = state.recommendedRelease;
    smoothedThreshold = state.recommendedThreshold;
    smoothedRatio = state.recommendedRatio;
    *autoTimeConstant = state.autoTimeConstant;
    *dynamicsAnalyzer = state.dynamicsAnalyzer;  // reuses the window's storage when its length is unchanged
    // A stored state carries no window. Without one the model could never hear valid audio again, so an
    // unconverged restore would stop learning for good; give it an empty window at the model's rate.
    if (dynamicsAnalyzer->getRingLength() == 0) setAnalyserRate(sampleRate);
    // A snapshot of a model that had not built its window yet carries none either; blocks here find one built.
    if (processingRateKnown) dynamicsAnalyzer->buildRings();
    publishProgress(converged ? convergenceLevel : 0.0);
}
