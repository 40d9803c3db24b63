#include "engine/DynamicsAnalyzerWindowLevels.h"

#include <algorithm>
#include <cmath>

void DynamicsAnalyzerWindowLevels::resize(int newRingLength) {
    ringLength = std::max(newRingLength, 0);
    chunkCount = (ringLength + kChunkLength - 1) / kChunkLength;
    // Groups of about the square root of the chunk count balance re-measuring a group against combining them all.
    chunksPerGroup = 1;
    while (chunksPerGroup * chunksPerGroup < chunkCount) chunksPerGroup *= 2;
    chunks.assign(static_cast<std::size_t>(chunkCount), Level{});  // reuses the storage when the size is unchanged
    groups.assign(static_cast<std::size_t>((chunkCount + chunksPerGroup - 1) / chunksPerGroup), Level{});
    total = Level{};
}

void DynamicsAnalyzerWindowLevels::clear() {
    std::fill(chunks.begin(), chunks.end(), Level{});
    std::fill(groups.begin(), groups.end(), Level{});
    total = Level{};
}

void DynamicsAnalyzerWindowLevels::refresh(const double* ring, int first, int count) {
    if (chunkCount == 0 || count <= 0) return;
    if (count >= ringLength) {
        refreshRange(ring, 0, chunkCount - 1);
    } else if (first + count <= ringLength) {  // both below ringLength, so no overflow
        refreshRange(ring, first / kChunkLength, (first + count - 1) / kChunkLength);
    } else {
        refreshRange(ring, first / kChunkLength, chunkCount - 1);
        refreshRange(ring, 0, (first + count - 1 - ringLength) / kChunkLength);
    }
    total = combine(groups.data(), static_cast<int>(groups.size()));
}

void DynamicsAnalyzerWindowLevels::refreshRange(const double* ring, int firstChunk, int lastChunk) {
    for (int chunk = firstChunk; chunk <= lastChunk; ++chunk) chunks[chunk] = measureChunk(ring, chunk);
    for (int group = firstChunk / chunksPerGroup; group <= lastChunk / chunksPerGroup; ++group) {
        const int begin = group * chunksPerGroup;
        groups[group] = combine(chunks.data() + begin, std::min(chunksPerGroup, chunkCount - begin));
    }
}

DynamicsAnalyzerWindowLevels::Level DynamicsAnalyzerWindowLevels::measureChunk(const double* ring, int chunk) const {
    const int begin = chunk * kChunkLength;
    const double* x = ring + begin;
    // Four independent lanes keep the additions from waiting on each other.
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    double peak[4] = {0.0, 0.0, 0.0, 0.0};
    const int length = std::min(kChunkLength, ringLength - begin);
    if (length == kChunkLength) {
        for (int i = 0; i < kChunkLength; i += 4) {
            for (int lane = 0; lane < 4; ++lane) {
                sum[lane] += x[i + lane] * x[i + lane];
                peak[lane] = std::max(peak[lane], std::fabs(x[i + lane]));
            }
        }
    } else {
        for (int i = 0; i < length; ++i) {
            sum[0] += x[i] * x[i];
            peak[0] = std::max(peak[0], std::fabs(x[i]));
        }
    }
    return {(sum[0] + sum[1]) + (sum[2] + sum[3]), std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]))};
}

DynamicsAnalyzerWindowLevels::Level DynamicsAnalyzerWindowLevels::combine(const Level* levels, int count) {
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    double peak[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            sum[lane] += levels[i + lane].sumOfSquares;
            peak[lane] = std::max(peak[lane], levels[i + lane].peak);
        }
    }
    for (; i < count; ++i) {
        sum[0] += levels[i].sumOfSquares;
        peak[0] = std::max(peak[0], levels[i].peak);
    }
    return {(sum[0] + sum[1]) + (sum[2] + sum[3]), std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]))};
}
