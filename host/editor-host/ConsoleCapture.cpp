/*
 * Points descriptor 1 at a temporary file, keeps a duplicate of the original for the protocol and
 * hands out the plug-in's printing as whole lines.
 */
#include "host/editor-host/ConsoleCapture.h"

#include <iostream>
#include <stdexcept>

#include <unistd.h>

ConsoleCapture::ConsoleCapture()
{
    // Anything still buffered reaches the real standard output before the switch.
    std::fflush(stdout);
    const int original = dup(STDOUT_FILENO);
    capture_ = std::tmpfile();
    if (original < 0 || !capture_ || dup2(fileno(capture_), STDOUT_FILENO) < 0) {
        throw std::runtime_error("cannot capture standard output");
    }
    protocol_ = fdopen(original, "w");
    if (!protocol_) throw std::runtime_error("cannot write to standard output");
}

ConsoleCapture::~ConsoleCapture()
{
    std::fclose(protocol_);
    std::fclose(capture_);
}

std::vector<std::string> ConsoleCapture::TakeLines()
{
    std::cout.flush();
    std::fflush(stdout);
    std::vector<std::string> lines;
    char buffer[4096];
    for (;;) {
        // pread leaves the shared file offset, where writes land, untouched; text after the last
        // newline waits in partialLine_.
        const ssize_t n = pread(fileno(capture_), buffer, sizeof buffer, readUpTo_);
        if (n <= 0) break;
        readUpTo_ += n;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                lines.push_back(std::move(partialLine_));
                partialLine_.clear();
            } else {
                partialLine_ += buffer[i];
            }
        }
    }
    return lines;
}
