#pragma once

// Our stand-in for the WebKit objects the macOS editor configures. They do no web work: they keep what they are
// told, append each call to one process-wide call log, and record the scripts evaluated and the thread that asked.

#include "platform/webkit/MessageBody.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace webkit {

// The calls made on any of these objects since the last reset, in order.
std::vector<std::string> RecordedCalls();
void ResetRecordedCalls();

enum class UserScriptInjectionTime { AtDocumentStart, AtDocumentEnd };

struct UserScript {
    std::string source;
    UserScriptInjectionTime injectionTime;
    bool forMainFrameOnly;
};

struct ScriptMessage {
    std::string name;
    MessageBody body;
};

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(const ScriptMessage& message) = 0;
};

class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void didFinishNavigation() = 0;
};

class UIDelegate {
public:
    virtual ~UIDelegate() = default;
};

class UserContentController {
public:
    void addUserScript(UserScript script);
    void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler, const std::string& name);

    const std::vector<UserScript>& userScripts() const { return scripts_; }
    // Delivers a message posted by the page to the handler registered under its name.
    void post(const ScriptMessage& message);

private:
    std::vector<UserScript> scripts_;
    std::vector<std::pair<std::string, std::shared_ptr<ScriptMessageHandler>>> handlers_;
};

// Key-value settings, as the preferences and the configuration take them.
class KeyValueSettings {
public:
    explicit KeyValueSettings(std::string owner) : owner_(std::move(owner)) {}
    void setValue(bool value, const std::string& key);
    std::optional<bool> value(const std::string& key) const;

private:
    std::string owner_;
    std::vector<std::pair<std::string, bool>> values_;
};

class Preferences : public KeyValueSettings {
public:
    Preferences() : KeyValueSettings("Preferences") {}
};

class WebViewConfiguration : public KeyValueSettings {
public:
    WebViewConfiguration() : KeyValueSettings("Configuration") {}
    void setUserContentController(std::shared_ptr<UserContentController> controller);
    void setPreferences(std::shared_ptr<Preferences> preferences);
    const std::shared_ptr<UserContentController>& userContentController() const { return contentController_; }
    const std::shared_ptr<Preferences>& preferences() const { return preferences_; }

private:
    std::shared_ptr<UserContentController> contentController_;
    std::shared_ptr<Preferences> preferences_;
};

struct Frame {
    float x, y, width, height;
};

struct EvaluatedScript {
    std::string script;
    std::thread::id thread;
};

class WebView : public KeyValueSettings {
public:
    WebView(Frame frame, std::shared_ptr<WebViewConfiguration> configuration);

    void setFrame(Frame frame);
    void setAllowsMagnification(bool allows);
    void setNavigationDelegate(std::shared_ptr<NavigationDelegate> delegate);
    void setUIDelegate(std::shared_ptr<UIDelegate> delegate);
    // The web view copies the text before returning.
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);
    bool isLoading() const;
    // Runs later, in submission order, and returns at once; belongs on the main thread.
    void evaluateJavaScript(const std::string& script);

    // What a test sees and does.
    Frame frame() const { return frame_; }
    const std::shared_ptr<WebViewConfiguration>& configuration() const { return configuration_; }
    const std::shared_ptr<NavigationDelegate>& navigationDelegate() const { return navigationDelegate_; }
    bool allowsMagnification() const { return allowsMagnification_; }
    std::vector<std::string> loadedHTML() const { return loadedHTML_; }
    std::vector<EvaluatedScript> evaluatedScripts() const;
    void setLoading(bool loading);

private:
    Frame frame_;
    std::shared_ptr<WebViewConfiguration> configuration_;
    std::shared_ptr<NavigationDelegate> navigationDelegate_;
    std::shared_ptr<UIDelegate> uiDelegate_;
    bool allowsMagnification_ = true;
    std::vector<std::string> loadedHTML_;
    mutable std::mutex lock_;
    bool loading_ = false;
    std::vector<EvaluatedScript> evaluated_;
};

}  // namespace webkit
