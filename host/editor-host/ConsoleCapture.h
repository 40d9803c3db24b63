#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Standard output belongs to the protocol, so what the plug-in prints is caught in a temporary file and handed out
// line by line. One thread: nothing is read while the plug-in writes.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // The original standard output, for the protocol's lines.
    std::FILE* Protocol() const { return protocol_; }
    // The complete lines printed since the last call, without their line ends.
    std::vector<std::string> TakeLines();

private:
    std::FILE* protocol_ = nullptr;
    std::FILE* capture_ = nullptr;
    long readUpTo_ = 0;
    std::string partialLine_;
};
