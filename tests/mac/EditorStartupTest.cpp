/*
 * Opens a VardekTolvanic plug-in's editor through WebKitHost the way the macOS framework does, and
 * checks which scripts reach the web view and when. The fixture chains plug-in, EditorWebViewOwner
 * and host, opens an 800 by 470 web view, and posts the callback message carrying JSREADY, which
 * the plug-in takes as the page's announcement. Scripts sent before that message are held and come
 * out after it in a fixed order. After one announcement, a later web view evaluates at once, and a
 * detached one receives nothing. The last test sends from several threads and requires every
 * evaluation on the main thread.
 */
#include "editor/EditorWebViewOwner.h"
#include "mac/WebKitHost.h"
#include "platform/webkit/MainThread.h"
#include "plugin/VardekTolvanic.h"
#include "tests/support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Posted to the "callback" handler, this is what releases held scripts; didFinishNavigation alone
// does not.
const webkit::ScriptMessage kAnnouncement{"callback",
                                          webkit::MessageBody::dictionary({{"msg", webkit::MessageBody::string("JSREADY")}})};

// One plug-in whose editor the host opens the way the macOS framework does.
class MacEditorStartup : public ::testing::Test {
protected:
    // The test thread becomes the main thread, and anything a previous test left queued for it is
    // run off first.
    void SetUp() override {
        webkit::BecomeMainThread();
        webkit::RunMainQueue();
    }

    // The plug-in must be attached to the host before the web view opens; the page is loaded as
    // soon as the view is ready.
    std::shared_ptr<webkit::WebView> openEditor() {
        plugin.AttachWebView(&host);
        webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
        return webView;
    }

    void announce() { webView->configuration()->userContentController()->post(kAnnouncement); }

    // Only the script texts, dropping the thread each evaluation was recorded on.
    std::vector<std::string> evaluated() const {
        std::vector<std::string> scripts;
        for (const auto& e : webView->evaluatedScripts()) scripts.push_back(e.script);
        return scripts;
    }

    // Members are built in declaration order: owner takes the plug-in and host takes the owner, so
    // this order must not change.
    ScratchSettingsRoot settings;
    VardekTolvanic plugin{InstanceInfo{}};
    EditorWebViewOwner owner{plugin};
    WebKitHost host{owner};
    std::shared_ptr<webkit::WebView> webView;
};

TEST_F(MacEditorStartup, ScriptsSentBeforeTheAnnouncementFollowTheParameterListAndPrecedeTheOpeningSequence) {
    openEditor();
    ASSERT_EQ(webView->loadedHTML().size(), 1u);  // the page, loaded when the web view was ready
    EXPECT_THAT(webView->loadedHTML()[0], StartsWith("<!DOCTYPE"));

    // The expected scripts below do not echo these arguments: 2.0 for parameter 2 is evaluated as
    // 1.000000.
    plugin.SendParameterValueFromDelegate(2, 2.0, false);
    plugin.SendControlValueFromDelegate(108, 3.5);
    plugin.SendArbitraryMsgFromDelegate(200, 2, "[]");

    ::testing::internal::CaptureStdout();
    // Navigation finishing evaluates nothing yet; only the announcement two lines down does.
    webView->navigationDelegate()->didFinishNavigation();
    EXPECT_THAT(evaluated(), IsEmpty());
    announce();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "didFinishNavigation called - waiting for JSREADY message from JavaScript\n"
              "Received JSREADY message from JavaScript - DOM is ready!\n"
              "OnWebContentLoaded called!\n"
              "WebView is now ready!\n"
              "Sending params via SendJSONFromDelegate\n");

    // The order: SAMFD(-1, …) first, then the three held scripts in the order sent, then the
    // opening sequence of parameters 0 to 6, SAMFD(-2, …) and controls 105 to 107.
    EXPECT_THAT(evaluated(), ElementsAre(StartsWith("SAMFD(-1, "),
                                         "SPVFD(2, 1.000000)", "SCVFD(108, 3.500000)", "SAMFD(200, 5, \"W10=\")",
                                         "SPVFD(0, 0.666667)", "SPVFD(1, 0.666667)", "SPVFD(2, 0.000000)",
                                         "SPVFD(3, 0.494949)", "SPVFD(4, 0.000000)", "SPVFD(5, 1.000000)",
                                         "SPVFD(6, 0.000000)", StartsWith("SAMFD(-2, "), "SAMFD(200, 5, \"W10=\")",
                                         "SCVFD(105, 0.000000)", "SCVFD(106, 0.000000)", "SCVFD(107, 0.000000)"));
    // Zero handed-off blocks, because every send came from the test thread, which is the main
    // thread.
    EXPECT_EQ(webkit::RunMainQueue(), 0u);  // all of it on the main thread, nothing left over
}

TEST_F(MacEditorStartup, AfterTheFirstAnnouncementNothingWaitsAndAClosedEditorDropsScripts) {
    ::testing::internal::CaptureStdout();
    openEditor();
    announce();
    const std::size_t firstOpening = evaluated().size();

    // With no view attached, the send below goes nowhere: neither the old view nor the new one
    // ever gets control 101.
    plugin.DetachWebView();  // the host closes the editor
    plugin.SendControlValueFromDelegate(101, -120.0);

    WebKitHost reopened{owner};
    plugin.AttachWebView(&reopened);
    auto secondView = reopened.OpenWebView(0.f, 0.f, 800.f, 470.f);
    // The plug-in has seen an announcement already, so this is not held for the new page; it is
    // the new view's only script so far.
    plugin.SendControlValueFromDelegate(102, -120.0);  // before the new page announces itself: evaluated at once
    EXPECT_THAT(secondView->evaluatedScripts(), ::testing::SizeIs(1));
    EXPECT_EQ(evaluated().size(), firstOpening);
    secondView->configuration()->userContentController()->post(kAnnouncement);
    // Index 1, after the control 102 script, because the second announcement still starts with
    // SAMFD(-1, …).
    EXPECT_THAT(secondView->evaluatedScripts()[1].script, StartsWith("SAMFD(-1, "));
    plugin.DetachWebView();
    ::testing::internal::GetCapturedStdout();
}

// Many threads send while the main thread takes the page's announcement: every script is evaluated exactly once,
// on the main thread, and each thread's scripts in the order it sent them. Meaningful under ThreadSanitizer.
TEST_F(MacEditorStartup, ConcurrentSendersAroundTheAnnouncementLoseNothingAndKeepTheirOrder) {
    // Six threads of 300 sends each; the announcement is posted once 180 have been sent, so part
    // of the stream is held and part is not.
    openEditor();
    constexpr int kThreads = 6;
    constexpr int kScriptsPerThread = 300;
    std::atomic<int> sent{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kScriptsPerThread; ++i) {
                plugin.SendControlValueFromDelegate(1000 + t, i);
                ++sent;
            }
            ++finished;
        });
    }
    while (sent < kThreads * kScriptsPerThread / 10) std::this_thread::yield();
    ::testing::internal::CaptureStdout();
    announce();
    ::testing::internal::GetCapturedStdout();
    while (finished < kThreads) webkit::RunMainQueue();
    for (auto& sender : senders) sender.join();
    // Scripts handed to the main queue after the loop's last run but before the join are run here.
    webkit::RunMainQueue();

    const auto evaluations = webView->evaluatedScripts();
    std::map<int, int> next;
    int senderScripts = 0;
    for (const auto& e : evaluations) {
        ASSERT_EQ(e.thread, std::this_thread::get_id()) << e.script;
        int tag = 0;
        double value = 0;
        // Only sender scripts, tagged 1000 and up; the opening sequence's own SCVFD tags are below
        // 1000 and skipped.
        if (std::sscanf(e.script.c_str(), "SCVFD(%d, %lf)", &tag, &value) != 2 || tag < 1000) continue;
        // Each sender sent the values 0, 1, 2, … in turn, so "SCVFD(1003, 7.000000)" must be that
        // sender's eighth evaluation.
        ASSERT_EQ(static_cast<int>(value), next[tag]) << "sender " << tag - 1000;
        ++next[tag];
        ++senderScripts;
    }
    // 6 × 300 = 1800: none lost, and none doubled, or the order check above would have failed.
    EXPECT_EQ(senderScripts, kThreads * kScriptsPerThread);
    EXPECT_THAT(evaluations.front().script, StartsWith("SAMFD(-1, "));
}

}  // namespace
