#pragma once

#include <cstddef>

// Counts calls of the global operator new made by this thread while a counter is alive, so a test can show that
// a real-time path allocates nothing. The test binary that links AllocationCounter.cpp replaces operator new.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;
};
