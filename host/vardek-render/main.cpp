#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "host/vardek-render/RenderOptions.h"
#include "host/vardek-render/Renderer.h"
#include "platform/framework/AtomicFile.h"

int main(int argc, char** argv)
{
    // A file size limit then fails the write ("File too large") instead of ending the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    RemoveTemporaryFilesOnSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseRenderOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "vardek-render: %s\n%s", error.c_str(), kRenderUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kRenderUsage, stdout);
        return 0;
    }
    const int result = Render(*options, error);
    if (result != 0) {
        std::fprintf(stderr, "vardek-render: %s\n", error.c_str());
    }
    return result;
}
