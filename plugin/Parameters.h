#pragma once

// Parameter index: the order hosts, the page and stored states see.
enum EParams {
    kParamInputGain = 0,
    kParamOutputGain,
    kParamCompressionType,
    kParamCompressionAmount,
    kParamDistortion,
    kParamLinkIO,
    kParamBypass,
    kNumParams
};

// Character index: the values of "Compression Type" and the order of the learning models.
enum ECharacter { kCharacterSmooth = 0, kCharacterTight, kCharacterFat, kNumCharacters };
