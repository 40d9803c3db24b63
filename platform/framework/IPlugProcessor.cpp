/*
 * Parses the channel-configuration string into in/out pairs, answers whether a pair is supported,
 * and keeps the host's connected channel counts in atomics. A thread-local flag records whether
 * the current thread is doing audio work; AudioCallbackScope sets it and restores the earlier
 * value on exit, so nested scopes unwind correctly.
 */
#include "platform/framework/IPlugProcessor.h"

#include <sstream>

namespace {
thread_local bool tInAudioCallback = false;
}

IPlugProcessor::IPlugProcessor(const std::string& channelIOStr, int latency)
    : mChannelIO(ParseChannelIOStr(channelIOStr)), mLatency(latency)
{
}

std::vector<IPlugProcessor::ChannelIOConfig> IPlugProcessor::ParseChannelIOStr(const std::string& channelIOStr)
{
    std::vector<ChannelIOConfig> configs;
    std::istringstream words(channelIOStr);
    std::string word;
    while (words >> word) {
        ChannelIOConfig config;
        char dash = 0;
        std::istringstream pair(word);
        // A word is kept only when it is an integer, a dash and an integer with nothing after,
        // both non-negative: "2-2" is kept, while "2-2x", "2:2" and "-1-1" are dropped without any
        // error.
        if (pair >> config.nIn >> dash >> config.nOut && dash == '-' && pair.peek() == EOF && config.nIn >= 0 &&
            config.nOut >= 0) {
            configs.push_back(config);
        }
    }
    return configs;
}

bool IPlugProcessor::IsChannelIOSupported(int nIn, int nOut) const
{
    for (const ChannelIOConfig& config : mChannelIO) {
        if (config.nIn == nIn && config.nOut == nOut) {
            return true;
        }
    }
    return false;
}

void IPlugProcessor::SetChannelConnections(int nIn, int nOut)
{
    mInputsConnected.store(nIn);
    mOutputsConnected.store(nOut);
}

bool IPlugProcessor::IsInAudioCallback()
{
    return tInAudioCallback;
}

IPlugProcessor::AudioCallbackScope::AudioCallbackScope() : mWasInAudioCallback(tInAudioCallback)
{
    tInAudioCallback = true;
}

IPlugProcessor::AudioCallbackScope::~AudioCallbackScope()
{
    // The flag is restored rather than cleared, so leaving an inner scope keeps an enclosing one
    // marked.
    tInAudioCallback = mWasInAudioCallback;
}
