/*
 * Checks WebKitHost against a webkit layer that logs each call as a text line and lets tests drive
 * loading, navigation and script messages. RecordingOwner stands in for the WebViewOwner: it
 * supplies the developer and opacity settings the host reads when opening a view and keeps
 * whatever the host reports back. Each test opens a view, then inspects the call log, the
 * configuration built, the scripts injected or evaluated, or the JSON messages the owner received.
 */
#include "mac/WebKitHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using webkit::MessageBody;

// Answers the host's questions from public fields a test can set before opening a view, and
// records each callback for later checks.
class RecordingOwner : public WebViewOwner {
public:
    bool GetEnableDevTools() const override { return devTools; }
    bool IsOpaque() const override { return opaque; }
    void OnMessageFromWebView(const std::string& json) override { messages.push_back(json); }
    void OnWebContentLoaded() override { ++contentLoaded; }
    // Notes how many calls had been logged when the host reported the view ready, so a test can
    // tell whether anything ran after it.
    void OnWebViewReady() override { callsWhenReady = webkit::RecordedCalls().size(); }
    bool OnCanNavigateToURL(const std::string&) override { return true; }
    bool OnCanDownloadMIMEType(const std::string&) override { return false; }

    bool devTools = false;
    bool opaque = true;
    std::vector<std::string> messages;
    int contentLoaded = 0;
    std::size_t callsWhenReady = 0;
};

class WebKitHostTest : public ::testing::Test {
protected:
    // Runs after the members are built, so calls made while constructing the host are cleared and
    // the log holds only the test body's calls.
    void SetUp() override { webkit::ResetRecordedCalls(); }

    RecordingOwner owner;
    // Declared after owner, so the owner is built first and destroyed last, outliving the host
    // built from it.
    WebKitHost host{owner};
};

TEST_F(WebKitHostTest, OpeningConfiguresTheViewInOrderAndHandsOverToThePageLoaderLast) {
    const auto webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
    ASSERT_TRUE(webView);
    // The script handler is registered under the name callback before the preferences are set, the
    // three user scripts are added before the view exists, and the delegates come last.
    EXPECT_THAT(webkit::RecordedCalls(), ElementsAre("Configuration.setUserContentController",
                                                     "Configuration.setValue allowUniversalAccessFromFileURLs=YES",
                                                     "addScriptMessageHandler callback",
                                                     "Preferences.setValue DOMPasteAllowed=YES",
                                                     "Preferences.setValue javaScriptCanAccessClipboard=YES",
                                                     "Configuration.setPreferences",
                                                     "addUserScript",
                                                     "addUserScript",
                                                     "addUserScript",
                                                     "WebView.initWithFrame",
                                                     "WebView.setAllowsMagnification NO",
                                                     "WebView.setNavigationDelegate",
                                                     "WebView.setUIDelegate"));
    // Equal counts mean no call was logged after the ready notice.
    EXPECT_EQ(owner.callsWhenReady, webkit::RecordedCalls().size());
    EXPECT_EQ(webView->frame().width, 800.f);
    EXPECT_EQ(webView->frame().height, 470.f);
    // With the defaults neither setting is written at all, not merely written as off.
    EXPECT_FALSE(webView->configuration()->preferences()->value("developerExtrasEnabled").has_value());
    EXPECT_FALSE(webView->value("drawsBackground").has_value());
}

TEST_F(WebKitHostTest, DeveloperFlagAndTransparencyAddTheirTwoSettings) {
    owner.devTools = true;
    owner.opaque = false;
    const auto webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
    EXPECT_EQ(webView->configuration()->preferences()->value("developerExtrasEnabled"), true);
    EXPECT_EQ(webView->value("drawsBackground"), false);
}

TEST_F(WebKitHostTest, InjectedScriptsAreExactWithTheirTimesAndMainFrameOnly) {
    const auto webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
    const auto& scripts = webView->configuration()->userContentController()->userScripts();
    ASSERT_EQ(scripts.size(), 3u);

    // The scripts are compared exactly, so these runs of 31, 32 and 33 spaces inside them must
    // match character for character.
    const std::string b32(32, ' '), b33(33, ' '), b31(31, ' ');
    EXPECT_EQ(scripts[0].source, "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }");
    EXPECT_EQ(scripts[1].source,
              "var meta = document.createElement('meta'); meta.name = 'viewport';" + b32 +
                  "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, "
                  "shrink-to-fit=YES';" +
                  b32 + "var head = document.getElementsByTagName('head')[0];" + b32 + "head.appendChild(meta);");
    // The ready message is posted 100 ms after the page's load event, through the IPlugSendMsg
    // function the first script defines.
    EXPECT_EQ(scripts[2].source, "window.addEventListener('load', function() { setTimeout(function() {" + b33 +
                                     "console.log(\"sending JSREADY\");" + b33 +
                                     "IPlugSendMsg({'msg': 'JSREADY'})" + b31 + "}, 100)});");

    using Time = webkit::UserScriptInjectionTime;
    EXPECT_EQ(scripts[0].injectionTime, Time::AtDocumentStart);
    // Only the viewport script waits for the document end, when the head element it appends to has
    // been parsed.
    EXPECT_EQ(scripts[1].injectionTime, Time::AtDocumentEnd);
    EXPECT_EQ(scripts[2].injectionTime, Time::AtDocumentStart);
    for (const auto& script : scripts) EXPECT_TRUE(script.forMainFrameOnly);
}

TEST_F(WebKitHostTest, PageIsLoadedAsAStringWithoutBaseAddress) {
    const auto webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
    // Cleared so the log below holds only what loading did.
    webkit::ResetRecordedCalls();
    // Non-ASCII UTF-8 bytes must reach the view unchanged.
    host.LoadHTML("<p>d\xc3\xa9j\xc3\xa0</p>");
    EXPECT_THAT(webkit::RecordedCalls(), ElementsAre("WebView.loadHTMLString baseURL:nil"));
    EXPECT_THAT(webView->loadedHTML(), ElementsAre("<p>d\xc3\xa9j\xc3\xa0</p>"));
}

TEST_F(WebKitHostTest, ScriptsAreDroppedWithoutAWebViewAndWhileAPageLoads) {
    host.EvaluateJavaScript("SCVFD(101, -120.000000)");  // no web view yet
    const auto webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
    // While the view reports a load in progress, evaluation is skipped rather than queued, so only
    // the call made after loading ends arrives.
    webView->setLoading(true);
    host.EvaluateJavaScript("SCVFD(102, -120.000000)");
    webView->setLoading(false);
    host.EvaluateJavaScript("SCVFD(103, -120.000000)");
    ASSERT_EQ(webView->evaluatedScripts().size(), 1u);
    EXPECT_EQ(webView->evaluatedScripts()[0].script, "SCVFD(103, -120.000000)");
}

TEST_F(WebKitHostTest, CallbackMessagesReachTheOwnerAsJsonAndBodiesWithoutAJsonFormAreIgnored) {
    const auto webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
    auto& controller = *webView->configuration()->userContentController();
    // JSON has no form for NaN, so a body holding one anywhere must be dropped.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::string name;
        MessageBody body;
        const char* expectedJson;  // null: ignored
    };
    // Only dictionaries and arrays whose contents all have a JSON form are passed on; bare
    // scalars, null, dates and NaN are ignored, as is any message under a handler name other than
    // callback.
    const Case cases[] = {
        {"announcement", "callback", MessageBody::dictionary({{"msg", MessageBody::string("JSREADY")}}),
         R"({"msg":"JSREADY"})"},
        {"parameter value", "callback",
         MessageBody::dictionary({{"msg", MessageBody::string("SPVFUI")},
                                  {"paramIdx", MessageBody::numberValue(2)},
                                  {"value", MessageBody::numberValue(0.5)}}),
         R"({"msg":"SPVFUI","paramIdx":2,"value":0.5})"},
        {"array", "callback", MessageBody::array({MessageBody::booleanValue(true), MessageBody::null()}),
         "[true,null]"},
        {"bare string", "callback", MessageBody::string("kp32"), nullptr},
        {"bare number", "callback", MessageBody::numberValue(1), nullptr},
        {"null", "callback", MessageBody::null(), nullptr},
        {"date inside", "callback", MessageBody::dictionary({{"when", MessageBody::date()}}), nullptr},
        {"not a number inside", "callback", MessageBody::array({MessageBody::numberValue(nan)}), nullptr},
        {"other handler", "other", MessageBody::dictionary({{"msg", MessageBody::string("JSREADY")}}), nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case so the check sees only what that one post produced.
        owner.messages.clear();
        webkit::ScriptMessage message{c.name, c.body};
        controller.post(message);
        if (c.expectedJson) {
            ASSERT_EQ(owner.messages.size(), 1u) << c.what;
            // Compared as parsed JSON, so key order and number spelling such as 2 against 2.0
            // cannot fail the check.
            EXPECT_EQ(nlohmann::json::parse(owner.messages[0]), nlohmann::json::parse(c.expectedJson)) << c.what;
        } else {
            EXPECT_THAT(owner.messages, IsEmpty()) << c.what;
        }
    }
}

TEST_F(WebKitHostTest, EndOfNavigationOnlyPrintsItsLine) {
    const auto webView = host.OpenWebView(0.f, 0.f, 800.f, 470.f);
    ::testing::internal::CaptureStdout();
    webView->navigationDelegate()->didFinishNavigation();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "didFinishNavigation called - waiting for JSREADY message from JavaScript\n");
    EXPECT_EQ(owner.contentLoaded, 0);
    EXPECT_THAT(webView->evaluatedScripts(), IsEmpty());
}

}  // namespace
