#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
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

// The length of the MPEG-1 layer III frame at the start of mp3, at 44.1 kHz.
size_t Mp3FrameLength(const std::string& mp3)
{
    static const int kKilobits[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const auto flags = static_cast<uint8_t>(mp3[2]);
    return static_cast<size_t>(144000 * kKilobits[flags >> 4] / kRate + ((flags >> 1) & 1));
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

// An input that ends before its header or stream says, whose decoder gives up, or that holds no audio, is refused
// whatever the output's format, and the run leaves the folder as it was: no output, no state, an earlier output
// untouched. Whole files render whole, including those whose length the container only lets a reader estimate, and
// so do the renders of them.
TEST_F(RenderInput, AnInputCutShortDamagedOrEmptyIsRefusedAndAWholeOneRendersWhole)
{
    const std::string wav = WriteSine("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string flac = WriteSine("whole.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string aiff = WriteSine("whole.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    const std::string w64 = WriteSine("whole.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT);
    const std::string rf64 = WriteSine("whole.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    const std::string au = WriteSine("whole.au", SF_FORMAT_AU | SF_FORMAT_PCM_16);
    const std::string mp3 = WriteSine("whole.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    WriteSine("whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    WriteSine("empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0);
    for (const char* name : {"cut.wav", "cut.flac", "cut.aiff", "cut.w64", "cut.rf64", "cut.au", "cut.mp3"}) {
        const std::string whole = Bytes("whole" + fs::path(name).extension().string());
        Store(name, whole.substr(0, whole.size() / 2));
    }
    std::string damaged = flac;
    const size_t audio = FlacAudioStart(flac);
    damaged.replace(audio + (flac.size() - audio) / 3, (flac.size() - audio) / 5, (flac.size() - audio) / 5, '\x55');
    Store("damaged.flac", damaged);
    // As a live encoder leaves it: the stream information says nothing of the length, and no audio follows.
    std::string empty = flac.substr(0, audio);
    empty[8 + 13] = static_cast<char>(empty[8 + 13] & 0xF0);  // the 36-bit count of samples
    std::fill(empty.begin() + 8 + 14, empty.begin() + 8 + 18, '\0');
    Store("empty.flac", empty);
    // Without its first frame, which holds the length, a decoder can only estimate the length from the size.
    const size_t lengthFrame = Mp3FrameLength(mp3);
    ASSERT_TRUE(mp3.find("Xing") < lengthFrame || mp3.find("Info") < lengthFrame);
    Store("unannounced.mp3", mp3.substr(lengthFrame));

    const std::string cut = " is cut short or damaged: ";
    const std::string ofTheSecond = " of 44100 frames could be read";
    const std::string halfTheWav = std::to_string((wav.size() / 2 - 44) / 2);  // behind a 44-byte header
    struct Case {
        const char* in;
        std::string refusal;  // what follows the input's name in the error; none for a file that renders
        std::string refusalEnd;
        sf_count_t framesRendered;  // -1: the whole second and the decoder's padding, where no header bounds it
    };
    const Case cases[] = {
        {"whole.wav", "", "", kFrames},
        {"whole.flac", "", "", kFrames},
        {"whole.mp3", "", "", kFrames},
        {"whole.ogg", "", "", kFrames},
        {"unannounced.mp3", "", "", -1},
        {"cut.wav", cut + halfTheWav + ofTheSecond, "", 0},
        {"cut.aiff", cut, ofTheSecond, 0},
        {"cut.w64", cut, ofTheSecond, 0},
        {"cut.rf64", cut, ofTheSecond, 0},
        {"cut.au", cut, ofTheSecond, 0},
        {"cut.flac", cut, ofTheSecond, 0},
        {"damaged.flac", cut, ofTheSecond, 0},
        {"cut.mp3", cut, ofTheSecond, 0},
        {"empty.flac", " holds no audio", "", 0},
        {"empty.wav", " holds no audio", "", 0},
    };
    for (const Case& c : cases) {
        for (const char* out : {"out.wav", "out.flac", "out.mp3"}) {
            SCOPED_TRACE(std::string(c.in) + " -> " + out);
            Store(out, "earlier result");
            const auto before = Entries();
            const RendererEnd end = RunRenderer({{Path(c.in), Path(out), "--state-out", Path("out.state")}});
            if (c.refusal.empty()) {
                ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.printed;
                if (std::string(out) == "out.mp3") {
                } else if (c.framesRendered < 0) {
                    EXPECT_GT(FramesIn(Path(out)), kFrames);
                } else {
                    EXPECT_EQ(FramesIn(Path(out)), c.framesRendered);
                }
                // What the renderer writes, it reads back whole.
                const RendererEnd again = RunRenderer({{Path(out), Path("again.wav")}});
                EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.printed;
                fs::remove(Path("out.state"));
                fs::remove(Path("again.wav"));
                continue;
            }
            EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 1) << end.printed;
            const std::string message = "vardek-render: " + Path(c.in) + c.refusal;
            EXPECT_NE(end.printed.find(message), std::string::npos) << end.printed;  // behind a decoder's warnings
            EXPECT_EQ(end.printed.substr(end.printed.size() - c.refusalEnd.size() - 1), c.refusalEnd + "\n")
                << end.printed;
            EXPECT_EQ(Entries(), before);
            EXPECT_EQ(Bytes(out), "earlier result");
        }
    }
}

}  // namespace
