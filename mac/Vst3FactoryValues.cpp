#include "mac/Vst3FactoryValues.h"

#include "platform/framework/IPlugConfig.h"

// Settings of the build (see mac/CMakeLists.txt).
#ifndef VARDEK_MAKER_URL
#error "VARDEK_MAKER_URL must be set by the build"
#endif
#ifndef VARDEK_MAKER_EMAIL
#error "VARDEK_MAKER_EMAIL must be set by the build"
#endif

namespace {

constexpr uint32_t kClassIdWord1 = 0xF2AEE70D;
constexpr uint32_t kClassIdWord2 = 0x00DE4F4E;

}  // namespace

const PFactoryInfo& VardekFactoryInfo() {
    static const PFactoryInfo info("Vardek", VARDEK_MAKER_URL, VARDEK_MAKER_EMAIL, PFactoryInfo::kUnicode);
    return info;
}

FUID VardekClassId() {
    return FUID::fromWords(kClassIdWord1, kClassIdWord2, static_cast<uint32_t>(FourCharCode("Vrdk")),
                           static_cast<uint32_t>(FourCharCode("OVL2")));
}

const PClassInfo2& VardekClassInfo() {
    static const PClassInfo2 info(VardekClassId(), kVst3ManyInstances, "Audio Module Class", "VardekTolvanic",
                                  kVst3SimpleModeSupported, "Fx|Dynamics", "", "1.0.2", "VST 3.7.12");
    return info;
}
