#pragma once

#include <functional>
#include <utility>

#include "platform/framework/IEditorDelegate.h"

// The editor delegate of a plug-in whose editor is a web page.
class WebViewEditorDelegate : public IEditorDelegate {
public:
    using EditorInitFunc = std::function<void()>;

    explicit WebViewEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

    // Run each time a new web view is ready to load the page.
    void SetEditorInitFunc(EditorInitFunc func) { mEditorInitFunc = std::move(func); }
    const EditorInitFunc& GetEditorInitFunc() const { return mEditorInitFunc; }

    // A tagged message from the page.
    virtual bool OnMessageFromPage(int /*msgTag*/, int /*ctrlTag*/, int /*dataSize*/, const void* /*data*/)
    {
        return false;
    }
    // The idle timer, on the main thread, whether or not the editor is open.
    virtual void OnIdleTick() {}

private:
    EditorInitFunc mEditorInitFunc;
};
