// The Windows editor window: a WebView2 controller in the host's window, set up by the plug-in's web-view host.
#include "host/editor-host/EditorWindow.h"

#include "editor/EditorWebViewOwner.h"
#include "editor/WebView2Host.h"

namespace {

// A fixed handle that stands for the host's window. It is given to WebView2Host and compared with
// each recorded post's window to tell host-window posts from thread-queue posts.
HWND const kHostWindow = reinterpret_cast<HWND>(0x4857);

// log_, core_ and controller_ are declared before host_, so they exist when the constructor body
// hands controller_ over. core_ and controller_ share one call log.
class WindowsEditorWindow : public EditorWindow {
public:
    WindowsEditorWindow(PluginFlavourBase& plugin, int width, int height, double screenScale)
        : plugin_(plugin), owner_(plugin), host_(owner_, kHostWindow, {0, 0, width, height})
    {
        // Clears earlier recorded posts before attaching, so postsSeen_, which starts at 0,
        // indexes only this window's posts.
        win32::ResetRecorder();
        plugin_.AttachWebView(&host_, screenScale);
        // Completes controller creation at once with S_OK and the prepared controller, in place of
        // WebView2's asynchronous callback.
        host_.OnControllerCreated(S_OK, controller_);
    }
    ~WindowsEditorWindow() override { plugin_.DetachWebView(); }

    std::vector<InjectedScript> InjectedScripts() const override
    {
        std::vector<InjectedScript> scripts;
        // Every document script is reported as running at document start. Each is converted from
        // UTF-16 to UTF-8.
        for (const std::u16string& script : core_->documentScripts()) scripts.push_back({WideCharToUtf8(script), false});
        return scripts;
    }

    std::vector<std::string> LoadedPages() const override
    {
        std::vector<std::string> pages;
        for (const std::u16string& page : core_->navigatedStrings()) pages.push_back(WideCharToUtf8(page));
        return pages;
    }

    void NavigationFinished(bool success) override
    {
        webview2::NavigationCompletedEventArgs args(success);
        // Unlike the macOS window, the completion event is raised on failure too, carrying the
        // success flag.
        core_->raise(args);
    }

    // WebView2 hands the posted value over as its JSON text.
    void PagePosted(const std::string& jsonText) override
    {
        webview2::WebMessageReceivedEventArgs args(Utf8ToWideChar(jsonText));
        core_->raise(args);
    }

    // The Windows window has no separate main-thread queue, so there is nothing to run.
    void RunMainThreadTasks() override {}

    std::vector<std::string> TakeEvaluatedScripts() override
    {
        std::vector<std::string> scripts;
        const auto& executed = core_->executedScripts();
        // Same cursor scheme as the other take methods: only scripts executed since the last call,
        // converted to UTF-8.
        for (; evaluatedSeen_ < executed.size(); ++evaluatedSeen_) scripts.push_back(WideCharToUtf8(executed[evaluatedSeen_]));
        return scripts;
    }

    std::vector<KeyPost> TakeKeyPosts() override
    {
        std::vector<KeyPost> posts;
        const auto recorded = win32::RecordedPosts();
        // postsSeen_ advances past each post returned, so a later call yields only new posts.
        // toHostWindow is true only for posts addressed to kHostWindow.
        for (; postsSeen_ < recorded.size(); ++postsSeen_) {
            const win32::PostedMessage& post = recorded[postsSeen_];
            posts.push_back({post.window == kHostWindow, post.message, post.wParam, post.lParam});
        }
        return posts;
    }

    Frame WebViewFrame() const override
    {
        // A controller with no bounds reports an empty frame at the origin. Width and height come
        // from the rectangle's edges, for example left 10 and right 410 give width 400.
        const webview2::Rect bounds = controller_->bounds().value_or(webview2::Rect{0, 0, 0, 0});
        return {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
    }

private:
    PluginFlavourBase& plugin_;
    EditorWebViewOwner owner_;
    std::shared_ptr<webview2::CallLog> log_ = std::make_shared<webview2::CallLog>();
    std::shared_ptr<webview2::CoreWebView2> core_ = std::make_shared<webview2::CoreWebView2>(log_, true);
    std::shared_ptr<webview2::Controller> controller_ = std::make_shared<webview2::Controller>(log_, core_);
    WebView2Host host_;
    std::size_t evaluatedSeen_ = 0;
    std::size_t postsSeen_ = 0;
};

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::Open(PluginFlavourBase& plugin, int width, int height, double screenScale)
{
    // On Windows, Open builds this WebView2-backed window.
    return std::make_unique<WindowsEditorWindow>(plugin, width, height, screenScale);
}
