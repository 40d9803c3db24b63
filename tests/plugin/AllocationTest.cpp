#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/plugin/PluginTestSupport.h"

// The replacement pair below is malloc/free underneath, which GCC cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every allocation of this program passes through here, so a test can count the ones its own thread makes and
// make the n-th one fail.
namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
thread_local long tFailAt = 0;  // 0: never
}  // namespace

void* operator new(std::size_t size)
{
    if (tCounting) {
        ++tAllocations;
    }
    if (tFailAt > 0 && --tFailAt == 0) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

long AllocationsWhile(const std::function<void()>& work)
{
    tAllocations = 0;
    tCounting = true;
    work();
    tCounting = false;
    return tAllocations;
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
        tFailAt = failAt;
        PluginFlavourBase* made = CreatePluginInstance({});
        tFailAt = 0;
        EXPECT_EQ(made, nullptr) << "failing allocation " << failAt;
        delete made;
    }
    std::unique_ptr<PluginFlavourBase> healthy(CreatePluginInstance({}));
    EXPECT_NE(healthy, nullptr);
}

}  // namespace
