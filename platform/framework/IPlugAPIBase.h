#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/framework/IPluginBase.h"

// The plug-in as the host interfaces see it: parameter changes arriving from the host or the editor, and
// parameter changes the plug-in reports back to the host.
class IPlugAPIBase : public IPluginBase {
public:
    explicit IPlugAPIBase(const Config& config);

    // Any thread, never blocks or allocates: the host learns a parameter's new normalised value.
    void InformHostOfParamChange(int idx, double normalizedValue);
    // What the host was last told about a parameter (a negative value when nothing yet), and how many
    // notices it has had in all.
    double GetLastValueReportedToHost(int idx) const;
    long NHostNotifications() const { return mHostNotifications.load(); }

    // A host's automation: the parameter takes the normalised value (rounded, clamped), then the change callback.
    // As with the editor's changes below, a value that leaves the stored one as it was is no change: the callback
    // is skipped, so that re-sending a setting (a click on the selected type) cannot re-run its rules.
    void SetParameterValueFromHost(int idx, double normalizedValue, int sampleOffset = 0);
    // A change made in the editor: stored, reported to the host as received, then the change callback and the
    // editor notice.
    void SetParameterValueFromEditor(int idx, double normalizedValue);
    // A user gesture on a parameter, as the host sees it (in AAX, the parameter's touch and release).
    void BeginInformHostOfParamChange(int idx);
    void EndInformHostOfParamChange(int idx);
    bool IsParamTouched(int idx) const { return ValidParamIdx(idx) && mTouched[idx].load(); }

    // What the page asks for goes to the host the same way.
    void SetParameterValueFromUI(int idx, double normalizedValue) override { SetParameterValueFromEditor(idx, normalizedValue); }
    void BeginInformHostOfParamChangeFromUI(int idx) override { BeginInformHostOfParamChange(idx); }
    void EndInformHostOfParamChangeFromUI(int idx) override { EndInformHostOfParamChange(idx); }

    // The host's name for the track that holds the plug-in; empty when it gave none.
    void SetTrackName(const std::string& name) { mTrackName = name; }
    const std::string& GetTrackName() const { return mTrackName; }

private:
    std::unique_ptr<std::atomic<double>[]> mReportedToHost;
    std::unique_ptr<std::atomic<bool>[]> mTouched;
    std::atomic<long> mHostNotifications{0};
    std::string mTrackName;
};
