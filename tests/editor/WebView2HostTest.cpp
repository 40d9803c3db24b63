/*
 * Drives WebView2Host through recording fakes of the WebView2 controller and core and of the win32
 * calls, and checks what it asks of them and of its owner. The fixture's open builds a core and a
 * controller, hands them over through OnControllerCreated, and then clears the shared log so each
 * test sees only what follows setup. The receive helper raises a web message on the core, as the
 * page would. The owner writes its callbacks into the same log as the fakes, so their order
 * against the web view calls can be checked. The last test covers the page key handlers of
 * WebViewEditorDelegate.
 */
#include "editor/WebView2Host.h"
#include "platform/framework/WebViewEditorDelegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A fixed handle that is only compared against the targets of posted messages and shell opens.
// kBounds is the rectangle the host must give the controller during setup.
HWND const kParentWindow = reinterpret_cast<HWND>(0x1234);
const webview2::Rect kBounds{10, 20, 810, 490};

// Records into the web view's own call log, so the order of everything is visible in one list.
class RecordingOwner : public WebViewOwner {
public:
    // Shares the fakes' log, so the owner's notifications appear in the same list as the web view
    // calls.
    explicit RecordingOwner(std::shared_ptr<webview2::CallLog> log) : log(std::move(log)) {}
    bool GetEnableDevTools() const override { return devTools; }
    bool IsOpaque() const override { return opaque; }
    // Page messages are kept apart from the log, so their exact text can be compared.
    void OnMessageFromWebView(const std::string& json) override { messages.push_back(json); }
    void OnWebContentLoaded() override { log->push_back("owner.OnWebContentLoaded"); }
    void OnWebViewReady() override { log->push_back("owner.OnWebViewReady"); }
    bool OnCanNavigateToURL(const std::string& url) override {
        log->push_back("owner.OnCanNavigateToURL " + url);
        return allowNavigation;
    }
    // Every download type is refused.
    bool OnCanDownloadMIMEType(const std::string&) override { return false; }

    std::shared_ptr<webview2::CallLog> log;
    // Defaults are no developer tools, an opaque view and allowed navigation; tests change them
    // before setting up the controller.
    bool devTools = false;
    bool opaque = true;
    bool allowNavigation = true;
    std::vector<std::string> messages;
};

class WebView2HostTest : public ::testing::Test {
protected:
    // The recorder holds posts and shell opens across calls, so it is cleared before each test.
    void SetUp() override { win32::ResetRecorder(); }

    // Passing false makes the fakes offer only older interface revisions, which the host must
    // skip, as the older-revisions test shows.
    void open(bool offersRevision4 = true, bool offersController2 = true) {
        core = std::make_shared<webview2::CoreWebView2>(log, offersRevision4);
        controller = std::make_shared<webview2::Controller>(log, core, offersController2);
        EXPECT_EQ(host.OnControllerCreated(S_OK, controller), S_OK);
        // Clearing the log here means that tests using open see only the calls made after setup.
        log->clear();
    }

    // Wraps the UTF-16 JSON in event arguments and raises them through the core. The handler is
    // expected to report S_OK every time.
    void receive(const std::u16string& json) {
        webview2::WebMessageReceivedEventArgs args(json);
        EXPECT_EQ(core->raise(args), S_OK);
    }

    // Declaration order matters: members are built in this order, so the log exists before the
    // owner takes it, and the owner exists before the host takes it.
    std::shared_ptr<webview2::CallLog> log = std::make_shared<webview2::CallLog>();
    RecordingOwner owner{log};
    WebView2Host host{owner, kParentWindow, kBounds};
    std::shared_ptr<webview2::CoreWebView2> core;
    std::shared_ptr<webview2::Controller> controller;
};

// A failing result code with a usable controller still runs the whole setup. Visibility, settings,
// the four scripts, the five event handlers and the bounds all come first, and the owner hears
// that the view is ready only after them.
TEST_F(WebView2HostTest, ControllerSetUpRunsInOrderAndHandsOverToThePageLoaderLast) {
    core = std::make_shared<webview2::CoreWebView2>(log, true);
    controller = std::make_shared<webview2::Controller>(log, core);
    EXPECT_EQ(host.OnControllerCreated(E_FAIL, controller), S_OK);  // the result code is never examined

    EXPECT_THAT(*log, ElementsAre("Controller.put_IsVisible(true)",
                                  "Settings.put_IsScriptEnabled(true)",
                                  "Settings.put_AreDefaultScriptDialogsEnabled(true)",
                                  "Settings.put_IsWebMessageEnabled(true)",
                                  "Settings.put_AreDefaultContextMenusEnabled(false)",
                                  "Settings.put_AreDevToolsEnabled(false)",
                                  "AddScriptToExecuteOnDocumentCreated",
                                  "AddScriptToExecuteOnDocumentCreated",
                                  "AddScriptToExecuteOnDocumentCreated",
                                  "AddScriptToExecuteOnDocumentCreated",
                                  "add_WebMessageReceived",
                                  "add_NavigationStarting",
                                  "add_NavigationCompleted",
                                  "add_NewWindowRequested",
                                  "add_DownloadStarting",
                                  "Controller.put_Bounds",
                                  "owner.OnWebViewReady"));
    EXPECT_TRUE(controller->visible());
    EXPECT_EQ(controller->bounds(), kBounds);
    EXPECT_FALSE(controller->defaultBackgroundColor().has_value());  // opaque: the default background stays
}

// What the key scripts pass on is tested in the browser, with the real page (tests/web).
TEST_F(WebView2HostTest, InjectedScriptsAreThePageSendFunctionThenTheKeyScripts) {
    // Four scripts are added before any page loads. The first one defines IPlugSendMsg, which the
    // other three call.
    open();
    const auto& scripts = core->documentScripts();
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[0], u"function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};");
    const std::string keyDownMessage = WideCharToUtf8(scripts[1]);
    const std::string keyDownForHost = WideCharToUtf8(scripts[2]);
    const std::string keyUpMessage = WideCharToUtf8(scripts[3]);
    EXPECT_THAT(keyDownMessage, AllOf(StartsWith("document.addEventListener('keydown', "), HasSubstr("'SKPFUI'"),
                                      HasSubstr("'isUp': false")));
    EXPECT_THAT(keyDownForHost, AllOf(StartsWith("document.addEventListener('keydown', "),
                                      HasSubstr("IPlugSendMsg('kp32')")));
    EXPECT_THAT(keyUpMessage, AllOf(StartsWith("document.addEventListener('keyup', "), HasSubstr("'SKPFUI'"),
                                    HasSubstr("'isUp': true")));
}

// The developer flag turns on both the context menus and the tools. A view that is not opaque gets
// a background colour set.
TEST_F(WebView2HostTest, DeveloperFlagOpensContextMenusAndToolsAndATransparentViewGetsAClearBackground) {
    owner.devTools = true;
    owner.opaque = false;
    core = std::make_shared<webview2::CoreWebView2>(log, true);
    controller = std::make_shared<webview2::Controller>(log, core);
    host.OnControllerCreated(S_OK, controller);

    EXPECT_THAT(*log, ::testing::Contains("Settings.put_AreDefaultContextMenusEnabled(true)"));
    EXPECT_THAT(*log, ::testing::Contains("Settings.put_AreDevToolsEnabled(true)"));
    ASSERT_TRUE(controller->defaultBackgroundColor().has_value());
    const webview2::Color color = *controller->defaultBackgroundColor();
    // OR-ing the four channels gives 0 only if every channel is 0, meaning a fully transparent
    // colour.
    EXPECT_EQ(color.A | color.R | color.G | color.B, 0);
}

// With older revisions, the download handler and the clear background are left out, though the
// view is transparent. Setup still ends with the ready notification.
TEST_F(WebView2HostTest, OlderInterfaceRevisionsSkipTheirStepsAndNothingElse) {
    owner.opaque = false;
    core = std::make_shared<webview2::CoreWebView2>(log, false);
    controller = std::make_shared<webview2::Controller>(log, core, false);
    host.OnControllerCreated(S_OK, controller);
    EXPECT_THAT(*log, ::testing::Not(::testing::Contains("add_DownloadStarting")));
    EXPECT_FALSE(controller->defaultBackgroundColor().has_value());
    EXPECT_EQ(log->back(), "owner.OnWebViewReady");
}

// A null controller, and then a controller without a core, both return S_OK yet leave the host
// unset. After that, loading, resizing and scripts reach nothing, and the log stays empty.
TEST_F(WebView2HostTest, AFailedCreationSetsNothingUpAndLoadsNothing) {
    EXPECT_EQ(host.OnControllerCreated(E_FAIL, nullptr), S_OK);
    controller = std::make_shared<webview2::Controller>(log, nullptr);
    EXPECT_EQ(host.OnControllerCreated(S_OK, controller), S_OK);
    host.LoadHTML("<p>page</p>");
    host.SetWebViewBounds(0, 0, 400, 235);
    host.EvaluateJavaScript("SCVFD(101, -120.000000)");
    EXPECT_THAT(*log, IsEmpty());
}

// Only the JSON string "kp32", quotes included and nothing around it, is taken over. It becomes a
// space key-down posted to the parent window. Any other text, including other casing, spaces, or
// the same text inside an object or array, goes to the owner unchanged as UTF-8.
TEST_F(WebView2HostTest, OnlyTheExactKp32TextBecomesASpaceKeyDownForTheHostWindow) {
    open();
    struct Case {
        std::u16string json;
        bool intercepted;
    };
    const Case cases[] = {
        {u"\"kp32\"", true},
        {u"\"KP32\"", false},
        {u"\"kp32 \"", false},
        {u" \"kp32\"", false},
        {u"kp32", false},
        {u"\"kp3\"", false},
        {u"\"kp322\"", false},
        {u"{\"msg\":\"kp32\"}", false},
        {u"[\"kp32\"]", false},
    };
    for (const Case& c : cases) {
        win32::ResetRecorder();
        owner.messages.clear();
        receive(c.json);
        const std::string utf8 = WideCharToUtf8(c.json);
        if (c.intercepted) {
            EXPECT_THAT(win32::RecordedPosts(), ElementsAre(win32::PostedMessage{kParentWindow, WM_KEYDOWN, VK_SPACE, 0}));
            EXPECT_THAT(owner.messages, IsEmpty());
        } else {
            EXPECT_THAT(win32::RecordedPosts(), IsEmpty()) << utf8;
            EXPECT_THAT(owner.messages, ElementsAre(utf8));
        }
        EXPECT_EQ(win32::LiveTaskAllocations(), 0) << utf8;  // the message text is always given back
    }
}

// The ö becomes its two-byte UTF-8 form. The message with the lone surrogate is still passed on,
// as empty text.
TEST_F(WebView2HostTest, PageMessagesArriveAsUtf8TextAndAnUnconvertibleOneAsEmptyText) {
    open();
    receive(u"{\"msg\":\"SAMFUI\",\"data\":\"Zm\u00f6\"}");
    receive(u"{\"msg\":\"\xD800\"}");  // a lone surrogate has no UTF-8 form
    EXPECT_THAT(owner.messages, ElementsAre("{\"msg\":\"SAMFUI\",\"data\":\"Zm\xc3\xb6\"}", ""));
    EXPECT_EQ(win32::LiveTaskAllocations(), 0);
}

TEST_F(WebView2HostTest, NewWindowsAreAlwaysHandledAndOnlyWebAddressesGoToTheShellWhenOnline) {
    open();
    struct Case {
        std::u16string uri;
        bool connected;
        bool opened;
    };
    const Case cases[] = {
        {u"https://vardek.example/manual", true, true},
        {u"http://vardek.example/", true, true},
        {u"HTTPS://vardek.example/", true, true},
        {u"https://vardek.example/", false, false},
        {u"file:///C:/Windows/System32/calc.exe", true, false},
        {u"\\\\server\\share\\tool.exe", true, false},
        {u"ms-settings:privacy", true, false},
        {u"javascript:alert(1)", true, false},
        {u"httpx://vardek.example/", true, false},
        {u"https:vardek.example", true, false},
        {u" https://vardek.example/", true, false},
        {u"", true, false},
    };
    for (const Case& c : cases) {
        win32::ResetRecorder();
        win32::SetConnected(c.connected);
        webview2::NewWindowRequestedEventArgs args(c.uri);
        EXPECT_EQ(core->raise(args), S_OK);
        EXPECT_TRUE(args.handled()) << WideCharToUtf8(c.uri);
        const auto opened = win32::RecordedShellExecutes();
        ASSERT_EQ(opened.size(), c.opened ? 1u : 0u) << WideCharToUtf8(c.uri);
        if (c.opened) {
            EXPECT_EQ(opened[0].owner, kParentWindow);
            EXPECT_EQ(opened[0].verb, u"open");
            EXPECT_EQ(opened[0].file, c.uri);
            EXPECT_EQ(opened[0].show, SW_SHOWNORMAL);
        }
    }
    // A shell that fails to open the address still leaves the request handled.
    win32::ResetRecorder();
    win32::SetShellExecuteResult(2);
    webview2::NewWindowRequestedEventArgs args(u"https://vardek.example/");
    core->raise(args);
    EXPECT_TRUE(args.handled());
}

// Of the two completed navigations, only the successful one tells the owner the content loaded.
// Each navigation start asks the owner with the URL in UTF-8, and cancels when the owner says no.
TEST_F(WebView2HostTest, NavigationEventsReachTheOwnerAndDownloadsAreCancelled) {
    open();
    webview2::NavigationCompletedEventArgs failed(false), succeeded(true);
    core->raise(failed);
    core->raise(succeeded);

    webview2::NavigationStartingEventArgs allowed(u"about:blank");
    core->raise(allowed);
    owner.allowNavigation = false;
    webview2::NavigationStartingEventArgs refused(u"https://vardek.example/\u00e9");
    core->raise(refused);
    EXPECT_FALSE(allowed.cancelled());
    EXPECT_TRUE(refused.cancelled());
    EXPECT_THAT(*log, ElementsAre("owner.OnWebContentLoaded", "owner.OnCanNavigateToURL about:blank",
                                  "owner.OnCanNavigateToURL https://vardek.example/\xc3\xa9"));

    // A download is both marked handled and cancelled, so nothing is saved.
    webview2::DownloadStartingEventArgs download("application/octet-stream");
    core->raise(download);
    EXPECT_TRUE(download.handled());
    EXPECT_TRUE(download.cancelled());
}

// Both the page and the scripts go from UTF-8 to UTF-16. HTML that is not valid UTF-8 is navigated
// as an empty string. The bounds given later reach the controller unchanged.
TEST_F(WebView2HostTest, PageAndScriptsReachTheWebViewAsUtf16) {
    open();
    host.LoadHTML("<title>Vardek Quibrel</title><p>d\xc3\xa9j\xc3\xa0</p>");
    host.LoadHTML("\xff broken");
    host.EvaluateJavaScript("SPVFD(2, 1.000000)");
    EXPECT_THAT(core->navigatedStrings(), ElementsAre(u"<title>Vardek Quibrel</title><p>d\u00e9j\u00e0</p>", u""));
    EXPECT_THAT(core->executedScripts(), ElementsAre(u"SPVFD(2, 1.000000)"));

    host.SetWebViewBounds(0, 0, 400, 235);
    EXPECT_EQ(controller->bounds(), (webview2::Rect{0, 0, 400, 235}));
}

// Only key code 32 on key-down counts as handled. It posts a space key-down to the thread's own
// queue, with no window. Other keys post nothing. Every key-up is handled and posts nothing.
TEST(WindowsPageKeys, OnlySpaceDownPostsAKeyDownToTheThreadQueueAndEveryKeyUpIsHandled) {
    WebViewEditorDelegate editor(7, 800, 470);
    struct Case {
        int virtualKeyCode;
        bool handled;
    };
    for (const Case& c : {Case{32, true}, Case{65, false}, Case{0, false}, Case{13, false}, Case{49, false}}) {
        IKeyPress key;
        key.VK = c.virtualKeyCode;
        win32::ResetRecorder();
        EXPECT_EQ(editor.OnPageKeyDown(key), c.handled) << c.virtualKeyCode;
        if (c.handled) {
            EXPECT_THAT(win32::RecordedPosts(), ElementsAre(win32::PostedMessage{nullptr, WM_KEYDOWN, VK_SPACE, 0}));
        } else {
            EXPECT_THAT(win32::RecordedPosts(), IsEmpty()) << c.virtualKeyCode;
        }
        win32::ResetRecorder();
        EXPECT_TRUE(editor.OnPageKeyUp(key));
        EXPECT_THAT(win32::RecordedPosts(), IsEmpty());
    }
}

}  // namespace
