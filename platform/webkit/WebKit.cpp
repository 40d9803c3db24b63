/*
 * Each recording object appends a text line per call to one process-wide log and keeps what it was
 * given for a test to read back. The log is a function-local static with its own mutex, created on
 * first use; RecordedCalls copies it and ResetRecordedCalls empties it. WebView's own mutex guards
 * only its loading flag and its evaluated-script list.
 */
#include "platform/webkit/WebKit.h"

#include <mutex>

namespace webkit {
namespace {

struct Recording {
    std::mutex lock;
    std::vector<std::string> calls;
};

Recording& recording() {
    static Recording instance;
    return instance;
}

void recordCall(std::string call) {
    std::lock_guard<std::mutex> guard(recording().lock);
    recording().calls.push_back(std::move(call));
}

}  // namespace

std::vector<std::string> RecordedCalls() {
    std::lock_guard<std::mutex> guard(recording().lock);
    // Returns a copy, so the caller can read it while others keep recording.
    return recording().calls;
}

void ResetRecordedCalls() {
    std::lock_guard<std::mutex> guard(recording().lock);
    recording().calls.clear();
}

void UserContentController::addUserScript(UserScript script) {
    recordCall("addUserScript");
    scripts_.push_back(std::move(script));
}

void UserContentController::addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                                    const std::string& name) {
    recordCall("addScriptMessageHandler " + name);
    // Handlers are appended, so registering the same name twice keeps both.
    handlers_.emplace_back(name, std::move(handler));
}

void UserContentController::post(const ScriptMessage& message) {
    // A name with no handler drops the message; several handlers under one name each receive it,
    // in registration order.
    for (const auto& [name, handler] : handlers_) {
        if (name == message.name) handler->didReceiveScriptMessage(message);
    }
}

void KeyValueSettings::setValue(bool value, const std::string& key) {
    // The line carries the owner name, so setValue(true, "k") on a WebView logs "WebView.setValue
    // k=YES".
    recordCall(owner_ + ".setValue " + key + (value ? "=YES" : "=NO"));
    values_.emplace_back(key, value);
}

std::optional<bool> KeyValueSettings::value(const std::string& key) const {
    std::optional<bool> found;
    for (const auto& [name, value] : values_) {
        // The loop does not stop at the first match, so the last setting wins: true then false for
        // "a" gives false. A key never set gives an empty optional.
        if (name == key) found = value;
    }
    return found;
}

void WebViewConfiguration::setUserContentController(std::shared_ptr<UserContentController> controller) {
    recordCall("Configuration.setUserContentController");
    contentController_ = std::move(controller);
}

void WebViewConfiguration::setPreferences(std::shared_ptr<Preferences> preferences) {
    recordCall("Configuration.setPreferences");
    preferences_ = std::move(preferences);
}

WebView::WebView(Frame frame, std::shared_ptr<WebViewConfiguration> configuration)
    : KeyValueSettings("WebView"), frame_(frame), configuration_(std::move(configuration)) {
    recordCall("WebView.initWithFrame");
}

void WebView::setFrame(Frame frame) {
    recordCall("WebView.setFrame");
    frame_ = frame;
}

void WebView::setAllowsMagnification(bool allows) {
    recordCall(allows ? "WebView.setAllowsMagnification YES" : "WebView.setAllowsMagnification NO");
    allowsMagnification_ = allows;
}

void WebView::setNavigationDelegate(std::shared_ptr<NavigationDelegate> delegate) {
    recordCall("WebView.setNavigationDelegate");
    navigationDelegate_ = std::move(delegate);
}

void WebView::setUIDelegate(std::shared_ptr<UIDelegate> delegate) {
    recordCall("WebView.setUIDelegate");
    uiDelegate_ = std::move(delegate);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) {
    // A missing base URL is logged as "baseURL:nil".
    recordCall(baseURL ? "WebView.loadHTMLString baseURL:" + *baseURL : "WebView.loadHTMLString baseURL:nil");
    loadedHTML_.push_back(html);
}

bool WebView::isLoading() const {
    std::lock_guard<std::mutex> guard(lock_);
    return loading_;
}

void WebView::setLoading(bool loading) {
    std::lock_guard<std::mutex> guard(lock_);
    loading_ = loading;
}

void WebView::evaluateJavaScript(const std::string& script) {
    std::lock_guard<std::mutex> guard(lock_);
    // Nothing runs; only the script and the calling thread's id are stored, so a test can check
    // which thread asked.
    evaluated_.push_back({script, std::this_thread::get_id()});
}

std::vector<EvaluatedScript> WebView::evaluatedScripts() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Copied under the lock, so a reader gets a consistent list while another thread is still
    // evaluating.
    return evaluated_;
}

}  // namespace webkit
