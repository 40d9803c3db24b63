#pragma once

#include <cmath>

// A block's peak sample as the page's meters show it: dB, never below -120 (silence and NaN alike).
inline double MeterLevelDb(double peak) {
    const double level = 20.0 * std::log10(std::fmax(std::fabs(peak), 1e-9));
    return level >= -120.0 ? level : -120.0;
}

// Learning progress 0..1 as the page's whole percentage; halves round away from zero.
inline double ReadinessPercent(double progress) { return std::round(100.0 * progress); }
