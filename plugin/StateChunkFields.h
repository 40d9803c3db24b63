#pragma once

#include <cstdint>

#include "engine/AutoSetCompressor.h"

// Every stored field of a learning model's snapshot, with the key it is stored under and the value a reader
// takes when the key is absent. The writer and the reader both walk these tables, so they cannot drift apart.
template <class Record, class Value>
struct StoredField {
    const char* key;
    Value Record::*member;
    Value fallback;
};

// An integer stored as a JSON number; a counter also takes true and false as 1 and 0.
template <class Record>
struct StoredInteger {
    const char* key;
    int32_t Record::*member;
    int32_t fallback;
    bool acceptsBoolean;
};

inline constexpr StoredField<AutoSetState, double> kSnapshotNumbers[] = {
    {"recommendedAttack", &AutoSetState::recommendedAttack, 0.0},
    {"recommendedRelease", &AutoSetState::recommendedRelease, 0.0},
    {"recommendedThreshold", &AutoSetState::recommendedThreshold, 0.0},
    {"recommendedRatio", &AutoSetState::recommendedRatio, 1.0},
    {"convergenceLevel", &AutoSetState::convergenceLevel, 1.0},
};
// "hasValidAudio" is written for the record but never read back: validity is the model's own finding.
inline constexpr StoredField<AutoSetState, bool> kSnapshotFlags[] = {
    {"isInitialized", &AutoSetState::isInitialized, false},
};

inline constexpr StoredField<AutoTimeCostant, bool> kTimeConstantFlags[] = {
    {"validAudio", &AutoTimeCostant::validAudio, false},
};
inline constexpr StoredField<AutoTimeCostant, double> kTimeConstantNumbers[] = {
    {"crestCoeff", &AutoTimeCostant::crestCoeff, 0.0},
    {"rmsVal", &AutoTimeCostant::rmsVal, 0.0},
    {"peakVal", &AutoTimeCostant::peakVal, 0.0},
    {"minFoundCrestVal", &AutoTimeCostant::minFoundCrestVal, 0.0},
    {"maxFoundCrestVal", &AutoTimeCostant::maxFoundCrestVal, 0.0},
    {"maxTimeAttack", &AutoTimeCostant::maxTimeAttack, 0.0},
    {"minTimeAttack", &AutoTimeCostant::minTimeAttack, 0.0},
    {"maxFoundAttack", &AutoTimeCostant::maxFoundAttack, 0.0},
    {"minFoundAttack", &AutoTimeCostant::minFoundAttack, 0.0},
    {"maxTimeRelease", &AutoTimeCostant::maxTimeRelease, 0.0},
    {"minTimeRelease", &AutoTimeCostant::minTimeRelease, 0.0},
    {"maxFoundRelease", &AutoTimeCostant::maxFoundRelease, 0.0},
    {"minFoundRelease", &AutoTimeCostant::minFoundRelease, 0.0},
    {"curAttack", &AutoTimeCostant::curAttack, 0.0},
    {"curRelease", &AutoTimeCostant::curRelease, 0.0},
    {"lastAttack", &AutoTimeCostant::lastAttack, 0.0},
    {"lastRelease", &AutoTimeCostant::lastRelease, 0.0},
    {"lastAttackErrMult", &AutoTimeCostant::lastAttackErrMult, 1.0},
    {"lastReleaseErrMult", &AutoTimeCostant::lastReleaseErrMult, 1.0},
};

inline constexpr StoredInteger<DynamicsAnalyzer> kAnalyzerIntegers[] = {
    {"sampleRate", &DynamicsAnalyzer::sampleRate, 44100, false},
    {"recommendedRatio", &DynamicsAnalyzer::recommendedRatio, 1, false},
    {"blockCount", &DynamicsAnalyzer::blockCount, 0, true},
    {"lastStableRatio", &DynamicsAnalyzer::lastStableRatio, 1, false},
};
inline constexpr StoredField<DynamicsAnalyzer, bool> kAnalyzerFlags[] = {
    {"isInitialized", &DynamicsAnalyzer::isInitialized, false},
};
inline constexpr StoredField<DynamicsAnalyzer, double> kAnalyzerNumbers[] = {
    {"rmsLevel", &DynamicsAnalyzer::rmsLevel, 0.0},
    {"peakLevel", &DynamicsAnalyzer::peakLevel, 0.0},
    {"crestFactor", &DynamicsAnalyzer::crestFactor, 0.0},
    {"recommendedThreshold", &DynamicsAnalyzer::recommendedThreshold, 0.0},
    {"estimatedGainReduction", &DynamicsAnalyzer::estimatedGainReduction, 0.0},
    {"targetDynamicRange", &DynamicsAnalyzer::targetDynamicRange, 12.0},
    {"normalizationLevel", &DynamicsAnalyzer::normalizationLevel, -23.0},
    {"peakTimeConstant", &DynamicsAnalyzer::peakTimeConstant, 0.0},
    {"rmsLevelFiltered", &DynamicsAnalyzer::rmsLevelFiltered, 0.0},
    {"peakLevelFiltered", &DynamicsAnalyzer::peakLevelFiltered, 0.0},
    {"rmsFilterCoeff", &DynamicsAnalyzer::rmsFilterCoeff, 0.0},
    {"peakFilterCoeff", &DynamicsAnalyzer::peakFilterCoeff, 0.0},
    {"lastStableThreshold", &DynamicsAnalyzer::lastStableThreshold, 0.0},
    {"ratioErrorMult", &DynamicsAnalyzer::ratioErrorMult, 1.0},
    {"thresholdErrorMult", &DynamicsAnalyzer::thresholdErrorMult, 1.0},
};

// The keys of the three models in the stored state, in character order.
inline constexpr const char* kModelKeys[] = {"smooth", "tight", "fat"};
