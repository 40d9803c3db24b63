#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/framework/IPlugAPIBase.h"
#include "platform/framework/IPlugProcessor.h"
#include "platform/framework/InstanceInfo.h"

// The plug-in base of the macOS deliverable: a single-component VST3 plug-in.
class IPlugVST3 : public IPlugAPIBase, public IPlugProcessor {
public:
    IPlugVST3(const InstanceInfo& info, const Config& config);

    // The component state: the state chunk, then a 32-bit word holding the host's bypass flag.
    bool GetState(std::vector<uint8_t>& stream);
    // Reads the state chunk from the stream's start; the bypass word is looked for where the reader stopped, and
    // only when it is there are the bypass flag and the editor updated.
    bool SetState(const std::vector<uint8_t>& stream);

    bool GetBypassed() const { return mBypassed.load(); }
    void SetBypassed(bool bypassed) { mBypassed.store(bypassed); }

    std::vector<uint8_t> SaveHostState();
    bool RestoreHostState(const std::vector<uint8_t>& bytes) { return SetState(bytes); }

private:
    std::atomic<bool> mBypassed{false};
};
