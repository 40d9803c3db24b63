// How the macOS editor's web view takes scripts and sizes: every script through the page-script queue, which holds
// them until a page has announced itself; sizes in points, unscaled.
#include "platform/framework/WebViewEditorDelegate.h"

#include "platform/webkit/MainThread.h"

void WebViewEditorDelegate::DeliverScript(const std::string& script) { EvaluateScriptWhenReady(script); }

PageScriptQueue::MainThread WebViewEditorDelegate::PlatformMainThread()
{
    return {webkit::IsMainThread, webkit::DispatchAsyncOnMain};
}

void WebViewEditorDelegate::ReleaseHeldScripts() { FlushPendingScripts(); }

void WebViewEditorDelegate::ResizeEditorFromPage(int width, int height)
{
    mEditorViewFrame = {0, 0, width, height};
    if (mWebView) {
        mWebView->SetWebViewBounds(0, 0, width, height);
    }
    EditorResize(width, height, true);
}

// The macOS page sends no key messages; one that arrives anyway is not handled.
bool WebViewEditorDelegate::OnPageKeyDown(const IKeyPress& /*key*/) { return false; }

bool WebViewEditorDelegate::OnPageKeyUp(const IKeyPress& /*key*/) { return false; }
