#pragma once

#include "editor/WebViewOwner.h"
#include "platform/framework/IWebViewImpl.h"
#include "platform/webkit/WebKit.h"

#include <memory>
#include <string>

// The user scripts added to every macOS web view, in the order they are added: the page's send function, the
// viewport that stops zooming, and the announcement "JSREADY" 100 ms after the page's load event.
extern const webkit::UserScript kWebKitUserScripts[3];

// The macOS web-view host of one open editor: creates and configures the web view, passes the page's messages to
// the owner, and loads and runs what the editor sends. The end of a navigation is only logged: the page announces
// itself with "JSREADY" once its load event has passed.
class WebKitHost : public IWebViewImpl {
public:
    explicit WebKitHost(WebViewOwner& owner) : owner_(owner) {}

    std::shared_ptr<webkit::WebView> OpenWebView(float x, float y, float width, float height);
    void LoadHTML(const std::string& html) override;
    // Main thread only. Dropped while there is no web view or it is loading a page.
    void EvaluateJavaScript(const std::string& script) override;
    void SetWebViewBounds(int x, int y, int width, int height) override;

    // A page message: its body goes to the owner as JSON text. A body that has no JSON form is ignored.
    void OnScriptMessage(const webkit::ScriptMessage& message);
    void OnNavigationFinished();

private:
    WebViewOwner& owner_;
    std::shared_ptr<webkit::WebViewConfiguration> configuration_;
    std::shared_ptr<webkit::WebView> webView_;
    std::shared_ptr<webkit::ScriptMessageHandler> scriptMessageHandler_;
    std::shared_ptr<webkit::NavigationDelegate> navigationDelegate_;
    std::shared_ptr<webkit::UIDelegate> uiDelegate_;
};
