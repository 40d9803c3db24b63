/*
 * Presents one plug-in instance to a VST3 host as an audio processor. setupProcessing passes on
 * the rate and block size. setProcessing resets the audio state and sets the flag that process
 * checks. process validates the channel count and buffers before running one block.
 */
#include "platform/vst3/Vst3AudioProcessor.h"

#include <cmath>

tresult IPlugVST3Processor::queryInterface(FIDString interfaceId, void** object) {
    if (object == nullptr) return kInvalidArgument;
    if (FUnknown::iid.matches(interfaceId) || IAudioProcessor::iid.matches(interfaceId)) {
        // The reference taken here is the caller's to release.
        addRef();
        *object = static_cast<IAudioProcessor*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult IPlugVST3Processor::setupProcessing(double sampleRate, int32_t maxSamplesPerBlock) {
    // The isfinite test also refuses NaN, which a plain "<= 0.0" test would let through.
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maxSamplesPerBlock < 1) return kInvalidArgument;
    plugin_->SetSampleRate(sampleRate);
    plugin_->SetBlockSize(maxSamplesPerBlock);
    return kResultOk;
}

tresult IPlugVST3Processor::setProcessing(bool state) {
    // The reset comes before the flag is raised, so process keeps refusing until the reset is
    // done.
    if (state) plugin_->OnAudioReset();
    processing_.store(state);
    return kResultOk;
}

tresult IPlugVST3Processor::process(double** inputs, double** outputs, int32_t numChannels, int32_t numSamples) {
    if (!processing_.load()) return kNotInitialized;
    // Input and output counts must be equal, and a block of zero samples is accepted.
    if (!plugin_->IsChannelIOSupported(numChannels, numChannels) || numSamples < 0) return kInvalidArgument;
    if (inputs == nullptr || outputs == nullptr) return kInvalidArgument;
    for (int32_t channel = 0; channel < numChannels; ++channel) {
        if (inputs[channel] == nullptr || outputs[channel] == nullptr) return kInvalidArgument;
    }
    plugin_->SetChannelConnections(numChannels, numChannels);
    IPlugProcessor::AudioCallbackScope audioWork;
    plugin_->ProcessAudioBlock(inputs, outputs, numSamples);
    return kResultOk;
}
