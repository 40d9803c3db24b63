#pragma once

// The one place where the deliverable decides which host interface its plug-in base speaks.
#if VARDEK_FLAVOUR_WINDOWS
#include "platform/framework/IPlugAAX.h"
using PluginFlavourBase = IPlugAAX;
#elif VARDEK_FLAVOUR_MACOS
#include "platform/framework/IPlugVST3.h"
using PluginFlavourBase = IPlugVST3;
#else
#error "Build with VARDEK_FLAVOUR_WINDOWS or VARDEK_FLAVOUR_MACOS"
#endif

// Defined by the plug-in: a new instance, or nullptr when it could not be made. The caller owns the result.
PluginFlavourBase* CreatePluginInstance(const InstanceInfo& info);
