#pragma once

#include "platform/aax/AaxInterfaces.h"
#include "platform/aax/AaxSetupInfo.h"
#include "platform/framework/IPlugProcessor.h"

// Describes the effect to a scanning AAX host: names, category, one component per channel configuration, the
// create procedures, effect ID, manufacturer and package version. Returns 0, AAX_ERROR_NULL_OBJECT when the
// collection has no descriptor to give (nothing is then registered), or else the OR of the failing calls'
// results; every failing stage is also reported to the host as a failed assertion.
AAX_Result DescribeAaxEffect(AAX_ICollection& collection);

// Fills the setup record of one channel configuration with the plug-in's identity and needs.
void FillAaxSetupInfo(const IPlugProcessor::ChannelIOConfig& config, AAX_CTypeID nativeID, AAX_CTypeID audioSuiteID,
                      AaxSetupInfo& setup);

// The create procedure: a new instance's parameter object, owned by the host, or null when no instance could be
// made. Never throws.
AAX_IEffectParameters* CreateAaxEffectParameters();
