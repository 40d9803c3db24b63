#pragma once

#include "platform/vst3/Vst3Types.h"

// Reference-counted interfaces: an object starts with one reference for its creator and deletes itself when the
// last one is released. queryInterface adds a reference to what it hands out.
class FUnknown {
public:
    static constexpr FUID iid = FUID::fromName("FUnknown");

    virtual tresult queryInterface(FIDString interfaceId, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    ~FUnknown() = default;
};

// The plug-in object's processing interface, through which the host reaches the instance's other interfaces.
class IAudioProcessor : public FUnknown {
public:
    static constexpr FUID iid = FUID::fromName("IAudioProcessor");

    virtual tresult setupProcessing(double sampleRate, int32_t maxSamplesPerBlock) = 0;
    virtual tresult setProcessing(bool state) = 0;
    // Planar 64-bit samples, as many input as output channels.
    virtual tresult process(double** inputs, double** outputs, int32_t numChannels, int32_t numSamples) = 0;

protected:
    ~IAudioProcessor() = default;
};
