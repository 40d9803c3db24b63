#include "host/vardek-render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

const char* const kRenderUsage =
    "usage: vardek-render IN OUT [--type smooth|tight|fat] [--amount 1..100] [--input-gain -30..15]\n"
    "                    [--output-gain -30..15] [--distortion 0..100] [--link on|off] [--bypass on|off]\n"
    "                    [--block 1..8192] [--state-in FILE] [--state-out FILE]\n"
    "                    [--preset FILE.fxp] [--stats]\n"
    "OUT's extension picks the format (.wav, .flac, .aiff, .ogg, .mp3, ...); the input's encoding is kept where that\n"
    "format takes it and loses nothing, else the format's own (24-bit PCM or FLAC, Vorbis, MPEG layer III).\n";

namespace {

bool ParseNumber(const std::string& text, double low, double high, double& out)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

bool ParseSwitch(const std::string& text, bool& out)
{
    if (text == "on" || text == "off") {
        out = text == "on";
        return true;
    }
    return false;
}

}  // namespace

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args, std::string& error)
{
    RenderOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--stats") {
            options.analysisStats = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        double number = 0.0;
        bool flag = false;
        const auto bad = [&](const char* expected) {
            error = "bad value '" + value + "' for " + arg + " (expected " + expected + ")";
            return std::nullopt;
        };
        if (arg == "--type") {
            const char* names[] = {"smooth", "tight", "fat"};
            for (int t = 0; t < 3; ++t) {
                if (value == names[t]) {
                    options.type = t;
                }
            }
            if (!options.type) {
                return bad("smooth, tight or fat");
            }
        } else if (arg == "--amount") {
            if (!ParseNumber(value, 1.0, 100.0, number)) return bad("1 to 100");
            options.amount = number;
        } else if (arg == "--input-gain" || arg == "--output-gain") {
            if (!ParseNumber(value, -30.0, 15.0, number)) return bad("-30 to 15 dB");
            (arg == "--input-gain" ? options.inputGain : options.outputGain) = number;
        } else if (arg == "--distortion") {
            if (!ParseNumber(value, 0.0, 100.0, number)) return bad("0 to 100");
            options.distortion = number;
        } else if (arg == "--link" || arg == "--bypass") {
            if (!ParseSwitch(value, flag)) return bad("on or off");
            (arg == "--link" ? options.link : options.bypass) = flag;
        } else if (arg == "--block") {
            if (!ParseNumber(value, 1.0, 8192.0, number) || number != std::floor(number)) return bad("1 to 8192");
            options.blockSize = static_cast<int>(number);
        } else if (arg == "--state-in") {
            options.stateIn = value;
        } else if (arg == "--state-out") {
            options.stateOut = value;
        } else if (arg == "--preset") {
            options.preset = value;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (positional.size() != 2) {
        error = "expected an input and an output file";
        return std::nullopt;
    }
    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return options;
}
