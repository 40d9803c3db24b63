/*
 * Builds MessageBody values through named factories and writes them as JSON with nlohmann::json.
 * DataWithJSONObject first checks IsValidJSONObject, which needs a dictionary or array at the top
 * and recursively rejects non-finite numbers and dates. It then converts the tree with toJson and
 * dumps it.
 */
#include "platform/webkit/MessageBody.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace webkit {
namespace {

bool isValidValue(const MessageBody& body) {
    switch (body.kind) {
    case MessageBody::Kind::Dictionary:
        for (const auto& member : body.members) {
            if (!isValidValue(member.second)) return false;
        }
        return true;
    case MessageBody::Kind::Array:
        for (const auto& element : body.elements) {
            if (!isValidValue(element)) return false;
        }
        return true;
    case MessageBody::Kind::Number:
        // NaN and infinities are refused because JSON has no spelling for them.
        return std::isfinite(body.number);
    case MessageBody::Kind::String:
    case MessageBody::Kind::Boolean:
    case MessageBody::Kind::Null:
        return true;
    // A date anywhere in the tree makes the whole object invalid.
    case MessageBody::Kind::Date:
        return false;
    }
    return false;
}

nlohmann::json toJson(const MessageBody& body) {
    switch (body.kind) {
    case MessageBody::Kind::Dictionary: {
        nlohmann::json object = nlohmann::json::object();
        // The default nlohmann object is ordered by key and a repeated key overwrites. For
        // example, members b:1, a:2, a:3 dump as {"a":3,"b":1}.
        for (const auto& member : body.members) object[member.first] = toJson(member.second);
        return object;
    }
    case MessageBody::Kind::Array: {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : body.elements) array.push_back(toJson(element));
        return array;
    }
    case MessageBody::Kind::String:
        return body.text;
    case MessageBody::Kind::Number:
        return body.number;
    case MessageBody::Kind::Boolean:
        return body.boolean;
    case MessageBody::Kind::Null:
    // Both become JSON null; DataWithJSONObject validates first, so a date never arrives here from
    // it.
    case MessageBody::Kind::Date:
        break;
    }
    return nullptr;
}

}  // namespace

MessageBody MessageBody::string(std::string value) {
    MessageBody body;
    body.kind = Kind::String;
    body.text = std::move(value);
    return body;
}

MessageBody MessageBody::numberValue(double value) {
    MessageBody body;
    body.kind = Kind::Number;
    body.number = value;
    return body;
}

MessageBody MessageBody::booleanValue(bool value) {
    MessageBody body;
    body.kind = Kind::Boolean;
    body.boolean = value;
    return body;
}

// A default MessageBody has kind Null.
MessageBody MessageBody::null() { return MessageBody{}; }

MessageBody MessageBody::date() {
    MessageBody body;
    body.kind = Kind::Date;
    return body;
}

MessageBody MessageBody::array(std::vector<MessageBody> elements) {
    MessageBody body;
    body.kind = Kind::Array;
    body.elements = std::move(elements);
    return body;
}

MessageBody MessageBody::dictionary(std::vector<std::pair<std::string, MessageBody>> members) {
    MessageBody body;
    body.kind = Kind::Dictionary;
    body.members = std::move(members);
    return body;
}

bool IsValidJSONObject(const MessageBody& body) {
    // A bare string, number, boolean or null is not a valid top level; MessageBody::string("x")
    // gives false.
    const bool container = body.kind == MessageBody::Kind::Dictionary || body.kind == MessageBody::Kind::Array;
    return container && isValidValue(body);
}

std::string DataWithJSONObject(const MessageBody& body, unsigned options) {
    if (!IsValidJSONObject(body)) throw std::invalid_argument("Invalid type in JSON write");
    // Indent 2 gives pretty output; -1 gives the compact single-line form.
    const int indent = (options & kJSONWritingPrettyPrinted) ? 2 : -1;
    // ensure_ascii false keeps non-ASCII text as UTF-8, and the replace handler turns invalid
    // UTF-8 in strings into U+FFFD instead of throwing.
    return toJson(body).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace webkit
