/*
 * Reacts to parameter changes by storing linear gains and by pushing compressor settings, derived
 * from the character models, onto pendingCompressorCalls, to be applied later in push order. Type
 * and amount changes go through RunModelWork with the same flag. When linking is on, input gain
 * also sets output gain.
 */
#include <algorithm>
#include <cmath>

#include "engine/AutoSetCompressor.h"
#include "engine/CompressorCore.h"
#include "engine/Decibels.h"
#include "plugin/VardekTolvanic.h"

using Setting = CompressorCallQueue::Setting;

void VardekTolvanic::OnParameterChanged(int paramIdx, EParamSource source, int /*sampleOffset*/)
{
    // Changes that arrive before the compressor exists are ignored.
    if (!compressor) {
        return;
    }
    switch (paramIdx) {
    case kParamInputGain: ApplyInputGain(source); break;
    // The gain is stored as linear, so for example 0 dB becomes 1.0.
    case kParamOutputGain: outputGain.store(decibelsToLinear(GetParam(kParamOutputGain)->Value())); break;
    // Type and amount pass the same flag, typeAndAmountNeedApplying, to RunModelWork.
    case kParamCompressionType: RunModelWork(&VardekTolvanic::ApplyCompressionType, typeAndAmountNeedApplying); break;
    case kParamCompressionAmount:
        RunModelWork(&VardekTolvanic::ApplyCompressionAmount, typeAndAmountNeedApplying);
        break;
    default: break;
    }
}

void VardekTolvanic::ApplyInputGain(EParamSource source)
{
    const double inputDb = GetParam(kParamInputGain)->Value();
    inputGain.store(decibelsToLinear(inputDb));
    // A recalled state already carries its own output gain, and a link value below 0.5 counts as
    // off. In both cases only the input gain changes.
    if (source == kParamSourceRecall || GetParam(kParamLinkIO)->Value() < 0.5) {
        return;
    }
    IParam* output = GetParam(kParamOutputGain);
    // 0.0 - x rather than -x: at 0 dB input the output is +0.0, which states write as 0.0, not -0.0.
    output->Set(0.0 - inputDb);
    // The host gets the normalized value, and the editor gets the plain value.
    InformHostOfParamChange(kParamOutputGain, output->GetNormalized());
    QueueParameterValueForEditor(kParamOutputGain, output->Value());
    outputGain.store(decibelsToLinear(output->Value()));
}

void VardekTolvanic::ApplyCompressionType()
{
    CompressorCallQueue& calls = pendingCompressorCalls;
    // The type is truncated to an int, and any value that is not a character pushes nothing.
    switch (static_cast<int>(GetParam(kParamCompressionType)->Value())) {
    // Smooth uses fixed values, except for the threshold, which comes from its model. It pushes 8
    // calls, well within the queue's 128.
    case kCharacterSmooth:
        calls.Push(Setting::Attack, 15.0);
        calls.Push(Setting::Release, 3000.0);
        calls.Push(Setting::Ratio, 4.0);
        calls.Push(Setting::Threshold, smoothModel->getRecommendedThreshold());
        calls.Push(Setting::DualRelease, 1.0);
        calls.Push(Setting::FeedbackDetection, 1.0);
        calls.Push(Setting::Knee, 9.0);
        calls.Push(Setting::DetectorMode, 1.0);
        break;
    // Tight alone sets an RMS window, and it pushes its knee last. Calls are applied in push
    // order.
    case kCharacterTight:
        calls.Push(Setting::Attack, tightModel->getRecommendedAttack());
        calls.Push(Setting::Release, tightModel->getRecommendedRelease());
        calls.Push(Setting::Ratio, tightModel->getRecommendedRatio());
        calls.Push(Setting::Threshold, tightModel->getRecommendedThreshold());
        calls.Push(Setting::DualRelease, 0.0);
        calls.Push(Setting::FeedbackDetection, 0.0);
        calls.Push(Setting::DetectorMode, 2.0);
        calls.Push(Setting::RmsWindowMs, 86.0);
        calls.Push(Setting::Knee, 6.0);
        break;
    case kCharacterFat:
        calls.Push(Setting::Attack, fatModel->getRecommendedAttack());
        calls.Push(Setting::Release, fatModel->getRecommendedRelease());
        calls.Push(Setting::Ratio, fatModel->getRecommendedRatio());
        calls.Push(Setting::Threshold, fatModel->getRecommendedThreshold());
        calls.Push(Setting::DualRelease, 0.0);
        calls.Push(Setting::FeedbackDetection, 1.0);
        calls.Push(Setting::DetectorMode, 1.0);
        calls.Push(Setting::Knee, 3.0);
        break;
    default: break;
    }
}

void VardekTolvanic::ApplyCompressionAmount(const std::array<bool, kNumCharacters>& keepTarget)
{
    const double amount = GetParam(kParamCompressionAmount)->GetNormalized();
    // The amount is clamped to 0 to 1. For example, 0.25 leaves 0.75, so the model's target
    // becomes 0.75 times its crest factor.
    const double remaining = 1.0 - std::min(1.0, std::max(0.0, amount));
    const double type = GetParam(kParamCompressionType)->Value();
    for (int character = 0; character < kNumCharacters; ++character) {
        AutoSetCompressor& model = *Models()[character];
        // A character marked in keepTarget keeps its current target.
        if (!keepTarget[character]) {
            model.setTargetDynamicRange(model.getCrestFactor() * remaining);
        }
        // Every model gets its target, but only the selected character pushes calls. The double
        // type is compared with the character index.
        if (type != static_cast<double>(character)) {
            continue;
        }
        // Smooth keeps the fixed ratio of 4 pushed by ApplyCompressionType, so only its threshold
        // is updated here.
        if (character != kCharacterSmooth) {
            pendingCompressorCalls.Push(Setting::Ratio, model.getRecommendedRatio());
        }
        pendingCompressorCalls.Push(Setting::Threshold, model.getRecommendedThreshold());
    }
}
