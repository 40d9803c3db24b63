#pragma once

// What the engine benchmarks share: a looped test signal cut into blocks, and the per-frame figures they report.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Copies the next block of a looped signal (one vector per channel) into work buffers, as a host would hand it.
class BlockFeeder {
public:
    BlockFeeder(const std::vector<std::vector<double>>& signal, int blockSize)
        : signal(signal), work(signal.size(), std::vector<double>(blockSize)) {
        for (auto& channel : work) pointers.push_back(channel.data());
    }
    double** next() {
        const int frames = static_cast<int>(work[0].size());
        if (position + frames > static_cast<int>(signal[0].size())) position = 0;
        for (std::size_t c = 0; c < work.size(); ++c)
            std::copy_n(signal[c].begin() + position, frames, work[c].begin());
        position += frames;
        return pointers.data();
    }

private:
    const std::vector<std::vector<double>>& signal;
    std::vector<std::vector<double>> work;
    std::vector<double*> pointers;
    int position = 0;
};

// frames/s, the real-time factor (seconds of audio per second) and the time per frame.
inline void reportFrames(benchmark::State& state, int blockSize, double sampleRate) {
    const double frames = static_cast<double>(state.iterations()) * blockSize;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["realtime"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
