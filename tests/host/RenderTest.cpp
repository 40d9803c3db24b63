/*
 * Tests the command-line renderer end to end. Each test writes input sound files into a temporary
 * folder of its own, parses arguments with ParseRenderOptions, renders through Render, then reads
 * back the files written and the summary captured from standard output. Some tests instead use a
 * separate renderer process, for its exit status and its printed text. Expected audio comes from
 * PluginOutput, which drives a HostSession block by block as a host does; a render must match it
 * exactly, or within what the output encoding keeps. Refused runs must also leave the folder's
 * names and bytes as they were.
 */
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "host/vardek-render/RenderFiles.h"
#include "host/vardek-render/OutputFormat.h"
#include "host/vardek-render/RenderOptions.h"
#include "host/vardek-render/Renderer.h"
#include "platform/framework/HostSession.h"
#include "platform/framework/PresetFiles.h"
#include "plugin/Parameters.h"
#include "tests/host/RendererProcess.h"
#include "tests/host/SoundFixtures.h"

namespace fs = std::filesystem;

namespace {

// Fixture shared by every suite below: it owns the per-test folder and the standard output
// captured by the last Render call, which the summary checks read.
class Render : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep concurrent test processes, and the tests within
        // one, from sharing files; folder-listing checks depend on starting from an empty folder.
        dir = fs::temp_directory_path() / ("vardek-render-test-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Everything written, temporaries included, goes with the folder, so no test sees another's
    // files.
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // A sine with level jumps, in the given channel count.
    std::string WriteSignal(const char* name, int channels, double seconds = 3.0, int rate = 44100,
                            int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24)
    {
        // Frame count truncates: 0.3 s at 44100 Hz gives 13230 frames.
        const auto frames = static_cast<int>(seconds * rate);
        std::vector<double> samples(static_cast<size_t>(frames) * channels);
        for (int i = 0; i < frames; ++i) {
            // The level pattern counts frames, not time: 4410 loud frames then 8820 quiet ones,
            // repeating. At 44100 Hz that is 0.1 s loud and 0.2 s quiet. For example frame 5000
            // gives 5000 / 4410 = 1, which is quiet, while frame 13230 gives 3 % 3 = 0, which is
            // loud.
            const double level = (i / 4410) % 3 == 0 ? 0.9 : 0.1;
            for (int c = 0; c < channels; ++c) {
                // Every channel carries the same samples, so stereo files here have identical left
                // and right.
                samples[static_cast<size_t>(i) * channels + c] = level * std::sin(0.05 * i);
            }
        }
        WriteSound(Path(name), samples, channels, rate, format);
        return Path(name);
    }

    // Every sample of a sound file, interleaved.
    std::vector<double> ReadSamples(const std::string& path)
    {
        SF_INFO info{};
        // On a failed open the EXPECT records the path and an empty vector is returned, so later
        // size or equality checks fail instead of reading through a null handle.
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr) {
            return {};
        }
        // sf_readf_double counts frames, so the buffer holds frames times channels values,
        // interleaved as libsndfile returns them.
        std::vector<double> samples(static_cast<size_t>(info.frames * info.channels));
        sf_readf_double(file, samples.data(), info.frames);
        sf_close(file);
        return samples;
    }

    // What the plug-in makes of an interleaved signal, driven block by block as a host drives it, after the given
    // parameter changes.
    static std::vector<double> PluginOutput(const std::vector<double>& interleaved, int channels, double rate,
                                            int blockSize, const std::vector<std::pair<int, double>>& settings)
    {
        // Connecting channels, setting the format, starting processing and applying all parameters
        // come before the settings. The settings therefore override whatever ApplyAllParameters
        // sent, which is the order the renderer is expected to follow.
        auto session = HostSession::Create();
        session->ConnectChannels(channels, channels);
        session->SetFormat(rate, blockSize);
        session->StartProcessing();
        session->ApplyAllParameters();
        for (const auto& [param, value] : settings) {
            session->SetParameterReal(param, value);
        }
        // Frames are the interleaved size over channels; a trailing partial frame would be
        // dropped.
        const auto nFrames = static_cast<int>(interleaved.size() / channels);
        std::vector<double> processed(interleaved.size());
        // One planar buffer per channel for input and one for output, sized to a full block and
        // reused for every block; result starts as a copy of block's shape.
        std::vector<std::vector<double>> block(channels, std::vector<double>(blockSize)), result = block;
        // The pointer arrays are built once, since the per-channel vectors are never resized after
        // this point.
        std::vector<double*> inputs, outputs;
        for (int c = 0; c < channels; ++c) {
            inputs.push_back(block[c].data());
            outputs.push_back(result[c].data());
        }
        for (int start = 0; start < nFrames; start += blockSize) {
            // The last block is short when the length is not a multiple of blockSize: 20000 frames
            // in blocks of 300 give 66 full blocks (19800 frames) and a last one of 200.
            const int frames = std::min(blockSize, nFrames - start);
            for (int i = 0; i < frames; ++i) {
                for (int c = 0; c < channels; ++c) {
                    block[c][i] = interleaved[static_cast<size_t>(start + i) * channels + c];
                }
            }
            // Only the first frames entries of each buffer are passed, and only those are copied
            // back, so values left over from the previous block are never read.
            session->ProcessBlock(inputs.data(), outputs.data(), frames);
            for (int i = 0; i < frames; ++i) {
                for (int c = 0; c < channels; ++c) {
                    processed[static_cast<size_t>(start + i) * channels + c] = result[c][i];
                }
            }
        }
        return processed;
    }

    int Run(const std::vector<std::string>& args, std::string& error)
    {
        // A parse failure returns 2 without rendering; error then holds the parser's message, and
        // output keeps the previous run's summary.
        const auto options = ParseRenderOptions(args, error);
        if (!options) {
            return 2;
        }
        // Only the Render call's standard output is captured, so output holds just the summary of
        // that run.
        testing::internal::CaptureStdout();
        const int result = ::Render(*options, error);
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    // Per-test folder made in SetUp and removed in TearDown.
    fs::path dir;
    // Standard output of the last successful parse and render, read by the summary checks.
    std::string output;
};

TEST_F(Render, ProcessesAFileInItsOwnFormatAndSummarises)
{
    const std::string in = WriteSignal("in.wav", 2);
    std::string error;
    ASSERT_EQ(Run({in, Path("out.wav"), "--type", "fat", "--amount", "80", "--block", "300", "--stats"}, error), 0)
        << error;
    SF_INFO info{};
    SNDFILE* file = sf_open(Path("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // Three seconds at 44100 Hz: the output has the input's length, whatever the block size of
    // 300.
    EXPECT_EQ(info.frames, 3 * 44100);
    sf_close(file);
    EXPECT_NE(output.find("Peak in:"), std::string::npos);
    EXPECT_NE(output.find("Largest gain reduction:"), std::string::npos);
    EXPECT_NE(output.find("  Compressor at the end (Fat): "), std::string::npos) << output;
    // With --stats the model statistics follow the summary; the Tight model's section heading must
    // be followed at once by the analysis header.
    EXPECT_NE(output.find("Tight model\n=== AutoSetCompressor Analysis Stats ==="), std::string::npos) << output;
    // Exactly in.wav and out.wav remain, so any temporary file used while writing has been
    // removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary left";
}

TEST_F(Render, TheFileSoundsAsThePluginDrivenBlockByBlock)
{
    // Lengths that leave a short last chunk and a short last block; channels that differ. Block sizes that do not
    // divide 8192, and Smooth and Fat, whose feedback detector hears the previous block at the same index: their
    // output changes wherever the blocks are cut differently.
    constexpr int kFrames = 20000;
    const struct {
        int channels;
        const char* type;
        double typeValue;
        int blockSize;
    } cases[] = {{1, "tight", 1.0, 300}, {2, "tight", 1.0, 300}, {2, "fat", 2.0, 300}, {1, "smooth", 0.0, 1000}};
    for (const auto& [channels, type, typeValue, blockSize] : cases) {
        std::vector<double> interleaved;
        for (int i = 0; i < kFrames; ++i) {
            for (int c = 0; c < channels; ++c) {
                // The level flips every 3000 frames, and each channel's frequency is scaled by its
                // index plus one, so the channels of a stereo case differ.
                interleaved.push_back(((i / 3000) % 2 ? 0.9 : 0.1) * std::sin(0.03 * (c + 1) * i));
            }
        }
        const std::string name = type + std::to_string(channels) + "-" + std::to_string(blockSize);
        const std::string in = Path("in-" + name + ".wav");
        // Double samples read back exactly, which lets the comparison below demand equality rather
        // than a tolerance.
        WriteSound(in, interleaved, channels, 48000, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);

        std::string error;
        const std::string out = Path("out-" + name + ".wav");
        ASSERT_EQ(Run({in, out, "--type", type, "--distortion", "40", "--block", std::to_string(blockSize)}, error), 0)
            << error;
        // Exact vector equality: any change in block boundaries or parameter order would alter the
        // feedback detector's output and fail here.
        EXPECT_EQ(ReadSamples(out), PluginOutput(interleaved, channels, 48000.0, blockSize,
                                                 {{kParamCompressionType, typeValue}, {kParamDistortion, 40.0}}))
            << channels << " channels, " << type << ", blocks of " << blockSize;
    }
}

// The settings reach the plug-in once it has been reset at the input's rate and block size, as a host applies
// them. The amount's recommendation step counts a block of the input's size then, and so moves the moment at which
// each model ends its analysis, ten seconds in, and what the converged models hand the compressor from there on.
TEST_F(Render, TheSettingsComeAfterTheResetAtTheInputsFormat)
{
    constexpr int kRate = 16000, kBlock = 4096;
    // A fixed seed makes the noise, and therefore both renders compared, reproducible.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> programme(12 * kRate);
    for (size_t i = 0; i < programme.size(); ++i) {
        // A burst covers the first 0.05 s of each quarter second: at 16000 Hz samples 0 to 799 are
        // loud and sample 800 (t = 0.05) is quiet again.
        const bool burst = std::fmod(static_cast<double>(i) / kRate, 0.25) < 0.05;
        programme[i] = (burst ? 0.9 : 0.15) * noise(random);
    }
    WriteSound(Path("in.wav"), programme, 1, kRate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    std::string error;
    // No settings beyond the block: the reference below applies none after the reset, so it uses
    // the plug-in's defaults at 16000 Hz and 4096 frames.
    ASSERT_EQ(Run({Path("in.wav"), Path("out.wav"), "--block", std::to_string(kBlock)}, error), 0) << error;
    EXPECT_EQ(ReadSamples(Path("out.wav")), PluginOutput(programme, 1, kRate, kBlock, {}));
}

// How close a file read back comes to what the plug-in made, within what its encoding keeps. libsndfile writes
// n-bit integers scaled by 2^(n-1) - 1 and reads them divided by 2^(n-1): rounding and scale differ by up to 1.5
// steps. The lossy codecs are held to a signal-to-error ratio: a copy of the input, a lost gain or a shift by
// the encoder's delay falls far below it.
void ExpectSoundsAs(const std::vector<double>& written, const std::vector<double>& made, int format,
                    const std::string& what)
{
    // The sizes must agree first; the loop below indexes both vectors by the same position.
    ASSERT_EQ(written.size(), made.size()) << what;
    // largest is the worst single-sample error; signal and noise are summed energies for the lossy
    // check's ratio in dB.
    double largest = 0.0, signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < made.size(); ++i) {
        largest = std::max(largest, std::fabs(written[i] - made[i]));
        signal += made[i] * made[i];
        noise += (written[i] - made[i]) * (written[i] - made[i]);
    }
    // Only the subformat bits pick the tolerance, so FLAC, WAV, AIFF and W64 with the same sample
    // encoding share one rule.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        EXPECT_LE(largest, 1.5 / 128.0) << what;
        break;
    case SF_FORMAT_PCM_16:
        EXPECT_LE(largest, 1.5 / 32768.0) << what;
        break;
    case SF_FORMAT_PCM_24:
        EXPECT_LE(largest, 1.5 / 8388608.0) << what;
        break;
    case SF_FORMAT_FLOAT:
        // A float keeps a 24-bit significand, so rounding a sample below 1 in magnitude moves it
        // by no more than this.
        EXPECT_LE(largest, 0x1p-24) << what;
        break;
    default:
        // Vorbis and MP3, the lossy formats in these tables, land here. A noise energy of zero
        // makes the ratio infinite, which passes.
        EXPECT_GT(10.0 * std::log10(signal / noise), 25.0) << what;
    }
}

TEST_F(Render, WritesTheFormatTheOutputsNameAsksFor)
{
    constexpr int kWav = SF_FORMAT_WAV, kFlac = SF_FORMAT_FLAC, kAiff = SF_FORMAT_AIFF, kW64 = SF_FORMAT_W64;
    constexpr int kS8 = SF_FORMAT_PCM_S8, kU8 = SF_FORMAT_PCM_U8;
    constexpr int k16 = SF_FORMAT_PCM_16, k24 = SF_FORMAT_PCM_24, kFloat = SF_FORMAT_FLOAT;
    constexpr int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS, kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    // The upper-case W64 expects the extension to be matched without regard to case, since the
    // table below still asks for a W64 file.
    const char* const outputs[] = {"wav", "flac", "aiff", "ogg", "mp3", "W64"};
    // One input encoding and, for each output extension in the same order as outputs, the format
    // the renderer must choose.
    struct Input {
        const char* name;
        int format;
        int written[std::size(outputs)];
    };
    const Input inputs[] = {
        {"pcm16.wav", kWav | k16, {kWav | k16, kFlac | k16, kAiff | k16, kVorbis, kMp3, kW64 | k16}},
        {"pcm24.wav", kWav | k24, {kWav | k24, kFlac | k24, kAiff | k24, kVorbis, kMp3, kW64 | k24}},
        {"float.wav", kWav | kFloat, {kWav | kFloat, kFlac | k24, kAiff | kFloat, kVorbis, kMp3, kW64 | kFloat}},
        {"pcm16.flac", kFlac | k16, {kWav | k16, kFlac | k16, kAiff | k16, kVorbis, kMp3, kW64 | k16}},
        // 8-bit as each container stores it: unsigned in the RIFF kin, signed elsewhere (AIFF never as AIFC 'raw ').
        {"u8.wav", kWav | kU8, {kWav | kU8, kFlac | kS8, kAiff | kS8, kVorbis, kMp3, kW64 | kU8}},
        {"lossy.mp3", kMp3, {kWav | k24, kFlac | k24, kAiff | k24, kVorbis, kMp3, kW64 | k24}},
    };
    for (const Input& input : inputs) {
        // 0.3 s of stereo signal in the input's own format: 13230 frames.
        const std::string in = WriteSignal(input.name, 2, 0.3, 44100, input.format);
        // The reference is fed the samples as decoded from the input, so the input's own encoding
        // loss, an MP3's above all, is not counted against the render.
        const std::vector<double> decoded = ReadSamples(in);
        const std::vector<double> made =
            PluginOutput(decoded, 2, 44100.0, 512, {{kParamCompressionType, 2.0}, {kParamOutputGain, -6.0}});
        for (size_t o = 0; o < std::size(outputs); ++o) {
            // The output name is the input's stem plus the extension: pcm16.flac with ogg gives
            // pcm16-ogg's file pcm16-out.ogg.
            const std::string out = Path(fs::path(input.name).stem().string() + "-out." + outputs[o]);
            const std::string what = std::string(input.name) + " -> " + outputs[o];
            std::string error;
            ASSERT_EQ(Run({in, out, "--type", "fat", "--output-gain", "-6"}, error), 0) << what << ": " << error;
            // The summary must state the format chosen, in the same words DescribeFormat gives for
            // the expected format.
            EXPECT_NE(output.find("Written as " + DescribeFormat(input.written[o]) + "\n"), std::string::npos)
                << what << "\n" << output;
            SF_INFO info{};
            SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
            ASSERT_NE(file, nullptr) << what;
            // The header fields are kept in info, so the file can be closed before they are
            // checked.
            sf_close(file);
            EXPECT_EQ(info.format, input.written[o]) << what;
            EXPECT_EQ(info.channels, 2) << what;
            EXPECT_EQ(info.samplerate, 44100) << what;
            EXPECT_EQ(info.frames, static_cast<sf_count_t>(decoded.size() / 2)) << what;
            // Samples are compared under the tolerance of the format actually read back, not the
            // one expected.
            ExpectSoundsAs(ReadSamples(out), made, info.format, what);
        }
    }
}

TEST_F(Render, OversClipAtFullScaleInsteadOfWrappingRound)
{
    // A 16-bit input whose loud passages reach 0.9 of full scale.
    const std::string in = WriteSignal("in.wav", 1, 0.2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::string error;
    // Bypass with the gains unlinked applies only the +12 dB output gain, roughly four times, so
    // every sample above half scale goes past full scale.
    ASSERT_EQ(Run({in, Path("out.wav"), "--bypass", "on", "--link", "off", "--output-gain", "12"}, error), 0)
        << error;
    const std::vector<double> input = ReadSamples(in);
    const std::vector<double> output = ReadSamples(Path("out.wav"));
    ASSERT_EQ(output.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        // Only samples that the gain drives past full scale are checked; each must be pinned at
        // the 16-bit limit with its own sign. A wrapped value would come back with the opposite
        // sign.
        if (std::fabs(input[i]) > 0.5) {
            // libsndfile reads 16-bit 32767 as 32767/32768 and -32768 as exactly -1.
            ASSERT_EQ(output[i], input[i] > 0.0 ? 32767.0 / 32768.0 : -1.0) << "frame " << i;
        }
    }
}

// ---- What the renderer does when the audio, the disk, a signal, the rate or a name is against it ----

// The names in a folder, hidden ones included.
std::set<std::string> Entries(const fs::path& folder)
{
    // A set, so the order the directory yields its names in does not matter. directory_iterator
    // filters nothing, so a leftover temporary with a leading dot would show.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class RenderOutcome : public Render {
protected:
    // Mono float by default: float keeps samples above full scale and non-finite values, which the
    // sample tests need in the input.
    std::string WriteSamples(const char* name, const std::vector<double>& mono, int rate = 44100,
                             int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
    {
        WriteSound(Path(name), mono, 1, rate, format);
        return Path(name);
    }
    // The global Entries is named explicitly because this member hides it.
    std::set<std::string> Entries() const { return ::Entries(dir); }
    std::string Contents(const std::string& name) const
    {
        std::ifstream file(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

// These empty subclasses only give their tests a suite name of their own.
class RenderSamples : public RenderOutcome {};
class RenderWriteFailures : public RenderOutcome {};
class RenderPaths : public RenderOutcome {};
class RenderRates : public RenderOutcome {};
class RenderCommandLine : public RenderOutcome {};

TEST_F(RenderSamples, NonFiniteSamplesBecomeSilenceAndOversClipWhereTheEncodingCannotHoldThem)
{
    // A sine whose peaks are exactly full scale, which is no over, with a NaN, both infinities and two finite spikes
    // far past full scale, passed through unchanged.
    std::vector<double> samples(8820);
    for (size_t i = 0; i < samples.size(); ++i) {
        // With a period of exactly 100 samples, sample 25 and sample 75 sit on the peaks; the
        // assertions below require them to be exactly plus and minus one.
        samples[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / 100.0);
    }
    ASSERT_EQ(samples[25], 1.0);
    ASSERT_EQ(samples[75], -1.0);
    const size_t kNaN = 1000, kInf = 2000, kMinusInf = 3000, kSpike = 4000, kMinusSpike = 5000;
    samples[kNaN] = std::nan("");
    samples[kInf] = HUGE_VAL;
    samples[kMinusInf] = -HUGE_VAL;
    samples[kSpike] = 1e10;
    samples[kMinusSpike] = -1e10;
    // The input is float, so every special value reaches the renderer unchanged.
    const std::string in = WriteSamples("in.wav", samples);
    const struct {
        const char* name;
        long long clipped;
        bool lossless;
        // clipped is the count the summary must report: the two spikes wherever the encoding stops
        // at full scale, and none in float.
        double spike;  // what 1e10 reads back as
    } cases[] = {
        {"float.wav", 0, true, 1e10},
        {"pcm24.flac", 2, true, 8388607.0 / 8388608.0},
        {"lossy.mp3", 2, false, 0.0},
        {"lossy.ogg", 2, false, 0.0},
    };
    for (const auto& c : cases) {
        std::string error;
        // Bypass on, so each output is the input as written to the chosen encoding.
        ASSERT_EQ(Run({in, Path(c.name), "--bypass", "on"}, error), 0) << c.name << ": " << error;
        EXPECT_NE(output.find("  Clipped samples: " + std::to_string(c.clipped) + "\n"), std::string::npos)
            << c.name << "\n" << output;
        // The NaN and both infinities are counted in every case, including the float output.
        EXPECT_NE(output.find("  Non-finite samples, written as silence: 3\n"), std::string::npos) << output;
        // The summary's peak figures must not be computed from an infinite sample.
        EXPECT_EQ(output.find("inf dBFS"), std::string::npos) << output;
        const std::vector<double> written = ReadSamples(Path(c.name));
        ASSERT_EQ(written.size(), samples.size()) << c.name;
        EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](double x) { return std::isfinite(x); }))
            << c.name;
        // Lossy outputs are only checked for length and finite values; their encoders smear every
        // sample.
        if (c.lossless) {
            for (const size_t silenced : {kNaN, kInf, kMinusInf}) {
                EXPECT_EQ(written[silenced], 0.0) << c.name << " at " << silenced;
            }
            EXPECT_EQ(written[kSpike], c.spike) << c.name;
            // The negative spike comes back as -1e10 in float and as -1 where the encoding clips.
            EXPECT_EQ(written[kMinusSpike], c.spike == 1e10 ? -1e10 : -1.0) << c.name;
            // The spike's neighbour sits on the plain sine, so clipping must not reach past the
            // one sample.
            EXPECT_NEAR(written[kSpike + 1], samples[kSpike + 1], 1e-6) << c.name << ": its neighbour is untouched";
        }
    }
}

TEST_F(RenderWriteFailures, AFileSizeLimitFailsTheRenderWithTheSystemsReasonAndLeavesNothing)
{
    // Like a full disk, in every container: each of them writes more than the limit for one second of audio.
    const std::string in = WriteSignal("in.wav", 2, 1.0, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Each of these containers writes more than the limit for this second of audio, so every one
    // fails during writing.
    for (const std::string extension : {"wav", "flac", "mp3", "ogg", "opus", "aiff", "caf", "w64", "rf64", "au"}) {
        const std::string out = "out." + extension;
        // An earlier output file must survive the failed run unchanged.
        std::ofstream(Path(out)) << "earlier result";
        const auto before = Entries();
        // The exit status is read as a process wait status, so this run is a separate renderer
        // process rather than an in-process Render call.
        const RendererEnd end = RunRenderer({{in, Path(out), "--state-out", Path("new.state")}, 4096});
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 1) << out << ": " << end.printed;
        // Nothing else: no line of the library's own either.
        EXPECT_EQ(end.printed, "vardek-render: cannot write " + Path(out) + ": File too large\n");
        // The listing is unchanged: neither the output, nor new.state, nor any temporary is left
        // behind.
        EXPECT_EQ(Entries(), before) << out;
        EXPECT_EQ(Contents(out), "earlier result") << out;
    }
}

TEST_F(RenderPaths, ANameAsLongAsTheFolderTakesIsWritten)
{
    const std::string in = WriteSignal("in.wav", 1, 0.1);
    // Each name is 251 characters once its extension is added.
    const std::string out = std::string(247, 'o') + ".wav", state = std::string(245, 's') + ".state";
    std::string error;
    ASSERT_EQ(Run({in, Path(out), "--state-out", Path(state)}, error), 0) << error;
    // Only these three names: both files were written under their full names, and nothing else was
    // left beside them.
    EXPECT_EQ(Entries(), (std::set<std::string>{"in.wav", out, state}));
    // 0.1 s of mono at 44100 Hz is 4410 samples.
    EXPECT_EQ(ReadSamples(Path(out)).size(), 4410u);
}

TEST_F(RenderPaths, NoOutputLandsOnAnInputTheOtherOutputAFolderOrAPipe)
{
    const std::string in = WriteSignal("in.wav", 1, 0.1);
    std::string error;
    // A first render supplies a state file to use as an input and to protect below.
    ASSERT_EQ(Run({in, Path("first.wav"), "--state-out", Path("saved.state")}, error), 0) << error;
    {
        auto session = HostSession::Create();
        // A default program saved as a preset file, used as a second input that must not be
        // overwritten.
        ASSERT_TRUE(SaveProgramAsFXP(session->Plugin(), Path("saved.fxp")));
    }
    // An output name that resolves, through the link, to the preset input.
    fs::create_symlink(Path("saved.fxp"), Path("preset-link.wav"));
    // Folders and a pipe under output extensions, so refusals and failures can be checked for each
    // kind of non-file target.
    fs::create_directory(Path("folder.wav"));
    fs::create_directory(Path("folder.state"));
    ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
    // A state output that resolves, through the link, to the pipe.
    fs::create_symlink(Path("pipe.wav"), Path("pipe-link.state"));
    const std::string state = Contents("saved.state"), preset = Contents("saved.fxp");
    const std::string stateIn = Path("saved.state"), presetIn = Path("saved.fxp");
    const struct {
        std::vector<std::string> args;
        int code;
        std::string errorPart;
    } cases[] = {
        {{in, stateIn, "--state-in", stateIn}, 2, "refusing to overwrite the input " + stateIn},
        {{in, (dir / "." / "saved.state").string(), "--state-in", stateIn}, 2, "overwrite the input " + stateIn},
        {{in, Path("preset-link.wav"), "--preset", presetIn}, 2, "overwrite the input " + presetIn},
        {{in, Path("out.wav"), "--preset", presetIn, "--state-out", presetIn}, 2, "overwrite the input " + presetIn},
        {{in, Path("out.wav"), "--state-out", Path("./out.wav")}, 2, "the output and the state file must differ"},
        {{in, Path("pipe.wav")}, 2, "refusing to replace " + Path("pipe.wav") + ": it is not a regular file"},
        {{in, Path("out.wav"), "--state-out", Path("pipe-link.state")}, 2,
         "refusing to replace " + Path("pipe-link.state")},
        {{in, Path("folder.wav")}, 1, "cannot write " + Path("folder.wav") + ": Is a directory"},
        {{in, Path("out.wav"), "--state-out", Path("folder.state")}, 1,
         "cannot write " + Path("folder.state") + ": Is a directory"},
    };
    const auto before = Entries();
    for (const auto& c : cases) {
        // error is not cleared between cases; each case's message must still contain its own
        // expected part.
        EXPECT_EQ(Run(c.args, error), c.code) << c.args[1];
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_EQ(Entries(), before) << c.args[1];
        // Each refusal leaves the folders empty and the pipe a pipe, so nothing was written into
        // or over them.
        EXPECT_TRUE(fs::is_empty(Path("folder.wav")) && fs::is_empty(Path("folder.state")));
        EXPECT_TRUE(fs::is_fifo(Path("pipe.wav")));
    }
    // Both inputs keep their bytes after every case.
    EXPECT_EQ(Contents("saved.state"), state);
    EXPECT_EQ(Contents("saved.fxp"), preset);

    // The state read may be replaced by the state written: learning carried on in one file.
    ASSERT_EQ(Run({in, Path("out.wav"), "--state-in", stateIn, "--state-out", stateIn, "--amount", "70"}, error), 0)
        << error;
    const std::string carried = Contents("saved.state");
    // The saved JSON holds the amount under the parameter's name as it stands, with the new value.
    EXPECT_NE(carried.find(R"({"name":"Compresison Amount","value":70.0})"), std::string::npos) << carried;
    // The replaced state still restores into a fresh session.
    EXPECT_TRUE(HostSession::Create()->RestoreState(std::vector<uint8_t>(carried.begin(), carried.end())));
}

TEST_F(RenderRates, RefusesRatesThePluginDoesNotProcessContainersThatMisstateThemAndEmptyInputs)
{
    const std::string sine = WriteSignal("sine.wav", 1, 0.1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string sine48 = WriteSignal("sine48.wav", 1, 0.1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string sine11 = WriteSignal("sine11.wav", 1, 0.1, 11025, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 0.01 s at these rates is still thousands of frames, enough for a valid input file.
    const std::string above = WriteSignal("above.wav", 1, 0.01, 384001, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string far = WriteSignal("far.wav", 1, 0.01, 768000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // A float file with no frames at all.
    const std::string empty = WriteSamples("empty.wav", {}, 48000);
    const struct {
        std::string in;
        const char* out;
        std::string errorPart;
    } cases[] = {
        {above, "out.wav", above + " is at 384001 Hz; the plug-in processes 1 to 384000 Hz"},
        {far, "out.wav", far + " is at 768000 Hz"},
        {sine, "out.wve", "out.wve: WVE (Psion Series 3) cannot record 44100 Hz: it would read as 8000 Hz"},
        {sine, "out.htk", "HTK (HMM Tool Kit) cannot record 44100 Hz: it would read as 44247.79 Hz"},
        {sine11, "out.htk", "HTK (HMM Tool Kit) cannot record 11025 Hz: it would read as 11025.36 Hz"},
        {sine, "out.sds", "cannot record 44100 Hz: it would read as 44101.43 Hz"},
        {sine48, "out.xi", "cannot record 48000 Hz: it would read as 44100 Hz"},
        {sine, "out.sd2", "SD2 (Sound Designer II) keeps part of the file in a resource fork"},
        {empty, "out.flac", empty + " holds no audio"},
        {empty, "out.mp3", empty + " holds no audio"},
        {empty, "out.opus", empty + " holds no audio"},
    };
    const auto before = Entries();
    for (const auto& c : cases) {
        std::string error;
        // Each refusal is code 1: the options parse and the failure comes from the input's rate or
        // from what the chosen container can record.
        EXPECT_EQ(Run({c.in, Path(c.out)}, error), 1) << c.out;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        // Nothing is written, not even an empty output.
        EXPECT_EQ(Entries(), before) << c.out;
    }
}

TEST_F(RenderRates, RatesAtTheEdgesRenderWithTheModelsAtThatRate)
{
    const struct {
        int rate;
        int format;
        const char* out;
        int written;
    } cases[] = {
        {1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "one.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {384000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "highest.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        // 8-bit VOC would store 44100 Hz as 44107 Hz; 16-bit stores it exactly.
        {44100, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "u8.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16},
        // A period of whole 100 ns steps.
        {16000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "exact.htk", SF_FORMAT_HTK | SF_FORMAT_PCM_16},
    };
    for (const auto& c : cases) {
        // in.wav is replaced in each case; 2000 frames of a constant level.
        const std::string in = WriteSamples("in.wav", std::vector<double>(2000, 0.25), c.rate, c.format);
        std::string error;
        // --stats makes each model print the rate it was set up with.
        ASSERT_EQ(Run({in, Path(c.out), "--stats"}, error), 0) << c.out << ": " << error;
        SF_INFO info{};
        SNDFILE* file = sf_open(Path(c.out).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << c.out;
        sf_close(file);
        // The output records the input's rate unchanged.
        EXPECT_EQ(info.samplerate, c.rate) << c.out;
        EXPECT_EQ(info.format, c.written) << c.out;
        EXPECT_EQ(info.frames, 2000) << c.out;
        char modelRate[64];
        // The models' statistics must report the input's rate, printed with two decimals.
        std::snprintf(modelRate, sizeof modelRate, "Sample Rate: %d.00 Hz", c.rate);
        EXPECT_NE(output.find(modelRate), std::string::npos) << c.out << "\n" << output;
    }
}

TEST_F(RenderCommandLine, TheUsualFormsParseAndEveryOccurrenceOfAnOptionIsChecked)
{
    // 0. followed by 400 zeros and a 1 is about 1e-401, smaller than any double, so it parses as
    // zero; written with an exponent it would be refused, as the list below shows.
    const std::string tiny = "0." + std::string(400, '0') + "1";  // below the smallest double
    const struct {
        std::vector<std::string> args;
        std::optional<int> type;
        std::optional<double> inputGain;
        std::string output;
        std::string stateIn;
    } accepted[] = {
        {{"in.wav", "out.wav", "--type=fat", "--input-gain=-6"}, 2, -6.0, "out.wav", ""},
        {{"in.wav", "--type", "tight", "--type", "fat", "out.wav"}, 2, std::nullopt, "out.wav", ""},
        {{"in.wav", "--input-gain", tiny, "--", "-odd.wav"}, std::nullopt, 0.0, "-odd.wav", ""},
        {{"--state-in=a=b.state", "in.wav", "out.wav", "--input-gain", "+.5"}, std::nullopt, 0.5, "out.wav", "a=b.state"},
        {{"in.wav", "--", "--help"}, std::nullopt, std::nullopt, "--help", ""},
    };
    for (const auto& c : accepted) {
        std::string error;
        const auto options = ParseRenderOptions(c.args, error);
        // args[2] serves only as a label for the case in failure messages.
        ASSERT_TRUE(options) << c.args[2] << ": " << error;
        EXPECT_FALSE(options->help);
        EXPECT_EQ(options->type, c.type) << c.args[2];
        EXPECT_EQ(options->inputGain, c.inputGain) << c.args[2];
        EXPECT_EQ(options->inputPath, "in.wav");
        EXPECT_EQ(options->outputPath, c.output);
        EXPECT_EQ(options->stateIn, c.stateIn);
    }
    // Both ends of every range are inside it.
    const struct {
        const char* option;
        const char* ends[2];
        // A pointer to the RenderOptions member holding the parsed number; null selects blockSize
        // instead.
        std::optional<double> RenderOptions::*number;  // none: the block size
    } ranges[] = {
        {"--amount", {"1", "100"}, &RenderOptions::amount},
        {"--input-gain", {"-30", "15"}, &RenderOptions::inputGain},
        {"--output-gain", {"-30", "15"}, &RenderOptions::outputGain},
        {"--distortion", {"0", "100"}, &RenderOptions::distortion},
        {"--block", {"1", "8192"}, nullptr},
    };
    for (const auto& c : ranges) {
        for (const char* end : c.ends) {
            std::string error;
            const auto options = ParseRenderOptions({"in.wav", "out.wav", c.option, end}, error);
            EXPECT_TRUE(options) << c.option << " " << end << ": " << error;
            if (options) {
                const RenderOptions& parsed = *options;
                // value_or(NAN) makes an unset member fail, since NaN equals nothing.
                EXPECT_EQ(c.number ? (parsed.*c.number).value_or(NAN) : parsed.blockSize, std::stod(end)) << c.option;
            }
        }
    }
    const struct {
        std::vector<std::string> args;
        const char* errorPart;
    } refused[] = {
        {{"in.wav", "out.wav", "--type", "fat", "--type", "bogus"}, "bad value 'bogus' for --type"},
        {{"in.wav", "out.wav", "--amount", "0x10"}, "bad value '0x10' for --amount"},
        {{"in.wav", "out.wav", "--amount", "1e1"}, "bad value '1e1' for --amount"},
        {{"in.wav", "out.wav", "--input-gain", "1e-320"}, "bad value '1e-320' for --input-gain"},
        {{"in.wav", "out.wav", "--input-gain", "-inf"}, "--input-gain"},
        {{"in.wav", "out.wav", "--block", "1.5.1"}, "--block"},
        {{"in.wav", "out.wav", "--distortion", "."}, "--distortion"},
        {{"in.wav", "out.wav", "--input-gain", "1" + std::string(400, '0')}, "--input-gain"},
        {{"in.wav", "out.wav", "--state-out", ""}, "--state-out needs a file name"},
        {{"in.wav", "out.wav", "--state-in="}, "--state-in needs a file name"},
        {{"in.wav", "out.wav", "--preset", ""}, "--preset needs a file name"},
        {{"", "out.wav"}, "need a file name"},
        {{"in.wav", "out.wav", "--stats=yes"}, "--stats takes no value"},
        {{"in.wav", "out.wav", "-x"}, "unknown option -x"},
        {{"in.wav", "out.wav", "--amount"}, "--amount needs a value"},
    };
    for (const auto& c : refused) {
        std::string error;
        // The last argument labels the case in failure messages.
        EXPECT_FALSE(ParseRenderOptions(c.args, error)) << c.args.back();
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.args.back() << ": " << error;
    }
}

TEST_F(RenderCommandLine, HelpAnywhereAmongTheOptionsPrintsTheUsageAndSucceeds)
{
    // Help wins wherever it stands, even after or before values that would otherwise be refused,
    // such as an amount of 0, a bogus type or an empty state file name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h"}, {"in.wav", "out.wav", "--amount", "0", "--help"},
          {"--type", "bogus", "-h", "in.wav"}, {"--state-out=", "--help"}}) {
        std::string error;
        const auto options = ParseRenderOptions(args, error);
        EXPECT_TRUE(options && options->help) << args.back() << ": " << error;
    }
    // Run as a separate process: the exit status must be 0 and the printed text exactly the usage.
    const RendererEnd end = RunRenderer({{"in.wav", "--amount", "0x10", "--help"}});
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    EXPECT_EQ(end.printed, kRenderUsage);
    // The same refusal without --help exits with 2.
    const RendererEnd refused = RunRenderer({{"in.wav", "out.wav", "--preset", ""}});
    EXPECT_TRUE(WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 2) << refused.status;
}

TEST_F(Render, RefusesBadCommandLinesAndInputsWritingNothing)
{
    const std::string stereo = WriteSignal("stereo.wav", 2, 0.2);
    const std::string surround = WriteSignal("three.wav", 3, 0.2);
    // A file with a sound extension that holds text, for the cannot read case.
    std::ofstream(Path("text.wav")) << "not audio";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errorPart;
    };
    const std::string out = Path("out.wav");
    const Case cases[] = {
        {{stereo, out, "--amount", "0"}, 2, "--amount"},
        {{stereo, out, "--amount", "0", "--type", "fat"}, 2, "--amount"},
        {{stereo, out, "--input-gain", "40", "--stats"}, 2, "--input-gain"},
        {{stereo, out, "--block", "2.5", "--link", "on"}, 2, "--block"},
        {{stereo, out, "--amount", "50x"}, 2, "--amount"},
        {{stereo, out, "--input-gain", "16"}, 2, "--input-gain"},
        {{stereo, out, "--distortion", "nan"}, 2, "--distortion"},
        {{stereo, out, "--block", "0"}, 2, "--block"},
        {{stereo, out, "--block", "8193"}, 2, "--block"},
        {{stereo, out, "--type", "loud"}, 2, "--type"},
        {{stereo, out, "--link", "yes"}, 2, "--link"},
        {{stereo, out, "--colour", "red"}, 2, "unknown option"},
        {{stereo, out, "--type"}, 2, "needs a value"},
        {{stereo}, 2, "expected an input and an output"},
        {{Path("missing.wav"), out}, 1, "cannot read"},
        {{Path("text.wav"), out}, 1, "cannot read"},
        {{dir.string(), out}, 1, "cannot read " + dir.string() + ": Is a directory"},
        {{surround, out}, 1, "only mono and stereo"},
        {{stereo, out, "--state-in", Path("missing.state")}, 1, "missing.state: No such file or directory"},
        {{stereo, out, "--preset", Path("missing.fxp")}, 1, "missing.fxp: No such file or directory"},
        {{stereo, out, "--preset", dir.string()}, 1, ": Is a directory"},
        {{stereo, out, "--state-in", "/dev/zero"}, 1, "/dev/zero: larger than"},
        {{stereo, out, "--preset", Path("text.wav")}, 1, "text.wav is not a preset of this plug-in"},
        {{stereo, Path("out.xyz")}, 2, "its extension must be one of .aif .aiff"},
        {{stereo, Path("out")}, 2, ".w64 .wav"},
        {{stereo, Path("out.opus")}, 1, "Opus only supports sample rates"},
        {{stereo, Path("missing/out.wav")}, 1, "cannot write"},
        {{stereo, out, "--state-out", Path("missing/out.state")}, 1, "missing/out.state: No such file or directory"},
        {{stereo, stereo}, 2, "overwrite the input"},
        {{stereo, Path("./stereo.wav")}, 2, "overwrite the input"},
        {{stereo, out, "--state-out", stereo}, 2, "overwrite the input"},
    };
    // Full paths in a set: any file added or removed by a case changes it.
    const auto listing = [&] { return std::set<fs::path>(fs::directory_iterator(dir), fs::directory_iterator{}); };
    const auto before = listing();
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Run(c.args, error), c.code) << c.args.back();
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_EQ(listing(), before) << c.args.back();
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(stereo.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // The input named as an output in three cases is still its full 0.2 s at 44100 Hz.
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(0.2 * 44100));
    sf_close(file);
}

TEST_F(Render, ARefusedStateLeavesTheOutputAlone)
{
    const std::string in = WriteSignal("in.wav", 1, 0.2);
    // The length 10 is passed explicitly because the text holds NUL bytes, which would end a
    // string built from a C string.
    std::ofstream(Path("bad.state"), std::ios::binary) << std::string("\x05\0\0\0{\"a\":", 10);  // 5 bytes: not JSON
    std::ofstream(Path("wrong.state"), std::ios::binary)
        << std::string("\x0E\0\0\0{\"params\":[1]}", 18);  // JSON of the wrong shape
    std::ofstream(Path("out.wav")) << "earlier result";
    for (const char* state : {"bad.state", "wrong.state"}) {
        std::string error;
        // A refused state fails with 1 before the output is opened, so the earlier file keeps its
        // bytes.
        EXPECT_EQ(Run({in, Path("out.wav"), "--state-in", Path(state)}, error), 1);
        EXPECT_NE(error.find("not a state"), std::string::npos) << error;
        std::ifstream kept(Path("out.wav"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier result");
    }
}

// Whole file as bytes; a missing file gives an empty string.
std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Damaged, foreign and random files as a state or a preset: the run fails with the reason in the user's words,
// and nothing in the folder changes, the inputs and an earlier result included. A text the state reader refuses is
// refused the same way inside a preset.
TEST_F(Render, DamagedForeignAndRandomStatesAndPresetsAreRefused)
{
    const std::string in = WriteSignal("in.wav", 2, 0.2);
    std::string error;
    // A state saved from a run with several settings changed, so it differs from the defaults.
    ASSERT_EQ(Run({in, Path("out.wav"), "--type", "fat", "--amount", "80", "--link", "off", "--output-gain", "-6",
                   "--state-out", Path("out.state")},
                  error),
              0)
        << error;
    const std::string state = FileBytes(Path("out.state"));
    {
        auto session = HostSession::Create();
        // The saved state must restore in a fresh session before it is turned into a preset.
        ASSERT_TRUE(session->RestoreState(std::vector<uint8_t>(state.begin(), state.end())));
        ASSERT_TRUE(SaveProgramAsFXP(session->Plugin(), Path("saved.fxp")));
    }
    const std::string preset = FileBytes(Path("saved.fxp"));
    const size_t presetText = 72;  // behind the program header, the framework's magic and version, the length word
    // The preset's text after its header equals the state's text after the state's four-byte
    // prefix; the damaged presets below rely on this alignment.
    ASSERT_EQ(preset.substr(presetText), state.substr(4));

    std::string flipped = state;
    // Flipping one bit in byte 2 changes the length the prefix declares; the table below expects
    // this to read as cut short.
    flipped[2] = static_cast<char>(flipped[2] ^ 0x10);
    std::string broken = state;
    // The first colon replaced in the text gives JSON that does not parse.
    broken[broken.find(':')] = ';';
    std::string brokenPreset = preset;
    // The same colon in the preset: its offset in the state text minus the prefix, plus
    // presetText.
    brokenPreset[presetText + (broken.find(':') - 4)] = ';';
    std::string cutPreset = preset.substr(0, preset.size() - 1);  // its sizes still true: only the state is cut
    // Decrementing these two bytes keeps the header consistent with the shortened file, so the
    // error lies in the state inside.
    for (size_t offset : {size_t{7}, size_t{59}}) {
        cutPreset[offset] = static_cast<char>(cutPreset[offset] - 1);
    }
    std::mt19937 random(28);
    // 56 bytes from a fixed seed, the same in every run.
    std::string noise(56, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"cut.state", state.substr(0, state.size() - 1)},
        {"flipped.state", flipped},
        {"unprefixed.state", state.substr(4)},
        {"broken.state", broken},
        {"empty.state", ""},
        {"random.state", noise},
        {"README", "# VardekTolvanic\n\nAn audio dynamics compressor plug-in with three learning models"},
        {"cut.fxp", preset.substr(0, preset.size() - 1)},
        {"cut-state.fxp", cutPreset},
        {"broken.fxp", brokenPreset},
    };
    for (const auto& file : files) {
        std::ofstream(Path(file.name), std::ios::binary) << file.bytes;
    }
    // An earlier output that every refused case must leave alone.
    std::ofstream(Path("out.wav")) << "earlier result";

    const std::string notState = " is not a state this plug-in can restore: ";
    const std::string foreign = " is not a state of this plug-in";
    const std::string notPreset = " is not a preset this plug-in can restore: ";
    const std::string foreignPreset = " is not a preset of this plug-in";
    const struct {
        const char* option;
        std::string file;
        std::string message;
    } cases[] = {
        {"--state-in", "cut.state", notState + "it is cut short"},
        {"--state-in", "flipped.state", notState + "it is cut short"},
        {"--state-in", "empty.state", notState + "it is cut short"},
        {"--state-in", "broken.state", notState + "it is damaged"},
        {"--state-in", "unprefixed.state", foreign},
        {"--state-in", "random.state", foreign},
        {"--state-in", "README", foreign},
        {"--state-in", "in.wav", foreign},
        {"--preset", "cut.fxp", notPreset + "it is cut short"},
        {"--preset", "cut-state.fxp", notPreset + "it is cut short"},
        {"--preset", "broken.fxp", notPreset + "it is damaged"},
        {"--preset", "random.state", foreignPreset},
        {"--preset", "in.wav", foreignPreset},
    };
    const auto folder = [&] {
        // Every file's name and bytes, so the comparison catches a change in any file, the inputs
        // included.
        std::map<std::string, std::string> contents;
        for (const auto& entry : fs::directory_iterator(dir)) {
            contents[entry.path().filename().string()] = FileBytes(entry.path().string());
        }
        return contents;
    };
    const auto before = folder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option + (" " + c.file));
        // Cleared because the full message is compared below, not just a part of it.
        error.clear();
        // A state output is asked for too, so the test also shows that no state is written when
        // the input is refused.
        EXPECT_EQ(Run({in, Path("out.wav"), c.option, Path(c.file), "--state-out", Path("out.state")}, error), 1);
        EXPECT_EQ(error, Path(c.file) + c.message);
        EXPECT_TRUE(folder() == before);
    }
}

TEST_F(Render, LearnedModelsCarryToTheNextRunThroughTheState)
{
    // Eight seconds of the signal converge every model; the second input is 0.1 s.
    const std::string first = WriteSignal("first.wav", 2, 8.0);
    const std::string second = WriteSignal("second.wav", 2, 0.1);
    std::string error;
    ASSERT_EQ(Run({first, Path("a.wav"), "--state-out", Path("learned.state")}, error), 0) << error;
    // Fat's line shows it fully learned after the first run.
    ASSERT_NE(output.find("    Fat    (100% learned)"), std::string::npos) << output;
    ASSERT_EQ(Run({second, Path("b.wav"), "--state-in", Path("learned.state")}, error), 0) << error;
    // With the learned state loaded, the short second input teaches the converged models nothing.
    EXPECT_NE(output.find("    Smooth learned nothing from this input (100% learned before)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("    Fat    learned nothing from this input (100% learned before)"), std::string::npos)
        << output;
}

// An option given the value the plug-in holds, by default or from a state, renders as if it were left out: the
// same bytes, the same summary. Sent again, the Smooth type would lengthen its second release, the amount would
// move every model a step, and the input gain would pull the linked output gain back to its negation. --help
// names each default.
TEST_F(Render, AnOptionAtTheValueHeldRendersAsIfLeftOut)
{
    const std::string in = WriteSignal("in.wav", 2, 1.0);
    std::string error;
    // Saves a state whose amount and both gains differ from the defaults, for the cases that load
    // it.
    ASSERT_EQ(Run({in, Path("saving.wav"), "--amount", "70", "--input-gain", "-6", "--output-gain", "2",
                   "--state-out", Path("saved.state")},
                  error),
              0)
        << error;
    const std::vector<std::string> state{"--state-in", Path("saved.state")};
    // Every option at its default; the --help check below requires each of these values to appear
    // as that option's default.
    const std::vector<std::string> defaults{"--type", "smooth", "--amount", "50", "--input-gain", "0",
                                            "--output-gain", "0", "--distortion", "0", "--link", "on",
                                            "--bypass", "off", "--block", "512"};
    const struct {
        std::vector<std::string> leftOut, given;
    } cases[] = {
        {{}, {"--type", "smooth"}},
        {{}, {"--amount", "50"}},
        {{}, {"--input-gain", "0"}},
        {{}, {"--output-gain", "0"}},
        {{}, {"--distortion", "0"}},
        {{}, {"--link", "on"}},
        {{}, {"--bypass", "off"}},
        {{}, {"--block", "512"}},
        {{}, defaults},
        {state, {"--type", "smooth"}},
        {state, {"--amount", "70"}},
        {state, {"--input-gain", "-6"}},
        {state, {"--input-gain", "-6", "--output-gain", "2"}},
    };
    for (const auto& c : cases) {
        // The plain run gets only the state, if any; the given run adds the option at the value
        // already held.
        std::vector<std::string> plain{in, Path("plain.wav")};
        plain.insert(plain.end(), c.leftOut.begin(), c.leftOut.end());
        ASSERT_EQ(Run(plain, error), 0) << error;
        const std::string plainSummary = output;
        std::vector<std::string> given{in, Path("given.wav")};
        given.insert(given.end(), c.leftOut.begin(), c.leftOut.end());
        given.insert(given.end(), c.given.begin(), c.given.end());
        ASSERT_EQ(Run(given, error), 0) << error;
        // Label such as "after a state, --amount 70"; more than one option is noted as "and more".
        const std::string what = (c.leftOut.empty() ? "" : "after a state, ") + c.given[0] + " " + c.given[1] +
                                 (c.given.size() > 2 ? " and more" : "");
        // Whole-file bytes, headers included, must match, which is stricter than comparing
        // samples.
        EXPECT_TRUE(FileBytes(Path("given.wav")) == FileBytes(Path("plain.wav"))) << what;
        EXPECT_EQ(output, plainSummary) << what;
        // Only single-option cases without a state are checked against the usage text, since only
        // there the value given is the default.
        if (c.leftOut.empty() && c.given.size() == 2) {
            const std::string usage = kRenderUsage;
            // The usage line starts with a newline, two spaces and the option name followed by a
            // space.
            const size_t line = usage.find("\n  " + c.given[0] + " ");
            ASSERT_NE(line, std::string::npos) << c.given[0] << " is missing from --help";
            const std::string help = usage.substr(line + 1, usage.find('\n', line + 1) - line - 1);
            EXPECT_NE(help.find("(default " + c.given[1] + ")"), std::string::npos) << help;
        }
    }
}

// JSON allows whitespace before the state's text, and a text that is only null changes no setting: each renders as
// its plain counterpart, never as raw parameter values.
TEST_F(Render, AStateTextBehindWhitespaceOrANullTextLoads)
{
    const std::string in = WriteSignal("in.wav", 2, 0.2, 48000, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    std::string error;
    // Several settings differ from the defaults, so a state that loaded as raw values or not at
    // all would render differently.
    ASSERT_EQ(Run({in, Path("first.wav"), "--type", "tight", "--input-gain", "-6", "--distortion", "40",
                   "--state-out", Path("saved.state")},
                  error),
              0)
        << error;
    std::ifstream savedFile(Path("saved.state"), std::ios::binary);
    const std::string saved(std::istreambuf_iterator<char>(savedFile), {});
    // The saved state must have text after its four-byte prefix for the cases below to build on.
    ASSERT_GT(saved.size(), 4u);
    const auto stateFile = [&](const char* name, const std::string& text) {
        // Writes a four-byte length, lowest byte first, then the text, the same layout as the
        // saved state.
        const auto length = static_cast<uint32_t>(text.size());
        std::ofstream(Path(name), std::ios::binary)
            << std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                           static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)}
            << text;
        return Path(name);
    };
    const std::string text = saved.substr(4);
    const struct {
        std::string state;
        std::vector<std::string> plainRun;
    } cases[] = {
        {stateFile("spaced.state", " \n" + text), {"--state-in", Path("saved.state")}},
        {stateFile("null.state", "null"), {}},
        {stateFile("spaced-null.state", "\r\n\tnull "), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> plain{in, Path("plain.wav")};
        plain.insert(plain.end(), c.plainRun.begin(), c.plainRun.end());
        ASSERT_EQ(Run(plain, error), 0) << error;
        const std::string plainSummary = output;
        ASSERT_EQ(Run({in, Path("loaded.wav"), "--state-in", c.state}, error), 0) << c.state << ": " << error;
        // Samples compared exactly, and the summaries below too.
        EXPECT_EQ(ReadSamples(Path("loaded.wav")), ReadSamples(Path("plain.wav"))) << c.state;
        EXPECT_EQ(output, plainSummary) << c.state;
    }
}

}  // namespace

TEST_F(Render, APresetSetsTheParametersAsAHostProgramDoes)
{
    {
        auto session = HostSession::Create();
        ASSERT_NE(session, nullptr);
        // Type value 1 and amount 20, saved as a preset from a fresh session.
        session->SetParameterReal(kParamCompressionType, 1.0);
        session->SetParameterReal(kParamCompressionAmount, 20.0);
        ASSERT_TRUE(SaveProgramAsFXP(session->Plugin(), Path("tight.fxp")));
    }
    const std::string in = WriteSignal("in.wav", 2, 0.2);
    std::string error;
    // The state written after the preset shows what the preset set in the plug-in.
    ASSERT_EQ(Run({in, Path("out.wav"), "--preset", Path("tight.fxp"), "--state-out", Path("out.state")}, error), 0)
        << error;
    std::ifstream saved(Path("out.state"), std::ios::binary);
    const std::string state(std::istreambuf_iterator<char>(saved), {});
    // Parameters appear in the state under their names as they stand, with the values from the
    // preset.
    EXPECT_NE(state.find(R"({"name":"Compression Type","value":1.0})"), std::string::npos) << state;
    EXPECT_NE(state.find(R"({"name":"Compresison Amount","value":20.0})"), std::string::npos) << state;
}

namespace {

// The gain in dB that the output of a stereo file shows over frames [first, last) of its input.
double GainDb(const std::vector<double>& input, const std::vector<double>& output, size_t first, size_t last)
{
    // Sums of squares over the frames in range, both channels, so the ratio is an energy ratio.
    double in = 0.0, out = 0.0;
    // Frames are stereo, so frame f covers interleaved indices 2f and 2f + 1.
    for (size_t i = 2 * first; i < 2 * last; ++i) {
        in += input[i] * input[i];
        out += output[i] * output[i];
    }
    // An all-zero input range gives a division by zero; WriteSignal's sine is not all zero over
    // any passage.
    return 10.0 * std::log10(out / in);
}

TEST_F(Render, LoudPassagesComeOutReduced)
{
    const std::string in = WriteSignal("in.wav", 2);
    std::string error;
    // Fat with every other option at its default.
    ASSERT_EQ(Run({in, Path("out.wav"), "--type", "fat"}, error), 0) << error;
    const std::vector<double> input = ReadSamples(in);
    const std::vector<double> output = ReadSamples(Path("out.wav"));
    ASSERT_EQ(output.size(), input.size());
    // WriteSignal's passages: 0.1 s loud (0.9), then 0.2 s quiet (0.1). Each is measured over its second half,
    // once the envelope has followed the step.
    constexpr size_t kPassage = 4410;
    double loudSum = 0.0, quietSum = 0.0;
    int louds = 0, quiets = 0;
    // Three seconds give 132300 frames, 30 passages.
    for (size_t first = 0; first + kPassage <= input.size() / 2; first += kPassage) {
        // Frames from halfway through each passage to its end, for example 15435 to 17640 for the
        // passage at 13230.
        const double gain = GainDb(input, output, first + kPassage / 2, first + kPassage);
        // Passage index divisible by three is loud, the same rule WriteSignal uses for its level.
        if ((first / kPassage) % 3 == 0) {
            // Each loud passage on its own is reduced by more than 1.5 dB.
            EXPECT_LT(gain, -1.5) << "loud passage at frame " << first;
            loudSum += gain;
            ++louds;
        } else {
            quietSum += gain;
            ++quiets;
        }
    }
    // Averages, not single passages, compare the two kinds: the loud average must sit at least 1
    // dB below the quiet one.
    EXPECT_LT(loudSum / louds, quietSum / quiets - 1.0) << "the loud passages are turned down more than the quiet";
}

TEST_F(Render, BypassAppliesOnlyTheTwoGains)
{
    const std::string in = WriteSignal("in.wav", 2, 0.5, 48000, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    std::string error;
    // With bypass on, the type and the distortion must have no effect, and the gains are unlinked
    // so that each applies as given.
    ASSERT_EQ(Run({in, Path("out.wav"), "--bypass", "on", "--link", "off", "--input-gain", "-6", "--output-gain",
                   "2.5", "--distortion", "40", "--type", "fat"},
                  error),
              0)
        << error;
    const std::vector<double> input = ReadSamples(in);
    const std::vector<double> output = ReadSamples(Path("out.wav"));
    ASSERT_EQ(output.size(), input.size());
    // The expected factors, computed the same way and multiplied in the same order, so the test
    // can ask for exact equality of doubles.
    const double inputGain = std::exp(-6.0 * 0.1151292546497);
    const double outputGain = std::exp(2.5 * 0.1151292546497);
    for (size_t i = 0; i < input.size(); ++i) {
        // Only the first difference is reported, so a mismatch does not flood the log with every
        // sample.
        if (output[i] != input[i] * inputGain * outputGain) {
            EXPECT_EQ(output[i], input[i] * inputGain * outputGain) << "first difference at sample " << i;
            break;
        }
    }
}

}  // namespace

namespace {

// The summary is read by its labels, not by line, so that lines added to it leave these tests alone.
class RenderSummary : public Render {
protected:
    std::string WriteSamples(const char* name, const std::vector<double>& interleaved, int channels, int rate)
    {
        // Doubles read back exactly, so the test's own figures agree with what the renderer read.
        WriteSound(Path(name), interleaved, channels, rate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);  // read back exactly
        return Path(name);
    }

    // The number that follows a label in the last summary printed.
    double Figure(const std::string& label) const
    {
        const size_t at = output.find(label);
        EXPECT_NE(at, std::string::npos) << label << " is missing from\n" << output;
        // A missing label gives NaN, which fails every EXPECT_NEAR it is compared in.
        return at == std::string::npos ? NAN : std::strtod(output.c_str() + at + label.size(), nullptr);
    }
};

double Decibels(double linear)
{
    // Amplitude to dB: 0.5 gives about -6.02.
    return 20.0 * std::log10(linear);
}

// The figures are printed to two decimals.
constexpr double kPrinted = 0.005 + 1e-9;

// Checks that the summary's peak and gain reduction figures are taken over the whole file and over
// both channels, not over one channel or the last block.
TEST_F(RenderSummary, PeaksAndGainReductionAreTheWholeFilesOnBothChannels)
{
    // A quiet left channel beside a right one with a loud passage in the middle: the largest figures stand on the
    // right channel and away from the end of the file.
    constexpr int kRate = 48000, kFrames = 30011;
    std::vector<double> in;
    for (int i = 0; i < kFrames; ++i) {
        in.push_back(0.1 * std::sin(0.05 * i));
        // The right channel is loud only for frames 10000 to 19999, so its peak and largest
        // reduction lie away from both ends of the file.
        in.push_back((i >= 10000 && i < 20000 ? 0.9 : 0.05) * std::sin(0.031 * i));
    }
    const std::string input = WriteSamples("uneven.wav", in, 2, kRate);
    std::string error;
    ASSERT_EQ(Run({input, Path("out.wav"), "--type", "fat"}, error), 0) << error;
    const std::vector<double> out = ReadSamples(Path("out.wav"));
    ASSERT_EQ(out.size(), in.size());

    // Both gains are 0 dB and nothing saturates, so the output over the input is the compressor's gain, the same
    // on both channels.
    double peakIn = 0.0, peakOut = 0.0, smallestGain = 1.0;
    for (size_t i = 0; i < in.size(); ++i) {
        peakIn = std::max(peakIn, std::fabs(in[i]));
        peakOut = std::max(peakOut, std::fabs(out[i]));
        // Samples near zero are skipped, as their ratio would be dominated by rounding.
        if (std::fabs(in[i]) > 1e-3) {
            smallestGain = std::min(smallestGain, out[i] / in[i]);
        }
    }
    // Without real compression the figures would all be near 0 dB and prove nothing.
    ASSERT_LT(Decibels(smallestGain), -1.0) << "the loud passage must be compressed for the test to mean anything";
    EXPECT_NEAR(Figure("Peak in:"), Decibels(peakIn), kPrinted) << output;
    EXPECT_NEAR(Figure("Peak out:"), Decibels(peakOut), kPrinted) << output;
    // The summary prints the reduction as a positive number: a smallest gain of -3 dB is printed
    // as 3.00.
    EXPECT_NEAR(Figure("Largest gain reduction:"), -Decibels(smallestGain), kPrinted) << output;
}

// The peaks a user compares with their own meters: the input file's, before the input gain, and the output file's,
// clipped where its encoding holds no more than full scale.
TEST_F(RenderSummary, ThePeaksAreThoseOfTheFilesAsReadAndAsWritten)
{
    constexpr int kRate = 48000, kFrames = 4800;
    std::vector<double> in, dipping;
    for (int i = 0; i < kFrames; ++i) {
        in.push_back(0.7 * std::sin(0.05 * i));
        dipping.push_back(0.5 * std::sin(0.05 * i));
    }
    // One sample below all the others: a peak is a magnitude, whatever the sign of its sample.
    dipping[1234] = -0.8;
    // Largest magnitude, so a negative sample counts as much as a positive one.
    const auto peak = [](const std::vector<double>& samples) {
        double largest = 0.0;
        for (const double sample : samples) {
            largest = std::max(largest, std::fabs(sample));
        }
        return largest;
    };
    // Unlinked +12 dB on the bypassed signal drives the 0.7 sine past full scale.
    const std::vector<std::string> louder{"--bypass", "on", "--link", "off", "--output-gain", "12"};
    const struct {
        const std::vector<double>& samples;
        const char* out;
        std::vector<std::string> settings;
    } cases[] = {
        {in, "quieter.wav", {"--input-gain", "-2.5"}},
        {in, "clipped.flac", louder},  // 24-bit
        {in, "over.wav", louder},      // double, which keeps the overs
        {dipping, "dipping.wav", {"--bypass", "on"}},  // the negative sample the loudest of both files
    };
    for (const auto& c : cases) {
        // in.wav is rewritten for each case with that case's samples.
        std::vector<std::string> args{WriteSamples("in.wav", c.samples, 1, kRate), Path(c.out)};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        std::string error;
        ASSERT_EQ(Run(args, error), 0) << c.out << ": " << error;
        EXPECT_NEAR(Figure("Peak in:"), Decibels(peak(c.samples)), kPrinted) << c.out << "\n" << output;
        // The output peak is measured from the file as read back, so it includes clipping by the
        // encoding.
        EXPECT_NEAR(Figure("Peak out:"), Decibels(peak(ReadSamples(Path(c.out)))), kPrinted) << c.out << "\n" << output;
    }
}

// The compressor's line is what the chosen character did at the end: Smooth its own times, ratio and knee with
// its model's threshold (dual release: the release applied twice in a row, three times over), Tight and Fat what
// their converged model recommends, each with a knee of its own. Then each model's recommendations, or that it
// learned nothing: from no audio at all, or from this input because it arrived converged and was fed none of it.
TEST_F(RenderSummary, TheCompressorShowsTheCharactersSettingsAndEachModelItsRecommendations)
{
    // Eight seconds converge all three models before the compressor line is read.
    const std::string learning = WriteSignal("learning.wav", 2, 8.0);
    // What a model recommends, as its line shows it: "attack ... dB".
    const auto recommended = [&](const std::string& model) {
        // Finds the model's line, then the recommendations after "learned): ", ten characters
        // long, up to the end of that line.
        const size_t line = output.find("\n    " + model);
        const size_t start = output.find("learned): ", line);
        EXPECT_NE(start, std::string::npos) << model << " has no recommendations in\n" << output;
        return start == std::string::npos ? std::string()
                                          : output.substr(start + 10, output.find('\n', start) - start - 10);
    };
    const auto threshold = [&](const std::string& model) {
        const std::string line = recommended(model);
        // From "threshold " to the end of the line, the part Smooth takes from its model.
        return line.substr(line.find("threshold "));
    };
    const struct {
        const char* type;
        std::function<std::string()> compressor;
    } cases[] = {
        {"smooth",
         [&] {
             // Smooth's attack, release, ratio and knee are fixed; only its threshold comes from
             // its model, and its second release is three times its release.
             return "(Smooth): attack 15.0 ms, release 3000.0 ms, second release 9000.0 ms, ratio 4.0:1, " +
                    threshold("Smooth") + ", knee 9.0 dB";
         }},
        {"tight", [&] { return "(Tight): " + recommended("Tight ") + ", knee 6.0 dB"; }},
        {"fat", [&] { return "(Fat): " + recommended("Fat   ") + ", knee 3.0 dB"; }},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_EQ(Run({learning, Path("out.wav"), "--type", c.type}, error), 0) << error;
        // Every model must have converged, so that each compressor line can be built from its own
        // model's recommendations.
        for (const char* model : {"Smooth (", "Tight  (", "Fat    ("}) {
            ASSERT_NE(output.find(std::string("\n    ") + model + "100% learned): "), std::string::npos)
                << "every model converged, so that the compressor follows its own: " << output;
        }
        EXPECT_NE(output.find("\n  Compressor at the end " + c.compressor() + "\n"), std::string::npos)
            << c.type << "\n" << output;
    }

    // Half a second of stereo silence at 44100 Hz.
    const std::string silent = WriteSamples("silent.wav", std::vector<double>(2 * 22050), 2, 44100);
    const std::vector<std::string> nothing{"\n    Smooth learned nothing\n", "\n    Tight  learned nothing\n",
                                           "\n    Fat    learned nothing\n"};
    // 2.1 s of the learning signal converge Fat, the quickest to converge, and neither of the others.
    std::string error;
    ASSERT_EQ(Run({WriteSignal("partly.wav", 2, 2.1), Path("out.wav"), "--state-out", Path("partly.state")}, error),
              0)
        << error;
    // After 2.1 s neither Smooth nor Tight is fully learned.
    for (const char* model : {"\n    Smooth (100% learned)", "\n    Tight  (100% learned)"}) {
        ASSERT_EQ(output.find(model), std::string::npos) << output;
    }
    ASSERT_NE(output.find("\n    Fat    (100% learned)"), std::string::npos) << output;
    const struct {
        std::vector<std::string> args;
        const char* compressor;
        std::vector<std::string> models;
    } unlearned[] = {
        {{silent, Path("out.wav")},
         "\n  Compressor at the end (Smooth): attack 15.0 ms, release 3000.0 ms, second release 300.0 ms, ratio 4.0:1, "
         "threshold -14.0 dB, knee 9.0 dB\n",
         nothing},
        {{learning, Path("out.wav"), "--bypass", "on"}, "\n  Compressor: bypassed\n", nothing},
        {{learning, Path("out.wav"), "--state-in", Path("partly.state")},
         "\n  Compressor at the end (Smooth): attack 15.0 ms, ",
         {"\n    Smooth (100% learned): ", "\n    Tight  (100% learned): ",
          "\n    Fat    learned nothing from this input (100% learned before): attack "}},
    };
    for (const auto& c : unlearned) {
        ASSERT_EQ(Run(c.args, error), 0) << error;
        EXPECT_NE(output.find(c.compressor), std::string::npos) << output;
        for (const std::string& model : c.models) {
            EXPECT_NE(output.find(model), std::string::npos) << model << " is missing from\n" << output;
        }
    }
}

// The state written is named within the summary, before the models' own reports.
TEST_F(RenderSummary, TheStateWrittenIsNamedBeforeTheModelsReports)
{
    const std::string in = WriteSignal("in.wav", 1, 0.5);
    std::string error;
    // --stats makes the models print their own reports after the summary.
    ASSERT_EQ(Run({in, Path("out.wav"), "--state-out", Path("out.state"), "--stats"}, error), 0) << error;
    const size_t named = output.find("  State written to " + Path("out.state") + "\n");
    ASSERT_NE(named, std::string::npos) << output;
    // The state's line comes before the Smooth model's report heading.
    EXPECT_LT(named, output.find("\nSmooth model\n")) << output;
}

TEST_F(RenderSummary, TheLengthIsTheInputsWhateverTheBlockSize)
{
    constexpr int kRate = 44100;
    // A short last block, a short last block after several chunks, and a file shorter than one block.
    const struct {
        int frames, blockSize;
    } cases[] = {{1000, 300}, {20000, 300}, {1000, 4096}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.frames) + " frames in blocks of " + std::to_string(c.blockSize);
        std::vector<double> in;
        for (int i = 0; i < c.frames; ++i) {
            in.push_back(0.5 * std::sin(0.05 * i));
            in.push_back(0.25 * std::sin(0.07 * i));
        }
        const std::string input = WriteSamples("in.wav", in, 2, kRate);
        std::string error;
        ASSERT_EQ(Run({input, Path("out.wav"), "--block", std::to_string(c.blockSize)}, error), 0) << what << error;
        // The length is printed in seconds to two decimals: 1000 frames at 44100 Hz are about
        // 0.0227 s, printed as 0.02.
        EXPECT_NEAR(Figure("Rendered "), static_cast<double>(c.frames) / kRate, kPrinted) << what << "\n" << output;
        // The output holds every frame of the input, the short last block included.
        EXPECT_EQ(ReadSamples(Path("out.wav")).size(), in.size()) << what;
    }
}

}  // namespace
