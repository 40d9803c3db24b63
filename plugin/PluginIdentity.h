#pragma once

#include "platform/framework/IPlugConfig.h"

#include <cstdint>

// Who the plug-in is to every host: the same in both deliverables and for every host interface.
constexpr const char* kPluginName = "VardekTolvanic";
constexpr const char* kProductName = "VardekTolvanic";
constexpr const char* kManufacturerName = "Vardek";
constexpr int32_t kVendorVersion = 0x00010002;  // 1.0.2: major, minor, patch in bytes 2, 1, 0
constexpr const char* kVendorVersionText = "1.0.2";
constexpr int32_t kPluginUniqueID = FourCharCode("OVL2");
constexpr int32_t kManufacturerID = FourCharCode("Vrdk");
// One mono-in mono-out and one stereo-in stereo-out configuration.
constexpr const char* kChannelIO = "1-1 2-2";
constexpr int kLatencySamples = 0;
constexpr bool kTakesMidiInput = false;
constexpr bool kProducesMidiOutput = false;
