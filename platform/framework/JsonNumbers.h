#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

// The JSON library's integer conversion (a fraction truncates toward zero, true and false give 1 and 0), except
// that a value which does not fit 32 bits, or is not finite, counts as a value of the wrong type: the library
// would hand such a value to an undefined float-to-int conversion.
std::optional<std::int32_t> JsonToInt32(const nlohmann::json& value);

// A JSON number (integer or float) as a double, refusing what is not finite ("1e400" parses to infinity).
std::optional<double> JsonToFiniteDouble(const nlohmann::json& value);
