/*
 * Drives one plug-in's editor through the Windows start-up path using scripted WebView2 objects.
 * The fixture attaches the plug-in to a WebView2Host, reports the controller as created, then
 * raises navigation completion on the core while standard output is captured. Each test then reads
 * what the core recorded (navigated strings and executed scripts) and what win32 recorded (posted
 * messages). Together they check the opening exchange, key forwarding from page messages, and that
 * a detached editor sends nothing.
 */
#include "editor/EditorWebViewOwner.h"
#include "editor/WebView2Host.h"
#include "plugin/VardekTolvanic.h"
#include "tests/support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Window handle the host is built with; the key test expects the space key-down to be posted to
// it.
HWND const kHostWindow = reinterpret_cast<HWND>(0xED17);

// One plug-in whose editor the host opens the way the Windows framework does.
class WindowsEditorStartup : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts each test with an empty recorder, so RecordedPosts holds only this test's posts.
        win32::ResetRecorder();
        plugin.AttachWebView(&host);
        ::testing::internal::CaptureStdout();
        // Capture is already running here, so the lines printed during the whole start-up land in
        // stdoutLines.
        host.OnControllerCreated(S_OK, controller);
        webview2::NavigationCompletedEventArgs loaded(true);
        // Raising navigation completion is what starts the exchange; the first test checks the
        // scripts it sends.
        core->raise(loaded);
        stdoutLines = ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override { plugin.DetachWebView(); }

    void pagePosts(const std::u16string& json) {
        webview2::WebMessageReceivedEventArgs args(json);
        core->raise(args);
    }

    ScratchSettingsRoot settings;
    VardekTolvanic plugin{InstanceInfo{}};
    // Members are built in declaration order, and owner and host each take the member above them,
    // so this order must stay.
    EditorWebViewOwner owner{plugin};
    WebView2Host host{owner, kHostWindow, {0, 0, 800, 470}};
    std::shared_ptr<webview2::CallLog> log = std::make_shared<webview2::CallLog>();
    // core and controller share one log, and the controller is built around this core; pagePosts
    // raises its events on core.
    std::shared_ptr<webview2::CoreWebView2> core = std::make_shared<webview2::CoreWebView2>(log, true);
    std::shared_ptr<webview2::Controller> controller = std::make_shared<webview2::Controller>(log, core);
    std::string stdoutLines;
};

TEST_F(WindowsEditorStartup, TheLoadedPageStartsTheConversationWhenItsNavigationCompletes) {
    ASSERT_EQ(core->navigatedStrings().size(), 1u);
    EXPECT_THAT(WideCharToUtf8(core->navigatedStrings()[0]), StartsWith("<!DOCTYPE"));
    // The three lines must come in exactly this order, one per step of start-up.
    EXPECT_EQ(stdoutLines, "OnWebContentLoaded called!\nWebView is now ready!\nSending params via SendJSONFromDelegate\n");

    std::vector<std::string> scripts;
    for (const auto& script : core->executedScripts()) scripts.push_back(WideCharToUtf8(script));
    // ElementsAre fails on an extra, missing or reordered script, so the order is part of the
    // check; parameter values appear with six decimals.
    EXPECT_THAT(scripts, ElementsAre(StartsWith("SAMFD(-1, "), "SPVFD(0, 0.666667)", "SPVFD(1, 0.666667)",
                                     "SPVFD(2, 0.000000)", "SPVFD(3, 0.494949)", "SPVFD(4, 0.000000)",
                                     "SPVFD(5, 1.000000)", "SPVFD(6, 0.000000)", StartsWith("SAMFD(-2, "),
                                     "SAMFD(200, 5, \"W10=\")", "SCVFD(105, 0.000000)", "SCVFD(106, 0.000000)",
                                     "SCVFD(107, 0.000000)"));
}

TEST_F(WindowsEditorStartup, TheSpaceBarPressedInThePageReachesTheHostWindowAsOneKeyDown) {
    const win32::PostedMessage toHostWindow{kHostWindow, WM_KEYDOWN, VK_SPACE, 0};
    // A null window means the thread's own queue, as with PostMessage.
    const win32::PostedMessage toOwnQueue{nullptr, WM_KEYDOWN, VK_SPACE, 0};
    // Builds the page's key message; only codes 32 and 65 are spelled out, and any other code is
    // written as 65.
    auto keyMessage = [](int keyCode, const char16_t* text, bool isUp) {
        return u"{\"msg\":\"SKPFUI\",\"keyCode\":" + std::u16string(keyCode == 32 ? u"32" : u"65") + u",\"utf8\":\"" +
               text + u"\",\"S\":false,\"C\":false,\"A\":false,\"isUp\":" + (isUp ? u"true" : u"false") + u"}";
    };

    // A key message for any other key posts nothing.
    pagePosts(keyMessage(65, u"a", false));
    pagePosts(keyMessage(65, u"a", true));
    EXPECT_THAT(win32::RecordedPosts(), IsEmpty());

    // Space: the page's two key-down scripts post the key message and "kp32", the release its key message. One
    // key-down reaches the host window, and one more goes to the thread's own queue from the key message.
    pagePosts(keyMessage(32, u" ", false));
    pagePosts(u"\"kp32\"");
    pagePosts(keyMessage(32, u" ", true));
    // The post from the key message comes before the one from "kp32", and the release adds
    // nothing.
    EXPECT_THAT(win32::RecordedPosts(), ElementsAre(toOwnQueue, toHostWindow));
    // Nothing allocated for the posts is still alive once they have been recorded.
    EXPECT_EQ(win32::LiveTaskAllocations(), 0);
}

TEST_F(WindowsEditorStartup, AClosedEditorDropsScripts) {
    const std::size_t sent = core->executedScripts().size();
    // The script count taken before detaching must not grow, whatever the plug-in sends
    // afterwards.
    plugin.DetachWebView();
    plugin.SendControlValueFromDelegate(101, -120.0);
    EXPECT_EQ(core->executedScripts().size(), sent);
}

}  // namespace
