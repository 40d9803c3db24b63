#pragma once

#include "platform/vst3/Vst3PluginFactory.h"

// What a VST3 module exports. The host loads the module, calls bundleEntry, reads the factory and calls
// bundleExit before unloading; entries and exits are counted, so nested loads pair up.
#define VST3_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// The module's factory with one reference for the caller; defined by the plug-in.
VST3_MODULE_EXPORT IPluginFactory* GetPluginFactory();
// `bundle` is the host's handle of the loaded bundle; false without one.
VST3_MODULE_EXPORT bool bundleEntry(void* bundle);
// False when it does not pair with an entry.
VST3_MODULE_EXPORT bool bundleExit();
