/*
 * Fills, clears and replays the fixed array of compressor calls, in the order they were pushed.
 */
#include "plugin/CompressorCallQueue.h"

#include "engine/CompressorCore.h"

void CompressorCallQueue::Push(Setting setting, double value)
{
    // When the array is full, the new call is dropped and the flag is set. Calls already held stay
    // until Clear.
    if (count == static_cast<int>(calls.size())) {
        overflowed = true;
        return;
    }
    // count is the only marker of where the queue ends; calls past it are left stale.
    calls[count++] = {setting, value};
}

void CompressorCallQueue::Clear()
{
    count = 0;
    overflowed = false;
}

void CompressorCallQueue::ApplyTo(CompressorCore& compressor)
{
    for (int i = 0; i < count; ++i) {
        const double value = calls[i].value;
        switch (calls[i].setting) {
        case Setting::Attack: compressor.setAttack(value); break;
        case Setting::Release: compressor.setRelease(value); break;
        case Setting::Ratio: compressor.setRatio(value); break;
        case Setting::Threshold: compressor.setThreshold(value); break;
        // Flags travel as doubles, and any value other than zero means on.
        case Setting::DualRelease: compressor.setDualRelease(value != 0.0); break;
        case Setting::FeedbackDetection: compressor.setFeedbackDetection(value != 0.0); break;
        case Setting::Knee: compressor.setKnee(value); break;
        // The mode is truncated to an int, so 2.0 becomes 2.
        case Setting::DetectorMode: compressor.setDetectorMode(static_cast<int>(value)); break;
        case Setting::RmsWindowMs: compressor.setRmsWindowMs(value); break;
        }
    }
    // Clear also resets the overflow flag, so a replay starts the next round clean.
    Clear();
}
