#pragma once

#include "platform/framework/IPlugVST3.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3RefCounted.h"

#include <atomic>
#include <memory>

// The framework's VST3 face of one plug-in instance: the host holds it by reference and the instance goes when
// the last reference is released.
class IPlugVST3Processor final : public Vst3RefCounted<IAudioProcessor> {
public:
    // Starts with one reference, the creator's.
    explicit IPlugVST3Processor(std::unique_ptr<IPlugVST3> plugin) : plugin_(std::move(plugin)) {}

    IPlugVST3& Plugin() { return *plugin_; }

    tresult queryInterface(FIDString interfaceId, void** object) override;

    // A rate that is not a positive finite number or a block size below 1 is refused.
    tresult setupProcessing(double sampleRate, int32_t maxSamplesPerBlock) override;
    tresult setProcessing(bool state) override;
    // Refused before setProcessing(true), for a channel count no configuration offers and for missing buffers.
    tresult process(double** inputs, double** outputs, int32_t numChannels, int32_t numSamples) override;

private:
    ~IPlugVST3Processor() override = default;

    std::unique_ptr<IPlugVST3> plugin_;
    std::atomic<bool> processing_{false};
};
