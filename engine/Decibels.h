#pragma once

#include <cmath>

// The constants are kept exactly as the engine has always used them: stored states and golden values depend on
// the last bit.
inline double decibelsToLinear(double db) { return std::exp(db * 0.1151292546497); }

inline double linearToDecibels(double value) { return 8.685889638065037 * std::log(std::fmax(1e-9, std::fabs(value))); }

// Halves round away from zero.
inline double roundToOneDecimal(double value) { return std::round(value * 10.0) / 10.0; }
