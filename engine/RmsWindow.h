#pragma once

#include <cmath>
#include <cstdint>

// Sliding sum of squares over the last `length` pushes, kept in caller-owned storage of a power-of-two capacity.
// A plain value (a view plus counters) so the per-sample loop can work on a local copy and store it back.
struct RmsWindow {
    double* ring = nullptr;
    int32_t mask = 0;  // capacity - 1
    int32_t head = 0;  // oldest entry
    int32_t count = 0;
    double sum = 0.0;

    void clear() {
        head = 0;
        count = 0;
        sum = 0.0;
    }

    // Appends `square`; when that makes more than `length` entries, drops the oldest. count never exceeds length
    // because every length change clears the window, so the slot written is free unless the ring is full, when
    // it is the oldest's, read first.
    void push(double square, int32_t length) {
        const double oldest = ring[head];
        ring[(head + count) & mask] = square;
        sum = sum + square;
        if (count < length) {
            ++count;
        } else {
            sum = sum - oldest;
            head = (head + 1) & mask;
        }
    }

    // Root of the mean over the entries present; a negative sum left by rounding is corrected and stored.
    double rms() {
        if (count == 0) return 0.0;
        if (sum < 0.0) sum = 0.0;
        const double mean = sum / count;
        return std::sqrt(mean > 0.0 ? mean : 0.0);
    }
};
