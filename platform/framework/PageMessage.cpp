/*
 * Decodes one JSON text from the page into a PageMessage variant. DecodePageMessage parses without
 * exceptions, requires an object with a string "msg" tag, and dispatches on that tag to a helper
 * that reads each needed member with strict typing. A missing or mistyped member yields the empty
 * std::monostate. Integer members go through JsonToInt32, byte members must also lie in 0..255,
 * and flags must be real JSON booleans.
 */
#include "platform/framework/PageMessage.h"

#include "platform/framework/Base64.h"
#include "platform/framework/JsonNumbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

using nlohmann::json;

int VirtualKeyFromBrowserKeyCode(int keyCode) {
    const auto within = [keyCode](int low, int high) { return keyCode >= low && keyCode <= high; };
    // Codes in these ranges pass through unchanged; numpad digits are remapped below, and every
    // other code becomes 0.
    if (keyCode == 8 || keyCode == 9 || keyCode == 13 || within(16, 20) || keyCode == 27 || within(32, 40) ||
        keyCode == 45 || keyCode == 46 || within(48, 57) || within(65, 90) || within(112, 123)) {
        return keyCode;
    }
    // Numpad digits map to top-row digits: 96 becomes 48 and 105 becomes 57.
    if (within(96, 105)) return keyCode - 96 + 48;
    return 0;
}

namespace {

const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    // Returning null for an absent key lets callers tell a missing member apart from one that is
    // present but mistyped.
    return it == object.end() ? nullptr : &*it;
}

std::optional<int> intMember(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    return JsonToInt32(*value);
}

std::optional<bool> boolMember(const json& object, const char* key) {
    const json* value = member(object, key);
    // Only a JSON boolean qualifies; 0 or 1 is rejected here, although JsonToInt32 would accept
    // them.
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::uint8_t> byteMember(const json& object, const char* key) {
    const auto value = intMember(object, key);
    // JsonToInt32 truncates first, so 255.9 is read as 255 and accepted, while 256 and -1 are
    // refused.
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

PageMessage decodeSetParameter(const json& message) {
    const auto paramIdx = intMember(message, "paramIdx");
    const json* value = member(message, "value");
    // A missing value and a non-numeric or non-finite one both end in nullopt, and either fails
    // the message.
    const auto number = value ? JsonToFiniteDouble(*value) : std::nullopt;
    if (!paramIdx || !number) return {};
    return page_message::SetParameter{*paramIdx, *number};
}

PageMessage decodeArbitrary(const json& message) {
    const json* data = member(message, "data");
    if (!data || !data->is_string()) return {};
    const auto& text = data->get_ref<const std::string&>();
    // Base64 turns 4 characters into 3 bytes, so this bounds the decoded size to what fits in an
    // int before any decoding. A longer string drops the message.
    if (text.size() / 4 * 3 > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    const auto msgTag = intMember(message, "msgTag");
    const auto ctrlTag = intMember(message, "ctrlTag");
    if (!msgTag || !ctrlTag) return {};
    return page_message::Arbitrary{*msgTag, *ctrlTag, Base64DecodeLenient(text)};
}

PageMessage decodeMidi(const json& message) {
    const auto status = byteMember(message, "statusByte");
    const auto data1 = byteMember(message, "dataByte1");
    const auto data2 = byteMember(message, "dataByte2");
    if (!status || !data1 || !data2) return {};
    return page_message::Midi{*status, *data1, *data2};
}

PageMessage decodeKey(const json& message) {
    const auto keyCode = intMember(message, "keyCode");
    const json* text = member(message, "utf8");
    const auto shift = boolMember(message, "S");
    const auto control = boolMember(message, "C");
    const auto alt = boolMember(message, "A");
    const auto isUp = boolMember(message, "isUp");
    // All six members are required; if any one is absent or mistyped, the whole key message is
    // dropped.
    if (!keyCode || !text || !text->is_string() || !shift || !control || !alt || !isUp) return {};
    page_message::Key key{};
    key.key.VK = VirtualKeyFromBrowserKeyCode(*keyCode);
    const auto& utf8 = text->get_ref<const std::string&>();
    // At most 4 bytes of the text are copied. key{} zero-initialised the fields beforehand, so a
    // shorter text is followed by zeros.
    std::memcpy(key.key.utf8, utf8.data(), std::min<std::size_t>(utf8.size(), 4));
    key.key.S = *shift;
    key.key.C = *control;
    key.key.A = *alt;
    key.isUp = *isUp;
    return key;
}

}  // namespace

PageMessage DecodePageMessage(std::string_view jsonText) {
    // The parser is iterative and so is the library's destruction of a value, so deep nesting costs memory in
    // proportion to the text, never stack.
    const json message = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    // With exceptions off, malformed text parses to a discarded value. That value is not an
    // object, so it decodes to monostate here.
    if (!message.is_object()) return {};
    const json* kind = member(message, "msg");
    if (!kind || !kind->is_string()) return {};
    const auto& msg = kind->get_ref<const std::string&>();
    if (msg == "SPVFUI") return decodeSetParameter(message);
    // Begin and end gestures share one decoding path, because both need only an integer paramIdx.
    if (msg == "BPCFUI" || msg == "EPCFUI") {
        const auto paramIdx = intMember(message, "paramIdx");
        if (!paramIdx) return {};
        if (msg == "BPCFUI") return page_message::BeginGesture{*paramIdx};
        return page_message::EndGesture{*paramIdx};
    }
    if (msg == "SAMFUI") return decodeArbitrary(message);
    if (msg == "SMMFUI") return decodeMidi(message);
    if (msg == "SKPFUI") return decodeKey(message);
    if (msg == "JSREADY") return page_message::ContentReady{};
    // An unknown tag is ignored, the same as a malformed message.
    return {};
}
