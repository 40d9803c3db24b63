// The whole plug-in's block processing against the compressor alone, at 48 kHz stereo. Goals (ratios within one
// run): while the three models learn, no more than 3x the compressor alone; once they have converged, 1.3x.
// The "realtime" counter is how many times faster than real time the work runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "engine/AutoSetCompressor.h"
#include "engine/CompressorCore.h"
#include "platform/framework/HostSession.h"
#include "plugin/VardekTolvanic.h"

struct VardekTolvanicProbe {
    static void ForceConvergence(VardekTolvanic& plugin)
    {
        for (AutoSetCompressor* model : plugin.Models()) {
            model->forceConvergence();
        }
    }
    // Every block's learning work stays the same, but parameters take long to count as stable.
    static void KeepLearning(VardekTolvanic& plugin)
    {
        for (AutoSetCompressor* model : plugin.Models()) {
            model->setConvergenceCriteria(100, 1e-12);
        }
    }
    static std::array<AutoSetState, kNumCharacters> Snapshot(const VardekTolvanic& plugin)
    {
        const auto models = plugin.Models();
        return {models[0]->getState(), models[1]->getState(), models[2]->getState()};
    }
    // Learning starts over from what the models had heard at the snapshot, with their convergence tracking new.
    static void RestartLearning(VardekTolvanic& plugin, const std::array<AutoSetState, kNumCharacters>& heard)
    {
        const auto models = plugin.Models();
        for (int character = 0; character < kNumCharacters; ++character) {
            models[character]->reset();
            models[character]->setState(heard[character]);
        }
    }
};

namespace {

constexpr double kRate = 48000.0;

// Ten seconds of noise bursts over a slow sway, played in a loop.
class Programme {
public:
    Programme() : samples(static_cast<size_t>(10 * kRate))
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            samples[i] = (std::fmod(t, 0.25) < 0.05 ? 0.9 : 0.15) * noise(random);
        }
    }
    void Fill(std::vector<std::vector<double>>& channels, int nFrames)
    {
        for (int i = 0; i < nFrames; ++i, position = (position + 1) % samples.size()) {
            channels[0][i] = samples[position];
            channels[1][i] = 0.9 * samples[position];
        }
    }

private:
    std::vector<double> samples;
    size_t position = 0;
};

struct Buffers {
    explicit Buffers(int nFrames) : in(2, std::vector<double>(nFrames)), out(2, std::vector<double>(nFrames))
    {
        inPtr = {in[0].data(), in[1].data()};
        outPtr = {out[0].data(), out[1].data()};
    }
    std::vector<std::vector<double>> in, out;
    std::vector<double*> inPtr, outPtr;
};

void SetRealTimeCounter(benchmark::State& state, int blockSize)
{
    state.SetItemsProcessed(state.iterations() * blockSize);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * blockSize / kRate, benchmark::Counter::kIsRate);
}

std::unique_ptr<HostSession> TightSession(int blockSize)
{
    auto session = HostSession::Create();
    session->ConnectChannels(2, 2);
    session->SetFormat(kRate, blockSize);
    session->ApplyAllParameters();
    session->SetParameterReal(kParamCompressionType, kCharacterTight);
    session->StartProcessing();
    return session;
}

void RunSeconds(HostSession& session, Programme& programme, Buffers& buffers, int blockSize, double seconds)
{
    for (int b = 0; b < static_cast<int>(seconds * kRate / blockSize); ++b) {
        programme.Fill(buffers.in, blockSize);
        session.ProcessBlock(buffers.inPtr.data(), buffers.outPtr.data(), blockSize);
    }
}

bool AnyModelConverged(const VardekTolvanic& plugin)
{
    for (int character = 0; character < kNumCharacters; ++character) {
        if (plugin.GetModel(static_cast<ECharacter>(character)).getConvergenceProgress() >= 1.0) {
            return true;
        }
    }
    return false;
}

void BM_PluginLearning(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    auto session = TightSession(blockSize);
    auto& plugin = static_cast<VardekTolvanic&>(session->Plugin());
    Programme programme;
    Buffers buffers(blockSize);
    VardekTolvanicProbe::KeepLearning(plugin);
    RunSeconds(*session, programme, buffers, blockSize, 2.1);  // past the analysers' two-second windows
    const auto heard = VardekTolvanicProbe::Snapshot(plugin);
    std::streambuf* stdoutBuffer = std::cout.rdbuf(nullptr);  // convergence reports
    int restarts = 0;
    for (auto _ : state) {
        programme.Fill(buffers.in, blockSize);
        session->ProcessBlock(buffers.inPtr.data(), buffers.outPtr.data(), blockSize);
        benchmark::DoNotOptimize(buffers.out[0].data());
        // Small blocks converge within a fraction of a second; every timed block must feed all three models.
        if (AnyModelConverged(plugin)) {
            state.PauseTiming();
            VardekTolvanicProbe::RestartLearning(plugin, heard);
            ++restarts;
            state.ResumeTiming();
        }
    }
    std::cout.rdbuf(stdoutBuffer);
    if (!plugin.GetModel(kCharacterTight).hasValidAudio()) {
        state.SkipWithError("the analysers' windows never filled");
    }
    state.counters["restarts"] = restarts;
    SetRealTimeCounter(state, blockSize);
}

void BM_PluginConverged(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    auto session = TightSession(blockSize);
    auto& plugin = static_cast<VardekTolvanic&>(session->Plugin());
    Programme programme;
    Buffers buffers(blockSize);
    RunSeconds(*session, programme, buffers, blockSize, 2.1);
    VardekTolvanicProbe::ForceConvergence(plugin);
    std::streambuf* stdoutBuffer = std::cout.rdbuf(nullptr);  // the one convergence report
    RunSeconds(*session, programme, buffers, blockSize, 0.1);
    std::cout.rdbuf(stdoutBuffer);
    for (auto _ : state) {
        programme.Fill(buffers.in, blockSize);
        session->ProcessBlock(buffers.inPtr.data(), buffers.outPtr.data(), blockSize);
        benchmark::DoNotOptimize(buffers.out[0].data());
    }
    SetRealTimeCounter(state, blockSize);
}

// The compressor alone, set as the Tight character sets it, with the same input copying the plug-in does.
void BM_CompressorAlone(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    CompressorCore compressor(0.1, 50.0, 10.0, 5000.0);
    compressor.setAutoMakeup(false);
    compressor.setSampleRate(kRate);
    compressor.setNumChannels(2);
    compressor.setBlockSize(blockSize);
    compressor.setAttack(10.0);
    compressor.setRelease(100.0);
    compressor.setRatio(4.0);
    compressor.setThreshold(-18.0);
    compressor.setDualRelease(false);
    compressor.setFeedbackDetection(false);
    compressor.setDetectorMode(2);
    compressor.setRmsWindowMs(86.0);
    compressor.setKnee(6.0);
    Programme programme;
    Buffers buffers(blockSize);
    for (auto _ : state) {
        programme.Fill(buffers.in, blockSize);
        for (int c = 0; c < 2; ++c) {
            std::copy(buffers.in[c].begin(), buffers.in[c].end(), buffers.out[c].begin());
        }
        compressor.process(buffers.outPtr.data(), blockSize);
        benchmark::DoNotOptimize(buffers.out[0].data());
    }
    SetRealTimeCounter(state, blockSize);
}

}  // namespace

BENCHMARK(BM_CompressorAlone)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PluginLearning)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PluginConverged)->Arg(64)->Arg(512)->Arg(4096);

BENCHMARK_MAIN();
