#pragma once

#include "engine/CompressorCore.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Audio for compressor tests: channels of equal length and the pointer array that process() takes.
class AudioBlock {
public:
    AudioBlock(int numChannels, int numFrames, double value = 0.0)
        : samples(numChannels, std::vector<double>(numFrames, value)) {
        pointAtSamples();
    }
    AudioBlock(const AudioBlock& other) : samples(other.samples) { pointAtSamples(); }
    AudioBlock& operator=(const AudioBlock& other) {
        samples = other.samples;
        pointAtSamples();
        return *this;
    }

    double** pointers() { return channelPointers.data(); }
    int frames() const { return samples.empty() ? 0 : static_cast<int>(samples[0].size()); }
    int channels() const { return static_cast<int>(samples.size()); }
    std::vector<double>& channel(int c) { return samples[c]; }
    const std::vector<double>& channel(int c) const { return samples[c]; }

    // A copy of frames [first, first + count).
    AudioBlock slice(int first, int count) const {
        AudioBlock part(channels(), count);
        for (int c = 0; c < channels(); ++c)
            for (int i = 0; i < count; ++i) part.samples[c][i] = samples[c][first + i];
        return part;
    }

    void place(const AudioBlock& part, int first) {
        for (int c = 0; c < channels(); ++c)
            for (int i = 0; i < part.frames(); ++i) samples[c][first + i] = part.samples[c][i];
    }

    // A sine whose level in dBFS sweeps linearly from fromDb to toDb, the right channel at 0.7 of the left.
    static AudioBlock sweep(int numChannels, int numFrames, double fromDb, double toDb) {
        AudioBlock block(numChannels, numFrames);
        for (int i = 0; i < numFrames; ++i) {
            const double db = fromDb + (toDb - fromDb) * i / numFrames;
            const double x = std::pow(10.0, db / 20.0) * std::sin(0.05 * i);
            for (int c = 0; c < numChannels; ++c) block.samples[c][i] = c == 0 ? x : 0.7 * x;
        }
        return block;
    }

private:
    void pointAtSamples() {
        channelPointers.clear();
        for (auto& channel : samples) channelPointers.push_back(channel.data());
    }

    std::vector<std::vector<double>> samples;
    std::vector<double*> channelPointers;
};

inline double dbToLinear(double db) { return std::pow(10.0, db / 20.0); }
inline double linearToDb(double g) { return 20.0 * std::log10(g); }

// The arguments the plug-in constructs its compressor with.
struct PluginCompressor : CompressorCore {
    PluginCompressor() : CompressorCore(0.1, 50, 10, 5000) { setAutoMakeup(false); }
};

// Processes `audio` in calls of at most `blockLength` frames.
inline void processInBlocks(CompressorCore& compressor, AudioBlock& audio, int blockLength) {
    for (int first = 0; first < audio.frames(); first += blockLength) {
        const int count = std::min(blockLength, audio.frames() - first);
        AudioBlock part = audio.slice(first, count);
        compressor.process(part.pointers(), count);
        audio.place(part, first);
    }
}
