// Any bytes handed to the state reader: it must neither crash, hang nor read outside the chunk, and whatever it
// accepts must leave a state the writer can write again and the reader read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/FuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PluginFlavourBase& plugin = FuzzSession::Get().Plugin();
    // From the start, as hosts read, and from behind an 8-byte header, as program files are read.
    const IByteChunk chunk(data, static_cast<int>(size));
    for (int startPos : {0, 8}) {
        if (plugin.ReadStateChunk(chunk, startPos) > chunk.Size()) {
            std::abort();
        }
    }
    IByteChunk written;
    if (!plugin.WriteStateChunk(written) || plugin.ReadStateChunk(written, 0) != written.Size()) {
        std::abort();
    }
    return 0;
}
