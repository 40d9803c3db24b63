#pragma once

// Synthesised test signals and a small block feeder shared by the learning-model suites.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fixtures {

constexpr double kPi = 3.14159265358979323846;

// Deterministic uniform noise in [-1, 1): the same sequence on every machine.
class Noise {
public:
    explicit Noise(uint64_t seed) : state(seed * 2862933555777941757ULL + 3037000493ULL) {}
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    uint64_t state;
};

// A signal is a function of (channel, frame index) so that blocks can be cut from it at any size.
using Signal = std::function<double(int channel, int64_t frame)>;

inline Signal silence() {
    return [](int, int64_t) { return 0.0; };
}

inline Signal sine(double frequency, double amplitude, double rate) {
    return [=](int channel, int64_t frame) {
        return amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(frame) / rate + 0.3 * channel);
    };
}

// Short loud sine bursts over a quiet bed that stays above the -60 dB gate: a high crest factor.
inline Signal sineBursts(double rate) {
    return [=](int channel, int64_t frame) {
        const double t = static_cast<double>(frame) / rate;
        const double inBurst = std::fmod(t, 0.5) < 0.05 ? 1.0 : 0.0;
        const double tone = std::sin(2.0 * kPi * 440.0 * t + 0.3 * channel);
        return 0.9 * inBurst * tone + 0.003 * tone;
    };
}

// A full-scale-ish square wave: a low crest factor.
inline Signal square(double frequency, double amplitude, double rate) {
    return [=](int channel, int64_t frame) {
        const double phase = std::fmod(frequency * static_cast<double>(frame) / rate + 0.25 * channel, 1.0);
        return phase < 0.5 ? amplitude : -amplitude;
    };
}

// Dense noise: every sample drawn afresh, per channel.
inline Signal denseNoise(double amplitude, uint64_t seed) {
    auto left = std::make_shared<Noise>(seed);
    auto right = std::make_shared<Noise>(seed + 1);
    return [=](int channel, int64_t) { return amplitude * (channel == 0 ? left : right)->next(); };
}

// Noise bursts that decay like drum hits, four per second.
inline Signal drumHits(double rate, uint64_t seed) {
    auto noise = std::make_shared<Noise>(seed);
    return [=](int, int64_t frame) {
        const double sinceHit = std::fmod(static_cast<double>(frame) / rate, 0.25);
        return 0.9 * std::exp(-sinceHit / 0.03) * noise->next() + 0.002 * noise->next();
    };
}

// Cuts consecutive blocks from a signal into preallocated channel buffers.
class BlockSource {
public:
    BlockSource(Signal signal, int numChannels, int maxFrames)
        : signal(std::move(signal)), buffers(numChannels, std::vector<double>(maxFrames)), pointers(numChannels) {
        for (int c = 0; c < numChannels; ++c) pointers[c] = buffers[c].data();
    }
    // Fills the next numFrames frames; the returned pointers stay valid until the next call.
    const double* const* next(int numFrames) {
        for (std::size_t c = 0; c < buffers.size(); ++c) {
            for (int i = 0; i < numFrames; ++i) buffers[c][i] = signal(static_cast<int>(c), position + i);
        }
        position += numFrames;
        return pointers.data();
    }
    std::vector<std::vector<double>> nextVectors(int numFrames) {
        next(numFrames);
        std::vector<std::vector<double>> block;
        for (const auto& channel : buffers) block.emplace_back(channel.begin(), channel.begin() + numFrames);
        return block;
    }
    int channels() const { return static_cast<int>(buffers.size()); }

private:
    Signal signal;
    std::vector<std::vector<double>> buffers;
    std::vector<double*> pointers;
    int64_t position = 0;
};

}  // namespace fixtures
