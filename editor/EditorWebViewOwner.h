#pragma once

#include "editor/WebViewOwner.h"
#include "platform/framework/WebViewEditorDelegate.h"

// The editor delegate as the platform web-view hosts see it: an opaque web view without developer tools that
// allows every navigation of its own page and no download.
class EditorWebViewOwner : public WebViewOwner {
public:
    explicit EditorWebViewOwner(WebViewEditorDelegate& editor) : editor_(editor) {}

    bool GetEnableDevTools() const override { return false; }
    bool IsOpaque() const override { return true; }
    void OnMessageFromWebView(const std::string& json) override { editor_.DispatchPageMessage(json); }
    void OnWebContentLoaded() override { editor_.OnWebContentLoaded(); }
    void OnWebViewReady() override { editor_.OnWebViewReady(); }
    bool OnCanNavigateToURL(const std::string&) override { return true; }
    bool OnCanDownloadMIMEType(const std::string&) override { return false; }

private:
    WebViewEditorDelegate& editor_;
};
