#include "editor/WebView2Host.h"

#include "editor/WebAddress.h"

namespace {

// The host's space-bar command (play and stop) keeps working while the editor has the keyboard focus: a press of
// the space bar goes on to the host, once per press (an auto-repeat would start and stop the transport over and
// over), unless the focus is in a field that takes typing. No other key leaves the page.
const std::u16string kSpaceBarForHost =
    u"e.keyCode == 32 && !(function(f) { return !!f && (f.isContentEditable || f.tagName == 'TEXTAREA' || "
    u"(f.tagName == 'INPUT' && !/^(checkbox|radio|button|submit|reset|range|color|file|image|hidden)$/.test(f.type)));"
    u" })(document.activeElement)";

// A space bar that goes to the host does nothing in the page: on a focused button, radio or select it would also
// act there (RESET pressed again, the type changed). Its repeats are kept from the page as well, though not sent;
// a key-up never repeats.
std::u16string keyScript(const std::u16string& event, const std::u16string& post) {
    return u"document.addEventListener('" + event + u"', function(e) { if(" + kSpaceBarForHost +
           u") { e.preventDefault(); if(!e.repeat) { IPlugSendMsg(" + post + u"); } }});";
}

std::u16string keyMessage(const char16_t* isUp) {
    return u"{'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, 'A': e.altKey, "
           u"'isUp': " + std::u16string(isUp) + u"}";
}

}  // namespace

const std::u16string kWebView2DocumentScripts[4] = {
    u"function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};",
    keyScript(u"keydown", keyMessage(u"false")),
    keyScript(u"keydown", u"'kp32'"),
    keyScript(u"keyup", keyMessage(u"true")),
};

HRESULT WebView2Host::OnControllerCreated(HRESULT, std::shared_ptr<webview2::Controller> controller) {
    if (controller) {
        controller_ = std::move(controller);
        coreWebView_ = controller_->get_CoreWebView2();
    }
    if (!coreWebView_) return S_OK;

    controller_->put_IsVisible(showOnLoad_);

    webview2::Settings* settings = coreWebView_->get_Settings();
    settings->put_IsScriptEnabled(true);
    settings->put_AreDefaultScriptDialogsEnabled(true);
    settings->put_IsWebMessageEnabled(true);
    settings->put_AreDefaultContextMenusEnabled(owner_.GetEnableDevTools());
    settings->put_AreDevToolsEnabled(owner_.GetEnableDevTools());

    for (const std::u16string& script : kWebView2DocumentScripts) {
        coreWebView_->AddScriptToExecuteOnDocumentCreated(script, [] { return S_OK; });
    }

    registerEventHandlers();

    if (!owner_.IsOpaque()) {
        if (webview2::Controller2* controller2 = controller_->QueryController2()) {
            controller2->put_DefaultBackgroundColor({0, 0, 0, 0});
        }
    }
    controller_->put_Bounds(bounds_);

    owner_.OnWebViewReady();
    return S_OK;
}

void WebView2Host::registerEventHandlers() {
    webMessageReceivedToken_ = coreWebView_->add_WebMessageReceived(
        [this](webview2::CoreWebView2* sender, webview2::WebMessageReceivedEventArgs* args) {
            return OnWebMessageReceived(sender, args);
        });

    navigationStartingToken_ = coreWebView_->add_NavigationStarting(
        [this](webview2::CoreWebView2*, webview2::NavigationStartingEventArgs* args) {
            if (!owner_.OnCanNavigateToURL(WideCharToUtf8(args->get_Uri()))) args->put_Cancel(true);
            return S_OK;
        });

    navigationCompletedToken_ = coreWebView_->add_NavigationCompleted(
        [this](webview2::CoreWebView2*, webview2::NavigationCompletedEventArgs* args) {
            if (args->get_IsSuccess()) owner_.OnWebContentLoaded();
            return S_OK;
        });

    // The web view opens no window of its own. Only web addresses go to the shell: anything else (file:, UNC
    // paths, custom schemes) could start a program.
    newWindowRequestedToken_ = coreWebView_->add_NewWindowRequested(
        [this](webview2::CoreWebView2*, webview2::NewWindowRequestedEventArgs* args) {
            args->put_Handled(true);
            const std::u16string& uri = args->get_Uri();
            if (IsWebAddress(WideCharToUtf8(uri)) && InternetGetConnectedState()) {
                ShellExecuteW(parentWindow_, u"open", uri, SW_SHOWNORMAL);
            }
            return S_OK;
        });

    if (webview2::CoreWebView2_4* revision4 = coreWebView_->QueryRevision4()) {
        downloadStartingToken_ = revision4->add_DownloadStarting(
            [this](webview2::CoreWebView2*, webview2::DownloadStartingEventArgs* args) {
                args->put_Handled(true);
                if (!owner_.OnCanDownloadMIMEType(args->get_MimeType())) args->put_Cancel(true);
                return S_OK;
            });
    }
}

HRESULT WebView2Host::OnWebMessageReceived(webview2::CoreWebView2*, webview2::WebMessageReceivedEventArgs* args) {
    char16_t* json = nullptr;
    args->get_WebMessageAsJson(&json);
    const std::string text = json ? WideCharToUtf8(json) : std::string();
    if (text == "\"kp32\"") {
        PostMessageA(parentWindow_, WM_KEYDOWN, VK_SPACE, 0);
    } else {
        owner_.OnMessageFromWebView(text);
    }
    CoTaskMemFree(json);
    return S_OK;
}

void WebView2Host::LoadHTML(const std::string& html) {
    if (coreWebView_) coreWebView_->NavigateToString(Utf8ToWideChar(html));
}

void WebView2Host::EvaluateJavaScript(const std::string& script) {
    if (coreWebView_) coreWebView_->ExecuteScript(Utf8ToWideChar(script));
}

void WebView2Host::SetWebViewBounds(int x, int y, int width, int height) {
    bounds_ = {x, y, x + width, y + height};
    if (coreWebView_) controller_->put_Bounds(bounds_);
}
