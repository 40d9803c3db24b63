#pragma once

#include <array>

class CompressorCore;

// Compressor settings in the order they were made, held until the thread that owns the compressor applies them.
// Fixed room, so filling it never allocates; when it overflows, what it holds is dropped and the owner is told to
// derive the settings afresh.
class CompressorCallQueue {
public:
    enum class Setting { Attack, Release, Ratio, Threshold, DualRelease, FeedbackDetection, Knee, DetectorMode,
                         RmsWindowMs };

    void Push(Setting setting, double value);
    bool Overflowed() const { return overflowed; }
    bool Empty() const { return count == 0; }
    void Clear();
    // Makes every call on the compressor in order, then empties the queue.
    void ApplyTo(CompressorCore& compressor);

private:
    struct Call {
        Setting setting;
        double value;
    };

    std::array<Call, 128> calls{};
    int count = 0;
    bool overflowed = false;
};
