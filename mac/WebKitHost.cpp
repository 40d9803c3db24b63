/*
 * Builds and drives the macOS web view for one editor. OpenWebView fills a configuration with the
 * message handler, preferences and the three user scripts, builds the view from it, keeps the view
 * and the delegates it was given, then tells the owner the view is ready. The page's IPlugSendMsg
 * posts to the handler named "callback", whose messages reach the owner as JSON through
 * OnScriptMessage. LoadHTML, EvaluateJavaScript and SetWebViewBounds do nothing until OpenWebView
 * has stored the view.
 */
#include "mac/WebKitHost.h"

#include <iostream>

namespace {

// Joins the pieces, each followed by its count of spaces: {{"a", 2}, {"b", 0}} gives "a  b".
std::string joinedBy(std::initializer_list<std::pair<const char*, int>> piecesAndBlanksAfter) {
    std::string text;
    for (const auto& [piece, blanks] : piecesAndBlanksAfter) text += piece + std::string(blanks, ' ');
    return text;
}

// Forwards to the host; the web view and its content controller hold these, the host owns them.
class HostScriptMessageHandler : public webkit::ScriptMessageHandler {
public:
    explicit HostScriptMessageHandler(WebKitHost& host) : host_(host) {}
    void didReceiveScriptMessage(const webkit::ScriptMessage& message) override { host_.OnScriptMessage(message); }

private:
    WebKitHost& host_;
};

class HostNavigationDelegate : public webkit::NavigationDelegate {
public:
    explicit HostNavigationDelegate(WebKitHost& host) : host_(host) {}
    void didFinishNavigation() override { host_.OnNavigationFinished(); }

private:
    WebKitHost& host_;
};

class HostUIDelegate : public webkit::UIDelegate {};

}  // namespace

// The first script defines IPlugSendMsg at document start, so the third, also injected then, can
// call it when its timer fires after the load event.
const webkit::UserScript kWebKitUserScripts[3] = {
    {"function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }",
     webkit::UserScriptInjectionTime::AtDocumentStart, true},
    {joinedBy({{"var meta = document.createElement('meta'); meta.name = 'viewport';", 32},
               {"meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, "
                "shrink-to-fit=YES';",
                32},
               {"var head = document.getElementsByTagName('head')[0];", 32},
               {"head.appendChild(meta);", 0}}),
     webkit::UserScriptInjectionTime::AtDocumentEnd, true},
    {joinedBy({{"window.addEventListener('load', function() { setTimeout(function() {", 33},
               {"console.log(\"sending JSREADY\");", 33},
               {"IPlugSendMsg({'msg': 'JSREADY'})", 31},
               {"}, 100)});", 0}}),
     webkit::UserScriptInjectionTime::AtDocumentStart, true},
};

std::shared_ptr<webkit::WebView> WebKitHost::OpenWebView(float x, float y, float width, float height) {
    auto configuration = std::make_shared<webkit::WebViewConfiguration>();
    auto preferences = std::make_shared<webkit::Preferences>();
    auto contentController = std::make_shared<webkit::UserContentController>();
    configuration->setUserContentController(contentController);

    configuration->setValue(true, "allowUniversalAccessFromFileURLs");

    // Kept in a member so the handler lives as long as the host it forwards to.
    scriptMessageHandler_ = std::make_shared<HostScriptMessageHandler>(*this);
    contentController->addScriptMessageHandler(scriptMessageHandler_, "callback");

    if (owner_.GetEnableDevTools()) preferences->setValue(true, "developerExtrasEnabled");
    preferences->setValue(true, "DOMPasteAllowed");
    preferences->setValue(true, "javaScriptCanAccessClipboard");
    configuration->setPreferences(preferences);

    // Everything goes into the configuration before the web view is built from it.
    for (const webkit::UserScript& script : kWebKitUserScripts) contentController->addUserScript(script);

    auto webView = std::make_shared<webkit::WebView>(webkit::Frame{x, y, width, height}, configuration);
    if (!owner_.IsOpaque()) webView->setValue(false, "drawsBackground");
    webView->setAllowsMagnification(false);

    navigationDelegate_ = std::make_shared<HostNavigationDelegate>(*this);
    uiDelegate_ = std::make_shared<HostUIDelegate>();
    webView->setNavigationDelegate(navigationDelegate_);
    webView->setUIDelegate(uiDelegate_);

    // Stored before OnWebViewReady, so the owner may call LoadHTML or EvaluateJavaScript from that
    // callback and reach this view.
    configuration_ = configuration;
    webView_ = webView;

    owner_.OnWebViewReady();
    return webView;
}

void WebKitHost::LoadHTML(const std::string& html) {
    if (webView_) webView_->loadHTMLString(html, std::nullopt);
}

void WebKitHost::EvaluateJavaScript(const std::string& script) {
    // A script sent while a page loads is dropped, not queued, and the caller is not told; nothing
    // runs before the view exists either.
    if (webView_ && !webView_->isLoading()) webView_->evaluateJavaScript(script);
}

void WebKitHost::SetWebViewBounds(int x, int y, int width, int height) {
    if (webView_) {
        webView_->setFrame({static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                            static_cast<float>(height)});
    }
}

void WebKitHost::OnScriptMessage(const webkit::ScriptMessage& message) {
    // Only the handler registered in OpenWebView is answered; messages under other names are
    // ignored.
    if (message.name != "callback") return;
    // Serialising anything but an object or array of plain values would raise inside the host.
    if (!webkit::IsValidJSONObject(message.body)) return;
    owner_.OnMessageFromWebView(webkit::DataWithJSONObject(message.body, webkit::kJSONWritingPrettyPrinted));
}

void WebKitHost::OnNavigationFinished() {
    std::cout << "didFinishNavigation called - waiting for JSREADY message from JavaScript" << std::endl;
}
