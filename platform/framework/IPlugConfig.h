#pragma once

#include <cstdint>
#include <string>

// The build-time identity and capabilities a plug-in hands to the framework before anything else.
struct Config {
    int nParams = 0;
    int nPresets = 0;
    std::string channelIOStr;
    std::string pluginName;
    std::string productName;
    std::string mfrName;
    int32_t vendorVersion = 0;
    int32_t uniqueID = 0;
    int32_t mfrID = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    int plugType = 0;
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    bool plugHostResize = false;
    std::string bundleID;
    std::string appGroupID;
};

// Four characters packed with the first one in the most significant byte.
constexpr int32_t FourCharCode(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}
