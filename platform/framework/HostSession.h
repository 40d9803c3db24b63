#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/PluginFlavourBase.h"

// Drives one plug-in instance the way a host does: creates it through the plug-in's factory, connects channels,
// sets the format, applies every parameter, starts processing, runs blocks, automates parameters from any thread
// and saves and restores its state.
class HostSession {
public:
    // nullptr when the factory made no instance.
    static std::unique_ptr<HostSession> Create(const InstanceInfo& info = {});
    explicit HostSession(std::unique_ptr<PluginFlavourBase> plugin);

    PluginFlavourBase& Plugin() { return *mPlugin; }

    void SetHostName(const std::string& name) { mPlugin->SetHost(name); }
    // False, changing nothing, for a pair no channel configuration offers.
    bool ConnectChannels(int nIn, int nOut);
    // False, changing nothing, for a rate that is not a positive finite number or a block size below 1.
    bool SetFormat(double sampleRate, int maxBlockSize);
    // Every parameter through the plug-in's change callback, as hosts do when they reset all parameters.
    void ApplyAllParameters() { mPlugin->OnParamReset(kParamSourceReset); }
    // The host activates processing: the plug-in resets for the format, off the audio thread.
    void StartProcessing() { mPlugin->OnAudioReset(); }

    // One block on the calling thread, marked as audio work. Buffers hold a pointer per connected channel.
    void ProcessBlock(double** inputs, double** outputs, int nFrames);
    // A parameter change from the host on the calling thread (any thread), normalised.
    void SetParameter(int idx, double normalizedValue) { mPlugin->SetParameterValueFromHost(idx, normalizedValue); }
    // The same with a real value, stored without a round trip through the normalised form. Either way a value the
    // parameter already holds reaches the plug-in as no change at all.
    void SetParameterReal(int idx, double value);
    // A parameter change the host delivers with the audio, on the audio thread.
    void SetParameterOnAudioThread(int idx, double normalizedValue);

    std::vector<uint8_t> SaveState() { return mPlugin->SaveHostState(); }
    bool RestoreState(const std::vector<uint8_t>& bytes) { return mPlugin->RestoreHostState(bytes); }

private:
    std::unique_ptr<PluginFlavourBase> mPlugin;
};
