#pragma once

#include <memory>

#include "engine/AutoSetCompressor.h"
#include "plugin/Parameters.h"

// How the plug-in sets up the learning model of each character. Plain engine calls only, so that the engine's
// own tests can build the very models the plug-in runs.
struct CharacterModelSettings {
    double minAttack, maxAttack;
    double minRelease, maxRelease;
    double convergenceSpeed;
    int speedStableCount;
    int criteriaStableCount;
    double tolerance;
    double minRatio, maxRatio;
};

// Smooth, Tight, Fat.
inline constexpr CharacterModelSettings kCharacterModelSettings[kNumCharacters] = {
    {5.0, 10.0, 50.0, 100.0, 0.2, 50, 15, 0.05, 2.0, 10.0},
    {3.0, 30.0, 100.0, 1000.0, 0.2, 50, 10, 0.05, 2.0, 10.0},
    {0.5, 1.0, 50.0, 100.0, 0.2, 50, 8, 0.1, 4.0, 20.0},
};

inline std::unique_ptr<AutoSetCompressor> MakeCharacterModel(const CharacterModelSettings& settings)
{
    auto model = std::make_unique<AutoSetCompressor>(44100.0, 512);
    model->setAttackRange(settings.minAttack, settings.maxAttack);
    model->setReleaseRange(settings.minRelease, settings.maxRelease);
    // The second call sets the stable count the model keeps.
    model->setConvergenceSpeed(settings.convergenceSpeed, settings.speedStableCount);
    model->setConvergenceCriteria(settings.criteriaStableCount, settings.tolerance);
    model->setRatioRange(settings.minRatio, settings.maxRatio);
    model->setThresholdRange(-60.0, -6.0);
    model->setAutoMakeup(true);
    model->setAllAuto(true);
    model->setTargetDynamicRange(0.0);
    return model;
}
