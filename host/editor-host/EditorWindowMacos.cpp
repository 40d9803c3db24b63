// The macOS editor window: a WKWebView configured by the plug-in's web-view host. The page's messages arrive as
// the Foundation objects WebKit makes of the posted value.
#include "host/editor-host/EditorWindow.h"

#include "editor/EditorWebViewOwner.h"
#include "mac/WebKitHost.h"
#include "platform/webkit/MainThread.h"

#include <nlohmann/json.hpp>

namespace {

// Converts parsed JSON into the webkit::MessageBody that WebKit would hand over for a posted
// value, recursing into nested values. Objects become dictionaries with members in
// nlohmann::json's key order. Arrays keep their element order. Every JSON number, integer or not,
// becomes a double, so 3 arrives as 3.0. A JSON null, and any other kind, becomes null.
webkit::MessageBody FoundationObjectOf(const nlohmann::json& value)
{
    using webkit::MessageBody;
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        std::vector<std::pair<std::string, MessageBody>> members;
        for (const auto& [key, member] : value.items()) members.emplace_back(key, FoundationObjectOf(member));
        return MessageBody::dictionary(std::move(members));
    }
    case nlohmann::json::value_t::array: {
        std::vector<MessageBody> elements;
        for (const auto& element : value) elements.push_back(FoundationObjectOf(element));
        return MessageBody::array(std::move(elements));
    }
    case nlohmann::json::value_t::string:
        return MessageBody::string(value.get<std::string>());
    case nlohmann::json::value_t::boolean:
        return MessageBody::booleanValue(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return MessageBody::numberValue(value.get<double>());
    default:
        return MessageBody::null();
    }
}

// Members are built in declaration order: owner_ from the plug-in, then host_ from owner_. That
// order lets host_ see a constructed owner_. webView_ is set only in the constructor body.
class MacEditorWindow : public EditorWindow {
public:
    MacEditorWindow(PluginFlavourBase& plugin, int width, int height, double /*screenScale*/)
        : plugin_(plugin), owner_(plugin), host_(owner_)
    {
        // Claims this thread as the main thread before the plug-in attaches, so work the web-view
        // host queues for the main thread runs here through RunMainThreadTasks.
        webkit::BecomeMainThread();
        plugin_.AttachWebView(&host_);
        // The web view fills the window from its origin, at the requested width and height.
        webView_ = host_.OpenWebView(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        // WebKit counts the page as loading until its navigation finishes.
        webView_->setLoading(!webView_->loadedHTML().empty());
    }
    // Detaches before the members go, so the plug-in is no longer attached to host_ when host_ is
    // destroyed.
    ~MacEditorWindow() override { plugin_.DetachWebView(); }

    std::vector<InjectedScript> InjectedScripts() const override
    {
        std::vector<InjectedScript> scripts;
        // Read back from the web view's user content controller in the order they were added. Any
        // script not marked for document end is reported as running at document start.
        for (const webkit::UserScript& script : webView_->configuration()->userContentController()->userScripts()) {
            scripts.push_back({script.source, script.injectionTime == webkit::UserScriptInjectionTime::AtDocumentEnd});
        }
        return scripts;
    }

    std::vector<std::string> LoadedPages() const override { return webView_->loadedHTML(); }

    void NavigationFinished(bool success) override
    {
        // The loading flag clears on success and on failure alike, but only a success reaches the
        // navigation delegate's didFinishNavigation.
        webView_->setLoading(false);
        if (success) webView_->navigationDelegate()->didFinishNavigation();
    }

    void PagePosted(const std::string& jsonText) override
    {
        // Parsed without exceptions, so text that is not valid JSON yields a discarded value and
        // the message is dropped without a word.
        const auto value = nlohmann::json::parse(jsonText, nullptr, false);
        if (value.is_discarded()) return;
        // Delivered to the user content controller under the handler name "callback".
        webView_->configuration()->userContentController()->post({"callback", FoundationObjectOf(value)});
    }

    void RunMainThreadTasks() override { webkit::RunMainQueue(); }

    std::vector<std::string> TakeEvaluatedScripts() override
    {
        std::vector<std::string> scripts;
        const auto evaluated = webView_->evaluatedScripts();
        // evaluatedSeen_ counts the scripts already returned, so each call yields only newer ones.
        // For example, with 5 evaluated and 3 seen, it returns the last 2 and evaluatedSeen_
        // becomes 5.
        for (; evaluatedSeen_ < evaluated.size(); ++evaluatedSeen_) scripts.push_back(evaluated[evaluatedSeen_].script);
        return scripts;
    }

    // The macOS window records no window messages, so this is always empty.
    std::vector<KeyPost> TakeKeyPosts() override { return {}; }

    Frame WebViewFrame() const override
    {
        // The web view's floating-point frame is truncated toward zero by the casts, so a width of
        // 400.7 reports 400.
        const webkit::Frame frame = webView_->frame();
        return {static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                static_cast<int>(frame.height)};
    }

private:
    PluginFlavourBase& plugin_;
    EditorWebViewOwner owner_;
    WebKitHost host_;
    std::shared_ptr<webkit::WebView> webView_;
    std::size_t evaluatedSeen_ = 0;
};

}  // namespace

// On macOS, Open builds this WebKit-backed window.
std::unique_ptr<EditorWindow> EditorWindow::Open(PluginFlavourBase& plugin, int width, int height, double screenScale)
{
    return std::make_unique<MacEditorWindow>(plugin, width, height, screenScale);
}
