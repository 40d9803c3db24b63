// Any bytes handed to the state reader: it must neither crash, hang nor read outside the chunk, and whatever it
// accepts must leave a state the writer can write again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/framework/HostSession.h"
#include "plugin/VardekTolvanic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<HostSession> session = [] {
        auto made = HostSession::Create();
        made->ConnectChannels(2, 2);
        made->SetFormat(8000.0, 256);  // a low rate keeps the models' windows, copied on every restore, small
        made->ApplyAllParameters();
        made->StartProcessing();
        return made;
    }();
    // From the start, as hosts read, and from behind an 8-byte header, as program files are read.
    const IByteChunk chunk(data, static_cast<int>(size));
    for (int startPos : {0, 8}) {
        if (session->Plugin().ReadStateChunk(chunk, startPos) > chunk.Size()) {
            std::abort();
        }
    }
    IByteChunk written;
    if (!session->Plugin().WriteStateChunk(written) || session->Plugin().ReadStateChunk(written, 0) != written.Size()) {
        std::abort();
    }
    return 0;
}
