#pragma once

// Counts the blocking lock calls (mutex and read/write locks) the calling thread makes while a
// watch is alive, so a test can show that a real-time path never waits on a lock; try-locks are not counted. The
// program that links LockProbe.cpp wraps those calls. ThreadSanitizer wraps them itself, so in its builds the
// probe stays out of the way and Available() is false.
namespace LockProbe {

bool Available();

class Watch {
public:
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    long blockingCalls() const;
};

}  // namespace LockProbe
