#include "engine/DynamicsAnalyzerWindowLevels.h"

#include <algorithm>
#include <cmath>

void DynamicsAnalyzerWindowLevels::resize(int newRingLength) {
    ringLength = std::max(newRingLength, 0);
    chunkCount = (ringLength + kChunkLength - 1) / kChunkLength;
    chunks.assign(static_cast<std::size_t>(chunkCount), Level{});  // each reuses its storage when the size holds
    suffix.assign(static_cast<std::size_t>(chunkCount), Level{});
    clear();
}

void DynamicsAnalyzerWindowLevels::clear() {
    std::fill(chunks.begin(), chunks.end(), Level{});
    head = 0;
    skippedFrames = 0;
    retotalQueue(std::max(chunkCount - 1, 0));
    total = Level{};
}

void DynamicsAnalyzerWindowLevels::refresh(const double* ring, int first, int count) {
    if (chunkCount == 0 || count <= 0) return;
    const int next = static_cast<int>((static_cast<long long>(first) + count) % ringLength);
    // Skipped frames count as written: the head walks over them too, from where it stopped.
    const long long span = static_cast<long long>(count) + skippedFrames;
    skippedFrames = 0;
    if (span >= ringLength - kChunkLength) {
        // Close to a whole lap or more: every chunk may have changed.
        rebuild(ring, next / kChunkLength);
    } else {
        while (head != next / kChunkLength) advanceHead(ring);
    }
    const Level headLevel = measureChunk(ring, head);
    const Level queue = frontCount > 0 ? join(suffix[after(head)], back) : back;
    total = join(queue, headLevel);
}

void DynamicsAnalyzerWindowLevels::skip(int count) {
    if (count > 0) skippedFrames = static_cast<int>(std::min(static_cast<long long>(skippedFrames) + count,
                                                             static_cast<long long>(ringLength)));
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

// The head leaves its chunk, now wholly new: it joins the back of the queue, and the queue's oldest chunk (the
// next one) becomes the head.
void DynamicsAnalyzerWindowLevels::advanceHead(const double* ring) {
    chunks[head] = measureChunk(ring, head);
    back = join(back, chunks[head]);
    if (frontCount == 0) retotalQueue(chunkCount);  // the queue momentarily holds every chunk, the old head last
    head = after(head);
    --frontCount;
}

// Makes the count chunks from the one after the head (the queue, oldest first) the front part, with fresh suffix
// levels; the back part is then empty.
void DynamicsAnalyzerWindowLevels::retotalQueue(int count) {
    Level level;
    // Newest to oldest: the chunks up to the ring's end come after those from its start.
    const int first = after(head);
    const int beforeWrap = std::min(count, chunkCount - first);
    for (int chunk = count - beforeWrap - 1; chunk >= 0; --chunk) {
        level = join(chunks[chunk], level);
        suffix[chunk] = level;
    }
    for (int chunk = first + beforeWrap - 1; chunk >= first; --chunk) {
        level = join(chunks[chunk], level);
        suffix[chunk] = level;
    }
    frontCount = count;
    back = Level{};
}

void DynamicsAnalyzerWindowLevels::rebuild(const double* ring, int headChunk) {
    for (int chunk = 0; chunk < chunkCount; ++chunk) chunks[chunk] = measureChunk(ring, chunk);
    head = headChunk;
    retotalQueue(chunkCount - 1);
}
