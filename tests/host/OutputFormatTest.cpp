/*
 * Checks how the renderer maps an output file name to a libsndfile container, which extensions it
 * offers for an input, and which full format it picks for that input. Each case builds an SF_INFO
 * with InputOf, looks the container up with ContainerForName and compares ChooseOutputFormat's
 * result, where 0 means the container takes nothing for that input. The list from ExtensionsTaking
 * is checked against ChooseOutputFormat, so that every extension offered names a container that
 * takes the input. DescribeFormat is checked against the library's own wording.
 */
#include <sndfile.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/vardek-render/OutputFormat.h"

namespace {

// input and expected are whole libsndfile formats, a major format ORed with an encoding; expected
// is 0 where the container must take nothing.
struct FormatChoice {
    int input;
    int channels;
    int rate;
    const char* name;
    int expected;
};

// Value-initialised, so every other field, frames and seekable included, is 0 in every case built
// here.
SF_INFO InputOf(int format, int channels, int rate)
{
    SF_INFO input{};
    input.format = format;
    input.channels = channels;
    input.samplerate = rate;
    return input;
}

// N is deduced from the array reference, so each case table is passed as it stands;
// ContainerForName's result is dereferenced unchecked, so every name in a table must be one it
// knows.
template <size_t N>
void ExpectChosen(const FormatChoice (&cases)[N])
{
    for (const FormatChoice& c : cases) {
        // On failure the input format prints in hex, the way the SF_FORMAT_* constants combine.
        EXPECT_EQ(ChooseOutputFormat(*ContainerForName(c.name), InputOf(c.input, c.channels, c.rate)), c.expected)
            << std::hex << c.input << " into " << c.name;
    }
}

TEST(OutputFormat, TheExtensionNamesTheContainerInAnyCaseWithTheUsualAliases)
{
    struct Case {
        const char* name;
        int major;
        int onlyEncoding;
    };
    // onlyEncoding is 0 unless the extension fixes the encoding too, as .opus fixes Opus inside an
    // Ogg container.
    const Case cases[] = {
        {"out.wav", SF_FORMAT_WAV, 0},  // before NIST and WAVEX, which share the extension
        {"OUT.WAV", SF_FORMAT_WAV, 0},
        {"mix.v2/out.Flac", SF_FORMAT_FLAC, 0},
        {"out.aiff", SF_FORMAT_AIFF, 0},
        {"out.aif", SF_FORMAT_AIFF, 0},
        {"out.oga", SF_FORMAT_OGG, 0},
        {"out.ogg", SF_FORMAT_OGG, 0},
        {"out.mp3", SF_FORMAT_MPEG, 0},
        {"out.opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
        {"out.W64", SF_FORMAT_W64, 0},
        {"out.rf64", SF_FORMAT_RF64, 0},
        {"out.caf", SF_FORMAT_CAF, 0},
        {"out.au", SF_FORMAT_AU, 0},
    };
    // ASSERT rather than EXPECT: the next two lines dereference the container.
    for (const Case& c : cases) {
        const auto container = ContainerForName(c.name);
        ASSERT_TRUE(container) << c.name;
        EXPECT_EQ(container->major, c.major) << c.name;
        EXPECT_EQ(container->onlyEncoding, c.onlyEncoding) << c.name;
    }
    // Refused names: no extension, an empty one, an unknown one, a known one that is not last, and
    // a folder named like a file.
    for (const char* unknown : {"out", "out.", "out.xyz", "out.wav.bak", "takes.wav/out"}) {
        EXPECT_FALSE(ContainerForName(unknown)) << unknown;
    }
}

// The extensions offered for an input are those whose formats can hold it: never .sd2, .wve only for 8000 Hz
// mono, .xi only for 44100 Hz mono.
TEST(OutputFormat, TheExtensionsOfferedAreThoseThatTakeTheInput)
{
    const SF_INFO stereo = InputOf(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000);
    // The list is read as whitespace-separated words, each with its leading dot, so prefixing
    // "out" gives a name such as "out.wav".
    std::istringstream offered(ExtensionsTaking(stereo));
    std::vector<std::string> extensions;
    for (std::string extension; offered >> extension;) {
        const auto container = ContainerForName("out" + extension);
        ASSERT_TRUE(container) << extension;
        // An offered extension whose container then takes nothing for the same input would fail
        // here.
        EXPECT_NE(ChooseOutputFormat(*container, stereo), 0) << extension;
        extensions.push_back(extension);
    }
    // Sorted, so adjacent_find on the next line finds any extension named twice.
    EXPECT_TRUE(std::is_sorted(extensions.begin(), extensions.end()));
    EXPECT_EQ(std::adjacent_find(extensions.begin(), extensions.end()), extensions.end()) << "each named once";
    for (const char* usual : {".wav", ".flac", ".aif", ".aiff", ".ogg", ".oga", ".mp3", ".opus", ".w64", ".rf64"}) {
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), usual), extensions.end()) << usual;
    }

    struct Case {
        int channels, rate;
        const char* extension;
        bool offered;
    };
    const Case cases[] = {
        {2, 48000, ".sd2", false}, {2, 48000, ".wve", false}, {2, 48000, ".xi", false},
        {1, 8000, ".wve", true},   {1, 8000, ".xi", false},   {1, 8000, ".sd2", false},
        {1, 44100, ".xi", true},   {1, 44100, ".wve", false}, {1, 44100, ".opus", false},
    };
    for (const Case& c : cases) {
        const std::string list = ExtensionsTaking(InputOf(SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate));
        // Padding both the list and the extension with spaces matches whole words only, so .aif is
        // not found inside .aiff.
        EXPECT_EQ((" " + list + " ").find(std::string(" ") + c.extension + " ") != std::string::npos, c.offered)
            << c.extension << " for " << c.channels << " channels at " << c.rate << " Hz: " << list;
    }
}

TEST(OutputFormat, KeepsALosslessEncodingTheContainerTakesElseUsesTheContainersOwn)
{
    // Groups: lossless encodings kept, 8-bit switched between signed and unsigned, the container's
    // own encoding where it does not take the input's, lossy inputs re-encoded, and a container
    // that takes nothing.
    const FormatChoice cases[] = {
        // Kept.
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {SF_FORMAT_CAF | SF_FORMAT_ALAC_20, 2, 96000, "out.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_20},
        // As signed: AIFF holds unsigned 8-bit only as an AIFC that other readers refuse.
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 8000, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        // Not taken by the container.
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 48000, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {SF_FORMAT_CAF | SF_FORMAT_ALAC_24, 2, 48000, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, "out.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, "out.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, "out.xi", SF_FORMAT_XI | SF_FORMAT_DPCM_16},
        // Lossy inputs get the container's own encoding even where the format check passes theirs (MP3 in WAV,
        // mu-law in AU, layer II in MPEG, Opus in Ogg).
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {SF_FORMAT_AU | SF_FORMAT_ULAW, 1, 8000, "out.au", SF_FORMAT_AU | SF_FORMAT_PCM_24},
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_II, 2, 48000, "out.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, "out.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, "out.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        // Nothing the container takes: XI holds mono only.
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, "out.xi", 0},
    };
    // Each row is checked on its own, so one wrong choice does not hide the others.
    ExpectChosen(cases);
}

TEST(OutputFormatResolution, AWiderEncodingKeepsTheInputsResolutionWhereItsOwnIsNotTaken)
{
    // Where the container does not take the input's encoding, a wider one is chosen over a
    // narrower one that would lose bits.
    const FormatChoice cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, "out.mat", SF_FORMAT_MAT4 | SF_FORMAT_PCM_32},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, "out.sf", SF_FORMAT_IRCAM | SF_FORMAT_PCM_32},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100, "out.pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_32},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, "out.pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_32},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 48000, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
        // Only the wider encoding records the rate exactly: 8-bit VOC would store 44107 Hz.
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 44100, "out.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16},
        // The narrower one where nothing keeps it all.
        {SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, "out.pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_32},
    };
    // Same check as the table above, with the same need for known names.
    ExpectChosen(cases);
}

TEST(OutputFormatResolution, AContainerThatCannotRecordTheRateTakesNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        int channels;
        int rate;
        const char* why;
    };
    // why holds a part of the reason expected, found anywhere in the full message rather than
    // compared whole.
    const Case cases[] = {
        {"out.wve", 1, 44100, "WVE (Psion Series 3) cannot record 44100 Hz: it would read as 8000 Hz"},
        {"out.htk", 1, 44100, "HTK (HMM Tool Kit) cannot record 44100 Hz: it would read as 44247.79 Hz"},
        {"out.sds", 1, 44100, "SDS (Midi Sample Dump Standard) cannot record 44100 Hz: it would read as 44101.43 Hz"},
        // Periods in whole steps of 100 ns and of 1 ns, which the library reads back rounded to the rate asked for.
        {"out.htk", 1, 11025, "HTK (HMM Tool Kit) cannot record 11025 Hz: it would read as 11025.36 Hz"},
        {"out.sds", 1, 48000, "SDS (Midi Sample Dump Standard) cannot record 48000 Hz: it would read as 48000.77 Hz"},
        {"out.xi", 1, 48000, "cannot record 48000 Hz: it would read as 44100 Hz"},
        {"out.iff", 1, 96000, "cannot record 96000 Hz: it would read as 30464 Hz"},
        // The Vorbis encoder takes no audio at this rate.
        {"out.ogg", 2, 384000, "OGG (OGG Container format), Vorbis at 384000 Hz: "},
        // The library's reason without the prefix it gives it ("Error : ").
        {"out.opus", 2, 44100, "Opus at 44100 Hz: Opus only supports sample rates of 8000,"},
        {"out.sd2", 2, 44100, "SD2 (Sound Designer II) keeps part of the file in a resource fork"},
        {"out.xi", 2, 44100, "XI (FastTracker 2) holds no 2-channel audio at 44100 Hz"},
    };
    // The input is 16-bit WAV in every row, so the refusal comes from the channel count, the rate
    // or the container itself.
    for (const Case& c : cases) {
        std::string why;
        const SF_INFO input = InputOf(SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate);
        // Passing &why asks for the reason; the format must still be 0.
        EXPECT_EQ(ChooseOutputFormat(*ContainerForName(c.name), input, &why), 0) << c.name;
        // The reason is printed in full on a mismatch, to show what the choice actually said.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
    // Rates whose periods are whole steps.
    EXPECT_EQ(ChooseOutputFormat(*ContainerForName("out.htk"), InputOf(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 16000)),
              SF_FORMAT_HTK | SF_FORMAT_PCM_16);
    // 8000 Hz is one of the rates SDS records exactly, so its 16-bit PCM is taken as asked.
    EXPECT_EQ(ChooseOutputFormat(*ContainerForName("out.sds"), InputOf(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000)),
              SF_FORMAT_SDS | SF_FORMAT_PCM_16);
    // A raw file claims no rate, so it misstates none.
    EXPECT_EQ(ChooseOutputFormat(*ContainerForName("out.raw"), InputOf(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100)),
              SF_FORMAT_RAW | SF_FORMAT_PCM_24);
}

// Descriptions are the container's name and the encoding's name as libsndfile gives them, joined
// by a comma.
TEST(OutputFormat, DescribesAFormatInTheLibrarysWords)
{
    // PCM_24 is described in the library's words, not by the constant's name.
    EXPECT_EQ(DescribeFormat(SF_FORMAT_WAV | SF_FORMAT_PCM_24), "WAV (Microsoft), Signed 24 bit PCM");
    EXPECT_EQ(DescribeFormat(SF_FORMAT_OGG | SF_FORMAT_VORBIS), "OGG (OGG Container format), Vorbis");
}

}  // namespace
