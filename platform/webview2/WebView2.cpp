/*
 * Implements the recording WebView2 objects: CoreWebView2, its Settings and the Controller append
 * one line per call to a shared CallLog and keep what they were given. A test raises events with
 * raise, which calls the handlers registered on that view. Handlers are kept per event in
 * registration order. Each add returns a token from one counter shared by all event kinds.
 */
#include "platform/webview2/WebView2.h"

#include <cstring>

namespace webview2 {

HRESULT WebMessageReceivedEventArgs::get_WebMessageAsJson(char16_t** json) const {
    // Counts the terminating zero: a json_ of "{}" has 2 UTF-16 units, so 3 × 2 = 6 bytes are
    // allocated and copied.
    const std::size_t bytes = (json_.size() + 1) * sizeof(char16_t);
    *json = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    // On allocation failure *json is null and nothing is copied.
    if (!*json) return E_FAIL;
    std::memcpy(*json, json_.c_str(), bytes);
    return S_OK;
}

void Settings::record(const char* name, bool on) {
    // Writes lines such as "Settings.put_IsScriptEnabled(true)" to the view's log.
    log_->push_back(std::string("Settings.") + name + (on ? "(true)" : "(false)"));
}

void Settings::put_IsScriptEnabled(bool on) { record("put_IsScriptEnabled", on); }
void Settings::put_AreDefaultScriptDialogsEnabled(bool on) { record("put_AreDefaultScriptDialogsEnabled", on); }
void Settings::put_IsWebMessageEnabled(bool on) { record("put_IsWebMessageEnabled", on); }
void Settings::put_AreDefaultContextMenusEnabled(bool on) { record("put_AreDefaultContextMenusEnabled", on); }
void Settings::put_AreDevToolsEnabled(bool on) { record("put_AreDevToolsEnabled", on); }

CoreWebView2::CoreWebView2(std::shared_ptr<CallLog> log, bool offersRevision4)
    : log_(log), offersRevision4_(offersRevision4), settings_(std::move(log)) {}

void CoreWebView2::AddScriptToExecuteOnDocumentCreated(const std::u16string& script,
                                                       const std::function<HRESULT()>& completed) {
    log_->push_back("AddScriptToExecuteOnDocumentCreated");
    documentScripts_.push_back(script);
    // The completion runs synchronously before this returns and its HRESULT is discarded; an empty
    // function is skipped.
    if (completed) completed();
}

void CoreWebView2::NavigateToString(const std::u16string& html) {
    log_->push_back("NavigateToString");
    navigatedStrings_.push_back(html);
}

void CoreWebView2::ExecuteScript(const std::u16string& script) {
    log_->push_back("ExecuteScript");
    executedScripts_.push_back(script);
}

template <class Args>
EventToken CoreWebView2::add(std::vector<EventHandler<Args>>& handlers, EventHandler<Args> handler, const char* name) {
    log_->push_back(name);
    handlers.push_back(std::move(handler));
    // Post-increment hands out the current value, so no two adds on one view get the same token,
    // whatever the event.
    return nextToken_++;
}

template <class Args>
HRESULT CoreWebView2::raiseTo(std::vector<EventHandler<Args>>& handlers, Args& args) {
    // With no handlers this returns S_OK.
    HRESULT result = S_OK;
    for (auto& handler : handlers) {
        // Every handler runs even after one fails; any result other than S_OK makes the whole
        // raise E_FAIL. Handlers returning S_OK, S_FALSE, S_OK all run and give E_FAIL.
        if (handler(this, &args) != S_OK) result = E_FAIL;
    }
    return result;
}

EventToken CoreWebView2::add_WebMessageReceived(EventHandler<WebMessageReceivedEventArgs> handler) {
    return add(messageHandlers_, std::move(handler), "add_WebMessageReceived");
}
EventToken CoreWebView2::add_NavigationStarting(EventHandler<NavigationStartingEventArgs> handler) {
    return add(navigationStartingHandlers_, std::move(handler), "add_NavigationStarting");
}
EventToken CoreWebView2::add_NavigationCompleted(EventHandler<NavigationCompletedEventArgs> handler) {
    return add(navigationCompletedHandlers_, std::move(handler), "add_NavigationCompleted");
}
EventToken CoreWebView2::add_NewWindowRequested(EventHandler<NewWindowRequestedEventArgs> handler) {
    return add(newWindowHandlers_, std::move(handler), "add_NewWindowRequested");
}
EventToken CoreWebView2::add_DownloadStarting(EventHandler<DownloadStartingEventArgs> handler) {
    return add(downloadHandlers_, std::move(handler), "add_DownloadStarting");
}

HRESULT CoreWebView2::raise(WebMessageReceivedEventArgs& args) { return raiseTo(messageHandlers_, args); }
HRESULT CoreWebView2::raise(NavigationStartingEventArgs& args) { return raiseTo(navigationStartingHandlers_, args); }
HRESULT CoreWebView2::raise(NavigationCompletedEventArgs& args) { return raiseTo(navigationCompletedHandlers_, args); }
HRESULT CoreWebView2::raise(NewWindowRequestedEventArgs& args) { return raiseTo(newWindowHandlers_, args); }
HRESULT CoreWebView2::raise(DownloadStartingEventArgs& args) { return raiseTo(downloadHandlers_, args); }

void Controller::put_IsVisible(bool visible) {
    log_->push_back(visible ? "Controller.put_IsVisible(true)" : "Controller.put_IsVisible(false)");
    visible_ = visible;
}

void Controller::put_Bounds(Rect bounds) {
    log_->push_back("Controller.put_Bounds");
    bounds_ = bounds;
}

void Controller::put_DefaultBackgroundColor(Color color) {
    // The log line uses the Controller2 prefix, unlike the other Controller calls.
    log_->push_back("Controller2.put_DefaultBackgroundColor");
    background_ = color;
}

}  // namespace webview2
