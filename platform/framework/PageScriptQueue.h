#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Holds the scripts sent to the page until a page has announced itself, then has them evaluated in the order they
// were sent. Any thread may send; evaluation happens only on the main thread, and never under the lock, so an
// evaluation can neither deadlock against a sender nor re-enter the queue.
class PageScriptQueue {
public:
    // The web view's evaluation. Called on the main thread only.
    using Evaluate = std::function<void(const std::string& script)>;
    // The platform's main thread: whether the caller is on it, and running a task on it later, in order.
    struct MainThread {
        bool (*isCurrent)();
        void (*dispatchAsync)(std::function<void()> task);
    };

    PageScriptQueue(Evaluate evaluate, MainThread mainThread)
        : evaluate_(std::make_shared<const Evaluate>(std::move(evaluate))), mainThread_(mainThread) {}

    // Before the first announcement the script is queued; after it, it is evaluated now on the main thread, or
    // handed to the main thread from any other.
    void EvaluateScriptWhenReady(const std::string& script);
    // Marks the page ready for good: from now on nothing is queued.
    void SetPageReady();
    bool IsPageReady() const;
    // Main thread: evaluates the queued scripts in arrival order and empties the queue.
    void FlushPendingScripts();

private:
    // Shared with the tasks handed to the main thread, which do nothing once the queue is gone.
    std::shared_ptr<const Evaluate> evaluate_;
    MainThread mainThread_;
    mutable std::mutex pendingScriptsLock;
    std::deque<std::string> pendingScripts;
    bool pageReady = false;
};
