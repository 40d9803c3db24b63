#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/vardek-render/RenderOptions.h"
#include "host/vardek-render/Renderer.h"
#include "platform/framework/AtomicFile.h"

namespace {

// A file opened while standard input, output or error is closed would take its number, and whatever is printed
// would go into that file: each closed one is given /dev/null before anything else is opened.
bool OpenClosedStandardStreams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) != descriptor) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!OpenClosedStandardStreams()) {
        std::fprintf(stderr, "vardek-render: cannot open /dev/null: %s\n", std::strerror(errno));
        return 1;
    }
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
