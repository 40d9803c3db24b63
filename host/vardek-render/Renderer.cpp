#include "host/vardek-render/Renderer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/AutoSetCompressor.h"
#include "engine/CompressorCore.h"
#include "host/vardek-render/OutputFormat.h"
#include "host/vardek-render/RenderFiles.h"
#include "host/vardek-render/SoundFile.h"
#include "platform/framework/AtomicFile.h"
#include "platform/framework/FxpFile.h"
#include "platform/framework/HostSession.h"
#include "platform/framework/PresetFiles.h"
#include "plugin/VardekTolvanic.h"

namespace {

// Few enough file calls, and a chunk small enough to stay in cache from its conversion to its processing.
constexpr int kChunkFrames = 8192;

class ProgressBar {
public:
    explicit ProgressBar(long long total) : total(total), shown(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar()
    {
        if (shown) {
            std::fprintf(stderr, "\r%60s\r", "");
        }
    }
    void Update(long long done)
    {
        if (!shown || total <= 0) {
            return;
        }
        const int percent = static_cast<int>(100 * done / total);
        if (percent == lastPercent) {
            return;
        }
        lastPercent = percent;
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "========================================", 40 - filled, "",
                     percent);
        std::fflush(stderr);
    }

private:
    long long total;
    bool shown;
    int lastPercent = -1;
};

double ToDecibels(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -INFINITY;
}

// The settings the command line gives, as host changes, in an order where Link I/O cannot undo an explicit
// output gain: the output gain goes last.
void ApplyCommandLineSettings(HostSession& session, const RenderOptions& options)
{
    const auto set = [&](int idx, const auto& value) {
        if (value) {
            session.SetParameterReal(idx, static_cast<double>(*value));
        }
    };
    set(kParamLinkIO, options.link);
    set(kParamCompressionType, options.type);
    set(kParamCompressionAmount, options.amount);
    set(kParamDistortion, options.distortion);
    set(kParamBypass, options.bypass);
    set(kParamInputGain, options.inputGain);
    set(kParamOutputGain, options.outputGain);
}

struct Levels {
    double inputPeak = 0.0;
    double outputPeak = 0.0;
    double largestReduction = 0.0;
};

// The character's name as the plug-in shows it: the display text of its "Compression Type" value.
const char* CharacterName(const VardekTolvanic& plugin, double character)
{
    return plugin.GetParam(kParamCompressionType)->GetDisplayText(character);
}

// Whether any audio above the model's gate has reached it since its learning began: its statistics record says.
bool HeardAudio(const AutoSetCompressor& model)
{
    return model.getStoredState().autoTimeConstant.hasMeasuredAudio();
}

// What the compressor did at the end, read from it: the chosen character's fixed settings and what it took from
// its model.
void PrintCompressorSettings(const VardekTolvanic& plugin)
{
    if (plugin.GetParam(kParamBypass)->Bool()) {
        std::printf("  Compressor: bypassed\n");
        return;
    }
    const CompressorCore& compressor = plugin.GetCompressor();
    std::printf("  Compressor at the end (%s): attack %.1f ms, release %.1f ms",
                CharacterName(plugin, plugin.GetParam(kParamCompressionType)->Value()), compressor.getAttack(),
                compressor.getRelease());
    if (compressor.getDualRelease()) {
        std::printf(", second release %.1f ms", compressor.getSecondReleaseTime());
    }
    std::printf(", ratio %.1f:1, threshold %.1f dB, knee %.1f dB\n", compressor.getRatio(),
                compressor.getThreshold(), compressor.getKnee());
}

// The models that arrive converged, from a state or a preset: block processing feeds a model only while its
// progress is below 1, so these learn nothing from the input.
std::array<bool, kNumCharacters> ConvergedModels(const VardekTolvanic& plugin)
{
    std::array<bool, kNumCharacters> converged{};
    for (int character = 0; character < kNumCharacters; ++character) {
        converged[character] = plugin.GetModel(static_cast<ECharacter>(character)).getConvergenceProgress() >= 1.0;
    }
    return converged;
}

void PrintSummary(const VardekTolvanic& plugin, const Levels& levels, long long frames, const SF_INFO& written,
                  const SoundFile::SampleCounts& changed, const std::array<bool, kNumCharacters>& convergedBefore,
                  const std::string& stateOut)
{
    const auto rate = static_cast<double>(written.samplerate);
    std::printf("\nRendered %.2f s at %g Hz\n", static_cast<double>(frames) / rate, rate);
    std::printf("  Written as %s\n", DescribeFormat(written.format).c_str());
    std::printf("  Peak in:  %7.2f dBFS\n", ToDecibels(levels.inputPeak));
    std::printf("  Peak out: %7.2f dBFS\n", ToDecibels(levels.outputPeak));
    std::printf("  Largest gain reduction: %.2f dB\n", levels.largestReduction);
    std::printf("  Clipped samples: %lld\n", changed.clipped);
    std::printf("  Non-finite samples, written as silence: %lld\n", changed.nonFinite);
    PrintCompressorSettings(plugin);
    std::printf("  Recommended by the models at the end of the input:\n");
    for (int character = 0; character < kNumCharacters; ++character) {
        const char* name = CharacterName(plugin, character);
        const AutoSetCompressor& model = plugin.GetModel(static_cast<ECharacter>(character));
        if (convergedBefore[character]) {
            std::printf("    %-6s learned nothing from this input (100%% learned before): ", name);
        } else if (HeardAudio(model)) {
            std::printf("    %-6s (%3.0f%% learned): ", name, 100.0 * model.getConvergenceProgress());
        } else {
            std::printf("    %-6s learned nothing\n", name);
            continue;
        }
        std::printf("attack %.1f ms, release %.1f ms, ratio %.1f:1, threshold %.1f dB\n", model.getRecommendedAttack(),
                    model.getRecommendedRelease(), model.getRecommendedRatio(), model.getRecommendedThreshold());
    }
    if (!stateOut.empty()) {
        std::printf("  State written to %s\n", stateOut.c_str());
    }
    std::fflush(stdout);
}

// Why the plug-in refused a state or a preset ("state", "preset"), in the user's words.
std::string RefusalMessage(const std::string& file, const std::string& kind, StateRefusal refusal)
{
    const std::string cannot = file + " is not a " + kind + " this plug-in can restore";
    switch (refusal) {
    case StateRefusal::CutShort: return cannot + ": it is cut short";
    case StateRefusal::Damaged: return cannot + ": it is damaged";
    case StateRefusal::ValueOutOfRange: return cannot + ": a value in it is out of range";
    case StateRefusal::NotThisPlugins: return file + " is not a " + kind + " of this plug-in";
    case StateRefusal::None: break;
    }
    return cannot;
}

// A preset's refusal in the state reader's terms: the state inside it has its own reason.
StateRefusal PresetRefusal(FxpRefusal refusal, const VardekTolvanic& plugin)
{
    switch (refusal) {
    case FxpRefusal::NotThisPlugins: return StateRefusal::NotThisPlugins;
    case FxpRefusal::CutShort: return StateRefusal::CutShort;
    case FxpRefusal::ValueOutOfRange: return StateRefusal::ValueOutOfRange;
    case FxpRefusal::StateRefused: return plugin.LastStateRefusal();
    case FxpRefusal::None: break;
    }
    return StateRefusal::None;
}

// The session as the command line sets it up, in a host's order: the input's channels and rate, processing
// started at them (the reset that gives the models the rate and block size), and only then a restored state or
// the defaults, a preset and the settings given.
bool SetUpSession(HostSession& session, const RenderOptions& options, const SF_INFO& info,
                  const std::vector<uint8_t>& state, const std::vector<uint8_t>& preset, std::string& error)
{
    const auto& plugin = static_cast<const VardekTolvanic&>(session.Plugin());
    session.ConnectChannels(info.channels, info.channels);
    if (!session.SetFormat(static_cast<double>(info.samplerate), options.blockSize)) {
        error = options.inputPath + " has an unusable sample rate";
        return false;
    }
    session.StartProcessing();
    if (!options.stateIn.empty()) {
        if (!session.RestoreState(state)) {
            error = RefusalMessage(options.stateIn, "state", plugin.LastStateRefusal());
            return false;
        }
    } else {
        session.ApplyAllParameters();
    }
    FxpRefusal presetRefusal = FxpRefusal::None;
    if (!options.preset.empty() && !LoadProgramFromFXPBytes(session.Plugin(), preset, &presetRefusal)) {
        error = RefusalMessage(options.preset, "preset", PresetRefusal(presetRefusal, plugin));
        return false;
    }
    ApplyCommandLineSettings(session, options);
    return true;
}

// The whole input through the plug-in into output. The file moves in chunks of whole blocks, and each block is
// processed in place, as hosts often do.
bool Process(HostSession& session, SoundFile& input, SoundFile& output, const RenderOptions& options,
             Levels& levels, long long& done, std::string& error)
{
    const auto& plugin = static_cast<const VardekTolvanic&>(session.Plugin());
    const int nChannels = input.Info().channels;
    const int chunkFrames = options.blockSize * std::max(1, kChunkFrames / options.blockSize);
    std::vector<std::vector<double>> chunk(nChannels, std::vector<double>(chunkFrames));
    std::vector<double*> block(nChannels);

    ProgressBar progress(input.DeclaredFrames());
    for (int got; (got = input.Read(chunk, chunkFrames)) > 0;) {
        for (int offset = 0; offset < got; offset += options.blockSize) {
            const int frames = std::min(options.blockSize, got - offset);
            for (int c = 0; c < nChannels; ++c) {
                block[c] = chunk[c].data() + offset;
            }
            session.ProcessBlock(block.data(), block.data(), frames);
            levels.largestReduction = std::max(levels.largestReduction, plugin.GetCompressor().getGainReductionDb());
            done += frames;
            progress.Update(done);
        }
        if (!output.Write(chunk, got)) {
            error = "cannot write " + options.outputPath + ": " + output.Error();
            return false;
        }
    }
    // The files' own peaks, as the user's meters would show them: the input before the input gain, the output as
    // written, clipped.
    levels.inputPeak = input.Peak();
    levels.outputPeak = output.Peak();
    return true;
}

// The system's reason for the last failed call on path.
std::string CannotWrite(const std::string& path)
{
    return "cannot write " + path + ": " + std::strerror(errno);
}

// No output may land on a device, a pipe or a socket, on an input, or on the other output, by any name (links and
// ".." included). The one exception: the state written may replace the state read, which is read whole before and
// replaced only once the new one is whole, so that learning can be carried on run after run in one file.
bool CheckOutputPaths(const RenderOptions& options, std::string& error)
{
    for (const std::string* output : {&options.outputPath, &options.stateOut}) {
        // The finished file would be renamed over it (as root, over /dev/null itself).
        if (IsSpecialFile(*output)) {
            error = "refusing to replace " + *output + ": it is not a regular file";
            return false;
        }
        for (const std::string* input : {&options.inputPath, &options.stateIn, &options.preset}) {
            const bool updatesState = output == &options.stateOut && input == &options.stateIn;
            if (!updatesState && !output->empty() && !input->empty() && SameFile(*input, *output)) {
                error = "refusing to overwrite the input " + *input;
                return false;
            }
        }
    }
    if (!options.stateOut.empty() && SameFile(options.outputPath, options.stateOut)) {
        error = "the output and the state file must differ";
        return false;
    }
    return true;
}

// Checks that the input can be rendered as it is: its channels and a rate the models learn at.
bool CheckInput(const RenderOptions& options, const SF_INFO& info, std::string& error)
{
    if (info.channels != 1 && info.channels != 2) {
        error = options.inputPath + " has " + std::to_string(info.channels) +
                " channels; only mono and stereo are offered";
        return false;
    }
    // Beyond these the models would keep learning at the rate they had while the compressor took the new one.
    const auto highest = static_cast<int>(AutoSetCompressor::kMaxSampleRate);
    if (info.samplerate < 1 || info.samplerate > highest) {
        error = options.inputPath + " is at " + std::to_string(info.samplerate) + " Hz; the plug-in processes 1 to " +
                std::to_string(highest) + " Hz";
        return false;
    }
    return true;
}

// Once the input is read to its end: it is refused when it ended before it said it would or its decoder gave up,
// so that a part of it is never passed off as the whole, and when it held no audio. Only the frames read tell the
// last, as some containers state no length.
bool CheckWhollyRead(const RenderOptions& options, const SoundFile& input, long long framesRead, std::string& error)
{
    const std::string damaged = options.inputPath + " is cut short or damaged: ";
    const long long declared = input.DeclaredFrames();
    if (framesRead < declared) {
        error = damaged + std::to_string(framesRead) + " of " + std::to_string(declared) + " frames could be read";
        return false;
    }
    if (const std::string failure = input.ReadFailure(); !failure.empty()) {
        error = damaged + failure;
        return false;
    }
    if (framesRead == 0) {
        error = options.inputPath + " holds no audio";
        return false;
    }
    return true;
}

}  // namespace

int Render(const RenderOptions& options, std::string& error)
{
    if (!CheckOutputPaths(options, error)) {
        return 2;
    }
    SoundFile input = SoundFile::OpenForReading(options.inputPath);
    if (!input.IsOpen()) {
        error = "cannot read " + options.inputPath + ": " + input.Error();
        return 1;
    }
    const SF_INFO& info = input.Info();
    if (!CheckInput(options, info, error)) {
        return 1;
    }
    // Named once the input is known, the extensions offered are those whose formats can hold it.
    const auto container = ContainerForName(options.outputPath);
    if (!container) {
        error = "cannot tell the output format from the name " + options.outputPath +
                ": its extension must be one of " + ExtensionsTaking(info);
        return 2;
    }
    SF_INFO written = info;
    std::string refusal;
    written.format = ChooseOutputFormat(*container, info, &refusal);
    if (written.format == 0) {
        error = "cannot write " + options.outputPath + ": " + refusal;
        return 1;
    }

    std::vector<uint8_t> state, preset;
    if ((!options.stateIn.empty() && !ReadWholeFile(options.stateIn, state, error)) ||
        (!options.preset.empty() && !ReadWholeFile(options.preset, preset, error))) {
        return 1;
    }
    auto session = HostSession::Create();
    if (!session) {
        error = "the plug-in could not be created";
        return 1;
    }
    if (!SetUpSession(*session, options, info, state, preset, error)) {
        return 1;
    }
    const std::array<bool, kNumCharacters> convergedBefore =
        ConvergedModels(static_cast<const VardekTolvanic&>(session->Plugin()));

    // Both outputs exist before the render, so that a folder that cannot be written stops it before it starts.
    std::optional<AtomicFile> stateFile;
    if (!options.stateOut.empty() && !stateFile.emplace(options.stateOut).Create()) {
        error = CannotCreate(options.stateOut, *stateFile);
        return 1;
    }
    AtomicFile outputFile(options.outputPath);
    if (!outputFile.Create()) {
        error = CannotCreate(options.outputPath, outputFile);
        return 1;
    }
    SoundFile output = SoundFile::OpenForWriting(outputFile.Descriptor(), written);
    if (!output.IsOpen()) {
        error = "cannot write " + options.outputPath + ": " + output.Error();
        return 1;
    }

    Levels levels;
    long long done = 0;
    if (!Process(*session, input, output, options, levels, done, error) ||
        !CheckWhollyRead(options, input, done, error)) {
        return 1;
    }
    // Both files whole and on disk before either takes its name, so that a failure leaves neither.
    if (!output.Close()) {
        error = "cannot write " + options.outputPath + ": " + output.Error();
        return 1;
    }
    if (!outputFile.Finish()) {
        error = CannotWrite(options.outputPath);
        return 1;
    }
    if (stateFile) {
        const std::vector<uint8_t> bytes = session->SaveState();
        if (!stateFile->Write(bytes.data(), bytes.size()) || !stateFile->Finish()) {
            error = CannotWrite(options.stateOut);
            return 1;
        }
    }
    if (!outputFile.Commit()) {
        error = CannotWrite(options.outputPath);
        return 1;
    }
    if (stateFile && !stateFile->Commit()) {
        error = CannotWrite(options.stateOut);
        return 1;
    }

    auto& plugin = static_cast<VardekTolvanic&>(session->Plugin());
    SoundFile::SampleCounts changed = output.Counts();
    changed.nonFinite += input.Counts().nonFinite;
    PrintSummary(plugin, levels, done, written, changed, convergedBefore, options.stateOut);
    if (options.analysisStats) {
        for (int character = 0; character < kNumCharacters; ++character) {
            std::printf("\n%s model\n%s", CharacterName(plugin, character),
                        plugin.GetAnalysisReport(static_cast<ECharacter>(character)).c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
