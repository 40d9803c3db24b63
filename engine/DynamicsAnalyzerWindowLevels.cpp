#include "engine/DynamicsAnalyzerWindowLevels.h"

#include <algorithm>
#include <cmath>

void DynamicsAnalyzerWindowLevels::resize(int newRingLength) {
    ringLength = std::max(newRingLength, 0);
    chunkCount = (ringLength + kChunkLength - 1) / kChunkLength;
    leafBase = 1;
    while (leafBase < chunkCount) leafBase *= 2;
    const std::size_t nodes = chunkCount > 0 ? static_cast<std::size_t>(2 * leafBase) : 0;
    sums.assign(nodes, 0.0);  // reuses the storage when the size is unchanged
    peaks.assign(nodes, 0.0);
}

void DynamicsAnalyzerWindowLevels::clear() {
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(peaks.begin(), peaks.end(), 0.0);
}

void DynamicsAnalyzerWindowLevels::refresh(const double* ring, int first, int count) {
    if (chunkCount == 0 || count <= 0) return;
    if (count >= ringLength) {
        refreshChunks(ring, 0, chunkCount - 1);
        return;
    }
    const int last = first + count - 1;  // both below 2 x ringLength, so no overflow
    if (last < ringLength) {
        refreshChunks(ring, first / kChunkLength, last / kChunkLength);
    } else {
        refreshChunks(ring, first / kChunkLength, chunkCount - 1);
        refreshChunks(ring, 0, (last - ringLength) / kChunkLength);
    }
}

void DynamicsAnalyzerWindowLevels::refreshChunks(const double* ring, int firstChunk, int lastChunk) {
    for (int chunk = firstChunk; chunk <= lastChunk; ++chunk) {
        const int begin = chunk * kChunkLength;
        const int end = std::min(begin + kChunkLength, ringLength);
        // Four independent lanes keep the additions from waiting on each other; the order of summation only
        // moves the result by rounding.
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        double peak[4] = {0.0, 0.0, 0.0, 0.0};
        int i = begin;
        for (; i + 4 <= end; i += 4) {
            for (int lane = 0; lane < 4; ++lane) {
                const double x = ring[i + lane];
                sum[lane] += x * x;
                peak[lane] = std::max(peak[lane], std::fabs(x));
            }
        }
        for (; i < end; ++i) {
            sum[0] += ring[i] * ring[i];
            peak[0] = std::max(peak[0], std::fabs(ring[i]));
        }
        sums[leafBase + chunk] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        peaks[leafBase + chunk] = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
    }
    // Each level above the leaves rebuilds only the parents of what changed.
    for (int low = (leafBase + firstChunk) / 2, high = (leafBase + lastChunk) / 2; low >= 1; low /= 2, high /= 2) {
        for (int node = low; node <= high; ++node) {
            sums[node] = sums[2 * node] + sums[2 * node + 1];
            peaks[node] = std::max(peaks[2 * node], peaks[2 * node + 1]);
        }
    }
}
