#pragma once

// Counts the blocking lock calls (mutex and read/write locks) the calling thread makes while a
// watch is alive, so a test can show that a real-time path never waits on a lock; try-locks are not counted. The
// program that links LockProbe.cpp wraps those calls. ThreadSanitizer wraps them itself, so in its builds the
// probe stays out of the way and Available() is false.
#include <atomic>

namespace LockProbe {

bool Available();

class Watch {
public:
    // When `shared` is given, each blocking call is also counted there as it starts, for other threads to see.
    explicit Watch(std::atomic<long>* shared = nullptr);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    long blockingCalls() const;
};

}  // namespace LockProbe
