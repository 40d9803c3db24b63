/*
 * Describes the effect's one processing component to the AAX host: optional MIDI nodes, then a
 * property map of the IDs, stem formats, bypass, transport and latency from the setup, which
 * AddProcessProc attaches before the component is added to the effect. Each call's result is OR-ed
 * into err and the later calls still run, so the return carries the bits of every failing call.
 */
#include "platform/aax/AaxInterfaces.h"
#include "platform/aax/AaxSetupInfo.h"

AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor& effect, const AaxSetupInfo& setup) {
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    if (component == nullptr) return AAX_ERROR_NULL_OBJECT;

    AAX_Result err = AAX_SUCCESS;
    if (setup.needsMidiInput) {
        err |= component->AddMIDINode(AaxMidiNodeKind::Input, setup.midiInputNodeName.c_str(),
                                      setup.midiInputChannelMask);
    }
    if (setup.needsMidiOutput) {
        err |= component->AddMIDINode(AaxMidiNodeKind::Output, setup.midiOutputNodeName.c_str(),
                                      setup.midiOutputChannelMask);
    }

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    // Without a property map the component is never added to the effect; the MIDI nodes' results
    // still come back, joined with the null-object error.
    if (properties == nullptr) return err | AAX_ERROR_NULL_OBJECT;
    const auto add = [&](AAX_EProperty property, AAX_CPropertyValue value) {
        err |= properties->AddProperty(property, value);
    };
    add(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(setup.manufacturerID));
    add(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(setup.productID));
    add(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(setup.pluginIDNative));
    add(AAX_eProperty_PlugInID_AudioSuite, static_cast<AAX_CPropertyValue>(setup.pluginIDAudioSuite));
    add(AAX_eProperty_InputStemFormat, setup.inputStemFormat);
    add(AAX_eProperty_OutputStemFormat, setup.outputStemFormat);
    add(AAX_eProperty_CanBypass, setup.canBypass ? 1 : 0);
    add(AAX_eProperty_UsesTransport, setup.needsTransport ? 1 : 0);
    add(AAX_eProperty_LatencyContribution, setup.latency);

    err |= component->AddProcessProc(properties);
    err |= effect.AddComponent(component);
    return err;
}
