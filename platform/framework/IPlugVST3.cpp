/*
 * Serialises the component state as the state chunk followed by a 32-bit bypass word, and reads it
 * back in the same order. A successful restore sets the bypass flag and pushes every parameter to
 * the editor. SaveHostState wraps GetState and yields an empty stream when writing fails.
 */
#include "platform/framework/IPlugVST3.h"

IPlugVST3::IPlugVST3(const InstanceInfo& /*info*/, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config.channelIOStr, config.latency)
{
}

bool IPlugVST3::GetState(std::vector<uint8_t>& stream)
{
    IByteChunk chunk;
    if (!WriteStateChunk(chunk)) {
        return false;
    }
    chunk.PutInt32(GetBypassed() ? 1 : 0);
    stream.assign(chunk.GetData(), chunk.GetData() + chunk.Size());
    return true;
}

bool IPlugVST3::SetState(const std::vector<uint8_t>& stream)
{
    const IByteChunk chunk(stream.data(), static_cast<int>(stream.size()));
    const int pos = ReadStateChunk(chunk, 0);
    int32_t bypassWord = 0;
    // A stream that ends right after the chunk fails here, although ReadStateChunk may already
    // have applied the parameters.
    if (pos < 0 || chunk.GetInt32(bypassWord, pos) < 0) {
        return false;
    }
    SetBypassed(bypassWord != 0);
    SendAllParameterValuesToEditor();
    return true;
}

std::vector<uint8_t> IPlugVST3::SaveHostState()
{
    std::vector<uint8_t> stream;
    GetState(stream);
    return stream;
}
