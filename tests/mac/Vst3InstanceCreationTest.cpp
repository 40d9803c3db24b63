// Instance creation through the factory's create function, watched from inside the process: what it allocates,
// what happens when construction fails, and how constructions on several threads meet at the creation lock.
#include "mac/Vst3Factory.h"
#include "mac/Vst3FactoryValues.h"
#include "platform/vst3/Vst3PluginFactory.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/LockProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A factory registered as the module's entry point registers it.
class Factory {
public:
    Factory() : factory_(new CPluginFactory(VardekFactoryInfo())) {
        factory_->registerClass(VardekClassInfo(), &CreateVst3Instance);
    }
    ~Factory() { factory_->release(); }

    tresult create(FIDString classId, FIDString interfaceId, void** object) {
        return factory_->createInstance(classId, interfaceId, object);
    }

private:
    CPluginFactory* factory_;
};

// Runs `work` on another thread; a deadlock there ends the test program rather than hanging it.
template <typename Work>
auto finishesWithin(std::chrono::seconds limit, Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    if (result.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "did not finish: deadlock";
        std::_Exit(EXIT_FAILURE);
    }
    return result.get();
}

AllocationProbe::Plan failingAt(long allocation) {
    AllocationProbe::Plan plan;
    plan.failAt = allocation;
    return plan;
}

// The second allocation of a creation is made inside the plug-in's constructor, under the creation lock.
constexpr long kInsideConstruction = 2;

TEST(Vst3InstanceCreation, UnknownClassBuildsNothingAndUnofferedInterfaceReleasesWhatWasBuilt) {
    Factory factory;
    void* warmUp = nullptr;
    ASSERT_EQ(factory.create(VardekClassId().data(), IAudioProcessor::iid.data(), &warmUp), kResultOk);
    static_cast<FUnknown*>(warmUp)->release();

    FUID otherClass = FUID::fromWords(0xF2AEE70D, 0x00DE4F4E, 0, 0);
    const long before = AllocationProbe::LiveTrackedBlocks();
    void* object = nullptr;
    long allocations = 0;
    tresult result = kResultOk;
    {
        AllocationProbe::Watch watch;
        result = factory.create(otherClass.data(), IAudioProcessor::iid.data(), &object);
        allocations = watch.allocations();
    }
    EXPECT_EQ(result, kInvalidArgument);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(allocations, 0);

    {
        AllocationProbe::Watch watch;
        result = factory.create(VardekClassId().data(), IPluginFactory::iid.data(), &object);
        allocations = watch.allocations();
    }
    EXPECT_EQ(result, kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_GT(allocations, 0);
    EXPECT_EQ(AllocationProbe::LiveTrackedBlocks(), before);
}

TEST(Vst3InstanceCreation, FailedConstructionGivesAnErrorAndLeavesNothingBehind) {
    Factory factory;
    long total = 0;
    void* counted = nullptr;
    {
        AllocationProbe::Watch watch;
        ASSERT_EQ(factory.create(VardekClassId().data(), IAudioProcessor::iid.data(), &counted), kResultOk);
        total = watch.allocations();
    }
    static_cast<FUnknown*>(counted)->release();
    ASSERT_GT(total, kInsideConstruction);

    const long before = AllocationProbe::LiveTrackedBlocks();
    // The plug-in object, a first allocation inside its constructor, and the host-facing object made last. Points
    // deeper in are not chosen: the JSON library allocates inside destructors, where a failure ends the program.
    for (long failAt : {1L, kInsideConstruction, total}) {
        void* object = &counted;
        tresult result = kResultOk;
        {
            AllocationProbe::Watch watch(failingAt(failAt));
            result = factory.create(VardekClassId().data(), IAudioProcessor::iid.data(), &object);
        }
        EXPECT_EQ(result, kInternalError) << "failing allocation " << failAt << " of " << total;
        EXPECT_EQ(object, nullptr) << failAt;
        EXPECT_EQ(AllocationProbe::LiveTrackedBlocks(), before) << failAt;
    }

    // The creation lock was let go: another thread still builds an instance.
    FUnknown* instance = finishesWithin(60s, [] { return CreateVst3Instance(nullptr); });
    ASSERT_NE(instance, nullptr);
    instance->release();
}

TEST(Vst3InstanceCreation, ConstructionsOnFourThreadsNeverOverlap) {
    if (!LockProbe::Available()) GTEST_SKIP() << "needs the lock probe";
    std::promise<void> firstInside;
    std::promise<void> letFirstGo;
    std::shared_future<void> firstMayGo = letFirstGo.get_future().share();
    std::atomic<long> othersAllocated{0};
    std::atomic<long> othersAtALock[4] = {};
    std::atomic<bool> othersDone[4] = {};
    FUnknown* instances[4] = {};

    std::thread first([&] {
        AllocationProbe::Plan plan;
        plan.actAt = kInsideConstruction;
        plan.action = [&] {
            firstInside.set_value();
            firstMayGo.wait();
        };
        AllocationProbe::Watch watch(std::move(plan));
        instances[0] = CreateVst3Instance(nullptr);
    });
    firstInside.get_future().wait();

    std::vector<std::thread> others;
    for (int i = 1; i < 4; ++i) {
        others.emplace_back([&, i] {
            {
                AllocationProbe::Plan plan;
                plan.shared = &othersAllocated;
                AllocationProbe::Watch watch(std::move(plan));
                LockProbe::Watch locks(&othersAtALock[i]);
                instances[i] = CreateVst3Instance(nullptr);
            }
            othersDone[i] = true;
        });
    }
    // While the first construction is under way, each of the others comes to a lock (or, were there none, gets
    // through) and must not have built anything on the way.
    for (int i = 1; i < 4; ++i) {
        while (othersAtALock[i].load() == 0 && !othersDone[i].load()) std::this_thread::yield();
    }
    EXPECT_EQ(othersAllocated.load(), 0);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(othersDone[i].load()) << "thread " << i << " did not wait";

    letFirstGo.set_value();
    first.join();
    for (std::thread& other : others) other.join();
    EXPECT_GT(othersAllocated.load(), 0);
    EXPECT_EQ(std::set<FUnknown*>(std::begin(instances), std::end(instances)).size(), 4u);
    for (FUnknown* instance : instances) {
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->release(), 0u);
    }
}

TEST(Vst3InstanceCreation, NestedCreationOnOneThreadDoesNotDeadlock) {
    const auto [outer, inner] = finishesWithin(60s, [] {
        FUnknown* nested = nullptr;
        AllocationProbe::Plan plan;
        plan.actAt = kInsideConstruction;
        plan.action = [&nested] { nested = CreateVst3Instance(nullptr); };
        FUnknown* enclosing = nullptr;
        {
            AllocationProbe::Watch watch(std::move(plan));
            enclosing = CreateVst3Instance(nullptr);
        }
        return std::make_pair(enclosing, nested);
    });
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(outer, inner);
    EXPECT_EQ(outer->release(), 0u);
    EXPECT_EQ(inner->release(), 0u);
}

}  // namespace
