/*
 * Tests PageScriptQueue on its own, with an evaluate callback that records each script and whether
 * it ran on the main thread. Scripts sent before SetPageReady are held. Once ready, a script sent
 * on the main thread is evaluated at once and FlushPendingScripts then evaluates the held ones in
 * order. A script from another thread is handed to the main queue, and that block evaluates
 * nothing if the queue is destroyed before it runs. The last test races many senders against the
 * announcement.
 */
#include "platform/framework/PageScriptQueue.h"

#include "platform/webkit/MainThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The queue's way to test for the main thread and to hand work to it.
const PageScriptQueue::MainThread kMainThread{webkit::IsMainThread, webkit::DispatchAsyncOnMain};

// onMainThread is taken when the evaluation happens, not when the script was sent.
struct Evaluation {
    std::string script;
    bool onMainThread;
};

// Records evaluations; checks the thread the moment each one happens.
class EvaluationRecorder {
public:
    // The callback captures this, so the recorder must outlive the queue; in the fixture it is
    // declared first, hence destroyed last. The lock is there because evaluations may run on any
    // thread.
    PageScriptQueue::Evaluate evaluate() {
        return [this](const std::string& script) {
            std::lock_guard<std::mutex> guard(lock_);
            evaluations_.push_back({script, webkit::IsMainThread()});
        };
    }
    std::vector<std::string> scripts() const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> result;
        for (const auto& e : evaluations_) result.push_back(e.script);
        return result;
    }
    std::vector<Evaluation> evaluations() const {
        std::lock_guard<std::mutex> guard(lock_);
        return evaluations_;
    }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex lock_;
    std::vector<Evaluation> evaluations_;
};

class PageScripts : public ::testing::Test {
protected:
    void SetUp() override {
        webkit::BecomeMainThread();
        webkit::RunMainQueue();
    }

    EvaluationRecorder recorder;
    PageScriptQueue queue{recorder.evaluate(), kMainThread};
};

// Nothing evaluates before SetPageReady. A script sent on the main thread once ready goes ahead of
// the three held ones, which the flush then evaluates in order.
TEST_F(PageScripts, ScriptsWaitForTheAnnouncementAndThenFollowWhatItSendsFirst) {
    queue.EvaluateScriptWhenReady("SPVFD(0, 0.500000)");
    queue.EvaluateScriptWhenReady("SPVFD(1, 0.250000)");
    queue.EvaluateScriptWhenReady("SCVFD(105, 46.000000)");
    EXPECT_THAT(recorder.scripts(), IsEmpty());

    queue.SetPageReady();
    queue.EvaluateScriptWhenReady("SAMFD(-1, 5, \"W10=\")");  // sent once ready: evaluated at once
    queue.FlushPendingScripts();
    queue.EvaluateScriptWhenReady("SPVFD(2, 1.000000)");
    EXPECT_THAT(recorder.scripts(), ElementsAre("SAMFD(-1, 5, \"W10=\")", "SPVFD(0, 0.500000)", "SPVFD(1, 0.250000)",
                                                "SCVFD(105, 46.000000)", "SPVFD(2, 1.000000)"));

    // Held scripts are evaluated once; the count stays at 5.
    queue.FlushPendingScripts();  // a second flush finds nothing
    EXPECT_EQ(recorder.scripts().size(), 5u);
    // Everything ran on the main thread, so nothing was handed to its queue.
    EXPECT_EQ(webkit::RunMainQueue(), 0u);
}

TEST_F(PageScripts, AfterTheAnnouncementAnotherThreadsScriptIsEvaluatedOnTheMainThread) {
    queue.SetPageReady();
    // Sent from another thread after the announcement: not evaluated there, but handed to the main
    // queue as one block.
    std::thread([this] { queue.EvaluateScriptWhenReady("SCVFD(105, 100.000000)"); }).join();
    EXPECT_THAT(recorder.scripts(), IsEmpty());
    EXPECT_EQ(webkit::RunMainQueue(), 1u);
    const auto evaluations = recorder.evaluations();
    ASSERT_EQ(evaluations.size(), 1u);
    EXPECT_EQ(evaluations[0].script, "SCVFD(105, 100.000000)");
    EXPECT_TRUE(evaluations[0].onMainThread);
}

// The handed-off block still runs (one block run), but the queue it belonged to is gone, so no
// script is evaluated.
TEST_F(PageScripts, AScriptHandedToTheMainThreadIsDroppedWhenTheQueueIsGoneFirst) {
    EvaluationRecorder shortLived;
    {
        PageScriptQueue doomed{shortLived.evaluate(), kMainThread};
        doomed.SetPageReady();
        std::thread([&doomed] { doomed.EvaluateScriptWhenReady("SCVFD(108, 3.500000)"); }).join();
    }
    EXPECT_EQ(webkit::RunMainQueue(), 1u);
    EXPECT_THAT(shortLived.scripts(), IsEmpty());
}

// Many threads send while the main thread takes the announcement. Every script must be evaluated exactly once, on
// the main thread, and each thread's scripts in the order it sent them. Meaningful under ThreadSanitizer too.
TEST_F(PageScripts, ConcurrentSendersAroundTheAnnouncementLoseNothingAndKeepTheirOrder) {
    // 8 × 400 = 3200 sender scripts; the SAMFD makes 3201 evaluations in all.
    constexpr int kThreads = 8;
    constexpr int kScriptsPerThread = 400;
    std::atomic<int> sent{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kScriptsPerThread; ++i) {
                queue.EvaluateScriptWhenReady("SCVFD(" + std::to_string(t) + ", " + std::to_string(i) + ")");
                ++sent;
            }
            ++finished;
        });
    }

    // The announcement arrives while the senders run (some scripts are queued by then), and the main thread goes
    // on running what is handed to it while they finish.
    while (sent < kThreads * kScriptsPerThread / 10) std::this_thread::yield();
    queue.SetPageReady();
    // Sent on the main thread right after the announcement, so it is evaluated before every held
    // script.
    queue.EvaluateScriptWhenReady("SAMFD(-1, 5, \"W10=\")");
    queue.FlushPendingScripts();
    while (finished < kThreads) webkit::RunMainQueue();
    for (auto& sender : senders) sender.join();
    // Catches blocks handed off after the loop's last run.
    webkit::RunMainQueue();

    const auto evaluations = recorder.evaluations();
    ASSERT_EQ(evaluations.size(), static_cast<std::size_t>(kThreads * kScriptsPerThread + 1));
    EXPECT_EQ(evaluations[0].script, "SAMFD(-1, 5, \"W10=\")");
    std::map<int, int> nextIndex;
    for (const Evaluation& e : evaluations) {
        ASSERT_TRUE(e.onMainThread) << e.script;
        int thread = 0, index = 0;
        // Skips the SAMFD; each other script carries its sender's number and its index in that
        // sender's sequence.
        if (std::sscanf(e.script.c_str(), "SCVFD(%d, %d)", &thread, &index) != 2) continue;
        ASSERT_EQ(index, nextIndex[thread]) << "thread " << thread;
        ++nextIndex[thread];
    }
    // Every sender reached 400, so with the total above nothing was lost or doubled.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextIndex[t], kScriptsPerThread) << t;
}

}  // namespace
