/*
 * Wraps one plug-in instance and forwards each host call to it, checking channel and format
 * arguments before they reach the plug-in.
 */
#include "platform/framework/HostSession.h"

#include <cmath>

std::unique_ptr<HostSession> HostSession::Create(const InstanceInfo& info)
{
    // The session takes ownership of whatever the factory returns.
    std::unique_ptr<PluginFlavourBase> plugin(CreatePluginInstance(info));
    if (!plugin) {
        return nullptr;
    }
    return std::make_unique<HostSession>(std::move(plugin));
}

HostSession::HostSession(std::unique_ptr<PluginFlavourBase> plugin) : mPlugin(std::move(plugin)) {}

bool HostSession::ConnectChannels(int nIn, int nOut)
{
    // The support check comes first, so a refused pair leaves the connections as they were.
    if (!mPlugin->IsChannelIOSupported(nIn, nOut)) {
        return false;
    }
    mPlugin->SetChannelConnections(nIn, nOut);
    return true;
}

bool HostSession::SetFormat(double sampleRate, int maxBlockSize)
{
    // isfinite also refuses NaN, which would pass the <= test.
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maxBlockSize < 1) {
        return false;
    }
    mPlugin->SetSampleRate(sampleRate);
    mPlugin->SetBlockSize(maxBlockSize);
    return true;
}

void HostSession::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
    // Lives until the block returns, so the whole call is marked as audio work.
    IPlugProcessor::AudioCallbackScope audioWork;
    mPlugin->ProcessAudioBlock(inputs, outputs, nFrames);
}

void HostSession::SetParameterReal(int idx, double value)
{
    // An unknown index is ignored, and the callback runs only when Set reports that the stored
    // value changed.
    if (IParam* param = mPlugin->GetParam(idx)) {
        if (param->Set(value)) {
            mPlugin->OnParameterChanged(idx, kParamSourceHost, 0);
        }
    }
}

void HostSession::SetParameterOnAudioThread(int idx, double normalizedValue)
{
    IPlugProcessor::AudioCallbackScope audioWork;
    mPlugin->SetParameterValueFromHost(idx, normalizedValue);
}
