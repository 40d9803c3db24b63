// Compressor throughput at 48 kHz stereo beside a loop of one log and one exp per frame, the floor that the gain
// computer's per-sample arithmetic is measured against. The compressor's rows carry the name of the vector kernel
// that this processor runs.
#include "engine/CompressorCore.h"
#include "engine/VectorMath.h"

#include "bench/BlockFeeder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kChannels = 2;
constexpr int kSignalFrames = 48000;  // one second, played in a loop

enum class Character { Peak, Rms86, DualReleaseFeedback };

// A 220 Hz tone whose level swings between -40 and -6 dBFS four times a second, plus a little noise, so the
// detector crosses the threshold in both directions and the envelopes keep moving.
std::vector<std::vector<double>> makeSignal() {
    std::vector<std::vector<double>> signal(kChannels, std::vector<double>(kSignalFrames));
    uint32_t noise = 12345;
    for (int i = 0; i < kSignalFrames; ++i) {
        const double t = i / kSampleRate;
        const double levelDb = -23.0 + 17.0 * std::sin(2.0 * M_PI * 4.0 * t);
        const double tone = std::pow(10.0, levelDb / 20.0) * std::sin(2.0 * M_PI * 220.0 * t);
        for (int c = 0; c < kChannels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            signal[c][i] = tone + 1e-3 * (static_cast<double>(noise) / 4294967296.0 - 0.5);
        }
    }
    return signal;
}

const std::vector<std::vector<double>>& signal() {
    static const auto s = makeSignal();
    return s;
}

void configure(CompressorCore& compressor, Character character, int blockSize) {
    compressor.setSampleRate(kSampleRate);
    compressor.setNumChannels(kChannels);
    compressor.setBlockSize(blockSize);
    compressor.setThreshold(-24.0);
    compressor.setRatio(4.0);
    switch (character) {
        case Character::Peak:
            compressor.setAttack(5.0);
            compressor.setRelease(120.0);
            compressor.setDetectorMode(1);
            compressor.setKnee(3.0);
            break;
        case Character::Rms86:
            compressor.setAttack(10.0);
            compressor.setRelease(200.0);
            compressor.setDetectorMode(2);
            compressor.setRmsWindowMs(86.0);
            compressor.setKnee(6.0);
            break;
        case Character::DualReleaseFeedback:
            compressor.setAttack(15.0);
            compressor.setRelease(3000.0);
            compressor.setDualRelease(true);
            compressor.setFeedbackDetection(true);
            compressor.setDetectorMode(1);
            compressor.setKnee(9.0);
            break;
    }
}

void compressorBenchmark(benchmark::State& state, Character character) {
    const int blockSize = static_cast<int>(state.range(0));
    CompressorCore compressor(0.1, 50, 10, 5000);
    compressor.setAutoMakeup(false);
    configure(compressor, character, blockSize);
    BlockFeeder feeder(signal(), blockSize);
    for (auto _ : state) {
        double** block = feeder.next();
        compressor.process(block, blockSize);
        benchmark::DoNotOptimize(block[0][blockSize - 1]);
    }
    reportFrames(state, blockSize, kSampleRate);
    state.SetLabel(VectorMath::availableKernels().kernels[0].name);
}

void logExpBaseline(benchmark::State& state) {
    const int blockSize = static_cast<int>(state.range(0));
    BlockFeeder feeder(signal(), blockSize);
    std::vector<double> gains(blockSize);
    for (auto _ : state) {
        double** block = feeder.next();
        for (int i = 0; i < blockSize; ++i)
            gains[i] = std::exp(-0.25 * std::log(std::max(std::fabs(block[0][i]), 1e-6)));
        benchmark::DoNotOptimize(gains.data());
        benchmark::ClobberMemory();
    }
    reportFrames(state, blockSize, kSampleRate);
}

void blockSizes(benchmark::internal::Benchmark* b) { b->Arg(64)->Arg(512)->Arg(4096); }

BENCHMARK(logExpBaseline)->Apply(blockSizes);
BENCHMARK_CAPTURE(compressorBenchmark, peak, Character::Peak)->Apply(blockSizes);
BENCHMARK_CAPTURE(compressorBenchmark, rms86, Character::Rms86)->Apply(blockSizes);
BENCHMARK_CAPTURE(compressorBenchmark, dualReleaseFeedback, Character::DualReleaseFeedback)->Apply(blockSizes);

}  // namespace

BENCHMARK_MAIN();
