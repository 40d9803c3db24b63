/*
 * Host-independent plug-in core: it keeps the build configuration, derives a version string,
 * identifies the host by name and re-applies every parameter through the change callbacks. It also
 * saves and restores state chunks, in the raw parameter format unless a subclass overrides them.
 * Factory presets are fixed slots sized from nPresets (none when it is negative), each with a
 * name, an initialized flag and a chunk. Restoring a preset reads its chunk and updates the
 * editor; capture and rename act on the current index, which starts at 0.
 */
#include "platform/framework/IPluginBase.h"

#include "platform/framework/HostIdentification.h"
#include "platform/framework/RawParamFormat.h"

IPluginBase::IPluginBase(const Config& config)
    : WebViewEditorDelegate(config.nParams, config.plugWidth, config.plugHeight), mConfig(config), mPresets(config.nPresets > 0 ? config.nPresets : 0)
{
}

std::string IPluginBase::GetVersionString() const
{
    const auto version = static_cast<uint32_t>(mConfig.vendorVersion);
    // Major comes from the upper 16 bits and minor and patch from one byte each, so 0x00010002
    // gives "1.0.2".
    return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
           std::to_string(version & 0xFF);
}

void IPluginBase::SetHost(const std::string& hostName)
{
    mHostName = hostName;
    mHost.store(LookUpHost(hostName));
}

void IPluginBase::OnParamReset(EParamSource source)
{
    for (int i = 0; i < NParams(); ++i) {
        OnParameterChanged(i, source, -1);
        OnEditorParamChange(i, source);
    }
}

void IPluginBase::DefaultParamValues()
{
    for (int i = 0; i < NParams(); ++i) {
        GetParam(i)->SetToDefault();
    }
}

bool IPluginBase::WriteStateChunk(IByteChunk& chunk)
{
    WriteRawParams(*this, chunk);
    // Success is judged by the chunk's total size after writing.
    return chunk.Size() > 0;
}

int IPluginBase::ReadStateChunk(const IByteChunk& chunk, int startPos)
{
    return ReadRawParamState(chunk, startPos);
}

int IPluginBase::ReadRawParamState(const IByteChunk& chunk, int startPos)
{
    const int pos = ReadRawParams(*this, chunk, startPos);
    // Parameters are re-applied as a recall only when the reader returned a non-negative position.
    if (pos >= 0) {
        OnParamReset(kParamSourceRecall);
    }
    return pos;
}

const char* IPluginBase::GetPresetName(int idx) const
{
    return idx >= 0 && idx < NPresets() ? mPresets[idx].name.c_str() : "";
}

const IByteChunk* IPluginBase::GetPresetChunk(int idx) const
{
    return idx >= 0 && idx < NPresets() && mPresets[idx].initialized ? &mPresets[idx].chunk : nullptr;
}

void IPluginBase::MakeDefaultPreset(const char* name, int nPresets)
{
    for (IPreset& preset : mPresets) {
        // Stops once nPresets slots have been filled. Initialized slots are skipped, so repeated
        // calls fill successive free slots, and a count larger than the free slots fills only
        // those that remain.
        if (nPresets <= 0) {
            break;
        }
        if (preset.initialized) {
            continue;
        }
        preset.initialized = true;
        preset.name = name ? name : "Empty";
        preset.chunk.Clear();
        WriteStateChunk(preset.chunk);
        --nPresets;
    }
}

bool IPluginBase::RestorePreset(int idx)
{
    const IByteChunk* chunk = GetPresetChunk(idx);
    // A read that returns position 0 is refused along with a failed one, because it consumed
    // nothing.
    if (!chunk || ReadStateChunk(*chunk, 0) < 1) {
        return false;
    }
    // The index moves only on success, so a failed restore leaves the current preset as it was.
    mCurrentPresetIdx = idx;
    SendAllParameterValuesToEditor();
    return true;
}

bool IPluginBase::RestorePreset(const std::string& name)
{
    for (int i = 0; i < NPresets(); ++i) {
        if (mPresets[i].initialized && mPresets[i].name == name) {
            return RestorePreset(i);
        }
    }
    return false;
}

void IPluginBase::CaptureCurrentPreset()
{
    // Needed when there are no presets, because the starting index 0 is then out of range.
    if (mCurrentPresetIdx < 0 || mCurrentPresetIdx >= NPresets()) {
        return;
    }
    IPreset& preset = mPresets[mCurrentPresetIdx];
    preset.initialized = true;
    preset.chunk.Clear();
    WriteStateChunk(preset.chunk);
}

void IPluginBase::RenameCurrentPreset(const std::string& name)
{
    if (mCurrentPresetIdx >= 0 && mCurrentPresetIdx < NPresets()) {
        mPresets[mCurrentPresetIdx].name = name;
    }
}
