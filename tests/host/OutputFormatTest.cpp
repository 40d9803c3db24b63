#include <sndfile.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "host/vardek-render/OutputFormat.h"

namespace {

TEST(OutputFormat, TheExtensionNamesTheContainerInAnyCaseWithTheUsualAliases)
{
    struct Case {
        const char* name;
        int major;
        int onlyEncoding;
    };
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
    for (const Case& c : cases) {
        const auto container = ContainerForName(c.name);
        ASSERT_TRUE(container) << c.name;
        EXPECT_EQ(container->major, c.major) << c.name;
        EXPECT_EQ(container->onlyEncoding, c.onlyEncoding) << c.name;
    }
    for (const char* unknown : {"out", "out.", "out.xyz", "out.wav.bak", "takes.wav/out"}) {
        EXPECT_FALSE(ContainerForName(unknown)) << unknown;
    }
}

TEST(OutputFormat, EveryExtensionNamedAsKnownNamesAContainer)
{
    std::istringstream known(KnownExtensions());
    std::vector<std::string> extensions;
    for (std::string extension; known >> extension;) {
        EXPECT_TRUE(ContainerForName("out" + extension)) << extension;
        extensions.push_back(extension);
    }
    EXPECT_TRUE(std::is_sorted(extensions.begin(), extensions.end()));
    EXPECT_EQ(std::adjacent_find(extensions.begin(), extensions.end()), extensions.end()) << "each named once";
    for (const char* usual : {".wav", ".flac", ".aif", ".aiff", ".ogg", ".oga", ".mp3", ".opus", ".w64", ".rf64"}) {
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), usual), extensions.end()) << usual;
    }
}

TEST(OutputFormat, KeepsALosslessEncodingTheContainerTakesElseUsesTheContainersOwn)
{
    struct Case {
        int input;
        int channels;
        int rate;
        const char* name;
        int expected;
    };
    const Case cases[] = {
        // Kept.
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {SF_FORMAT_CAF | SF_FORMAT_ALAC_20, 2, 96000, "out.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_20},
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
    for (const Case& c : cases) {
        SF_INFO input{};
        input.format = c.input;
        input.channels = c.channels;
        input.samplerate = c.rate;
        EXPECT_EQ(ChooseOutputFormat(*ContainerForName(c.name), input), c.expected)
            << std::hex << c.input << " into " << c.name;
    }
}

TEST(OutputFormat, DescribesAFormatInTheLibrarysWords)
{
    EXPECT_EQ(DescribeFormat(SF_FORMAT_WAV | SF_FORMAT_PCM_24), "WAV (Microsoft), Signed 24 bit PCM");
    EXPECT_EQ(DescribeFormat(SF_FORMAT_OGG | SF_FORMAT_VORBIS), "OGG (OGG Container format), Vorbis");
}

}  // namespace
