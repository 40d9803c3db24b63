#pragma once

#include "editor/WebViewOwner.h"
#include "platform/framework/IWebViewImpl.h"
#include "platform/webview2/WebView2.h"

#include <memory>
#include <string>

// The scripts added to every document of the Windows web view, in the order they are added: the page's send
// function, then the key scripts that pass the space bar on to the plug-in and the host.
extern const std::u16string kWebView2DocumentScripts[4];

// The Windows web-view host of one open editor: sets up the WebView2 controller it is given, passes page messages
// on (turning the page's "kp32" into a space-bar key-down for the host window), and loads and runs what the editor
// sends. Lives as long as the web view; its handlers refer to it.
class WebView2Host : public IWebViewImpl {
public:
    WebView2Host(WebViewOwner& owner, HWND parentWindow, webview2::Rect bounds)
        : owner_(owner), parentWindow_(parentWindow), bounds_(bounds) {}

    HRESULT OnControllerCreated(HRESULT result, std::shared_ptr<webview2::Controller> controller);
    HRESULT OnWebMessageReceived(webview2::CoreWebView2* sender, webview2::WebMessageReceivedEventArgs* args);

    // All three do nothing while no web view exists.
    void LoadHTML(const std::string& html) override;
    void EvaluateJavaScript(const std::string& script) override;
    void SetWebViewBounds(int x, int y, int width, int height) override;

private:
    void registerEventHandlers();

    WebViewOwner& owner_;
    HWND parentWindow_;
    webview2::Rect bounds_;
    bool showOnLoad_ = true;
    std::shared_ptr<webview2::Controller> controller_;
    std::shared_ptr<webview2::CoreWebView2> coreWebView_;
    webview2::EventToken webMessageReceivedToken_ = 0;
    webview2::EventToken navigationStartingToken_ = 0;
    webview2::EventToken navigationCompletedToken_ = 0;
    webview2::EventToken newWindowRequestedToken_ = 0;
    webview2::EventToken downloadStartingToken_ = 0;
};
