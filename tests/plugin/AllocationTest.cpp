#include <sys/resource.h>

#include <functional>
#include <string>

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/AllocationProbe.h"

namespace {

long AllocationsWhile(const std::function<void()>& work)
{
    AllocationProbe::Watch watch;
    work();
    return watch.allocations();
}

// Pages the calling thread has touched for the first time (or found unmapped) so far.
long MinorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

TEST(AudioThreadAllocations, NoneWhileLearningConvergedOrBypassed)
{
    auto session = StartedSession(48000.0, 512);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    AudioBuffers buffers(2, 512);
    int64_t frame = 0;
    const auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b, frame += 512) {
            FillProgramme(buffers, frame, 48000.0, 13);
            session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 512);
        }
    };

    // Learning: the analysers' windows fill after two seconds; run past that, short of convergence.
    EXPECT_EQ(AllocationsWhile([&] { run(200); }), 0);
    EXPECT_TRUE(plugin.GetModel(kCharacterTight).hasValidAudio());
    EXPECT_FALSE(VardekTolvanicProbe::ConvergenceReported(plugin));

    ForceAllConverged(plugin);
    testing::internal::CaptureStdout();
    run(1);  // the one convergence report, written outside the promise
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(AllocationsWhile([&] { run(100); }), 0);

    // One buffer for both inputs, processed in place.
    double* shared[] = {buffers.in[0].data(), buffers.in[0].data()};
    EXPECT_EQ(AllocationsWhile([&] {
                  for (int b = 0; b < 20; ++b) {
                      session->ProcessBlock(shared, shared, 512);
                  }
              }),
              0);

    session->SetParameterReal(kParamBypass, 1.0);
    EXPECT_EQ(AllocationsWhile([&] { run(50); }), 0);

    // Changes made on another thread arrive between blocks without allocating there either.
    session->SetParameterReal(kParamBypass, 0.0);
    session->SetParameter(kParamCompressionType, 1.0);
    EXPECT_EQ(AllocationsWhile([&] { run(2); }), 0);
}

// Hosts make the plug-in, often restore a session into it, and only then give the rate. The models build their
// analysis windows once, in that reset: not at construction, and not on the audio thread, neither as allocations
// nor as the page faults of memory left unwritten until the windows fill.
TEST(AudioThreadAllocations, NoneAndNoFreshPagesFromTheFirstBlockAfterARestoreAndReset)
{
    constexpr double kRate = 48000.0;
    // A state with models that hold valid audio but have not converged, so that they keep learning after the
    // restore; the learning path's code is paged in on the way.
    auto earlier = StartedSession(kRate, 512);
    RunProgramme(*earlier, 2.01, 512, kRate);
    const std::vector<uint8_t> state = earlier->SaveState();
    ASSERT_NE(std::string(state.begin(), state.end()).find("\"autoset\""), std::string::npos);

    auto session = HostSession::Create();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    for (int character = 0; character < kNumCharacters; ++character) {
        const AutoSetCompressor& model = plugin.GetModel(static_cast<ECharacter>(character));
        EXPECT_TRUE(model.getState().dynamicsAnalyzer.getRingBuffers().empty()) << character;
    }
    session->ConnectChannels(2, 2);
    session->SetFormat(kRate, 512);
    ASSERT_TRUE(session->RestoreState(state));
    session->StartProcessing();
    for (int character = 0; character < kNumCharacters; ++character) {
        ASSERT_LT(plugin.GetModel(static_cast<ECharacter>(character)).getConvergenceProgress(), 1.0) << character;
    }

    AudioBuffers buffers(2, 512);
    const long faultsBefore = MinorFaultsOfThisThread();
    AllocationProbe::Watch watch;
    for (int64_t frame = 0; frame < static_cast<int64_t>(2.5 * kRate); frame += 512) {
        FillProgramme(buffers, frame, kRate, 5);
        session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 512);
    }
    EXPECT_EQ(watch.allocations(), 0);
    // One ring of one model alone spans 188 pages at this rate; the six rings and their level chunks about 1,400.
    EXPECT_LT(MinorFaultsOfThisThread() - faultsBefore, 40);
    for (int character = 0; character < kNumCharacters; ++character) {
        EXPECT_TRUE(plugin.GetModel(static_cast<ECharacter>(character)).hasValidAudio()) << "filled " << character;
    }
}

TEST(Factory, AnAllocationFailureDuringConstructionMakesNoInstance)
{
    // Failures among the first allocations: the base, the parameters, the compressor and the models. (Later
    // ones reach the JSON library, whose destructors cannot survive a failing allocation.)
    for (long failAt : {1L, 2L, 8L, 20L, 40L}) {
        PluginFlavourBase* made = nullptr;
        {
            AllocationProbe::Plan plan;
            plan.failAt = failAt;
            AllocationProbe::Watch watch(std::move(plan));
            made = CreatePluginInstance({});
        }
        EXPECT_EQ(made, nullptr) << "failing allocation " << failAt;
        delete made;
    }
    std::unique_ptr<PluginFlavourBase> healthy(CreatePluginInstance({}));
    EXPECT_NE(healthy, nullptr);
}

}  // namespace
