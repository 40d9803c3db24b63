/*
 * Keeps one process-wide queue of tasks for the thread marked as main, guarded by a mutex. The
 * main thread is first the thread that first touches the queue, and BecomeMainThread moves the
 * mark to its caller. Dispatch appends; RunMainQueue drains in FIFO order on whatever thread calls
 * it.
 */
#include "platform/webkit/MainThread.h"

#include <deque>
#include <mutex>
#include <thread>

namespace webkit {
namespace {

struct MainQueue {
    std::mutex lock;
    std::thread::id mainThread = std::this_thread::get_id();
    std::deque<std::function<void()>> tasks;
};

MainQueue& mainQueue() {
    static MainQueue queue;
    return queue;
}

}  // namespace

void BecomeMainThread() {
    std::lock_guard<std::mutex> guard(mainQueue().lock);
    mainQueue().mainThread = std::this_thread::get_id();
}

bool IsMainThread() {
    std::lock_guard<std::mutex> guard(mainQueue().lock);
    return mainQueue().mainThread == std::this_thread::get_id();
}

void DispatchAsyncOnMain(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(mainQueue().lock);
    mainQueue().tasks.push_back(std::move(task));
}

std::size_t RunMainQueue() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> guard(mainQueue().lock);
            if (mainQueue().tasks.empty()) return ran;
            task = std::move(mainQueue().tasks.front());
            mainQueue().tasks.pop_front();
        }
        task();
        ++ran;
    }
}

}  // namespace webkit
