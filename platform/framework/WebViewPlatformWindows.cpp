// How the Windows editor's web view takes scripts and sizes: straight to WebView2, scaled to the display.
#include "platform/framework/WebViewEditorDelegate.h"

#include "platform/win32/Win32.h"

#include <cmath>

void WebViewEditorDelegate::DeliverScript(const std::string& script)
{
    if (mWebView) {
        mWebView->EvaluateJavaScript(script);
    }
}

// Scripts are sent on the main thread here, so the queue's hand-over is never needed.
PageScriptQueue::MainThread WebViewEditorDelegate::PlatformMainThread()
{
    return {[] { return true; }, [](std::function<void()> task) { task(); }};
}

void WebViewEditorDelegate::ReleaseHeldScripts() {}

void WebViewEditorDelegate::ResizeEditorFromPage(int width, int height)
{
    // Page pixels to screen pixels; a size beyond any int is no size at all.
    const double scaledWidth = std::trunc(width * mScreenScale);
    const double scaledHeight = std::trunc(height * mScreenScale);
    if (!(std::fabs(scaledWidth) <= 2147483647.0 && std::fabs(scaledHeight) <= 2147483647.0)) {
        return;
    }
    const int w = static_cast<int>(scaledWidth);
    const int h = static_cast<int>(scaledHeight);
    if (mWebView) {
        mWebView->SetWebViewBounds(0, 0, w, h);
    }
    EditorResize(w, h, true);
}

// The host window already gets its space-bar key-down from the page's "kp32" message; this one goes to the posting
// thread's own queue (no window), as the editor has always done.
bool WebViewEditorDelegate::OnPageKeyDown(const IKeyPress& key)
{
    if (key.VK != static_cast<int>(VK_SPACE)) {
        return false;
    }
    PostMessageA(nullptr, WM_KEYDOWN, VK_SPACE, 0);
    return true;
}

bool WebViewEditorDelegate::OnPageKeyUp(const IKeyPress& /*key*/) { return true; }
