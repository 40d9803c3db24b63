#pragma once

#include <string>

// The platform's web view as the editor delegate drives it. Each platform's editor start-up implements it (WebView2
// on Windows, WKWebView on macOS); tests use a recording fake. It lives while the editor window is open.
class IWebViewImpl {
public:
    virtual ~IWebViewImpl() = default;

    // Runs the script in the page later, in submission order, without a result. What cannot run is dropped.
    virtual void EvaluateJavaScript(const std::string& script) = 0;
    // Loads a page from a string, with no base address.
    virtual void LoadHTML(const std::string& html) = 0;
    // The web view's rectangle inside the editor window, in pixels.
    virtual void SetWebViewBounds(int x, int y, int width, int height) = 0;
};
