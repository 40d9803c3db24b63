// The program-file reader with arbitrary file contents: it must refuse what does not fit and never read beyond
// the bytes it was given.
#include "platform/framework/PresetFiles.h"
#include "tests/fuzz/FuzzSession.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PluginFlavourBase& plugin = FuzzSession::Get().Plugin();
    LoadProgramFromFXPBytes(plugin, std::vector<std::uint8_t>(data, data + size));
    plugin.OnIdleTimer();
    return 0;
}
