#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/IPlugAPIBase.h"
#include "platform/framework/IPlugProcessor.h"
#include "platform/framework/InstanceInfo.h"

// Holds the host's view container for the AAX editor and the size the editor asked it for.
class IPlugAAXView_Interface {
public:
    void SetViewContainer(void* container) { mViewContainer = container; }
    void* GetViewContainer() const { return mViewContainer; }
    void SetViewSize(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

private:
    void* mViewContainer = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};

constexpr int kAAXErrorInvalidChunkID = -20007;

// The plug-in base of the Windows deliverable: the plug-in as an AAX host drives it.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor {
public:
    IPlugAAX(const InstanceInfo& info, const Config& config);

    // The editor code stores the host's view container in this object.
    virtual IPlugAAXView_Interface* GetViewInterface() { return nullptr; }

    // The host's chunk calls. Only the plug-in's own chunk identifier is answered; any other gets
    // kAAXErrorInvalidChunkID. The size request writes the state once and the state request delivers those very
    // bytes, so the delivered state never outgrows the size the host was told.
    int GetChunkSize(int32_t chunkID, uint32_t& size);
    int GetChunk(int32_t chunkID, std::vector<uint8_t>& out);
    // Reads the chunk from position 0, then reports every parameter to the host and to the editor.
    int SetChunk(int32_t chunkID, const uint8_t* data, int size);

    // What a host session saves and restores: exactly the state chunk. Restore reports whether the reader took it.
    std::vector<uint8_t> SaveHostState();
    bool RestoreHostState(const std::vector<uint8_t>& bytes);

private:
    bool mHasPendingChunk = false;
    IByteChunk mPendingChunk;
    int mLastReadResult = 0;
};
