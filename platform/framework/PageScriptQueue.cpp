/*
 * Buffers scripts until SetPageReady is called; after that, each script is evaluated straight away
 * on the main thread or posted there from any other thread. FlushPendingScripts drains the
 * buffered scripts in arrival order.
 */
#include "platform/framework/PageScriptQueue.h"

void PageScriptQueue::EvaluateScriptWhenReady(const std::string& script) {
    {
        std::lock_guard<std::mutex> guard(pendingScriptsLock);
        // The readiness check and the queueing happen under one lock, so no script is queued once
        // SetPageReady has set the flag.
        if (!pageReady) {
            pendingScripts.push_back(script);
            return;
        }
    }
    if (mainThread_.isCurrent()) {
        (*evaluate_)(script);
        return;
    }
    // The task holds only a weak reference, so once the queue is destroyed a posted script is
    // dropped instead of calling a destroyed function.
    mainThread_.dispatchAsync([weakEvaluate = std::weak_ptr<const Evaluate>(evaluate_), script] {
        if (auto evaluate = weakEvaluate.lock()) (*evaluate)(script);
    });
}

void PageScriptQueue::SetPageReady() {
    std::lock_guard<std::mutex> guard(pendingScriptsLock);
    pageReady = true;
}

bool PageScriptQueue::IsPageReady() const {
    std::lock_guard<std::mutex> guard(pendingScriptsLock);
    return pageReady;
}

void PageScriptQueue::FlushPendingScripts() {
    std::deque<std::string> scripts;
    {
        std::lock_guard<std::mutex> guard(pendingScriptsLock);
        // Swapping the queue out under the lock lets the scripts be evaluated after the lock is
        // released.
        scripts.swap(pendingScripts);
    }
    for (const std::string& script : scripts) (*evaluate_)(script);
}
