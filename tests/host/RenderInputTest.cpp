#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/host/RendererProcess.h"
#include "tests/host/SoundFixtures.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// One second of a mono sine, in every fixture.
constexpr int kRate = 44100;
constexpr sf_count_t kFrames = kRate;

class RenderInput : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder / name; }
    std::string Bytes(const std::string& name) const { return ReadWholeFile(Path(name)); }
    void Store(const std::string& name, const std::string& bytes) const { WriteWholeFile(Path(name), bytes); }

    // The sine in the given format, as libsndfile writes it.
    std::string WriteSine(const std::string& name, int format, sf_count_t frames = kFrames) const
    {
        std::vector<double> sine(static_cast<size_t>(frames));
        for (size_t i = 0; i < sine.size(); ++i) {
            sine[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
        }
        WriteSound(Path(name), sine, 1, kRate, format);
        return Bytes(name);
    }

    std::set<std::string> Entries() const
    {
        const std::vector<std::string> names = FolderEntries(folder.path());
        return {names.begin(), names.end()};
    }

    ScratchFolder folder;
};

// A FLAC file's metadata blocks, the stream information first: a 4-byte head each, whose top bit marks the last.
size_t FlacAudioStart(const std::string& flac)
{
    size_t at = 4;  // "fLaC"
    for (bool last = false; !last && at + 4 <= flac.size();) {
        const auto head = [&](size_t i) { return static_cast<uint8_t>(flac[at + i]); };
        last = (head(0) & 0x80) != 0;
        at += 4 + (size_t{head(1)} << 16 | size_t{head(2)} << 8 | head(3));
    }
    return at;
}

// The length of the MPEG-1 layer III frame at at in mp3, at 44.1 kHz.
size_t Mp3FrameLength(const std::string& mp3, size_t at = 0)
{
    static const int kKilobits[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const auto flags = static_cast<uint8_t>(mp3[at + 2]);
    return static_cast<size_t>(144000 * kKilobits[flags >> 4] / kRate + ((flags >> 1) & 1));
}

// The frames of audio in the MPEG-1 layer III frames that lie whole in mp3 from at on.
sf_count_t WholeMp3Frames(const std::string& mp3, size_t at)
{
    sf_count_t frames = 0;
    for (size_t length; at + 4 <= mp3.size() && at + (length = Mp3FrameLength(mp3, at)) <= mp3.size(); at += length) {
        frames += 1152;
    }
    return frames;
}

// bytes, with the size bytes at at holding value, little- or big-endian.
std::string Patched(std::string bytes, size_t at, uint64_t value, size_t size, bool bigEndian = false)
{
    for (size_t i = 0; i < size; ++i) {
        bytes[at + (bigEndian ? size - 1 - i : i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return bytes;
}

// value as size little-endian bytes.
std::string LittleEndian(uint64_t value, size_t size)
{
    return Patched(std::string(size, '\0'), 0, value, size);
}

// A RIFF WAVE file of the chunks given, each a name and its content.
std::string RiffWave(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    std::string body = "WAVE";
    for (const auto& [name, content] : chunks) {
        body += name + LittleEndian(content.size(), 4) + content + std::string(content.size() % 2, '\0');
    }
    return "RIFF" + LittleEndian(body.size(), 4) + body;
}

// The WAVE_FORMAT_EXTENSIBLE sub-format GUID that stands for a plain format tag.
std::string SubFormat(uint16_t tag)
{
    return LittleEndian(tag, 2) + std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);
}

// A Wave64 file with its plain format chunk rewritten as ffmpeg writes one for float and for PCM wider than 16 bits:
// the tag WAVE_FORMAT_EXTENSIBLE, and the encoding named by the sub-format GUID behind it.
std::string ExtensibleWave64(const std::string& w64, const std::string& subFormat)
{
    const std::string formatGuid("fmt \xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 16);
    const size_t at = w64.find(formatGuid);
    uint64_t size = 0;  // with its 24-byte head
    for (size_t i = 0; i < 8; ++i) {
        size |= uint64_t{static_cast<uint8_t>(w64[at + 16 + i])} << (8 * i);
    }
    // Channels, rates, block size and bits as they were; 22 bytes more: the bits again, no speakers, the GUID.
    const std::string plain = w64.substr(at + 24, 16);
    const std::string format = "\xFE\xFF" + plain.substr(2) + LittleEndian(22, 2) + plain.substr(14, 2) +
                               LittleEndian(0, 4) + subFormat;
    const std::string rewritten = w64.substr(0, at) + formatGuid + LittleEndian(24 + format.size(), 8) + format +
                                  w64.substr(at + (size + 7) / 8 * 8);
    return Patched(rewritten, 16, rewritten.size(), 8);
}

// An ID3v2 tag: a 10-byte head with the size of what follows in 7-bit bytes, a frame, and for version 4 with the
// footer flag a footer that repeats the head.
std::string Id3Tag(char version, bool footer)
{
    const std::string frame = std::string("TIT2\0\0\0\6\0\0\0sine", 16);
    const char flags = footer ? '\x10' : '\0';
    const std::string head = std::string("ID3") + version + '\0' + flags + std::string(3, '\0') + '\x10';
    return head + frame + (footer ? std::string("3DI") + head.substr(3) : "");
}

// The frames a sound file holds, by its header.
sf_count_t FramesIn(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (file) {
        sf_close(file);
    }
    return info.frames;
}

// Runs the renderer on a named pipe that a process of its own feeds bytes into, as `cat file |` would.
RendererEnd RunFeedingPipe(const RendererLaunch& launch, const std::string& pipe, const std::string& bytes)
{
    const pid_t feeder = fork();
    if (feeder == 0) {
        signal(SIGPIPE, SIG_DFL);  // the renderer may stop reading
        const int fd = open(pipe.c_str(), O_WRONLY);
        for (size_t done = 0; fd >= 0 && done < bytes.size();) {
            const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
            if (written <= 0) {
                _exit(1);
            }
            done += static_cast<size_t>(written);
        }
        _exit(0);
    }
    const RendererEnd end = RunRenderer(launch);
    // Whether it waits on bytes the renderer never read or on an open the renderer never made.
    kill(feeder, SIGKILL);
    waitpid(feeder, nullptr, 0);
    return end;
}

// A sound file's format and its samples, interleaved.
std::pair<int, std::vector<double>> Sound(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file) {
        return {};
    }
    std::vector<double> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_double(file, samples.data(), info.frames);
    sf_close(file);
    return {info.format, samples};
}

// An input that ends before its header or stream says, whose decoder gives up, or that holds no audio, is refused
// whatever the output's format, with one line in the renderer's words, and the run leaves the folder as it was: no
// output, no state, an earlier output untouched. Whole files render whole, including those whose length the
// container only lets a reader estimate or a streaming writer left as a placeholder, and so do the renders of them.
// A Wave64 whose header names its encoding by a sub-format is read as that encoding, or refused with the reason.
TEST_F(RenderInput, AnInputCutShortDamagedOrEmptyIsRefusedAndAWholeOneRendersWhole)
{
    const std::string wav = WriteSine("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string flac = WriteSine("whole.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string aiff = WriteSine("whole.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    const std::string w64 = WriteSine("whole.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT);
    const std::string rf64 = WriteSine("whole.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    const std::string au = WriteSine("whole.au", SF_FORMAT_AU | SF_FORMAT_PCM_16);
    const std::string caf = WriteSine("whole.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    const std::string alac = WriteSine("whole-alac.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16);
    const std::string mp3 = WriteSine("whole.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const std::string ogg = WriteSine("whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    WriteSine("empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0);
    // Headerless: libsndfile takes them by their names, at the rate each is made for.
    WriteSine("headerless.gsm", SF_FORMAT_RAW | SF_FORMAT_GSM610);
    WriteSine("headerless.vox", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM);
    for (const char* name : {"cut.wav", "cut.flac", "cut.aiff", "cut.w64", "cut.rf64", "cut.au", "cut.mp3"}) {
        const std::string whole = Bytes("whole" + fs::path(name).extension().string());
        Store(name, whole.substr(0, whole.size() / 2));
    }
    // The block codecs: libsndfile decodes a cut block as if it were whole.
    for (const auto& [name, encoding] : {std::pair{"ima.wav", SF_FORMAT_IMA_ADPCM},
                                         std::pair{"ms.wav", SF_FORMAT_MS_ADPCM},
                                         std::pair{"gsm.wav", SF_FORMAT_GSM610}}) {
        const std::string whole = WriteSine(std::string("whole-") + name, SF_FORMAT_WAV | encoding);
        Store(std::string("cut-") + name, whole.substr(0, whole.size() - 100));
    }
    // A CAF cut in half is one libsndfile refuses itself.
    Store("cut.caf", caf.substr(0, caf.size() - 100));
    Store("cut-alac.caf", alac.substr(0, alac.size() - 100));
    std::string damaged = flac;
    const size_t audio = FlacAudioStart(flac);
    damaged.replace(audio + (flac.size() - audio) / 3, (flac.size() - audio) / 5, (flac.size() - audio) / 5, '\x55');
    Store("damaged.flac", damaged);
    // As a live encoder leaves it: the stream information says nothing of the length, and no audio follows.
    std::string empty = flac.substr(0, audio);
    empty[8 + 13] = static_cast<char>(empty[8 + 13] & 0xF0);  // the 36-bit count of samples
    std::fill(empty.begin() + 8 + 14, empty.begin() + 8 + 18, '\0');
    Store("empty.flac", empty);
    Store("cut-in-its-header.flac", flac.substr(0, 60));  // within the metadata behind the stream information

    // The sizes that writers into a pipe leave where the length goes, in a whole file: the WAV's "RIFF" size at 4
    // and "data" size at 40, behind a 44-byte header.
    const auto withDataSize = [&](uint32_t size) { return Patched(Patched(wav, 40, size, 4), 4, size + 36, 4); };
    Store("sox.wav", withDataSize(0x7FFFF000));
    Store("arecord.wav", withDataSize(0x80000000));
    Store("lame.wav", withDataSize(0x7FFFFFFF));
    // Not a writer's placeholder but a length, of 1,073,739,775 frames.
    Store("near-placeholder.wav", withDataSize(0x7FFFEFFE));
    // sox's AIFF states 2^31 - 2^24 bytes in whole frames; ffmpeg's Wave64 a size no disk holds.
    const size_t frameCount = aiff.find("COMM") + 8 + 2;
    Store("sox.aiff", Patched(aiff, frameCount, 0x7F000000 / 3, 4, true));
    const size_t dataSize = w64.find(std::string("data\xF3\xAC\xD3\x11", 8)) + 16;
    Store("ffmpeg.w64", Patched(w64, dataSize, 0x7FFFFFFFFFFFFFFF, 8));

    // MP3s: the first frame holds the length.
    const size_t lengthFrame = Mp3FrameLength(mp3);
    ASSERT_TRUE(mp3.find("Xing") < lengthFrame || mp3.find("Info") < lengthFrame);
    // Without it, a decoder can only estimate the length from the size.
    const std::string unannounced = mp3.substr(lengthFrame);
    Store("unannounced.mp3", unannounced);
    const sf_count_t unannouncedFrames = WholeMp3Frames(unannounced, 0);
    const std::string cutUnannounced = unannounced.substr(0, unannounced.size() / 2 + 7);  // within a frame
    Store("cut-unannounced.mp3", cutUnannounced);
    const sf_count_t cutUnannouncedFrames = WholeMp3Frames(cutUnannounced, 0);
    // Bytes before the first frame other than a plain ID3 tag, as captures and taggers leave them: zeros, padding
    // behind a tag, a tag's footer.
    Store("zeros-first.mp3", std::string(1000, '\0') + mp3);
    Store("padded-tag.mp3", Id3Tag('\3', false) + std::string(500, '\0') + mp3);
    Store("tag-with-footer.mp3", Id3Tag('\4', true) + mp3);
    // A capture that starts within a frame, at bytes that look like the start of one at another rate and channel
    // count: only a look at where the next frame would be shows them for what they are.
    std::vector<double> stereo(2 * kFrames);
    for (size_t i = 0; i < stereo.size(); ++i) {
        stereo[i] = 0.5 * std::sin(0.05 * static_cast<double>(i / 2));
    }
    WriteSound(Path("stereo.mp3"), stereo, 2, kRate, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const std::string stereoMp3 = Bytes("stereo.mp3");
    const size_t firstAudio = Mp3FrameLength(stereoMp3), intoIt = 83;
    const std::string midFrame = stereoMp3.substr(firstAudio + intoIt);
    Store("mid-frame.mp3", midFrame);
    const sf_count_t midFrameFrames = WholeMp3Frames(midFrame, Mp3FrameLength(stereoMp3, firstAudio) - intoIt);
    // Bytes that hold no frame, more of them than a decoder looks through for the next.
    std::string damagedMp3 = unannounced;
    damagedMp3.replace(unannounced.size() / 3, 2000, 2000, '\x55');
    Store("damaged.mp3", damagedMp3);
    Store("header-only.mp3", mp3.substr(0, lengthFrame));
    // Joined with cat: the first part's length header states only the first part.
    Store("joined.mp3", mp3 + mp3);
    std::vector<double> sine(kFrames / 2);
    WriteSound(Path("half-rate.mp3"), sine, 1, kRate / 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    Store("joined-rates.mp3", mp3 + Bytes("half-rate.mp3"));
    Store("joined.ogg", ogg + ogg);
    // MP3 frames in a WAV, as ffmpeg wraps them: format tag 0x0055 with the layer III fields behind it, the frames
    // encoded in a 'fact' chunk, and no length header among the frames, so that a decoder can only estimate the
    // length from the first frame's bitrate, here far short of the whole.
    const std::string mp3Format = LittleEndian(0x0055, 2) + LittleEndian(1, 2) + LittleEndian(kRate, 4) +
                                  LittleEndian(0, 4) + LittleEndian(1152, 2) + LittleEndian(0, 2) +
                                  LittleEndian(12, 2) + LittleEndian(1, 2) + LittleEndian(2, 4) +
                                  LittleEndian(1152, 2) + LittleEndian(1, 2) + LittleEndian(1393, 2);
    const std::string mp3InWav =
        RiffWave({{"fmt ", mp3Format}, {"fact", LittleEndian(kFrames, 4)}, {"data", unannounced}});
    Store("mp3-in.wav", mp3InWav);
    // Bytes after the audio that are no MPEG audio, more of them than a decoder looks through for the next frame.
    Store("mp3-in-then-more.wav", RiffWave({{"fmt ", mp3Format}, {"fact", LittleEndian(kFrames, 4)},
                                            {"data", unannounced}, {"junk", std::string(2000, '\x55')}}));
    // A size of 0: not known.
    Store("mp3-in-unknown-size.wav", Patched(mp3InWav, mp3InWav.find("data") + 4, 0, 4));

    // Wave64 whose format chunk names its encoding by a sub-format: the same audio as with the plain tag.
    const struct {
        const char* name;
        int encoding;
        uint16_t tag;
    } wave64Encodings[] = {
        {"float", SF_FORMAT_FLOAT, 3}, {"double", SF_FORMAT_DOUBLE, 3}, {"pcm16", SF_FORMAT_PCM_16, 1},
        {"pcm24", SF_FORMAT_PCM_24, 1}, {"pcm32", SF_FORMAT_PCM_32, 1}, {"alaw", SF_FORMAT_ALAW, 6},
        {"ulaw", SF_FORMAT_ULAW, 7},
    };
    for (const auto& [name, encoding, tag] : wave64Encodings) {
        const std::string plain = WriteSine(std::string("plain-") + name + ".w64", SF_FORMAT_W64 | encoding);
        Store(std::string("extensible-") + name + ".w64", ExtensibleWave64(plain, SubFormat(tag)));
    }
    const std::string extensibleFloat = Bytes("extensible-float.w64");
    // As ffmpeg writes it into a pipe: sizes of the whole file and of the audio that no disk holds.
    Store("ffmpeg-extensible.w64",
          Patched(Patched(extensibleFloat, 16, ~uint64_t{0}, 8),
                  extensibleFloat.find(std::string("data\xF3\xAC\xD3\x11", 8)) + 16, 0x7FFFFFFFFFFFFFFF, 8));
    Store("cut-extensible-float.w64", extensibleFloat.substr(0, extensibleFloat.size() / 2));
    Store("cut-in-its-header.w64", extensibleFloat.substr(0, 100));  // within the format chunk, before the GUID ends
    // Float as ambisonic B-format names it: the tag, then a GUID of its own.
    const std::string ambisonicFloat("\3\0\0\0\x21\x07\xD3\x11\x86\x44\xC8\xC1\xCA\0\0\0", 16);
    Store("extensible-ambisonic.w64", ExtensibleWave64(Bytes("plain-float.w64"), ambisonicFloat));
    Store("extensible-ms-adpcm.w64", ExtensibleWave64(Bytes("plain-pcm16.w64"), SubFormat(0x0002)));
    Store("extensible-float24.w64", ExtensibleWave64(Bytes("plain-pcm24.w64"), SubFormat(3)));
    Store("extensible-unknown.w64", ExtensibleWave64(Bytes("plain-float.w64"), std::string(16, '\x5A')));
    ASSERT_EQ(mkfifo(Path("piped.w64").c_str(), 0600), 0);

    const std::string ofTheSecond = " of 44100 frames could be read";
    const std::string halfTheWav = std::to_string((wav.size() / 2 - 44) / 2);  // behind a 44-byte header
    constexpr sf_count_t kMany = std::numeric_limits<sf_count_t>::max();
    struct Case {
        const char* in;
        std::string refusal;  // the error's start; none for a file that renders
        std::string refusalEnd;
        sf_count_t fewestFrames = 0, mostFrames = 0;  // rendered
        std::vector<const char*> outputs{"out.wav"};
        const char* sameAs = nullptr;  // the input whose render this one's must equal, sample for sample
        const char* pipedFrom = nullptr;  // the file whose bytes reach the input, a named pipe
    };
    const auto renders = [](const char* in, sf_count_t fewest, sf_count_t most) {
        return Case{in, "", "", fewest, most};
    };
    const auto cutShort = [&](const char* in, const std::string& start, const std::string& end) {
        return Case{in, Path(in) + " is cut short or damaged: " + start, end};
    };
    const auto unreadable = [&](const char* in, const std::string& why) {
        return Case{in, "cannot read " + Path(in) + ": " + why, ""};
    };
    const auto readsAs = [](const char* in, const char* plain) {
        return Case{in, "", "", kFrames, kFrames, {"out.wav"}, plain};
    };
    const std::string fromAFileOnly =
        "its Wave64 header names its encoding by a sub-format (IEEE float), which is read only from a file, not from "
        "a pipe";
    const auto piped = [](Case c, const char* from) {
        c.pipedFrom = from;
        return c;
    };
    // Whatever the output's encoder, a refused input leaves nothing and a render reads back whole.
    const auto intoEveryFormat = [](Case c) {
        c.outputs = {"out.wav", "out.flac", "out.mp3"};
        return c;
    };
    const Case cases[] = {
        intoEveryFormat(renders("whole.wav", kFrames, kFrames)),
        intoEveryFormat(renders("whole.flac", kFrames, kFrames)),
        intoEveryFormat(renders("whole.mp3", kFrames, kFrames)),
        intoEveryFormat(renders("whole.ogg", kFrames, kFrames)),
        // The whole second and the decoder's padding, where no header bounds it.
        intoEveryFormat(renders("unannounced.mp3", kFrames + 1, kMany)),
        renders("sox.wav", kFrames, kFrames),
        renders("arecord.wav", kFrames, kFrames),
        renders("lame.wav", kFrames, kFrames),
        renders("sox.aiff", kFrames, kFrames),
        renders("ffmpeg.w64", kFrames, kFrames),
        // Every whole frame, and no more than there are.
        renders("cut-unannounced.mp3", cutUnannouncedFrames, cutUnannouncedFrames),
        renders("mid-frame.mp3", midFrameFrames, midFrameFrames),
        renders("zeros-first.mp3", kFrames, kFrames),
        renders("padded-tag.mp3", kFrames, kFrames),
        renders("tag-with-footer.mp3", kFrames, kFrames),
        renders("joined.mp3", 2 * kFrames, kMany),
        // As far as the decoder goes, in the audio's chunk.
        renders("mp3-in.wav", unannouncedFrames, unannouncedFrames),
        renders("mp3-in-then-more.wav", unannouncedFrames, unannouncedFrames),
        renders("mp3-in-unknown-size.wav", unannouncedFrames, unannouncedFrames),
        readsAs("extensible-float.w64", "plain-float.w64"),
        readsAs("extensible-double.w64", "plain-double.w64"),
        readsAs("extensible-pcm16.w64", "plain-pcm16.w64"),
        readsAs("extensible-pcm24.w64", "plain-pcm24.w64"),
        readsAs("extensible-pcm32.w64", "plain-pcm32.w64"),
        readsAs("extensible-alaw.w64", "plain-alaw.w64"),
        readsAs("extensible-ulaw.w64", "plain-ulaw.w64"),
        readsAs("extensible-ambisonic.w64", "plain-float.w64"),
        readsAs("ffmpeg-extensible.w64", "plain-float.w64"),
        piped(readsAs("piped.w64", "plain-pcm24.w64"), "extensible-pcm24.w64"),
        // Whole blocks of 160 frames at 8000 Hz, and two frames a byte at 8000 Hz.
        renders("headerless.gsm", 44160, 44160),
        renders("headerless.vox", kFrames, kFrames),
        intoEveryFormat(cutShort("cut.wav", halfTheWav + ofTheSecond, "")),
        intoEveryFormat(cutShort("cut.aiff", "", ofTheSecond)),
        intoEveryFormat(cutShort("cut.w64", "", ofTheSecond)),
        intoEveryFormat(cutShort("cut.rf64", "", ofTheSecond)),
        cutShort("cut-extensible-float.w64", "", ofTheSecond),
        intoEveryFormat(cutShort("cut.au", "", ofTheSecond)),
        cutShort("cut.caf", "", ofTheSecond),
        cutShort("cut-alac.caf", "", ofTheSecond),
        cutShort("cut-ima.wav", "", " frames could be read"),
        cutShort("cut-ms.wav", "", " frames could be read"),
        cutShort("cut-gsm.wav", "", " frames could be read"),
        cutShort("near-placeholder.wav", "44100 of 1073739775 frames could be read", ""),
        intoEveryFormat(cutShort("cut.flac", "", ofTheSecond)),
        intoEveryFormat(cutShort("damaged.flac", "", ofTheSecond)),
        intoEveryFormat(cutShort("cut.mp3", "", ofTheSecond)),
        cutShort("damaged.mp3", "bytes between its frames are no MPEG audio", ""),
        cutShort("joined-rates.mp3", "its sample rate or channel count changes partway", ""),
        unreadable("header-only.mp3", "it holds no MPEG audio frame"),
        unreadable("cut-in-its-header.flac", "unknown error in flac decoder"),  // the library's reason, bare
        unreadable("joined.ogg", "it holds several Ogg streams one after another"),
        unreadable("extensible-ms-adpcm.w64", "its Wave64 header names an unsupported encoding: sub-format 0x0002"),
        unreadable("extensible-float24.w64", "its Wave64 header names an unsupported encoding: 24-bit float"),
        unreadable("cut-in-its-header.w64", "its Wave64 format chunk ends before the sub-format it announces"),
        unreadable("extensible-unknown.w64",
                   "its Wave64 header names an unsupported encoding: an unknown sub-format GUID"),
        // A pipe cannot be read twice, so the header cannot be put right before the library reads it.
        piped(unreadable("piped.w64", fromAFileOnly), "extensible-float.w64"),
        piped(unreadable("piped.w64", fromAFileOnly), "extensible-double.w64"),  // which the library refuses
        intoEveryFormat(Case{"empty.flac", Path("empty.flac") + " holds no audio", ""}),
        intoEveryFormat(Case{"empty.wav", Path("empty.wav") + " holds no audio", ""}),
    };
    for (const Case& c : cases) {
        for (const char* out : c.outputs) {
            SCOPED_TRACE(std::string(c.in) + " -> " + out);
            Store(out, "earlier result");
            const auto before = Entries();
            RendererLaunch launch{{Path(c.in), Path(out), "--state-out", Path("out.state")}};
            launch.outputDiscarded = true;
            const RendererEnd end = c.pipedFrom ? RunFeedingPipe(launch, Path(c.in), Bytes(c.pipedFrom))
                                                : RunRenderer(launch);
            if (c.refusal.empty()) {
                const bool rendered = WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
                EXPECT_TRUE(rendered) << end.printed;
                EXPECT_EQ(end.printed, "");  // no decoder's warnings
                if (!rendered) {
                    continue;
                }
                if (std::string(out) != "out.mp3") {
                    EXPECT_GE(FramesIn(Path(out)), c.fewestFrames);
                    EXPECT_LE(FramesIn(Path(out)), c.mostFrames);
                }
                if (c.sameAs) {
                    const RendererEnd plain = RunRenderer({{Path(c.sameAs), Path("plain.wav")}});
                    EXPECT_TRUE(WIFEXITED(plain.status) && WEXITSTATUS(plain.status) == 0) << plain.printed;
                    EXPECT_EQ(Sound(Path(out)), Sound(Path("plain.wav")));
                    fs::remove(Path("plain.wav"));
                }
                // What the renderer writes, it reads back whole.
                const RendererEnd again = RunRenderer({{Path(out), Path("again.wav")}});
                EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.printed;
                fs::remove(Path("out.state"));
                fs::remove(Path("again.wav"));
                continue;
            }
            EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 1) << end.printed;
            // One line, the renderer's own.
            EXPECT_EQ(end.printed.rfind("vardek-render: " + c.refusal, 0), 0u) << end.printed;
            EXPECT_EQ(std::count(end.printed.begin(), end.printed.end(), '\n'), 1) << end.printed;
            const std::string lineEnd = c.refusalEnd + "\n";
            EXPECT_TRUE(end.printed.size() >= lineEnd.size() &&
                        end.printed.compare(end.printed.size() - lineEnd.size(), lineEnd.size(), lineEnd) == 0)
                << end.printed;
            EXPECT_EQ(Entries(), before);
            EXPECT_EQ(Bytes(out), "earlier result");
        }
    }
}

}  // namespace
