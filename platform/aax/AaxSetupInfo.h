#pragma once

#include "platform/aax/AaxTypes.h"

#include <cstdint>
#include <string>

// What one processing configuration is registered with. The defaults are a plain mono effect that asks the host
// for nothing: no MIDI, no transport, no bypass, no extra outputs.
struct AaxSetupInfo {
    AAX_EStemFormat inputStemFormat = AAX_eStemFormat_Mono;
    AAX_EStemFormat outputStemFormat = AAX_eStemFormat_Mono;
    AAX_CTypeID manufacturerID = 0;
    AAX_CTypeID productID = 0;
    AAX_CTypeID pluginIDNative = 0;
    AAX_CTypeID pluginIDAudioSuite = 0;
    bool canBypass = false;
    bool needsMidiInput = false;
    std::string midiInputNodeName;
    uint32_t midiInputChannelMask = 0;
    bool needsMidiOutput = false;
    std::string midiOutputNodeName;
    uint32_t midiOutputChannelMask = 0;
    bool needsTransport = false;
    int32_t latency = 0;
};

class AAX_IEffectDescriptor;

// Registers one component built from the record with the effect. Returns the OR of the host's results.
AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor& effect, const AaxSetupInfo& setup);
