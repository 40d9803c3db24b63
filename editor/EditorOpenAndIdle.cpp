// The editor's opening hand-shake and what the idle timer shows while it is open.
#include "editor/EditorDisplayValues.h"
#include "editor/MessageTags.h"
#include "editor/UserPresetList.h"
#include "engine/AutoSetCompressor.h"
#include "engine/CompressorCore.h"
#include "plugin/VardekTolvanic.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Shown in the About dialog.
constexpr char kCopyrightNotice[] = "Copyright (c) Vardek. All rights reserved.";

}  // namespace

// The page gets every parameter's current value first, then the plug-in information, then the user
// preset names. Only after those sends is editorOpen set and readiness sent directly.
void VardekTolvanic::OnEditorOpened()
{
    for (int i = 0; i < NParams(); ++i) {
        SendParameterValueFromDelegate(i, GetParam(i)->Value(), false);
    }

    // Factory preset names go in index order, so a name's position in the array is the preset
    // index the page sends back.
    nlohmann::json factoryPresets = nlohmann::json::array();
    for (int i = 0; i < NPresets(); ++i) {
        factoryPresets.push_back(GetPresetName(i));
    }
    const nlohmann::json plugInfo = {
        {"manufacturer", GetMfrName()},
        {"name", GetPluginName()},
        {"version", GetVersionString()},
        {"copyright", kCopyrightNotice},
        {"buildDate", __DATE__},
        {"width", GetConfig().plugWidth},
        {"height", GetConfig().plugHeight},
        {"trackname", GetTrackName()},
        {"dark", editorPreferences.dark},
        {"tilt", editorPreferences.tilt},
        {"dbRange", editorPreferences.dbRange},
        {"numChans", numChannels.load()},
        {"factoryPresets", std::move(factoryPresets)},
    };
    // Compact output with non-ASCII characters kept as UTF-8. The replace handler substitutes
    // invalid UTF-8 in a string, such as the track name, instead of throwing.
    const std::string info = plugInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    SendArbitraryMsgFromDelegate(kMsgTagPlugInfo, static_cast<int>(info.size()), info.data());

    // userPresetNames is refreshed by the scan before it is serialised.
    ScanUserPresets();
    const std::string presets = UserPresetListJson(userPresetNames);
    SendArbitraryMsgFromDelegate(kMsgTagUserPresetList, static_cast<int>(presets.size()), presets.data());

    editorOpen.store(true);
    // Any readiness request still pending is cleared, because the direct send that follows already
    // covers it.
    readinessPending.store(false);
    SendModelReadiness();
}

// The framework's web-view editor never delivers this when the host closes the window, so editorOpen stays set.
void VardekTolvanic::OnEditorClosed()
{
    editorOpen.store(false);
}

void VardekTolvanic::OnEditorParamChange(int /*paramIdx*/, EParamSource /*source*/) {}

void VardekTolvanic::OnIdleTick()
{
    // The request flag is read and cleared in one step, even when the editor is closed, so
    // requests made while closed are dropped.
    const bool readinessRequested = readinessPending.exchange(false);
    if (!editorOpen.load()) {
        return;
    }
    // With no sample rate yet, meters and gain reduction are skipped, and readiness goes out only
    // on request.
    if (cachedSampleRate.load() == 0.0) {
        if (readinessRequested) {
            SendModelReadiness();
        }
        return;
    }
    // Peaks are shown in dB, for example 0.5 gives about -6.02 and 0 gives -120.
    SendControlValueFromDelegate(kCtrlTagInputMeterLeft, MeterLevelDb(inputPeak[0].load()));
    SendControlValueFromDelegate(kCtrlTagInputMeterRight, MeterLevelDb(inputPeak[1].load()));
    SendControlValueFromDelegate(kCtrlTagOutputMeterLeft, MeterLevelDb(outputPeak[0].load()));
    SendControlValueFromDelegate(kCtrlTagOutputMeterRight, MeterLevelDb(outputPeak[1].load()));
    // Once a rate is known, readiness is sent on every tick whether requested or not.
    SendModelReadiness();
    // Gain reduction is sent as a magnitude: -4.5 dB shows as 4.5.
    SendControlValueFromDelegate(kCtrlTagGainReduction, std::fabs(compressor->getGainReductionDb()));
}

void VardekTolvanic::SendAutoSetReadiness()
{
    // The state reader may run on any thread; the web view takes scripts on the main thread only.
    if (smoothModel && tightModel && fatModel) {
        readinessPending.store(true);
    }
}

void VardekTolvanic::SendModelReadiness()
{
    // Nothing is sent until all three models exist; progress 0.347 shows as 35 and 0.125 as 13.
    if (smoothModel && tightModel && fatModel) {
        SendControlValueFromDelegate(kCtrlTagSmoothReadiness, ReadinessPercent(smoothModel->getConvergenceProgress()));
        SendControlValueFromDelegate(kCtrlTagTightReadiness, ReadinessPercent(tightModel->getConvergenceProgress()));
        SendControlValueFromDelegate(kCtrlTagFatReadiness, ReadinessPercent(fatModel->getConvergenceProgress()));
    }
}
