#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/framework/IParam.h"
#include "platform/framework/IPlugConstants.h"

// The editor's view of a plug-in: its parameters, the parameter values waiting to be shown, and the callbacks
// the editor side delivers.
class IEditorDelegate {
public:
    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate() = default;
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    int NParams() const { return static_cast<int>(mParams.size()); }
    IParam* GetParam(int idx) { return ValidParamIdx(idx) ? mParams[idx].get() : nullptr; }
    const IParam* GetParam(int idx) const { return ValidParamIdx(idx) ? mParams[idx].get() : nullptr; }
    bool ValidParamIdx(int idx) const { return idx >= 0 && idx < NParams(); }

    // Any thread, never blocks or allocates: the latest real value of a parameter waits for the editor. Values
    // queued for one parameter before the editor takes them collapse into the last.
    void QueueParameterValueForEditor(int idx, double value);
    // Main thread: hands each waiting (index, real value) to send, in index order, and forgets it.
    template <typename Send>
    void TakeQueuedParameterValues(Send&& send)
    {
        for (int i = 0; i < NParams(); ++i) {
            if (mPendingForEditor[i].pending.exchange(false)) {
                send(i, mPendingForEditor[i].value.load());
            }
        }
    }
    // After a restore or recall the editor shows every value again.
    virtual void SendAllParameterValuesToEditor();

    virtual void OnEditorOpened() {}
    virtual void OnEditorClosed() {}
    virtual void OnEditorParamChange(int /*paramIdx*/, EParamSource /*source*/) {}

private:
    struct PendingValue {
        std::atomic<bool> pending{false};
        std::atomic<double> value{0.0};
    };

    std::vector<std::unique_ptr<IParam>> mParams;
    std::unique_ptr<PendingValue[]> mPendingForEditor;
};
