// vardek-editor-host: one plug-in instance and its editor, driven one command line at a time on standard input.
#include "host/editor-host/EditorHost.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

// Any argument prints the usage text. For --help or -h it goes to standard output with exit code
// 0. Anything else goes to standard error with exit code 2.
int main(int argc, char** argv)
{
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s\n"
                     "Reads commands as JSON lines on standard input and writes events as JSON lines on standard\n"
                     "output (see host/editor-host/EditorHost.h). The settings folder is $VARDEK_SETTINGS_DIR/"
                     "VardekTolvanic when set.\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    try {
        // Declared before the host, so the capture outlives it.
        ConsoleCapture console;
        EditorHost host(console);
        for (std::string line; std::getline(std::cin, line);) {
            // Blank lines are skipped. Reading ends at end of input, and any exception ends the
            // program with code 1.
            if (!line.empty()) host.Handle(line);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardek-editor-host: %s\n", e.what());
        return 1;
    }
    return 0;
}
