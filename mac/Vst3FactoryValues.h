#pragma once

#include "platform/vst3/Vst3FactoryInfo.h"

// The factory and its one class as VST3 hosts list them.
const PFactoryInfo& VardekFactoryInfo();
FUID VardekClassId();
// Built on first use and shared by every factory the process makes.
const PClassInfo2& VardekClassInfo();
