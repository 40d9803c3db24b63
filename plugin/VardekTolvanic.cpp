/*
 * Builds one plug-in instance and the factory hosts call to get one. The constructor fixes the
 * framework configuration, defines the seven parameters, sets the editor's init function, reads
 * the editor preferences, builds the compressor and the three character models, publishes what the
 * state stores of the models, and makes the default preset. CreateEngine must run before
 * PublishStoredModels and before any GetModel call, since both reach the models through the
 * pointers it fills. GetAnalysisReport and ResetLearning do their model work under modelLock and
 * publish before releasing it, so the state writer, which reads storedModels without that lock,
 * sees what they left.
 */
#include "plugin/VardekTolvanic.h"

#include <mutex>

#include "engine/AutoSetCompressor.h"
#include "engine/CompressorCore.h"
#include "plugin/CharacterModels.h"
#include "plugin/FlavourIdentity.h"
#include "plugin/PluginIdentity.h"

namespace {

// Settings shared by every instance: a single preset slot, state carried as chunks through
// WriteStateChunk and ReadStateChunk, an editor opening at 800 by 470 and limited to between 266
// by 156 and 2400 by 1410, and no resizing driven by the host.
Config MakeConfig()
{
    Config config;
    config.nParams = kNumParams;
    config.nPresets = 1;
    config.channelIOStr = kChannelIO;
    config.pluginName = kPluginName;
    config.productName = kProductName;
    config.mfrName = kManufacturerName;
    config.vendorVersion = kVendorVersion;
    config.uniqueID = kPluginUniqueID;
    config.mfrID = kManufacturerID;
    config.latency = kLatencySamples;
    config.plugDoesMidiIn = kTakesMidiInput;
    config.plugDoesMidiOut = kProducesMidiOutput;
    config.plugDoesMPE = false;
    config.plugDoesChunks = true;
    config.plugType = 0;
    config.plugHasUI = true;
    config.plugWidth = 800;
    config.plugHeight = 470;
    config.plugMinWidth = 266;
    config.plugMaxWidth = 2400;
    config.plugMinHeight = 156;
    config.plugMaxHeight = 1410;
    config.plugHostResize = false;
    config.bundleID = BundleIdentifier();
    config.appGroupID = AppGroupIdentifier();
    return config;
}

}  // namespace

VardekTolvanic::VardekTolvanic(const InstanceInfo& info) : PluginFlavourBase(info, MakeConfig())
{
    DefineParameters();
    SetEditorInitFunc([this]() { LoadEmbeddedPage(); });
    editorPreferences = LoadPreferences();
    CreateEngine();
    PublishStoredModels();
    MakeDefaultPreset(nullptr, 1);
    convergenceReported.store(false);
}

// Members go in reverse declaration order: the Fat, Tight and Smooth models, the compressor, the file mutex and
// the preset names, then the framework base.
VardekTolvanic::~VardekTolvanic() = default;

void VardekTolvanic::DefineParameters()
{
    constexpr int kGainFlags = 0x10;
    constexpr int kUnitCode = 21;
    // Both gains run linearly from -30 to 15 in steps of 0.1, starting at 0. A normalised 0.5 from
    // the page therefore gives -30 + 0.5 × 45 = -7.5, and the default 0 is sent to the page as 30
    // / 45 = 0.666667.
    GetParam(kParamInputGain)->InitDouble("Input Gain", 0.0, -30.0, 15.0, 0.1, "", kGainFlags, "",
                                          IParam::ShapeLinear, kUnitCode);
    GetParam(kParamOutputGain)->InitDouble("Ouput Gain", 0.0, -30.0, 15.0, 0.1, "", kGainFlags, "",
                                           IParam::ShapeLinear, kUnitCode);
    // Value 0 is Smooth, 1 Tight and 2 Fat, the same order Models() uses. A normalised 0.5 lands
    // on 1 (Tight).
    GetParam(kParamCompressionType)->InitEnum("Compression Type", 0, 3, "", 0, "", {"Smooth", "Tight", "Fat"});
    // The default 50 in a range of 1 to 100 normalises to 49 / 99 = 0.494949, which is the value
    // the page receives after a reset to defaults.
    GetParam(kParamCompressionAmount)->InitDouble("Compresison Amount", 50.0, 1.0, 100.0, 1.0, "%", 0, "",
                                                  IParam::ShapeLinear, kUnitCode);
    GetParam(kParamDistortion)->InitDouble("Distortion", 0.0, 0.0, 100.0, 1.0, "%", 0, "", IParam::ShapeLinear,
                                           kUnitCode);
    GetParam(kParamLinkIO)->InitBool("Link I/O", true, "", 0, "", "off", "on");
    GetParam(kParamBypass)->InitBool("Bypass", false, "", 0, "", "off", "on");
}

void VardekTolvanic::CreateEngine()
{
    compressor = std::make_unique<CompressorCore>(0.1, 50.0, 10.0, 5000.0);
    compressor->setAutoMakeup(false);
    // Each model is built from its own row of kCharacterModelSettings, in the order Models()
    // returns them.
    smoothModel = MakeCharacterModel(kCharacterModelSettings[kCharacterSmooth]);
    tightModel = MakeCharacterModel(kCharacterModelSettings[kCharacterTight]);
    fatModel = MakeCharacterModel(kCharacterModelSettings[kCharacterFat]);
}

// There is no lock and no bounds check: character indexes the three-entry array directly, so it
// must be one of the three characters.
const AutoSetCompressor& VardekTolvanic::GetModel(ECharacter character) const
{
    return *Models()[character];
}

// Holds modelLock because building the report changes the model. It publishes before the lock is
// released, so the next saved state reflects that change.
std::string VardekTolvanic::GetAnalysisReport(ECharacter character)
{
    std::lock_guard<std::mutex> lock(modelLock);
    std::string report = Models()[character]->getAnalysisStats();
    PublishStoredModels();
    return report;
}

// Clears every restored mark together with the models, so no model keeps its place in later
// states. The convergence flag is cleared only after the lock is released.
void VardekTolvanic::ResetLearning()
{
    {
        std::lock_guard<std::mutex> lock(modelLock);
        smoothModel->reset();
        tightModel->reset();
        fatModel->reset();
        modelRestored.fill(false);
        PublishStoredModels();
    }
    convergenceReported.store(false);
}

PluginFlavourBase* CreatePluginInstance(const InstanceInfo& info)
{
    // One lock for the whole process, created on first use and kept until exit: instances are built one at a
    // time.
    static std::recursive_mutex constructionLock;
    std::lock_guard<std::recursive_mutex> lock(constructionLock);
    try {
        return new VardekTolvanic(info);
    } catch (...) {
        // Nothing may escape into a host; it sees that no instance was made.
        return nullptr;
    }
}
