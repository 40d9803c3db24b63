#pragma once

#include <string>

// What a platform web-view host asks of the web view that owns it: two flags read at set-up, and the callbacks
// through which page messages, navigation and readiness come back. All calls arrive on the main thread.
class WebViewOwner {
public:
    virtual ~WebViewOwner() = default;

    virtual bool GetEnableDevTools() const = 0;
    virtual bool IsOpaque() const = 0;

    // A message posted by the page, as UTF-8 JSON text.
    virtual void OnMessageFromWebView(const std::string& json) = 0;
    // The page has loaded and its scripts have run.
    virtual void OnWebContentLoaded() = 0;
    // A new web view exists and is set up; the page can now be loaded into it.
    virtual void OnWebViewReady() = 0;
    virtual bool OnCanNavigateToURL(const std::string& url) = 0;
    virtual bool OnCanDownloadMIMEType(const std::string& mimeType) = 0;
};
