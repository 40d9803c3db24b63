#pragma once

#include "engine/AutoSetCompressor.h"

#include <memory>

// The three characters' learning models, configured the way the plug-in configures them.
struct CharacterSettings {
    const char* name;
    double attackMin, attackMax;
    double releaseMin, releaseMax;
    int requiredStableCount;
    double tolerance;
    double ratioMin, ratioMax;
};

inline constexpr CharacterSettings kSmooth{"Smooth", 5, 10, 50, 100, 15, 0.05, 2, 10};
inline constexpr CharacterSettings kTight{"Tight", 3, 30, 100, 1000, 10, 0.05, 2, 10};
inline constexpr CharacterSettings kFat{"Fat", 0.5, 1, 50, 100, 8, 0.1, 4, 20};
inline constexpr CharacterSettings kCharacters[] = {kSmooth, kTight, kFat};

inline std::unique_ptr<AutoSetCompressor> makeCharacterModel(const CharacterSettings& c) {
    auto model = std::make_unique<AutoSetCompressor>(44100.0, 512);
    model->setAttackRange(c.attackMin, c.attackMax);
    model->setReleaseRange(c.releaseMin, c.releaseMax);
    model->setConvergenceSpeed(0.2, 50);
    model->setConvergenceCriteria(c.requiredStableCount, c.tolerance);
    model->setRatioRange(c.ratioMin, c.ratioMax);
    model->setThresholdRange(-60, -6);
    model->setAutoMakeup(true);
    model->setAllAuto(true);
    model->setTargetDynamicRange(0);
    return model;
}
