#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/framework/IByteChunk.h"
#include "platform/framework/IPlugConfig.h"
#include "platform/framework/IPlugConstants.h"
#include "platform/framework/WebViewEditorDelegate.h"

// Host-independent plug-in base: identity, parameter change callback, state chunk callbacks and factory presets.
class IPluginBase : public WebViewEditorDelegate {
public:
    explicit IPluginBase(const Config& config);

    const Config& GetConfig() const { return mConfig; }
    const char* GetPluginName() const { return mConfig.pluginName.c_str(); }
    const char* GetMfrName() const { return mConfig.mfrName.c_str(); }
    int32_t GetUniqueID() const { return mConfig.uniqueID; }
    // "1.0.2" from 0x00010002.
    std::string GetVersionString() const;

    // Host identification, from the name the host gives.
    void SetHost(const std::string& hostName);
    EHost GetHost() const { return mHost.load(); }
    const std::string& GetHostName() const { return mHostName; }

    // A parameter changed: from the host, the editor, a reset or a recall (source), on the caller's thread.
    virtual void OnParameterChanged(int /*paramIdx*/, EParamSource /*source*/, int /*sampleOffset*/) {}
    // Every parameter through the change callback and then the editor notice, in index order.
    void OnParamReset(EParamSource source);
    // Every parameter to its default value directly: no callback, the host is not told.
    void DefaultParamValues();

    // The state chunk. The writer appends to the chunk; the reader returns the position behind what it consumed
    // or a negative value on failure. Unless a plug-in overrides them they hold the raw parameter format.
    virtual bool WriteStateChunk(IByteChunk& chunk);
    virtual int ReadStateChunk(const IByteChunk& chunk, int startPos);
    // The raw form read from startPos and, when it was complete, every parameter re-applied as a recall.
    int ReadRawParamState(const IByteChunk& chunk, int startPos);

    // Factory presets.
    int NPresets() const { return static_cast<int>(mPresets.size()); }
    const char* GetPresetName(int idx) const;
    int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
    // Fills nPresets free slots with the current state, each named name, or "Empty" when name is null.
    void MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
    bool RestorePreset(int idx);
    // Exact name match; false when no preset has the name or its chunk is refused.
    bool RestorePreset(const std::string& name);
    // The current preset takes the state as it is now.
    void CaptureCurrentPreset();
    void RenameCurrentPreset(const std::string& name);
    const IByteChunk* GetPresetChunk(int idx) const;

private:
    struct IPreset {
        bool initialized = false;
        std::string name;
        IByteChunk chunk;
    };

    Config mConfig;
    std::atomic<EHost> mHost{kHostUnknown};
    std::string mHostName;
    std::vector<IPreset> mPresets;
    int mCurrentPresetIdx = 0;
};
