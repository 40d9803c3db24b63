#include "editor/MessageTags.h"
#include "plugin/Parameters.h"
#include "tests/support/EditorSession.h"

#include <gmock/gmock.h>

#if VARDEK_FLAVOUR_WINDOWS
#include "platform/win32/Win32.h"
#endif

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ScriptDelivery = EditorSession;

// Windows drops what no web view can take; macOS holds it until a page announces itself and then sends it right
// behind the parameter list, ahead of the opening values.
TEST_F(ScriptDelivery, ScriptsBeforeThePageIsReady)
{
    session->SetParameterReal(kParamDistortion, 50.0);
    plugin().SendAllParameterValuesToEditor();
    plugin().OnIdleTimer();
    plugin().SendControlValueFromDelegate(kCtrlTagGainReduction, 1.5);
    plugin().AttachWebView(&webView);
    EXPECT_THAT(webView.scripts, IsEmpty());
    AnnouncePage();
    const auto scripts = webView.TakeScripts();
    if (kWindowsFlavour) {
        ASSERT_EQ(scripts.size(), 13u);
        EXPECT_EQ(scripts[5], "SPVFD(4, 0.500000)") << "the opening values";
    } else {
        ASSERT_EQ(scripts.size(), 13u + 8u);
        EXPECT_EQ(scripts[0].substr(0, 10), "SAMFD(-1, ");
        EXPECT_EQ(scripts[5], "SPVFD(4, 0.500000)") << "held back since before the page was ready";
        EXPECT_EQ(scripts[8], "SCVFD(108, 1.500000)");
        EXPECT_EQ(scripts[9], "SPVFD(0, 0.666667)") << "then the opening values";
    }
}

TEST_F(ScriptDelivery, AfterTheWindowClosesScriptsAreDroppedAndTheIdleTickGoesOn)
{
    StartAudio();
    OpenEditor();
    plugin().DetachWebView();
    plugin().OnIdleTimer();
    plugin().SendControlValueFromDelegate(kCtrlTagGainReduction, 1.0);
    RecordingWebView next;
    plugin().AttachWebView(&next);
    EXPECT_THAT(next.scripts, IsEmpty()) << "nothing held for the next window";
}

TEST_F(ScriptDelivery, AnOverlongScriptIsCutToTheLimit)
{
    OpenEditor();
    webView.TakeScripts();
    const std::string payload(800000, 'x');  // its base64 text alone is longer than the limit
    plugin().SendArbitraryMsgFromDelegate(kMsgTagUserPresetList, static_cast<int>(payload.size()), payload.data());
    ASSERT_EQ(webView.scripts.size(), 1u);
    EXPECT_EQ(webView.scripts[0].size(), WebViewEditorDelegate::kMaxScriptLength);
    EXPECT_EQ(webView.scripts[0].substr(0, 19), "SAMFD(200, 1066669,");
}

TEST_F(ScriptDelivery, TaggedMessagesReachTheHandlerWithTheirPaddingZeros)
{
    // {"dark":"1"} followed by three zero bytes: the text ends at the first of them.
    plugin().DispatchPageMessage(R"({"msg":"SAMFUI","msgTag":999,"ctrlTag":-1,"data":"eyJkYXJrIjoiMSJ9AAAA"})");
    EXPECT_EQ(ReadWholeFile(settings.folder() + "/preferences.json"), R"({"dark":1})");
}

#if VARDEK_FLAVOUR_WINDOWS
// The page sends key messages only on Windows, where the space key passes through to the host.
TEST_F(ScriptDelivery, KeyPressesFromThePagePostOnlyTheSpaceKeyDown)
{
    win32::ResetRecorder();
    for (const char* key : {R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false,"isUp":false})",
                            R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":false,"C":false,"A":false,"isUp":false})",
                            R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false,"isUp":true})",
                            R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":1,"C":false,"A":false,"isUp":false})"}) {
        plugin().DispatchPageMessage(key);
    }
    // Only the space key-down is posted, to the thread's own queue (no window).
    EXPECT_THAT(win32::RecordedPosts(), ElementsAre(win32::PostedMessage{nullptr, WM_KEYDOWN, VK_SPACE, 0}));
}
#endif

}  // namespace
