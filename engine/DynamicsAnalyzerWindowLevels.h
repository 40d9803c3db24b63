#pragma once

#include <vector>

// Sum of squares and largest magnitude of one ring's contents, kept per chunk of the ring and combined in a binary
// tree. Rewriting part of the ring costs in proportion to the part rewritten (plus the tree's depth), and the
// totals of the whole ring are read in constant time. Every node is summed afresh from its children, never by
// subtracting what left the window, so the totals carry no drift: they differ from a plain rescan only in the
// order of the additions.
class DynamicsAnalyzerWindowLevels {
public:
    // Sizes the tree for a ring of the given length, all zero. Allocates unless the length is unchanged.
    void resize(int ringLength);
    // All zero, sizes kept.
    void clear();
    // Positions first .. first + count - 1 of the ring (wrapping at its end) have been rewritten.
    void refresh(const double* ring, int first, int count);

    double sumOfSquares() const { return sums.empty() ? 0.0 : sums[1]; }
    double peak() const { return peaks.empty() ? 0.0 : peaks[1]; }

private:
    static constexpr int kChunkLength = 64;

    void refreshChunks(const double* ring, int firstChunk, int lastChunk);

    int ringLength = 0;
    int chunkCount = 0;
    int leafBase = 0;           // index of the first leaf; node i has children 2i and 2i + 1, node 1 is the root
    std::vector<double> sums;   // sums of squares
    std::vector<double> peaks;  // largest magnitudes
};
