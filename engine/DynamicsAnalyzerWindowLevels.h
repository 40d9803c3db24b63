#pragma once

#include <vector>

// Sum of squares and largest magnitude of one ring's contents, kept up to date as the ring is written, at a cost
// in proportion to what is written rather than to the ring's length.
//
// The ring is cut into chunks of a few samples. The chunk holding the write position (the head) mixes the newest
// samples with the oldest and is measured afresh on every update; every other chunk was last written a whole lap
// ago and is measured once, when the head leaves it. Those other chunks form a queue, oldest first, whose combined
// level is kept by the two-stack method: the front part holds precomputed suffix totals, the back part one running
// total, and when the front runs empty the queue is re-totalled from its chunks (once per lap). Nothing is ever
// subtracted, so no drift builds up: the totals differ from a plain rescan only in the order of the additions.
class DynamicsAnalyzerWindowLevels {
public:
    // Sizes for a ring of the given length, all zero. Allocates unless the length is unchanged.
    void resize(int ringLength);
    // All zero, sizes kept.
    void clear();
    // The ring has been written for count frames from position first (wrapping at its end; count may exceed the
    // ring, which then holds the last frames). The next write position is (first + count) mod ringLength.
    void refresh(const double* ring, int first, int count);
    // The write position moved on by count frames that left this ring alone (a block of fewer channels). Its
    // contents, and so its levels, are unchanged; the next refresh catches up with the position.
    void skip(int count);

    double sumOfSquares() const { return total.sum; }
    double peak() const { return total.peak; }

private:
    static constexpr int kChunkLength = 16;

    struct Level {
        double sum = 0.0;
        double peak = 0.0;
    };
    static Level join(const Level& a, const Level& b) { return {a.sum + b.sum, a.peak < b.peak ? b.peak : a.peak}; }

    int after(int chunk) const { return chunk + 1 == chunkCount ? 0 : chunk + 1; }
    Level measureChunk(const double* ring, int chunk) const;
    void advanceHead(const double* ring);
    void retotalQueue(int count);
    void rebuild(const double* ring, int headChunk);

    int ringLength = 0;
    int chunkCount = 0;
    int head = 0;                // chunk holding the next write position, as of the last refresh
    int skippedFrames = 0;       // how far the write position has moved on since, at most ringLength
    std::vector<Level> chunks;   // measured level of every chunk but the head
    std::vector<Level> suffix;   // for the queue's front part: the level from this chunk to the front's end
    int frontCount = 0;          // queue chunks, from the one after the head, that belong to the front part
    Level back;                  // level of the queue's back part (the chunks the head left since the re-total)
    Level total;
};
