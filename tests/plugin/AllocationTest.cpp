#include <functional>

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/AllocationProbe.h"

namespace {

long AllocationsWhile(const std::function<void()>& work)
{
    AllocationProbe::Watch watch;
    work();
    return watch.allocations();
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
