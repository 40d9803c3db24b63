// Time per block of digital silence after five seconds of loud audio, measured at growing distances from it. Values
// decaying into the subnormal range would make the later blocks many times slower; flat figures show they don't.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/framework/HostSession.h"
#include "plugin/Parameters.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

class Stereo {
public:
    Stereo() : left(kBlock), right(kBlock), out(2, std::vector<double>(kBlock)) {}
    void Fill(double value, int64_t startFrame)
    {
        for (int i = 0; i < kBlock; ++i) {
            // A 100 Hz square at the given level.
            const double t = static_cast<double>(startFrame + i) / kRate;
            left[i] = right[i] = std::fmod(t * 100.0, 1.0) < 0.5 ? value : -value;
        }
    }
    void Process(HostSession& session)
    {
        double* in[] = {left.data(), right.data()};
        double* outs[] = {out[0].data(), out[1].data()};
        session.ProcessBlock(in, outs, kBlock);
    }

private:
    std::vector<double> left, right;
    std::vector<std::vector<double>> out;
};

// state.range(0): seconds of silence already played; state.range(1): the "Compression Type" index.
void SilentBlockAfterLoudAudio(benchmark::State& state)
{
    auto session = HostSession::Create();
    session->ConnectChannels(2, 2);
    session->SetFormat(kRate, kBlock);
    session->ApplyAllParameters();
    session->StartProcessing();
    session->SetParameter(kParamCompressionType, static_cast<double>(state.range(1)) / 2.0);
    Stereo audio;
    int64_t frame = 0;
    for (; frame < static_cast<int64_t>(5 * kRate); frame += kBlock) {
        audio.Fill(1.0, frame);
        audio.Process(*session);
    }
    audio.Fill(0.0, 0);
    for (int64_t silent = 0; silent < static_cast<int64_t>(state.range(0) * kRate); silent += kBlock) {
        audio.Process(*session);
    }
    for (auto _ : state) {
        audio.Process(*session);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK(SilentBlockAfterLoudAudio)
    ->ArgsProduct({{0, 1, 5, 10, 20}, {0, 1, 2}})
    ->ArgNames({"silentSeconds", "type"})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
