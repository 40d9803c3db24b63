#include "platform/framework/IEditorDelegate.h"

IEditorDelegate::IEditorDelegate(int nParams)
{
    const int count = nParams > 0 ? nParams : 0;
    mParams.reserve(count);
    for (int i = 0; i < count; ++i) {
        mParams.push_back(std::make_unique<IParam>());
    }
    mPendingForEditor = std::make_unique<PendingValue[]>(count);
}

void IEditorDelegate::QueueParameterValueForEditor(int idx, double value)
{
    if (!ValidParamIdx(idx)) {
        return;
    }
    // Value first, flag second: the editor that sees the flag sees this value or a later one.
    mPendingForEditor[idx].value.store(value);
    mPendingForEditor[idx].pending.store(true);
}

void IEditorDelegate::SendAllParameterValuesToEditor()
{
    for (int i = 0; i < NParams(); ++i) {
        QueueParameterValueForEditor(i, mParams[i]->Value());
    }
}
