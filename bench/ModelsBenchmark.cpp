// The three learning models at 48 kHz stereo while they learn, per block size; beside them the cost of measuring
// the two-second window by a plain rescan on every block, which the running window levels replace.
#include "engine/AutoSetCompressor.h"

#include "bench/BlockFeeder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kChannels = 2;
constexpr int kSignalFrames = 4 * 48000;  // four seconds, played in a loop

// Decaying noise hits over a 110 Hz tone: never below the learning gate, so every block is analysed.
std::vector<std::vector<double>> makeSignal() {
    std::vector<std::vector<double>> signal(kChannels, std::vector<double>(kSignalFrames));
    uint32_t noise = 987654321u;
    for (int i = 0; i < kSignalFrames; ++i) {
        const double t = i / kSampleRate;
        const double hit = std::exp(-std::fmod(t, 0.25) / 0.04);
        for (int c = 0; c < kChannels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double white = static_cast<double>(noise) / 4294967296.0 - 0.5;
            signal[c][i] = 0.8 * hit * white + 0.1 * std::sin(2.0 * M_PI * 110.0 * t + c);
        }
    }
    return signal;
}

const std::vector<std::vector<double>>& signal() {
    static const auto s = makeSignal();
    return s;
}

struct Character {
    double attackMin, attackMax, releaseMin, releaseMax;
    int stableCount;
    double tolerance, ratioMin, ratioMax;
};
constexpr Character kCharacters[] = {
    {5, 10, 50, 100, 15, 0.05, 2, 10},    // Smooth
    {3, 30, 100, 1000, 10, 0.05, 2, 10},  // Tight
    {0.5, 1, 50, 100, 8, 0.1, 4, 20},     // Fat
};

std::unique_ptr<AutoSetCompressor> makeModel(const Character& c, int blockSize) {
    auto model = std::make_unique<AutoSetCompressor>(44100.0, 512);
    model->setAttackRange(c.attackMin, c.attackMax);
    model->setReleaseRange(c.releaseMin, c.releaseMax);
    model->setConvergenceSpeed(0.2, 50);
    model->setConvergenceCriteria(c.stableCount, c.tolerance);
    model->setRatioRange(c.ratioMin, c.ratioMax);
    model->setThresholdRange(-60, -6);
    model->setAutoMakeup(true);
    model->setAllAuto(true);
    model->setTargetDynamicRange(0);
    model->setSampleRateAndBlockSize(kSampleRate, blockSize);
    model->setNumChannels(kChannels);
    return model;
}

// One block of the plug-in's learning work: each model's convergence test, then its analysis of the block.
void learnBlock(std::array<std::unique_ptr<AutoSetCompressor>, 3>& models, double** block, int blockSize) {
    for (auto& model : models) {
        // Converged models stop learning; clearing the flag keeps the full test running, as while learning.
        if (model->updateConvergence() >= 1.0) model->resetConvergence();
        model->processBlock(block, blockSize, kChannels);
    }
}

void threeModelsLearning(benchmark::State& state) {
    const int blockSize = static_cast<int>(state.range(0));
    std::array<std::unique_ptr<AutoSetCompressor>, 3> models;
    for (int i = 0; i < 3; ++i) models[i] = makeModel(kCharacters[i], blockSize);
    BlockFeeder feeder(signal(), blockSize);
    for (int frames = 0; frames < 3 * kSampleRate; frames += blockSize) learnBlock(models, feeder.next(), blockSize);

    for (auto _ : state) learnBlock(models, feeder.next(), blockSize);
    benchmark::DoNotOptimize(models[0]->getRecommendedThreshold());
    reportFrames(state, blockSize, kSampleRate);
}

// What one model's window measurement costs when the window is unrolled and rescanned on every block.
void plainWindowRescan(benchmark::State& state) {
    const int blockSize = static_cast<int>(state.range(0));
    const int windowLength = 2 * static_cast<int>(kSampleRate);
    std::vector<std::vector<double>> rings(kChannels, std::vector<double>(windowLength));
    std::vector<std::vector<double>> window(kChannels, std::vector<double>(windowLength));
    DynamicsAnalyzer analyzer;
    BlockFeeder feeder(signal(), blockSize);
    int writeIndex = 0;
    for (auto _ : state) {
        double** block = feeder.next();
        for (int c = 0; c < kChannels; ++c) {
            for (int j = 0; j < blockSize; ++j) rings[c][(writeIndex + j) % windowLength] = block[c][j];
        }
        writeIndex = (writeIndex + blockSize) % windowLength;
        for (int c = 0; c < kChannels; ++c) {
            std::copy(rings[c].begin() + writeIndex, rings[c].end(), window[c].begin());
            std::copy(rings[c].begin(), rings[c].begin() + writeIndex, window[c].end() - writeIndex);
        }
        analyzer.analyze(window);
        benchmark::DoNotOptimize(analyzer.rmsLevel);
    }
    reportFrames(state, blockSize, kSampleRate);
}

void blockSizes(benchmark::internal::Benchmark* b) { b->Arg(64)->Arg(512)->Arg(4096); }

BENCHMARK(threeModelsLearning)->Apply(blockSizes);
BENCHMARK(plainWindowRescan)->Apply(blockSizes);

}  // namespace

BENCHMARK_MAIN();
