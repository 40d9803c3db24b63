#pragma once

#include <array>
#include <atomic>

// Hands the latest of a series of values from a writer to a reader without either waiting for the other: one slot
// is being written, one being read, and the latest finished one lies between them. One writer at a time and one
// reader at a time; the two sides may overlap freely.
template <class Value>
class TripleBuffer {
public:
    // Writer: fill the draft, then publish it as the latest.
    Value& Draft() { return slots[draft]; }
    void Publish() { draft = latest.exchange(draft | kFresh, std::memory_order_acq_rel) & kIndex; }

    // Reader: the latest published value. The reference holds until the next call.
    const Value& Read()
    {
        if ((latest.load(std::memory_order_relaxed) & kFresh) != 0) {
            reading = latest.exchange(reading, std::memory_order_acq_rel) & kIndex;
        }
        return slots[reading];
    }

private:
    static constexpr int kIndex = 3;
    static constexpr int kFresh = 4;

    std::array<Value, 3> slots{};
    int draft = 0;
    std::atomic<int> latest{1};
    int reading = 2;
};
