#pragma once

#include "platform/vst3/Vst3Interfaces.h"

// The registered create function: a new plug-in instance's processing interface with one reference, or null
// when none could be made (construction failed or memory ran out). Never throws. The context is not used.
FUnknown* CreateVst3Instance(void* context);
