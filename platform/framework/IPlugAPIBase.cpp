/*
 * Routes parameter changes between host and editor on top of the plug-in base. Host automation
 * sets the stored value, runs the change callback only when the value moved, and then queues the
 * stored value for the editor. Editor changes are stored, recorded as reported to the host,
 * counted and announced. Per-parameter atomic slots hold the last reported value and whether a
 * gesture is in progress, so any thread may read them.
 */
#include "platform/framework/IPlugAPIBase.h"

IPlugAPIBase::IPlugAPIBase(const Config& config)
    : IPluginBase(config),
      mReportedToHost(std::make_unique<std::atomic<double>[]>(NParams())),
      mTouched(std::make_unique<std::atomic<bool>[]>(NParams()))
{
    for (int i = 0; i < NParams(); ++i) {
        // -1.0 marks a parameter never reported, the same value GetLastValueReportedToHost returns
        // for an invalid index.
        mReportedToHost[i].store(-1.0);
        mTouched[i].store(false);
    }
}

void IPlugAPIBase::InformHostOfParamChange(int idx, double normalizedValue)
{
    if (!ValidParamIdx(idx)) {
        return;
    }
    mReportedToHost[idx].store(normalizedValue);
    mHostNotifications.fetch_add(1);
}

double IPlugAPIBase::GetLastValueReportedToHost(int idx) const
{
    return ValidParamIdx(idx) ? mReportedToHost[idx].load() : -1.0;
}

void IPlugAPIBase::SetParameterValueFromHost(int idx, double normalizedValue, int sampleOffset)
{
    if (!ValidParamIdx(idx)) {
        return;
    }
    if (GetParam(idx)->SetNormalized(normalizedValue)) {
        OnParameterChanged(idx, kParamSourceHost, sampleOffset);
    }
    // Queued even when SetNormalized reported no change, so the editor still receives the value as
    // stored after rounding and clamping.
    QueueParameterValueForEditor(idx, GetParam(idx)->Value());
}

void IPlugAPIBase::SetParameterValueFromEditor(int idx, double normalizedValue)
{
    if (!ValidParamIdx(idx)) {
        return;
    }
    const bool changed = GetParam(idx)->SetNormalized(normalizedValue);
    // The host is told the value as received from the editor, before the parameter rounds or
    // clamps it, and whether or not it changed the stored value.
    InformHostOfParamChange(idx, normalizedValue);
    if (changed) {
        OnParameterChanged(idx, kParamSourceEditor, -1);
    }
    OnEditorParamChange(idx, kParamSourceEditor);
}

void IPlugAPIBase::BeginInformHostOfParamChange(int idx)
{
    if (ValidParamIdx(idx)) {
        mTouched[idx].store(true);
    }
}

void IPlugAPIBase::EndInformHostOfParamChange(int idx)
{
    if (ValidParamIdx(idx)) {
        mTouched[idx].store(false);
    }
}
