/*
 * Builds the script texts that call the page's bridge functions, one call per text. Numbers go
 * through std::to_chars in fixed notation, which does not depend on the process locale. A value
 * that is not finite yields no script at all, and binary payloads travel as base64 text.
 */
#include "platform/framework/PageScripts.h"

#include "platform/framework/Base64.h"

#include <charconv>
#include <cmath>

std::optional<std::string> FormatFixedSixDecimals(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[400];  // the largest double has 309 integer digits
    // Precision 6 rounds to six decimals, so 0.1234567 is written as "0.123457".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

namespace {

std::optional<std::string> callWithValue(const char* function, int first, double value) {
    const auto number = FormatFixedSixDecimals(value);
    if (!number) return std::nullopt;
    // For example, callWithValue("SPVFD", 3, 0.5) gives "SPVFD(3, 0.500000)".
    return std::string(function) + "(" + std::to_string(first) + ", " + *number + ")";
}

}  // namespace

std::optional<std::string> ScriptSPVFD(int paramIdx, double normalisedValue) {
    return callWithValue("SPVFD", paramIdx, normalisedValue);
}

std::optional<std::string> ScriptSCVFD(int ctrlTag, double value) { return callWithValue("SCVFD", ctrlTag, value); }

std::string ScriptSAMFD(int msgTag, const void* data, std::size_t dataSize) {
    const std::string encoded = Base64Encode(data, dataSize);
    // Three payload bytes encode to four base64 characters, so the size argument is 5.
    return "SAMFD(" + std::to_string(msgTag) + ", " + std::to_string(encoded.size() + 1) + ", \"" + encoded + "\")";
}

std::string ScriptSCMFD(int ctrlTag, int msgTag, const void* data, std::size_t dataSize) {
    const std::string encoded = Base64Encode(data, dataSize);
    return "SCMFD(" + std::to_string(ctrlTag) + ", " + std::to_string(msgTag) + ", " +
           std::to_string(encoded.size() + 1) + ", \"" + encoded + "\")";
}

std::string ScriptSMMFD(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // std::to_string promotes each byte to an integer, so a status of 0x90 is written as "144" and
    // not as a character.
    return "SMMFD(" + std::to_string(status) + ", " + std::to_string(data1) + ", " + std::to_string(data2) + ")";
}
