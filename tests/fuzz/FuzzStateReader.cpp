// Any bytes handed to the state reader: it must neither crash, hang nor read outside the chunk; what it refuses
// must change no parameter; and whatever it accepts must leave a state the writer can write again, and write
// identically once read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/fuzz/FuzzSession.h"

namespace {

std::vector<double> ParamValues(const PluginFlavourBase& plugin)
{
    std::vector<double> values;
    for (int i = 0; i < plugin.NParams(); ++i) {
        values.push_back(plugin.GetParam(i)->Value());
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PluginFlavourBase& plugin = FuzzSession::Get().Plugin();
    // From the start, as hosts read, and from behind an 8-byte header, as program files are read.
    const IByteChunk chunk(data, static_cast<int>(size));
    for (int startPos : {0, 8}) {
        const std::vector<double> before = ParamValues(plugin);
        const int end = plugin.ReadStateChunk(chunk, startPos);
        if (end > chunk.Size() || (end < 0 && ParamValues(plugin) != before)) {
            std::abort();
        }
    }
    IByteChunk written;
    if (!plugin.WriteStateChunk(written) || plugin.ReadStateChunk(written, 0) != written.Size()) {
        std::abort();
    }
    // Reading its own state back changes nothing the next save would show.
    IByteChunk again;
    plugin.WriteStateChunk(again);
    if (again.Size() != written.Size() ||
        std::memcmp(again.GetData(), written.GetData(), static_cast<std::size_t>(written.Size())) != 0) {
        std::abort();
    }
    return 0;
}
