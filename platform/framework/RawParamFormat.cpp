/*
 * Writes and reads the parameters' real values as one double each, eight bytes per parameter, in
 * index order.
 */
#include "platform/framework/RawParamFormat.h"

#include <cstdint>

#include "platform/framework/IEditorDelegate.h"

void WriteRawParams(const IEditorDelegate& params, IByteChunk& chunk)
{
    for (int i = 0; i < params.NParams(); ++i) {
        chunk.PutDouble(params.GetParam(i)->Value());
    }
}

int ReadRawParams(IEditorDelegate& params, const IByteChunk& chunk, int startPos)
{
    // The product is computed in 64 bits so a large parameter count cannot overflow. With 3
    // parameters starting at position 10, the chunk must hold at least 34 bytes.
    const int64_t needed = static_cast<int64_t>(params.NParams()) * 8;
    if (startPos < 0 || static_cast<int64_t>(startPos) + needed > chunk.Size()) {
        return -1;
    }
    int pos = startPos;
    for (int i = 0; i < params.NParams(); ++i) {
        double value = 0.0;
        pos = chunk.GetDouble(value, pos);
        params.GetParam(i)->Set(value);
    }
    return pos;
}
