#include "engine/AutoSetCompressor.h"

#include "engine/Decibels.h"

#include <cmath>
#include <limits>

namespace {
// -60 dB; computed rather than written as 0.001 because the gate sits at exactly this value.
const double kGateLevel = decibelsToLinear(-60.0);

struct BlockScan {
    double peak = 0.0;
    bool finite = true;
};

// The largest magnitude over all channels, and whether every sample is finite (a non-finite sample would poison
// the statistics and the window for good).
BlockScan scanBlock(const double* const* channels, int numChannels, int numFrames) {
    BlockScan scan;
    for (int c = 0; c < numChannels; ++c) {
        const double* samples = channels[c];
        double peak = scan.peak;
        bool finite = true;
        for (int i = 0; i < numFrames; ++i) {
            const double magnitude = std::fabs(samples[i]);
            finite &= magnitude <= std::numeric_limits<double>::max();
            peak = magnitude > peak ? magnitude : peak;
        }
        scan.peak = peak;
        scan.finite = scan.finite && finite;
    }
    return scan;
}
}  // namespace

void AutoSetCompressor::processBlock(const double* const* channels, int numFrames, int blockChannels) {
    if (bypassed.load()) return;
    if (blockChannels != numChannels) setNumChannels(blockChannels);
    if (numFrames < 1 || blockChannels < 1 || channels == nullptr) return;
    const BlockScan scan = scanBlock(channels, blockChannels, numFrames);
    if (!scan.finite || scan.peak < kGateLevel) return;

    autoTimeConstant->updateLevelStatistics(channels, blockChannels, numFrames);
    dynamicsAnalyzer->peakTimeConstant = autoTimeConstant->estimateAttack() / 1000.0;
    dynamicsAnalyzer->processFinite(channels, blockChannels, numFrames);
    updateRecommendations();
}

void AutoSetCompressor::processBlock(const std::vector<std::vector<double>>& channels) {
    if (bypassed.load() || channels.empty() || channels[0].empty()) return;
    const int blockChannels = static_cast<int>(channels.size());
    const int numFrames = static_cast<int>(channels[0].size());
    if (blockChannels != numChannels) setNumChannels(blockChannels);

    // Grows only for a block wider than any seen before (beyond kMaxChannels).
    channelPointers.clear();
    for (const auto& channel : channels) channelPointers.push_back(channel.data());
    if (!scanBlock(channelPointers.data(), blockChannels, numFrames).finite) return;

    dynamicsAnalyzer->processFinite(channelPointers.data(), blockChannels, numFrames);
    autoTimeConstant->updateLevelStatistics(channelPointers.data(), blockChannels, numFrames);
    updateRecommendations();
}
