#pragma once

#include <vector>

// Sum of squares and largest magnitude of one ring's contents, kept in three tiers: per chunk of a few samples,
// per group of chunks, and for the whole ring. Rewriting part of the ring re-measures only the chunks and groups
// it touches, then combines the groups, so a block costs in proportion to its length plus about the square root
// of the ring's. Every tier is measured afresh from the one below, never by subtracting what left the window, so
// the totals carry no drift: they differ from a plain rescan only in the order of the additions. The tiers are
// small and contiguous, so a block touches few cache lines beyond the samples it writes.
class DynamicsAnalyzerWindowLevels {
public:
    // Sizes the tiers for a ring of the given length, all zero. Allocates unless the length is unchanged.
    void resize(int ringLength);
    // All zero, sizes kept.
    void clear();
    // Positions first .. first + count - 1 of the ring (wrapping at its end) have been rewritten.
    void refresh(const double* ring, int first, int count);

    double sumOfSquares() const { return total.sumOfSquares; }
    double peak() const { return total.peak; }

private:
    static constexpr int kChunkLength = 16;

    struct Level {
        double sumOfSquares = 0.0;
        double peak = 0.0;
    };

    void refreshRange(const double* ring, int firstChunk, int lastChunk);
    Level measureChunk(const double* ring, int chunk) const;
    static Level combine(const Level* levels, int count);

    int ringLength = 0;
    int chunkCount = 0;
    int chunksPerGroup = 1;
    std::vector<Level> chunks;
    std::vector<Level> groups;
    Level total;
};
