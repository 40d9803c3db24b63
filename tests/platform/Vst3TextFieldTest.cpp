#include "platform/vst3/Vst3FactoryInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Vst3TextField, CutsToTheFieldAndAlwaysTerminates) {
    char field[6];
    std::memset(field, 'x', sizeof field);
    CopyVst3Text(field, sizeof field, "Vardek");
    EXPECT_STREQ(field, "Varde");

    CopyVst3Text(field, sizeof field, nullptr);
    EXPECT_STREQ(field, "");
}

TEST(Vst3TextField, ConvertsUtf8ToUtf16) {
    struct Case {
        const char* utf8;
        int fieldSize;
        std::u16string expected;
    };
    const Case cases[] = {
        {"VardekTolvanic", 64, u"VardekTolvanic"},
        {"Gr\xC3\xBC\xC3\x9F" "e", 64, u"Gr\u00FC\u00DF" "e"},
        {"\xE2\x82\xAC" "1", 64, u"\u20AC" "1"},
        {"a\xF0\x9F\x8E\xB5", 64, u"a\U0001F3B5"},
        {"a\xF0\x9F\x8E\xB5", 3, u"a"},            // a surrogate pair is never split
        {"abcdef", 4, u"abc"},
        {"a\xFF" "b", 64, u"a\uFFFD" "b"},         // stray byte
        {"a\xC3", 64, u"a\uFFFD"},                 // sequence cut by the terminator
        {"\xC2\x80", 64, u"\u0080"},               // the smallest two-byte character
        {"\xC1\xBF", 64, u"\uFFFD"},               // the same length's overlong form just below it
        {"\xC0\xAF", 64, u"\uFFFD"},               // overlong encoding
        {"\xED\xA0\x80", 64, u"\uFFFD"},           // encoded surrogate
        {nullptr, 64, u""},
    };
    for (const Case& c : cases) {
        char16 field[64];
        std::fill(std::begin(field), std::end(field), u'x');
        CopyVst3Text16(field, c.fieldSize, c.utf8);
        EXPECT_EQ(std::u16string(field), c.expected) << (c.utf8 ? c.utf8 : "(null)");
    }
}

}  // namespace
