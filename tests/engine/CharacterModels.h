#pragma once

#include "plugin/CharacterModels.h"

#include <memory>

// The three characters' learning models, set up by the plug-in's own table and code.
struct CharacterSettings {
    const char* name;
    CharacterModelSettings model;
};

inline constexpr CharacterSettings kSmooth{"Smooth", kCharacterModelSettings[kCharacterSmooth]};
inline constexpr CharacterSettings kTight{"Tight", kCharacterModelSettings[kCharacterTight]};
inline constexpr CharacterSettings kFat{"Fat", kCharacterModelSettings[kCharacterFat]};
inline constexpr CharacterSettings kCharacters[] = {kSmooth, kTight, kFat};

inline std::unique_ptr<AutoSetCompressor> makeCharacterModel(const CharacterSettings& c) {
    return MakeCharacterModel(c.model);
}
