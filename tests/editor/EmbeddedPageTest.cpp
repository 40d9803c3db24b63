#include "editor/EmbeddedPage.h"
#include "editor/EmbeddedPageText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedPage, StoredTextDecodesToThePageByteForByte) {
    const std::string page = readFile(VARDEK_PAGE_HTML);
    ASSERT_FALSE(page.empty());
    const std::string_view stored(kEmbeddedPageText, kEmbeddedPageTextLength);
    EXPECT_EQ(stored.size() % 4, 0u);
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string_view::npos);
    EXPECT_EQ(kEmbeddedPageText[kEmbeddedPageTextLength], '\0');

    const std::vector<char> buffer = DecodeStoredPage(stored);
    ASSERT_GT(buffer.size(), page.size());
    EXPECT_EQ(std::string(buffer.data(), page.size()), page);
    for (std::size_t i = page.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

struct DecodeCase {
    const char* text;
    std::string decoded;  // the bytes before the zero fill
    std::size_t bufferSize;
};

TEST(EmbeddedPage, DecodingEndsAtTheFirstCharacterOutsideTheAlphabetAndAlwaysLeavesATerminator) {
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
        const std::vector<char> buffer = DecodeStoredPage(c.text);
        ASSERT_EQ(buffer.size(), c.bufferSize) << c.text;
        EXPECT_EQ(std::string(buffer.data(), c.decoded.size()), c.decoded) << c.text;
        for (std::size_t i = c.decoded.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\0') << c.text << " " << i;
    }
}

}  // namespace
