/*
 * Checks DecodePageMessage, which turns one JSON text from the page into a PageMessage variant,
 * and VirtualKeyFromBrowserKeyCode, which maps browser key codes to virtual keys. Malformed text,
 * an unknown kind, or a field of the wrong type or range all give std::monostate. describe prints
 * each alternative as short text, so one loop can check a whole table of inputs against expected
 * strings.
 */
#include "platform/framework/PageMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace page_message;

// std::visit needs an overload for every alternative, so a new message kind fails to compile here
// until it is described. Floats print through std::to_string with six decimals, hence 0.500000,
// and every data byte is followed by a comma, the last one included.
std::string describe(const PageMessage& message) {
    struct {
        std::string operator()(std::monostate) const { return "ignored"; }
        std::string operator()(const SetParameter& m) const {
            return "set " + std::to_string(m.paramIdx) + " " + std::to_string(m.value);
        }
        std::string operator()(const BeginGesture& m) const { return "begin " + std::to_string(m.paramIdx); }
        std::string operator()(const EndGesture& m) const { return "end " + std::to_string(m.paramIdx); }
        std::string operator()(const Arbitrary& m) const {
            std::string text = "arbitrary " + std::to_string(m.msgTag) + " " + std::to_string(m.ctrlTag) + " [";
            for (auto byte : m.data) text += std::to_string(byte) + ",";
            return text + "]";
        }
        std::string operator()(const Midi& m) const {
            return "midi " + std::to_string(m.status) + " " + std::to_string(m.data1) + " " + std::to_string(m.data2);
        }
        std::string operator()(const Key& m) const {
            // Modifiers print as S, C and A, or as a dash when off.
            return std::string(m.isUp ? "up " : "down ") + std::to_string(m.key.VK) + " '" + m.key.utf8 + "' " +
                   (m.key.S ? "S" : "-") + (m.key.C ? "C" : "-") + (m.key.A ? "A" : "-");
        }
        std::string operator()(const ContentReady&) const { return "ready"; }
    } visitor;
    return std::visit(visitor, message);
}

// Shared key fields that follow keyCode; only C is set, which prints as -C-.
const std::string kKey = R"("utf8":"a","S":false,"C":true,"A":false,"isUp":false)";

// Field order does not matter. Indices and tags truncate toward zero and take booleans as 0 or 1,
// so 2.9 gives 2, true gives 1 and -99.7 gives -99. A value must be a number, though: true is
// refused there. Strings, missing fields and numbers out of range are refused too: 2^32 for an
// index, 2^31 for a tag, 256 or -1 for a MIDI byte, and 1e400, which overflows a double.
TEST(PageMessageDecoding, EachKindAndEachMalformedForm) {
    // Key modifiers and isUp must be JSON booleans, keyCode 97 becomes virtual key 49, and utf8
    // keeps at most four bytes, so ArrowLeft reads as Arro. Data decodes leniently, MQ== giving
    // 49,0,0. The msg text is matched case-sensitively. Trailing text, comments, unterminated
    // input and a 0xFF byte inside a string are refused, while a trailing newline and a leading
    // UTF-8 byte-order mark are accepted.
    const struct { std::string text, expected; } cases[] = {
        // Parameter values, gestures.
        {R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})", "set 0 0.500000"},
        {R"({"value":0.6,"paramIdx":2,"msg":"SPVFUI"})", "set 2 0.600000"},
        {R"({"msg":"SPVFUI","paramIdx":2.9,"value":1})", "set 2 1.000000"},
        {R"({"msg":"SPVFUI","paramIdx":true,"value":1.5})", "set 1 1.500000"},
        {R"({"msg":"SPVFUI","paramIdx":"2","value":0.6})", "ignored"},
        {R"({"msg":"SPVFUI","paramIdx":2,"value":"0.6"})", "ignored"},
        {R"({"msg":"SPVFUI","paramIdx":2,"value":true})", "ignored"},
        {R"({"msg":"SPVFUI","paramIdx":2})", "ignored"},
        {R"({"msg":"SPVFUI","value":0.5})", "ignored"},
        {R"({"msg":"SPVFUI","paramIdx":1e300,"value":0.5})", "ignored"},
        {R"({"msg":"SPVFUI","paramIdx":4294967296,"value":0.5})", "ignored"},
        {R"({"msg":"SPVFUI","paramIdx":1,"value":1e400})", "ignored"},
        {R"({"msg":"BPCFUI","paramIdx":3})", "begin 3"},
        {R"({"msg":"EPCFUI","paramIdx":3})", "end 3"},
        {R"({"msg":"EPCFUI","paramIdx":null})", "ignored"},
        // Tagged messages.
        {R"({"msg":"SAMFUI","msgTag":666,"ctrlTag":-1,"data":"MQ=="})", "arbitrary 666 -1 [49,0,0,]"},
        {R"({"msg":"SAMFUI","msgTag":999,"ctrlTag":-1,"data":""})", "arbitrary 999 -1 []"},
        {R"({"msg":"SAMFUI","msgTag":-99.7,"ctrlTag":false,"data":"YWJj"})", "arbitrary -99 0 [97,98,99,]"},
        {R"({"msg":"SAMFUI","msgTag":666,"ctrlTag":-1,"data":7})", "ignored"},
        {R"({"msg":"SAMFUI","msgTag":666,"ctrlTag":-1})", "ignored"},
        {R"({"msg":"SAMFUI","ctrlTag":-1,"data":"MQ=="})", "ignored"},
        {R"({"msg":"SAMFUI","msgTag":666,"data":"MQ=="})", "ignored"},
        {R"({"msg":"SAMFUI","msgTag":1e40,"ctrlTag":-1,"data":"MQ=="})", "ignored"},
        {R"({"msg":"SAMFUI","msgTag":-2147483648,"ctrlTag":2147483647,"data":""})",
         "arbitrary -2147483648 2147483647 []"},
        {R"({"msg":"SAMFUI","msgTag":2147483648,"ctrlTag":-1,"data":""})", "ignored"},
        // Fractions at the int32 edges: truncated toward zero when the result fits, refused when it does not.
        {R"({"msg":"SAMFUI","msgTag":2147483647.9,"ctrlTag":-2147483648.9,"data":""})",
         "arbitrary 2147483647 -2147483648 []"},
        {R"({"msg":"SAMFUI","msgTag":2147483648.0,"ctrlTag":-1,"data":""})", "ignored"},
        {R"({"msg":"SAMFUI","msgTag":666,"ctrlTag":-2147483649.0,"data":""})", "ignored"},
        // MIDI.
        {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":127})", "midi 144 60 127"},
        {R"({"msg":"SMMFUI","statusByte":255,"dataByte1":0,"dataByte2":255})", "midi 255 0 255"},
        {R"({"msg":"SMMFUI","statusByte":256,"dataByte1":60,"dataByte2":127})", "ignored"},
        {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":-1,"dataByte2":127})", "ignored"},
        {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})", "ignored"},
        // Keys.
        {R"({"msg":"SKPFUI","keyCode":97,)" + kKey + "}", "down 49 'a' -C-"},
        {R"({"msg":"SKPFUI","keyCode":200,)" + kKey + "}", "down 0 'a' -C-"},
        {R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":true,"C":false,"A":true,"isUp":true})", "up 32 ' ' S-A"},
        {R"({"msg":"SKPFUI","keyCode":65,"utf8":"ArrowLeft","S":false,"C":false,"A":false,"isUp":false})",
         "down 65 'Arro' ---"},
        {R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":1,"C":false,"A":false,"isUp":false})", "ignored"},
        {R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":false,"C":false,"A":false,"isUp":0})", "ignored"},
        {R"({"msg":"SKPFUI","keyCode":65,"utf8":1,"S":false,"C":false,"A":false,"isUp":false})", "ignored"},
        {R"({"msg":"SKPFUI","utf8":"a","S":false,"C":false,"A":false,"isUp":false})", "ignored"},
        // Start-up announcement, and what is not a message at all.
        {R"({"msg":"JSREADY"})", "ready"},
        {R"({"msg":"SSMFUI","data":"MQ=="})", "ignored"},
        {R"({"msg":"spvfui","paramIdx":0,"value":0.5})", "ignored"},
        {R"({"msg":7})", "ignored"},
        {R"({"paramIdx":0,"value":0.5})", "ignored"},
        {R"("kp32")", "ignored"},
        {R"([{"msg":"JSREADY"}])", "ignored"},
        {"null", "ignored"},
        {"", "ignored"},
        {"{\"msg\":\"JSREADY\"", "ignored"},
        {"{\"msg\":\"JSREADY\"} trailing", "ignored"},
        {"{\"msg\":\"JSREADY\"}\n", "ready"},
        {"{\"msg\":\"JSREADY\",\"x\":\"\xff\"}", "ignored"},
        {"{\"msg\":\"JSREADY\"} // comment", "ignored"},
        {"\xef\xbb\xbf{\"msg\":\"JSREADY\"}", "ready"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(DecodePageMessage(c.text)), c.expected) << c.text;
}

// A million levels could exhaust the stack if each took a call frame. Nested arrays at the top are
// refused because they are not an object. A JSREADY object stays ready however deep its unknown
// field goes, so depth alone is no reason to refuse.
TEST(PageMessageDecoding, DeepNestingIsIgnoredWithoutExhaustingTheStack) {
    constexpr int kDepth = 1'000'000;
    const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
    EXPECT_EQ(describe(DecodePageMessage(arrays)), "ignored");
    std::string objects = R"({"msg":"JSREADY","deep":)";
    for (int i = 0; i < kDepth; ++i) objects += R"({"a":)";
    // The 1 fills the innermost field, kDepth braces close the nested objects, and the last brace
    // closes the outer one.
    objects += "1" + std::string(kDepth, '}') + "}";
    EXPECT_EQ(describe(DecodePageMessage(objects)), "ready");
    // Unclosed brackets are refused as well.
    EXPECT_EQ(describe(DecodePageMessage(std::string(kDepth, '['))), "ignored");
}

TEST(KeyCodes, BrowserCodesMapToVirtualKeys) {
    const struct { int from, to; } cases[] = {
        {-1, 0}, {0, 0}, {7, 0}, {8, 8}, {9, 9}, {10, 0}, {13, 13}, {15, 0}, {16, 16}, {20, 20}, {21, 0},
        {27, 27}, {31, 0}, {32, 32}, {40, 40}, {41, 0}, {45, 45}, {46, 46}, {47, 0}, {48, 48}, {57, 57},
        {58, 0}, {64, 0}, {65, 65}, {90, 90}, {91, 0}, {95, 0}, {96, 48}, {97, 49}, {105, 57}, {106, 0},
        {111, 0}, {112, 112}, {123, 123}, {124, 0}, {200, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromBrowserKeyCode(c.from), c.to) << c.from;
}

}  // namespace
