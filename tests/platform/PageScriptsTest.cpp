/*
 * Checks Base64Encode, the lenient Base64 decoder, and the Script builders that turn values into
 * call texts for the page. The call texts are checked twice, the second time under a locale whose
 * decimal separator is a comma, so number formatting must not follow that locale.
 */
#include "platform/framework/Base64.h"
#include "platform/framework/PageScripts.h"
#include "tests/support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesWithPaddingAndDecodesWhatItEncoded) {
    const struct { std::string text, encoded; } cases[] = {
        {"", ""}, {"1", "MQ=="}, {"[]", "W10="}, {"abc", "YWJj"}, {"{\"dark\":\"2\"}", "eyJkYXJrIjoiMiJ9"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.text), c.encoded);
        // Unpadded texts decode exactly; padded ones leave zero bytes behind the text.
        std::vector<std::uint8_t> expected = bytes(c.text);
        // The decoder returns three bytes per four characters whatever the padding, so MQ== gives
        // 49,0,0 while //4A gives exactly 255,254,0.
        expected.resize(3 * c.encoded.size() / 4, 0);
        EXPECT_EQ(Base64DecodeLenient(c.encoded), expected) << c.encoded;
    }
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const std::string encoded = Base64Encode(all.data(), all.size());
    auto decoded = Base64DecodeLenient(encoded);
    // 256 bytes encode to 344 characters ending in ==, which decode to 3 * 344 / 4 = 258 bytes;
    // the two padding zeros are cut off.
    decoded.resize(all.size());
    EXPECT_EQ(decoded, all);
}

TEST(Base64, LenientDecoderStopsAtTheFirstCharacterOutsideTheAlphabet) {
    // Output stays 3 * length / 4 bytes, zero-filled after the stop: twelve characters give nine
    // bytes and five give three. YW=j keeps only the a that its first 12 bits complete.
    const struct { std::string text; std::vector<std::uint8_t> expected; } cases[] = {
        {"MQ==", {0x31, 0, 0}},
        {"YWJj YWJjYWJ", {'a', 'b', 'c', 0, 0, 0, 0, 0, 0}},     // 12 characters, a space at the 5th
        {"YWJjZ", {'a', 'b', 'c'}},                              // a lone sextet completes no byte
        {"!YWJj", {0, 0, 0}},
        {"YW=j", {'a', 0, 0}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64DecodeLenient(c.text), c.expected) << c.text;
}

// The script is empty when a builder refuses its value, as it does for NaN and infinity.
struct ScriptCase {
    std::optional<std::string> script;
    std::optional<std::string> expected;
};

std::vector<ScriptCase> scriptCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Numbers print with six decimals, 1e20 in full and -0.0000004 as -0.000000. The count before
    // a quoted text is its Base64 length plus one: 4 + 1 = 5 for W10=, and 0 + 1 = 1 for an empty
    // text.
    return {
        {ScriptSCVFD(101, -120.0), "SCVFD(101, -120.000000)"},
        {ScriptSPVFD(2, 1.0), "SPVFD(2, 1.000000)"},
        {ScriptSPVFD(0, 0.5), "SPVFD(0, 0.500000)"},
        {ScriptSCVFD(105, 46.0), "SCVFD(105, 46.000000)"},
        {ScriptSCVFD(101, -6.020599913279624), "SCVFD(101, -6.020600)"},
        {ScriptSCVFD(108, 1e20), "SCVFD(108, 100000000000000000000.000000)"},
        {ScriptSCVFD(108, -0.0000004), "SCVFD(108, -0.000000)"},
        {ScriptSAMFD(200, "[]", 2), "SAMFD(200, 5, \"W10=\")"},
        {ScriptSAMFD(-1, "", 0), "SAMFD(-1, 1, \"\")"},
        {ScriptSCMFD(3, -2, "abc", 3), "SCMFD(3, -2, 5, \"YWJj\")"},
        {ScriptSMMFD(0x90, 60, 127), "SMMFD(144, 60, 127)"},
        {ScriptSCVFD(101, nan), std::nullopt},
        {ScriptSCVFD(101, inf), std::nullopt},
        {ScriptSPVFD(1, -inf), std::nullopt},
    };
}

TEST(PageScripts, CallTextsAreExact) {
    for (const auto& c : scriptCases()) EXPECT_EQ(c.script, c.expected);
}

TEST(PageScripts, NumbersIgnoreACommaDecimalLocale) {
    CommaDecimalLocale locale;
    REQUIRE_COMMA_LOCALE(locale);
    for (const auto& c : scriptCases()) EXPECT_EQ(c.script, c.expected);
}

}  // namespace
