/*
 * Answers the host's chunk requests by writing the plug-in state into a cached chunk that the size
 * and data requests share. It restores state by reading a chunk and then reporting every
 * parameter.
 */
#include "platform/framework/IPlugAAX.h"

IPlugAAX::IPlugAAX(const InstanceInfo& /*info*/, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config.channelIOStr, config.latency)
{
}

int IPlugAAX::GetChunkSize(int32_t chunkID, uint32_t& size)
{
    if (chunkID != GetUniqueID()) {
        return kAAXErrorInvalidChunkID;
    }
    mPendingChunk.Clear();
    // Written here so GetChunk can hand over these bytes; the flag stays false when writing
    // failed.
    mHasPendingChunk = WriteStateChunk(mPendingChunk);
    size = static_cast<uint32_t>(mPendingChunk.Size());
    return 0;
}

int IPlugAAX::GetChunk(int32_t chunkID, std::vector<uint8_t>& out)
{
    if (chunkID != GetUniqueID()) {
        return kAAXErrorInvalidChunkID;
    }
    // Without a preceding size request, the state is written now.
    if (!mHasPendingChunk) {
        mPendingChunk.Clear();
        if (!WriteStateChunk(mPendingChunk)) {
            return kAAXErrorInvalidChunkID;
        }
    }
    out.assign(mPendingChunk.GetData(), mPendingChunk.GetData() + mPendingChunk.Size());
    // The cache is used once; the next request writes the state again.
    mHasPendingChunk = false;
    return 0;
}

int IPlugAAX::SetChunk(int32_t chunkID, const uint8_t* data, int size)
{
    if (chunkID != GetUniqueID()) {
        return kAAXErrorInvalidChunkID;
    }
    const IByteChunk chunk(data, size);
    // The result is kept for RestoreHostState; the parameters are reported and 0 is returned
    // whatever the reader returned.
    mLastReadResult = ReadStateChunk(chunk, 0);
    for (int i = 0; i < NParams(); ++i) {
        InformHostOfParamChange(i, GetParam(i)->GetNormalized());
    }
    SendAllParameterValuesToEditor();
    return 0;
}

std::vector<uint8_t> IPlugAAX::SaveHostState()
{
    uint32_t size = 0;
    std::vector<uint8_t> bytes;
    if (GetChunkSize(GetUniqueID(), size) == 0) {
        GetChunk(GetUniqueID(), bytes);
    }
    return bytes;
}

bool IPlugAAX::RestoreHostState(const std::vector<uint8_t>& bytes)
{
    SetChunk(GetUniqueID(), bytes.data(), static_cast<int>(bytes.size()));
    return mLastReadResult >= 0;
}
