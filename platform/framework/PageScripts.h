#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The script texts the editor delegate evaluates in the page, one call of the page's bridge functions each.
// Numbers are written the same way under every process locale (a point, never a comma), and a call carrying a
// value that is not finite is not made at all: the page's parser has no use for "nan" or "inf".

constexpr std::size_t kMaxScriptLength = 1048576;

// Fixed notation with exactly six decimals; empty when the value is not finite.
std::optional<std::string> FormatFixedSixDecimals(double value);

std::optional<std::string> ScriptSPVFD(int paramIdx, double normalisedValue);
std::optional<std::string> ScriptSCVFD(int ctrlTag, double value);
// The payload travels as base64; the size argument is the length of that text plus one.
std::string ScriptSAMFD(int msgTag, const void* data, std::size_t dataSize);
std::string ScriptSCMFD(int ctrlTag, int msgTag, const void* data, std::size_t dataSize);
std::string ScriptSMMFD(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
