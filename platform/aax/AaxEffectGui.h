#pragma once

#include "platform/aax/AaxInterfaces.h"

// The framework's editor object for AAX hosts. The editor itself opens through the plug-in's web-view delegate
// once the host attaches a view; this object only has to exist for the host.
class AAX_CEffectGUI_IPLUG : public AAX_IEffectGUI {
public:
    static AAX_IEffectGUI* Create();
};
