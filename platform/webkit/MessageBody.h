#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Our stand-in for the Foundation objects a page message arrives as, and for NSJSONSerialization over them.
namespace webkit {

// A dictionary, array, string, number, boolean, null or date, as WebKit converts a posted script value.
struct MessageBody {
    enum class Kind { Dictionary, Array, String, Number, Boolean, Null, Date };
    Kind kind = Kind::Null;
    std::string text;
    double number = 0.0;
    bool boolean = false;
    std::vector<std::pair<std::string, MessageBody>> members;  // dictionary
    std::vector<MessageBody> elements;                          // array

    static MessageBody string(std::string value);
    static MessageBody numberValue(double value);
    static MessageBody booleanValue(bool value);
    static MessageBody null();
    static MessageBody date();
    static MessageBody array(std::vector<MessageBody> elements);
    static MessageBody dictionary(std::vector<std::pair<std::string, MessageBody>> members);
};

constexpr unsigned kJSONWritingPrettyPrinted = 1;

// True only for a dictionary or array whose contents are all strings, finite numbers, booleans, nulls and nested
// dictionaries and arrays.
bool IsValidJSONObject(const MessageBody& body);
// The JSON text of a valid object as UTF-8 data. Like Foundation, it raises (throws std::invalid_argument) for an
// object that is not valid: callers test first.
std::string DataWithJSONObject(const MessageBody& body, unsigned options);

}  // namespace webkit
