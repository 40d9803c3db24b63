#include <cstdio>
#include <string>
#include <vector>

#include "host/vardek-render/RenderOptions.h"
#include "host/vardek-render/Renderer.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kRenderUsage, stdout);
        return 0;
    }
    std::string error;
    const auto options = ParseRenderOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "vardek-render: %s\n%s", error.c_str(), kRenderUsage);
        return 2;
    }
    const int result = Render(*options, error);
    if (result != 0) {
        std::fprintf(stderr, "vardek-render: %s\n", error.c_str());
    }
    return result;
}
