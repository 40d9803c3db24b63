#include "mac/Vst3FactoryValues.h"

#include "plugin/PluginIdentity.h"

// Settings of the build (see mac/CMakeLists.txt).
#ifndef VARDEK_MAKER_URL
#error "VARDEK_MAKER_URL must be set by the build"
#endif
#ifndef VARDEK_MAKER_EMAIL
#error "VARDEK_MAKER_EMAIL must be set by the build"
#endif

namespace {

// The first half of the class ID; the second is the manufacturer's and the plug-in's codes.
constexpr uint32_t kClassIdWord1 = 0xF2AEE70D;
constexpr uint32_t kClassIdWord2 = 0x00DE4F4E;

}  // namespace

const PFactoryInfo& VardekFactoryInfo() {
    static const PFactoryInfo info(kManufacturerName, VARDEK_MAKER_URL, VARDEK_MAKER_EMAIL, PFactoryInfo::kUnicode);
    return info;
}

FUID VardekClassId() {
    return FUID::fromWords(kClassIdWord1, kClassIdWord2, static_cast<uint32_t>(kManufacturerID),
                           static_cast<uint32_t>(kPluginUniqueID));
}

const PClassInfo2& VardekClassInfo() {
    // An empty vendor: hosts show the factory's.
    static const PClassInfo2 info(VardekClassId(), kVst3ManyInstances, "Audio Module Class", kPluginName,
                                  kVst3SimpleModeSupported, "Fx|Dynamics", "", kVendorVersionText, "VST 3.7.12");
    return info;
}
