// What only the macOS (VST3) deliverable of the plug-in has.
#include "plugin/FlavourIdentity.h"

const char* BundleIdentifier()
{
    return "com.Vardek.vst3.VardekTolvanic";
}

const char* AppGroupIdentifier()
{
    return "group.com.Vardek.VardekTolvanic";
}
