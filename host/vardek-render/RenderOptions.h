#pragma once

#include <optional>
#include <string>
#include <vector>

// What the command line asks for. Parameters left unset keep what the plug-in (or a restored state) holds.
struct RenderOptions {
    std::string inputPath;
    std::string outputPath;
    std::optional<int> type;  // character index
    std::optional<double> amount;
    std::optional<double> inputGain;
    std::optional<double> outputGain;
    std::optional<double> distortion;
    std::optional<bool> link;
    std::optional<bool> bypass;
    int blockSize = 512;
    std::string stateIn;
    std::string stateOut;
    std::string preset;  // a user preset (.fxp) loaded after any state, as a host loads a program
    bool analysisStats = false;  // each model's own diagnostic report after the summary
    bool help = false;           // -h or --help among the options: the usage, and nothing else
};

// Parses the arguments after the program name: options as "--name value" or "--name=value", anywhere until "--";
// every occurrence of an option is checked, and the last one counts. On a bad command line returns nothing and
// sets error, unless help was asked for.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kRenderUsage;
