/*
 * Converts JSON values to a 32-bit integer or a finite double. Values that are out of range, not
 * finite or not numbers give nullopt instead of being converted, and booleans count as 1 and 0 for
 * the integer form only.
 */
#include "platform/framework/JsonNumbers.h"

#include <cmath>
#include <limits>

std::optional<std::int32_t> JsonToInt32(const nlohmann::json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        case nlohmann::json::value_t::number_integer: {
            const auto v = value.get<std::int64_t>();
            if (v < kMin || v > kMax) return std::nullopt;
            return static_cast<std::int32_t>(v);
        }
        case nlohmann::json::value_t::number_unsigned: {
            const auto v = value.get<std::uint64_t>();
            // kMax is widened before the comparison, so 2147483648 is rejected instead of wrapping
            // to a negative value.
            if (v > static_cast<std::uint64_t>(kMax)) return std::nullopt;
            return static_cast<std::int32_t>(v);
        }
        case nlohmann::json::value_t::number_float: {
            // The value is truncated first, so 2147483647.9 becomes 2147483647 and fits, and
            // -2147483648.5 becomes -2147483648. NaN and infinity fail isfinite.
            const double v = std::trunc(value.get<double>());
            if (!std::isfinite(v) || v < kMin || v > kMax) return std::nullopt;
            return static_cast<std::int32_t>(v);
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> JsonToFiniteDouble(const nlohmann::json& value) {
    // Booleans are not numbers here, unlike in JsonToInt32.
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}
