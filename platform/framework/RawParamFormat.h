#pragma once

#include "platform/framework/IByteChunk.h"

class IEditorDelegate;

// The framework's own parameter state: one little-endian double per parameter, in index order, in real units.
void WriteRawParams(const IEditorDelegate& params, IByteChunk& chunk);

// Reads the raw form from startPos into the parameters (rounded to the step, clamped). When fewer bytes follow
// startPos than the parameters need, nothing changes and the result is -1; otherwise the position behind them.
int ReadRawParams(IEditorDelegate& params, const IByteChunk& chunk, int startPos);
