#pragma once

#include "platform/framework/IKeyPress.h"

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

// What one message from the page asks for, decoded from its JSON text. Every member a message needs has been
// read and type-checked; a message that cannot be understood decodes to std::monostate and is ignored.
namespace page_message {

struct SetParameter { int paramIdx; double value; };
struct BeginGesture { int paramIdx; };
struct EndGesture { int paramIdx; };
struct Arbitrary { int msgTag; int ctrlTag; std::vector<std::uint8_t> data; };
struct Midi { std::uint8_t status; std::uint8_t data1; std::uint8_t data2; };
struct Key { IKeyPress key; bool isUp; };
struct ContentReady {};

}  // namespace page_message

using PageMessage = std::variant<std::monostate, page_message::SetParameter, page_message::BeginGesture,
                                 page_message::EndGesture, page_message::Arbitrary, page_message::Midi,
                                 page_message::Key, page_message::ContentReady>;

PageMessage DecodePageMessage(std::string_view jsonText);
