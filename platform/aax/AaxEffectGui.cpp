/*
 * Makes each AAX editor object new; the host deletes it.
 */
#include "platform/aax/AaxEffectGui.h"

AAX_IEffectGUI* AAX_CEffectGUI_IPLUG::Create() { return new AAX_CEffectGUI_IPLUG(); }
