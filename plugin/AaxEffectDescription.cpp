/*
 * Registers the plug-in with an AAX host. It gets one effect descriptor from the collection, adds
 * its names and its Dynamics category, and adds one component for each channel configuration,
 * paired in order with a native and AudioSuite type ID. It then adds the two create procedures and
 * adds the effect. Results of the descriptor calls are ORed into one error value. A stage that
 * fails is reported through ReportAaxAssertion, and any earlier failure stops the effect from
 * being added.
 */
#include "plugin/AaxEffectDescription.h"

#include "platform/aax/AaxAssertion.h"
#include "platform/aax/AaxEffectGui.h"
#include "platform/aax/AaxPlugParameters.h"
#include "platform/framework/PluginFlavourBase.h"
#include "plugin/PluginIdentity.h"

#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr const char* kAaxEffectID = "com.Vardek.aax.VardekTolvanic";

// The native and AudioSuite type IDs of one channel configuration.
struct AaxPluginTypeIDs {
    int32_t native;
    int32_t audioSuite;
};

// One pair per channel configuration, in the order of the channel I/O text.
constexpr AaxPluginTypeIDs kPluginTypeIDs[] = {
    {FourCharCode("IEF1"), FourCharCode("IEA1")},
    {FourCharCode("IEF2"), FourCharCode("IEA2")},
};

// The condition text sent with every reported failure.
constexpr const char* kFailedCondition = "err == AAX_SUCCESS";

// The name may carry shorter variants on further lines; hosts pick the one that fits.
AAX_Result AddNames(AAX_ICollection& collection, AAX_IEffectDescriptor& descriptor) {
    // Only the results of AddName are ORed in. AddPackageName gets the same names but its result
    // is not checked.
    AAX_Result err = AAX_SUCCESS;
    std::string_view rest = kPluginName;
    // Splits the name at line feeds. For example, "Long\nShort" adds two names, and a trailing
    // line feed leaves rest empty, which ends the loop.
    while (!rest.empty()) {
        const auto lineFeed = rest.find('\n');
        const std::string name(rest.substr(0, lineFeed));
        // An empty line stops the loop, so any later variants are never added.
        if (name.empty()) break;
        err |= descriptor.AddName(name.c_str());
        collection.AddPackageName(name.c_str());
        if (lineFeed == std::string_view::npos) break;
        rest.remove_prefix(lineFeed + 1);
    }
    return err;
}

}  // namespace

void FillAaxSetupInfo(const IPlugProcessor::ChannelIOConfig& config, AAX_CTypeID nativeID, AAX_CTypeID audioSuiteID,
                      AaxSetupInfo& setup) {
    const std::string midiNodeName = std::string(kPluginName) + " Midi";
    // Every configuration has one bus each way, so its channel counts are those of its first buses.
    setup.inputStemFormat = AaxStemFormatForChannelCount(config.nIn);
    setup.outputStemFormat = AaxStemFormatForChannelCount(config.nOut);
    setup.manufacturerID = static_cast<AAX_CTypeID>(kManufacturerID);
    setup.productID = static_cast<AAX_CTypeID>(kPluginUniqueID);
    setup.pluginIDNative = nativeID;
    setup.pluginIDAudioSuite = audioSuiteID;
    setup.canBypass = true;
    setup.needsMidiInput = kTakesMidiInput;
    setup.midiInputNodeName = midiNodeName;
    // MIDI input is taken on channel 1 only, while output uses all 16 channels.
    setup.midiInputChannelMask = 0x0001;
    setup.needsMidiOutput = kProducesMidiOutput;
    setup.midiOutputNodeName = midiNodeName;
    setup.midiOutputChannelMask = 0xFFFF;
    setup.needsTransport = true;
    setup.latency = kLatencySamples;
}

AAX_Result DescribeAaxEffect(AAX_ICollection& collection) {
    AAX_IEffectDescriptor* descriptor = collection.NewDescriptor();
    // Returns before anything else, so no names, manufacturer or version are set either.
    if (descriptor == nullptr) return AAX_ERROR_NULL_OBJECT;

    AAX_Result err = AddNames(collection, *descriptor);
    err |= descriptor->AddCategory(AAX_ePlugInCategory_Dynamics);

    const auto configs = IPlugProcessor::ParseChannelIOStr(kChannelIO);
    // Stops at whichever runs out first: configurations past the ID pairs get no component, and
    // unused pairs are ignored.
    for (std::size_t i = 0; i < configs.size() && i < std::size(kPluginTypeIDs); ++i) {
        AaxSetupInfo setup;
        FillAaxSetupInfo(configs[i], static_cast<AAX_CTypeID>(kPluginTypeIDs[i].native),
                         static_cast<AAX_CTypeID>(kPluginTypeIDs[i].audioSuite), setup);
        const AAX_Result result = DescribeAaxComponent(*descriptor, setup);
        // The check includes the earlier err, so once any stage has failed, every later component
        // reports again.
        if (err != AAX_SUCCESS || result != AAX_SUCCESS) ReportAaxAssertion(kFailedCondition);
        err |= result;
    }

    err |= descriptor->AddProcedure(kAaxProcCreateEffectParameters, &CreateAaxEffectParameters);
    err |= descriptor->AddProcedure(kAaxProcCreateEffectGui, &AAX_CEffectGUI_IPLUG::Create);

    // The effect is added only if every earlier call succeeded, and the result of AddEffect then
    // replaces err.
    if (err == AAX_SUCCESS) err = collection.AddEffect(kAaxEffectID, descriptor);
    if (err != AAX_SUCCESS) ReportAaxAssertion(kFailedCondition);

    // These are set even when describing failed.
    collection.SetManufacturerName(kManufacturerName);
    collection.SetPackageVersion(static_cast<uint32_t>(kVendorVersion));
    return err;
}

AAX_IEffectParameters* CreateAaxEffectParameters() {
    // The unique_ptr deletes the instance if no parameter object takes it over.
    std::unique_ptr<IPlugAAX> plugin(CreatePluginInstance(InstanceInfo{}));
    if (!plugin) return nullptr;
    // If the nothrow allocation fails, no constructor runs and no move takes place, so the
    // unique_ptr still deletes the instance on return.
    return new (std::nothrow) AAX_CIPlugParameters(std::move(plugin));
}
