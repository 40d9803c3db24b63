/*
 * Builds one plug-in instance through the framework and wraps it in a VST3 processor; null when
 * either step fails.
 */
#include "mac/Vst3Factory.h"

#include "platform/framework/PluginFlavourBase.h"
#include "platform/vst3/Vst3AudioProcessor.h"

#include <memory>
#include <new>

FUnknown* CreateVst3Instance(void* /*context*/) {
    std::unique_ptr<IPlugVST3> plugin(CreatePluginInstance(InstanceInfo{}));
    if (!plugin) return nullptr;
    return new (std::nothrow) IPlugVST3Processor(std::move(plugin));
}
