/*
 * Turns vardek-render's arguments into RenderOptions, and holds the usage text. ParseRenderOptions
 * reads the arguments once. Plain words, and everything after "--", are the file names. An option
 * takes its value after "=" or as the next argument, and ApplyOption checks that value through
 * ParseNumber or ParseSwitch. Only the first problem is reported, and only once every argument has
 * been read, so -h anywhere still yields help.
 */
#include "host/vardek-render/RenderOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

const char* const kRenderUsage =
    "usage: vardek-render IN OUT [options]\n"
    "Renders IN through the plug-in into OUT. Options take --name VALUE or --name=VALUE, anywhere; -- ends them.\n"
    "One left out keeps what the plug-in holds: its default, or what --state-in or --preset gave it.\n"
    "  --type smooth|tight|fat  compression type (default smooth)\n"
    "  --amount 1..100          compression amount, % (default 50); 1 and 100 differ only once the models converge\n"
    "  --input-gain -30..15     input gain, dB (default 0); under --link on the output gain follows, negated\n"
    "  --output-gain -30..15    output gain, dB (default 0); given, it stands whatever --link says\n"
    "  --distortion 0..100      saturation before the compressor, % (default 0); above 0 it halves full scale\n"
    "  --link on|off            Link I/O: the output gain follows the input gain's changes, negated (default on)\n"
    "  --bypass on|off          skip saturation and compressor, keep both gains (default off)\n"
    "  --block 1..8192          frames per block (default 512); the models learn per block, so it moves them\n"
    "  --state-in FILE          restore settings and learned models from a state (default none)\n"
    "  --state-out FILE         write the state after the render, to carry learning on (default none)\n"
    "  --preset FILE.fxp        load a user preset, after any state (default none)\n"
    "  --stats                  each model's analysis report after the summary (default off)\n"
    "  -h, --help               this text, and nothing else\n"
    "OUT's extension picks the format (.wav, .flac, .aiff, .ogg, .opus, .mp3, ...); the input's encoding is kept\n"
    "where that format takes it and loses nothing, else the narrowest lossless one that keeps its resolution, else\n"
    "the format's own (24-bit PCM or FLAC, Vorbis, Opus, MPEG layer III).\n";

namespace {

// A plain decimal number ("-6", "2.5", ".5"), read the same in every locale: no exponent, no hexadecimal, no
// "inf" or "nan". One too small for a double is as good as zero.
bool ParseNumber(const std::string& text, double low, double high, double& out)
{
    // The sign is taken off here, because from_chars refuses a leading '+'; "-6" is read as "6"
    // and negated below, while "--6" fails the digit check.
    const bool negative = !text.empty() && text[0] == '-';
    const bool hasSign = negative || (!text.empty() && text[0] == '+');
    const std::string_view digits = std::string_view(text).substr(hasSign ? 1 : 0);
    const size_t point = digits.find('.');
    // Only digits and at most one point may remain, with at least one digit. This refuses "1e3",
    // "inf", "0x10" and a bare "." before from_chars, which would read some of them; "5." and ".5"
    // pass.
    if (digits.find_first_not_of("0123456789.") != std::string_view::npos ||
        digits.find_first_of("0123456789") == std::string_view::npos ||
        (point != std::string_view::npos && digits.find('.', point + 1) != std::string_view::npos)) {
        return false;
    }
    double value = 0.0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
        // Out of a double's range: too large when a whole digit is not zero, else too small.
        if (digits.find_first_of("123456789") < point) {
            return false;
        }
        value = 0.0;
    }
    // "-0" becomes -0.0, which equals 0.0 and so passes a lower bound of 0.
    value = negative ? -value : value;
    // Both bounds are inclusive.
    if (value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

bool ParseSwitch(const std::string& text, bool& out)
{
    // Only lowercase "on" and "off" are accepted; out is left as it was otherwise.
    if (text == "on" || text == "off") {
        out = text == "on";
        return true;
    }
    return false;
}

bool TakesValue(const std::string& name)
{
    // Every name here needs a branch in ApplyOption, because a name that matches none of its
    // earlier branches falls into the last one and is stored as the preset.
    for (const char* option : {"--type", "--amount", "--input-gain", "--output-gain", "--distortion", "--link",
                               "--bypass", "--block", "--state-in", "--state-out", "--preset"}) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

// Sets the option name (one that TakesValue) from value; the reason when value is not one it takes.
std::string ApplyOption(RenderOptions& options, const std::string& name, const std::string& value)
{
    double number = 0.0;
    bool flag = false;
    const auto bad = [&](const char* expected) {
        return "bad value '" + value + "' for " + name + " (expected " + expected + ")";
    };
    if (name == "--type") {
        const char* names[] = {"smooth", "tight", "fat"};
        // The index is the stored type: smooth 0, tight 1, fat 2.
        for (int t = 0; t < 3; ++t) {
            if (value == names[t]) {
                options.type = t;
                return {};
            }
        }
        return bad("smooth, tight or fat");
    }
    if (name == "--amount") {
        if (!ParseNumber(value, 1.0, 100.0, number)) return bad("1 to 100");
        options.amount = number;
    } else if (name == "--input-gain" || name == "--output-gain") {
        if (!ParseNumber(value, -30.0, 15.0, number)) return bad("-30 to 15 dB");
        (name == "--input-gain" ? options.inputGain : options.outputGain) = number;
    } else if (name == "--distortion") {
        if (!ParseNumber(value, 0.0, 100.0, number)) return bad("0 to 100");
        options.distortion = number;
    } else if (name == "--link" || name == "--bypass") {
        if (!ParseSwitch(value, flag)) return bad("on or off");
        (name == "--link" ? options.link : options.bypass) = flag;
    } else if (name == "--block") {
        // "512.0" is taken as 512, but "2.5" passes ParseNumber and is refused here.
        if (!ParseNumber(value, 1.0, 8192.0, number) || number != std::floor(number)) return bad("1 to 8192");
        options.blockSize = static_cast<int>(number);
    } else {
        // An empty value, as in "--preset=", is refused rather than stored as a path.
        if (value.empty()) return name + " needs a file name";
        (name == "--state-in" ? options.stateIn : name == "--state-out" ? options.stateOut : options.preset) = value;
    }
    return {};
}

}  // namespace

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args, std::string& error)
{
    RenderOptions options;
    std::vector<std::string> positional;
    std::string firstError;  // kept while the rest is read, in case help was asked for
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An argument shorter than two characters is a name, so "-" stays positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--amount=50" splits into "--amount" and "50"; without '=', equals is npos and the name
        // is the whole argument.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::string problem;
        if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "--stats") {
            options.analysisStats = true;
            if (equals != std::string::npos) problem = "--stats takes no value";
        } else if (!TakesValue(name)) {
            problem = "unknown option " + name;
        } else if (equals != std::string::npos) {
            problem = ApplyOption(options, name, arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is consumed whatever it looks like, so "--input-gain -6" works and
            // "-6" is never taken for an option.
            problem = ApplyOption(options, name, args[++i]);
        } else {
            problem = name + " needs a value";
        }
        // A successful option leaves problem empty, so firstError keeps the earliest real problem.
        if (firstError.empty()) {
            firstError = problem;
        }
    }
    // Help wins over any error and needs no file names.
    if (options.help) {
        return options;
    }
    // These checks run in order, and positional is indexed only when the count check has left
    // firstError empty, which means exactly two entries.
    if (firstError.empty() && positional.size() != 2) {
        firstError = "expected an input and an output file";
    }
    // Covers an empty argument such as "" given for the input.
    if (firstError.empty() && (positional[0].empty() || positional[1].empty())) {
        firstError = "the input and the output need a file name";
    }
    if (!firstError.empty()) {
        error = firstError;
        return std::nullopt;
    }
    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return options;
}
