/*
 * Tests the editor page that is stored as text inside the plug-in. The tests check that this text
 * decodes back to the page file, the rules that end decoding, that the page is the real editor
 * with the functions the plug-in calls, and that each new web view gets the whole page loaded
 * exactly once. DecodeStoredPage returns a buffer sized from the length of the stored text, and
 * every byte after the decoded ones is zero. The result can therefore always be read as a
 * terminated string.
 */
#include "editor/EmbeddedPage.h"
#include "editor/EmbeddedPageText.h"
#include "platform/framework/IWebViewImpl.h"
#include "plugin/VardekTolvanic.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes the first length bytes as text; length must not exceed the buffer's size.
std::string prefix(const std::vector<std::uint8_t>& buffer, std::size_t length) {
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST(EmbeddedPage, StoredTextDecodesToThePageByteForByte) {
    const std::string page = ReadWholeFile(VARDEK_PAGE_HTML);
    ASSERT_FALSE(page.empty());
    const std::string_view stored(kEmbeddedPageText, kEmbeddedPageTextLength);
    // The stored text must come in whole groups of four with no line breaks, because a break ends
    // decoding early, as the decoding cases show.
    EXPECT_EQ(stored.size() % 4, 0u);
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string_view::npos);
    EXPECT_EQ(kEmbeddedPageText[kEmbeddedPageTextLength], '\0');

    const std::vector<std::uint8_t> buffer = DecodeStoredPage(stored);
    // The buffer must be strictly longer than the page: the extra bytes are the zero fill and
    // include at least the terminator.
    ASSERT_GT(buffer.size(), page.size());
    EXPECT_EQ(prefix(buffer, page.size()), page);
    for (std::size_t i = page.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0) << i;
}

// A build that quietly fell back to a placeholder would ship a plug-in without an editor.
TEST(EmbeddedPage, IsTheEditorWithEveryFunctionThePluginCalls) {
    if (VARDEK_PLACEHOLDER_PAGE) GTEST_SKIP() << "this build was asked for the placeholder page";
    const std::vector<std::uint8_t> buffer = DecodeStoredPage({kEmbeddedPageText, kEmbeddedPageTextLength});
    // Reads up to the first zero byte, which the fill guarantees exists.
    const std::string page(reinterpret_cast<const char*>(buffer.data()));
    EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"", 0), 0u);
    EXPECT_NE(page.find("<title>Vardek Quibrel</title>"), std::string::npos);
    EXPECT_NE(page.find("class iVerticalFader"), std::string::npos);
    // These are the functions the plug-in names in the scripts it runs on the page, so each must
    // be defined there.
    for (const char* function : {"SPVFD", "SCVFD", "SAMFD", "SCMFD", "SMMFD", "SSMFD"}) {
        EXPECT_NE(page.find(std::string("function ") + function + "("), std::string::npos) << function;
    }
}

struct DecodeCase {
    const char* text;
    std::string decoded;  // the bytes before the zero fill
    std::size_t bufferSize;
};

TEST(EmbeddedPage, DecodingEndsAtTheFirstCharacterOutsideTheAlphabetAndAlwaysLeavesATerminator) {
    // The buffer size depends only on the length of the stored text, not on where decoding
    // stopped: it is floor(3 × length / 4) + 1. For example, "TW Fu" has 5 characters, giving 3 +
    // 1 = 4, even though only one byte decodes; "TWFuTWFu" gives 6 + 1 = 7.
    const DecodeCase cases[] = {
        {"TWFu", "Man", 4},                // no padding: the terminator needs the extra byte
        {"TWE=", "Ma", 4},                 // padding stops decoding
        {"TQ==", "M", 4},
        {"TWFuTWFu", "ManMan", 7},
        {"TWFu\nTWFu", "Man", 7},          // a line break ends the page
        {"TW Fu", "M", 4},                 // so does any other foreign character
        {"TWFuTW", "ManM", 5},             // bits of an incomplete last group are dropped
        {"+/+/", "\xfb\xff\xbf", 4},
        {"", "", 1},
    };
    for (const DecodeCase& c : cases) {
        const std::vector<std::uint8_t> buffer = DecodeStoredPage(c.text);
        ASSERT_EQ(buffer.size(), c.bufferSize) << c.text;
        EXPECT_EQ(prefix(buffer, c.decoded.size()), c.decoded) << c.text;
        for (std::size_t i = c.decoded.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0) << c.text << " " << i;
    }
}

class RecordingWebView : public IWebViewImpl {
public:
    void EvaluateJavaScript(const std::string&) override {}
    void LoadHTML(const std::string& html) override { loaded.push_back(html); }
    void SetWebViewBounds(int, int, int, int) override {}
    std::vector<std::string> loaded;
};

TEST(EmbeddedPage, EveryOpeningOfTheEditorLoadsTheWholePageAnew) {
    ScratchSettingsRoot settings;
    VardekTolvanic plugin{InstanceInfo{}};
    const std::string page = ReadWholeFile(VARDEK_PAGE_HTML);
    // Three rounds of attach, ready and detach. Each fresh web view must record exactly one load
    // of the whole file, so an earlier opening never counts as already loaded.
    for (int opening = 1; opening <= 3; ++opening) {
        RecordingWebView webView;
        plugin.AttachWebView(&webView);
        plugin.OnWebViewReady();
        ASSERT_EQ(webView.loaded.size(), 1u) << opening;
        EXPECT_EQ(webView.loaded[0], page) << opening;
        plugin.DetachWebView();
    }
    plugin.OnWebViewReady();  // no web view: nothing to load into, nothing happens
}

}  // namespace
