#pragma once

#include <atomic>
#include <functional>

// The test program's global allocation functions, replaced so a test can watch and steer what one thread
// allocates: count it, make the n-th allocation fail, or run something in the middle of it. Blocks allocated by
// a watched thread are tracked until freed, by whichever thread frees them, so a test can see everything made
// during a call go again.
namespace AllocationProbe {

// What a watch does besides counting. Allocations are counted from 1; 0 means never.
struct Plan {
    // This allocation throws std::bad_alloc.
    long failAt = 0;
    // At this allocation `action` runs first, with the thread unwatched meanwhile.
    long actAt = 0;
    std::function<void()> action;
    // When given, also counts this thread's allocations, for reading from other threads.
    std::atomic<long>* shared = nullptr;
};

// Watches the calling thread for its lifetime. Watches do not nest.
class Watch {
public:
    explicit Watch(Plan plan = {});
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    long allocations() const;

private:
    Plan plan_;
};

// Blocks allocated by watched threads and not yet freed.
long LiveTrackedBlocks();

}  // namespace AllocationProbe
