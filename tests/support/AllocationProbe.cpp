/*
 * Replaces the global operator new and delete so a test can count, fail or intervene in heap
 * allocations made on its own thread. Constructing a Watch loads its plan into thread-local state;
 * while it is set, each allocation on that thread bumps a counter, optionally mirrors it into a
 * shared atomic, throws bad_alloc on call number failAt and runs the action on call number actAt.
 * Header-carrying blocks record whether they were tracked, so deletes keep a process-wide count of
 * tracked blocks still live. Destroying the Watch zeroes the state.
 */
#include "tests/support/AllocationProbe.h"

#include <cstdlib>
#include <cstddef>
#include <new>
#include <utility>

namespace {

struct ThreadState {
    bool watched;
    long count;
    long failAt;
    long actAt;
    std::function<void()>* action;
    std::atomic<long>* shared;
};

// Per thread, so other threads allocate unwatched; value-initialized means watched is false.
thread_local ThreadState threadState{};
std::atomic<long> liveTracked{0};

// Each block carries a header that says whether it is tracked; the header keeps the block's alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr unsigned char kTracked = 0xA5;

void* allocate(std::size_t size) {
    ThreadState& state = threadState;
    bool tracked = false;
    if (state.watched) {
        const long n = ++state.count;
        if (state.shared != nullptr) ++*state.shared;
        // The failing call is still counted and nothing is allocated yet: with failAt 3, the third
        // allocation throws and count reads 3.
        if (n == state.failAt) throw std::bad_alloc();
        if (n == state.actAt && state.action != nullptr) {
            // Unwatching during the action keeps its own allocations out of the count and stops it
            // re-triggering.
            state.watched = false;
            (*state.action)();
            state.watched = true;
        }
        tracked = true;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    // Every header-carrying block gets the marker byte, tracked or not, so release can always read
    // it back kHeader bytes before the pointer.
    block[0] = tracked ? kTracked : 0;
    if (tracked) ++liveTracked;
    return block + kHeader;
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    if (block[0] == kTracked) --liveTracked;
    std::free(block);
}

// Over-aligned blocks are counted like the others; they carry no header, so they are never tracked as live.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ThreadState& state = threadState;
    if (state.watched) {
        const long n = ++state.count;
        if (state.shared != nullptr) ++*state.shared;
        if (n == state.failAt) throw std::bad_alloc();
    }
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: size 40 at 32 rounds to 64,
    // and size 0 becomes 32.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Turns both the planned failure and a malloc failure into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
// Aligned blocks have no header, so they go straight to free.
void operator delete(void* pointer, std::align_val_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { std::free(pointer); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }

namespace AllocationProbe {

Watch::Watch(Plan plan) : plan_(std::move(plan)) {
    // The action pointer refers into plan_ and is null when no action was given.
    threadState = ThreadState{true, 0, plan_.failAt, plan_.actAt, plan_.action ? &plan_.action : nullptr,
                              plan_.shared};
}

Watch::~Watch() { threadState = ThreadState{}; }

// Reads the calling thread's state, so it means something only on the thread that built the Watch.
long Watch::allocations() const { return threadState.count; }

long LiveTrackedBlocks() { return liveTracked.load(); }

}  // namespace AllocationProbe
