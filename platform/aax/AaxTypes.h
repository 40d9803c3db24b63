#pragma once

#include <cstdint>

// The value types of the AAX host interface as the effect description uses them.

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CProcPtrID = int32_t;

constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;

constexpr uint32_t AAX_ePlugInCategory_Dynamics = 2;

constexpr AAX_CProcPtrID kAaxProcCreateEffectParameters = 0;
constexpr AAX_CProcPtrID kAaxProcCreateEffectGui = 1;

enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_None = -1,
    AAX_eStemFormat_Mono = 1,
    AAX_eStemFormat_Stereo = 2,
    AAX_eStemFormat_LCR = 3,
    AAX_eStemFormat_Quad = 4,
    AAX_eStemFormat_5_0 = 5,
    AAX_eStemFormat_5_1 = 6,
    AAX_eStemFormat_7_1_DTS = 8,
};

// The host's layout for a bus of that many channels; counts without a standard layout have none.
AAX_EStemFormat AaxStemFormatForChannelCount(int channelCount);

// What a component tells the host about itself, one value per property.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID,
    AAX_eProperty_ProductID,
    AAX_eProperty_PlugInID_Native,
    AAX_eProperty_PlugInID_AudioSuite,
    AAX_eProperty_InputStemFormat,
    AAX_eProperty_OutputStemFormat,
    AAX_eProperty_CanBypass,
    AAX_eProperty_UsesTransport,
    AAX_eProperty_LatencyContribution,
};

enum class AaxMidiNodeKind { Input, Output };
