// The page-message dispatcher with whatever a hostile page could post, down through the plug-in's handlers
// (presets, theme, resize, learning reset) and the idle tick that follows.
#include "tests/fuzz/FuzzSession.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PluginFlavourBase& plugin = FuzzSession::Get().Plugin();
    plugin.DispatchPageMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    plugin.OnIdleTimer();
    return 0;
}
