/*
 * A recording web view and controller that keep the values they are given and let a test raise
 * their events. Controller, CoreWebView2 and the Settings inside it all hold the same CallLog, so
 * one log shows the calls on every object in a single order. A Controller shares its CoreWebView2
 * with the test, and a null core marks a creation that failed. Each event kind keeps its own
 * vector of handlers, and raise for that kind reaches only that vector. The revision queries
 * return the object itself or null, depending on the flag it was built with.
 */
#pragma once

// Our stand-in for the WebView2 interfaces that the Windows editor drives. The objects do no web work: they keep
// what they are told, append every call to a shared call log in order, and let a test raise their events.

#include "platform/win32/Win32.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace webview2 {

using CallLog = std::vector<std::string>;
using EventToken = std::int64_t;

// Equality compares all four edges, so a test can match bounds() against an expected Rect.
struct Rect {
    std::int32_t left, top, right, bottom;
    bool operator==(const Rect& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

// Alpha, red, green and blue bytes, in the form put_DefaultBackgroundColor takes.
struct Color {
    std::uint8_t A, R, G, B;
};

// The JSON is held as UTF-16 text and reaches a handler only through get_WebMessageAsJson.
class WebMessageReceivedEventArgs {
public:
    explicit WebMessageReceivedEventArgs(std::u16string json) : json_(std::move(json)) {}
    // The message as JSON text, zero-terminated, allocated with CoTaskMemAlloc: the receiver frees it.
    HRESULT get_WebMessageAsJson(char16_t** json) const;

private:
    std::u16string json_;
};

// A handler cancels through put_Cancel, and the test reads that choice back through cancelled()
// once raise returns.
class NavigationStartingEventArgs {
public:
    explicit NavigationStartingEventArgs(std::u16string uri) : uri_(std::move(uri)) {}
    const std::u16string& get_Uri() const { return uri_; }
    void put_Cancel(bool cancel) { cancel_ = cancel; }
    bool cancelled() const { return cancel_; }

private:
    std::u16string uri_;
    bool cancel_ = false;
};

class NavigationCompletedEventArgs {
public:
    explicit NavigationCompletedEventArgs(bool success) : success_(success) {}
    bool get_IsSuccess() const { return success_; }

private:
    bool success_;
};

// A handler claims the request through put_Handled, and the test reads that choice back through
// handled().
class NewWindowRequestedEventArgs {
public:
    explicit NewWindowRequestedEventArgs(std::u16string uri) : uri_(std::move(uri)) {}
    const std::u16string& get_Uri() const { return uri_; }
    void put_Handled(bool handled) { handled_ = handled; }
    bool handled() const { return handled_; }

private:
    std::u16string uri_;
    bool handled_ = false;
};

// Unlike the other event arguments, the MIME type is a narrow string, and a handler may set both
// handled and cancel.
class DownloadStartingEventArgs {
public:
    explicit DownloadStartingEventArgs(std::string mimeType) : mimeType_(std::move(mimeType)) {}
    const std::string& get_MimeType() const { return mimeType_; }
    void put_Handled(bool handled) { handled_ = handled; }
    void put_Cancel(bool cancel) { cancel_ = cancel; }
    bool handled() const { return handled_; }
    bool cancelled() const { return cancel_; }

private:
    std::string mimeType_;
    bool handled_ = false;
    bool cancel_ = false;
};

class CoreWebView2;

// Handlers get the web view that raised the event and a pointer to the arguments, so any flag a
// handler sets stays on the caller's object.
template <class Args>
using EventHandler = std::function<HRESULT(CoreWebView2* sender, Args* args)>;

// Every put_ is paired with the private record helper and writes to the log shared with its web
// view.
class Settings {
public:
    explicit Settings(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void put_IsScriptEnabled(bool on);
    void put_AreDefaultScriptDialogsEnabled(bool on);
    void put_IsWebMessageEnabled(bool on);
    void put_AreDefaultContextMenusEnabled(bool on);
    void put_AreDevToolsEnabled(bool on);

private:
    void record(const char* name, bool on);
    std::shared_ptr<CallLog> log_;
};

// The fourth revision of the core web view (interface ID 20D02D59-6DF2-42DC-BD06-F98A694B1302).
class CoreWebView2_4 {
public:
    // The virtual destructor and the pure add_DownloadStarting let a caller holding the pointer
    // from QueryRevision4 reach CoreWebView2's override.
    virtual ~CoreWebView2_4() = default;
    virtual EventToken add_DownloadStarting(EventHandler<DownloadStartingEventArgs> handler) = 0;
};

class CoreWebView2 : public CoreWebView2_4 {
public:
    // offersRevision4 alone decides whether QueryRevision4 returns this or null.
    CoreWebView2(std::shared_ptr<CallLog> log, bool offersRevision4);

    // The Settings is a member held by value, so the pointer stays valid only while this web view
    // lives.
    Settings* get_Settings() { return &settings_; }
    // Runs the script at the creation of every later document; the completion runs once it is registered.
    void AddScriptToExecuteOnDocumentCreated(const std::u16string& script, const std::function<HRESULT()>& completed);
    void NavigateToString(const std::u16string& html);
    void ExecuteScript(const std::u16string& script);

    EventToken add_WebMessageReceived(EventHandler<WebMessageReceivedEventArgs> handler);
    EventToken add_NavigationStarting(EventHandler<NavigationStartingEventArgs> handler);
    EventToken add_NavigationCompleted(EventHandler<NavigationCompletedEventArgs> handler);
    EventToken add_NewWindowRequested(EventHandler<NewWindowRequestedEventArgs> handler);
    EventToken add_DownloadStarting(EventHandler<DownloadStartingEventArgs> handler) override;
    // Null when this web view does not offer the fourth revision.
    CoreWebView2_4* QueryRevision4() { return offersRevision4_ ? this : nullptr; }

    // What a test sees and does.
    const std::vector<std::u16string>& documentScripts() const { return documentScripts_; }
    const std::vector<std::u16string>& navigatedStrings() const { return navigatedStrings_; }
    const std::vector<std::u16string>& executedScripts() const { return executedScripts_; }
    HRESULT raise(WebMessageReceivedEventArgs& args);
    HRESULT raise(NavigationStartingEventArgs& args);
    HRESULT raise(NavigationCompletedEventArgs& args);
    HRESULT raise(NewWindowRequestedEventArgs& args);
    HRESULT raise(DownloadStartingEventArgs& args);

private:
    // Shared by the add_ methods: it takes the handler vector of one event kind and a name for
    // that kind.
    template <class Args>
    EventToken add(std::vector<EventHandler<Args>>& handlers, EventHandler<Args> handler, const char* name);
    template <class Args>
    HRESULT raiseTo(std::vector<EventHandler<Args>>& handlers, Args& args);

    std::shared_ptr<CallLog> log_;
    bool offersRevision4_;
    Settings settings_;
    // The first token handed out is taken from this value, which starts at 1.
    EventToken nextToken_ = 1;
    std::vector<std::u16string> documentScripts_;
    std::vector<std::u16string> navigatedStrings_;
    std::vector<std::u16string> executedScripts_;
    // One vector per event kind, matching the raise overloads one for one.
    std::vector<EventHandler<WebMessageReceivedEventArgs>> messageHandlers_;
    std::vector<EventHandler<NavigationStartingEventArgs>> navigationStartingHandlers_;
    std::vector<EventHandler<NavigationCompletedEventArgs>> navigationCompletedHandlers_;
    std::vector<EventHandler<NewWindowRequestedEventArgs>> newWindowHandlers_;
    std::vector<EventHandler<DownloadStartingEventArgs>> downloadHandlers_;
};

// The second revision of the controller (interface ID C979903E-D4CA-4228-92EB-47EE3FA96EAB).
class Controller2 {
public:
    virtual ~Controller2() = default;
    virtual void put_DefaultBackgroundColor(Color color) = 0;
};

// The core is held through a shared pointer, so a test can keep the core after the controller is
// gone.
class Controller : public Controller2 {
public:
    // A controller whose core web view is null stands for a failed creation.
    Controller(std::shared_ptr<CallLog> log, std::shared_ptr<CoreWebView2> core, bool offersController2 = true)
        : log_(std::move(log)), core_(std::move(core)), offersController2_(offersController2) {}

    std::shared_ptr<CoreWebView2> get_CoreWebView2() const { return core_; }
    void put_IsVisible(bool visible);
    void put_Bounds(Rect bounds);
    void put_DefaultBackgroundColor(Color color) override;
    // Follows the same pattern as QueryRevision4: this or null, as chosen at construction.
    Controller2* QueryController2() { return offersController2_ ? this : nullptr; }

    bool visible() const { return visible_; }
    std::optional<Rect> bounds() const { return bounds_; }
    std::optional<Color> defaultBackgroundColor() const { return background_; }

private:
    std::shared_ptr<CallLog> log_;
    std::shared_ptr<CoreWebView2> core_;
    bool offersController2_;
    // A new controller starts hidden, with no bounds and no background colour stored.
    bool visible_ = false;
    std::optional<Rect> bounds_;
    std::optional<Color> background_;
};

}  // namespace webview2
