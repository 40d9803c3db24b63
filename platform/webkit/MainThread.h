#pragma once

#include <cstddef>
#include <functional>

// Our stand-in for the main dispatch queue and the main-thread test of Foundation. A test makes its own thread the
// main one and runs what was dispatched to it when it chooses, as the run loop would.
namespace webkit {

void BecomeMainThread();
bool IsMainThread();
// Runs the task later on the main thread, after the tasks dispatched before it.
void DispatchAsyncOnMain(std::function<void()> task);
// Runs the tasks dispatched so far, and any they dispatch, on the calling (main) thread; returns how many ran.
std::size_t RunMainQueue();

}  // namespace webkit
