// What the renderer's outputs keep and leave when it replaces a file, follows a link, meets a folder it may not
// write, a path it cannot resolve, a failing disk, a closed standard stream or a signal. Most cases run the
// renderer as a program: how it ends, and what it is started with, show only there.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/vardek-render/RenderOptions.h"
#include "host/vardek-render/Renderer.h"
#include "platform/framework/AtomicFile.h"
#include "platform/framework/HostSession.h"
#include "tests/host/RendererProcess.h"
#include "tests/host/SoundFixtures.h"
#include "tests/support/FileOwners.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

bool ExitedWith(const RendererEnd& end, int code)
{
    return WIFEXITED(end.status) && WEXITSTATUS(end.status) == code;
}

bool EndedBy(const RendererEnd& end, int signal)
{
    return WIFSIGNALED(end.status) && WTERMSIG(end.status) == signal;
}

// The frames of a sound file; -1 when it cannot be read as one.
long long Frames(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return -1;
    }
    sf_close(file);
    return info.frames;
}

bool RestoresAsAState(const std::string& bytes)
{
    return HostSession::Create()->RestoreState(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The renderer with a disk that fails as the given variable says (see FailingDisk.cpp).
std::vector<std::pair<std::string, std::string>> FailingDisk(const std::string& variable, const std::string& value)
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", VARDEK_FAILING_DISK_LIBRARY},
            {variable, value},
            // Under AddressSanitizer the preloaded library stands before its runtime, which is harmless here.
            {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0"}};
}

class RenderReplace : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder / name; }

    // A mono 16-bit sine of the given length.
    std::string WriteSignal(const std::string& name, double seconds)
    {
        std::vector<double> samples(static_cast<size_t>(seconds * 44100));
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = ((i / 4410) % 3 == 0 ? 0.9 : 0.1) * std::sin(0.05 * static_cast<double>(i));
        }
        WriteSound(Path(name), samples, 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        return Path(name);
    }

    // The names in the folder, or in one of its sub-folders, hidden ones included.
    std::set<std::string> Entries(const std::string& sub = "") const
    {
        const std::vector<std::string> names = FolderEntries(sub.empty() ? folder.path() : Path(sub));
        return {names.begin(), names.end()};
    }
    std::string Contents(const std::string& name) const { return ReadWholeFile(Path(name)); }

    ScratchFolder folder;
};

// ---- What a replaced file keeps ----

TEST_F(RenderReplace, AReplacedFileKeepsItsPermissionBitsOwnerAndGroup)
{
    const std::string in = WriteSignal("in.wav", 0.1);
    WriteWholeFile(Path("out.wav"), "earlier result");
    WriteWholeFile(Path("out.state"), "earlier state");
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
    } files[] = {{"out.wav", 0600, GivableOwner(65534), GivableGroup(65534)},
                 {"out.state", 0640, GivableOwner(0), GivableGroup(65534)}};
    for (const auto& file : files) {
        ASSERT_EQ(chown(Path(file.name).c_str(), file.owner, file.group), 0) << std::strerror(errno);
        ASSERT_EQ(chmod(Path(file.name).c_str(), file.mode), 0);
    }
    // A hard link is split off: it keeps the earlier file.
    fs::create_hard_link(Path("out.wav"), Path("linked.wav"));

    const RendererEnd end = RunRenderer({{in, Path("out.wav"), "--state-out", Path("out.state")}});
    ASSERT_TRUE(ExitedWith(end, 0)) << end.printed;
    for (const auto& file : files) {
        struct stat status {};
        ASSERT_EQ(stat(Path(file.name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, file.mode) << file.name;
        EXPECT_EQ(status.st_uid, file.owner) << file.name;
        EXPECT_EQ(status.st_gid, file.group) << file.name;
    }
    EXPECT_EQ(Frames(Path("out.wav")), 4410);
    EXPECT_TRUE(RestoresAsAState(Contents("out.state")));
    EXPECT_EQ(Contents("linked.wav"), "earlier result");
    EXPECT_EQ(Entries(), (std::set<std::string>{"in.wav", "out.wav", "out.state", "linked.wav"}));
}

// As editors that save atomically do: the file at the links' end is replaced, beside itself, and the links stay.
TEST_F(RenderReplace, AnOutputThatIsALinkIsWrittenAtTheLinksEnd)
{
    const std::string in = WriteSignal("in.wav", 0.1);
    fs::create_directory(Path("takes"));
    WriteWholeFile(Path("takes/take.wav"), "earlier result");
    fs::create_symlink("takes/take.wav", Path("out.wav"));
    // A chain of two links, the last one to a file not made yet.
    fs::create_symlink(Path("takes/take.state"), Path("state-link"));
    fs::create_symlink("state-link", Path("out.state"));

    const RendererEnd end = RunRenderer({{in, Path("out.wav"), "--state-out", Path("out.state")}});
    ASSERT_TRUE(ExitedWith(end, 0)) << end.printed;
    EXPECT_EQ(fs::read_symlink(Path("out.wav")), "takes/take.wav");
    EXPECT_EQ(fs::read_symlink(Path("out.state")), "state-link");
    EXPECT_EQ(fs::read_symlink(Path("state-link")), Path("takes/take.state"));
    EXPECT_EQ(Frames(Path("takes/take.wav")), 4410);
    EXPECT_TRUE(RestoresAsAState(Contents("takes/take.state")));
    EXPECT_EQ(Entries(), (std::set<std::string>{"in.wav", "takes", "out.wav", "out.state", "state-link"}));
    EXPECT_EQ(Entries("takes"), (std::set<std::string>{"take.wav", "take.state"}));
}

// ---- Folders it may not write and paths it cannot resolve ----

TEST_F(RenderReplace, AFolderThatTakesNoNewFileIsNamedAsSuch)
{
    // The files may be written, their folder may not: a replace needs a new file beside them.
    const std::string in = WriteSignal("in.wav", 0.1);
    fs::create_directory(Path("ro"));
    WriteWholeFile(Path("ro/out.wav"), "earlier result");
    WriteWholeFile(Path("ro/out.state"), "earlier state");
    ASSERT_EQ(chmod(Path("ro").c_str(), 0555), 0);
    const std::string refused = ": the folder " + Path("ro") + " cannot be written to: Permission denied\n";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{in, Path("ro/out.wav")}, "cannot write " + Path("ro/out.wav") + refused},
        {{in, Path("out.wav"), "--state-out", Path("ro/out.state")}, "cannot write " + Path("ro/out.state") + refused},
    };
    for (const auto& c : cases) {
        RendererLaunch launch{c.args};
        launch.permissionsApply = true;
        const RendererEnd end = RunRenderer(launch);
        EXPECT_TRUE(ExitedWith(end, 1)) << end.status << " " << end.printed;
        EXPECT_NE(end.printed.find(c.message), std::string::npos) << end.printed;
    }
    chmod(Path("ro").c_str(), 0755);
    EXPECT_EQ(Contents("ro/out.wav"), "earlier result");
    EXPECT_EQ(Contents("ro/out.state"), "earlier state");
    EXPECT_EQ(Entries(), (std::set<std::string>{"in.wav", "ro"}));
    EXPECT_EQ(Entries("ro"), (std::set<std::string>{"out.wav", "out.state"}));
}

// Two paths that cannot be resolved are not the same file: the run goes on to open them, and says why it cannot.
TEST_F(RenderReplace, PathsThatCannotBeResolvedAreNeverTheSameFile)
{
    const std::string in = WriteSignal("in.wav", 0.1);
    fs::create_directory(Path("locked"));
    fs::copy_file(in, Path("locked/in.wav"));
    ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
    fs::create_symlink("loop-b.state", Path("loop-a.wav"));
    fs::create_symlink("loop-a.wav", Path("loop-b.state"));
    const std::string longOut = Path(std::string(252, 'o') + ".wav");
    const std::string longState = Path(std::string(250, 's') + ".state");
    const struct {
        std::vector<std::string> args;
        std::string refusal, reason;
    } cases[] = {
        {{Path("locked/in.wav"), Path("locked/out.wav")}, "cannot read " + Path("locked/in.wav"), "Permission denied"},
        {{in, longOut, "--state-out", longState}, "cannot write " + longState, "File name too long"},
        {{in, Path("loop-a.wav"), "--state-out", Path("loop-b.state")}, "cannot write " + Path("loop-b.state"),
         "Too many levels of symbolic links"},
    };
    const auto before = Entries();
    for (const auto& c : cases) {
        RendererLaunch launch{c.args};
        launch.permissionsApply = true;
        const RendererEnd end = RunRenderer(launch);
        EXPECT_TRUE(ExitedWith(end, 1)) << end.status << " " << end.printed;
        EXPECT_NE(end.printed.find("vardek-render: " + c.refusal + ": "), std::string::npos) << end.printed;
        EXPECT_NE(end.printed.find(c.reason), std::string::npos) << end.printed;
        EXPECT_EQ(Entries(), before);
    }
    chmod(Path("locked").c_str(), 0755);
    EXPECT_EQ(Entries("locked"), std::set<std::string>{"in.wav"});
}

// ---- A failing disk ----

TEST_F(RenderReplace, AFailedFlushToDiskFailsTheRenderAndLeavesTheEarlierFiles)
{
    const std::string in = WriteSignal("in.wav", 0.1);
    WriteWholeFile(Path("out.wav"), "earlier result");
    WriteWholeFile(Path("out.state"), "earlier state");
    const auto before = Entries();
    RendererLaunch launch{{in, Path("out.wav"), "--state-out", Path("out.state")}};
    launch.environment = FailingDisk("VARDEK_FAILING_FSYNC", "1");
    const RendererEnd end = RunRenderer(launch);
    EXPECT_TRUE(ExitedWith(end, 1)) << end.status << " " << end.printed;
    EXPECT_NE(end.printed.find("cannot write " + Path("out.wav") + ": Input/output error\n"), std::string::npos)
        << end.printed;
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Contents("out.wav"), "earlier result");
    EXPECT_EQ(Contents("out.state"), "earlier state");
}

// The two files take their names one after the other: a failure between leaves the output new, the state as it was.
TEST_F(RenderReplace, AFailedSecondRenameLeavesTheOutputNewAndTheStateAsItWas)
{
    const std::string in = WriteSignal("in.wav", 0.1);
    WriteWholeFile(Path("out.wav"), "earlier result");
    WriteWholeFile(Path("out.state"), "earlier state");
    const auto before = Entries();
    RendererLaunch launch{{in, Path("out.wav"), "--state-out", Path("out.state")}};
    launch.environment = FailingDisk("VARDEK_FAILING_RENAME_ONTO", Path("out.state"));
    const RendererEnd end = RunRenderer(launch);
    EXPECT_TRUE(ExitedWith(end, 1)) << end.status << " " << end.printed;
    EXPECT_NE(end.printed.find("cannot write " + Path("out.state") + ": Input/output error\n"), std::string::npos)
        << end.printed;
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Frames(Path("out.wav")), 4410);
    EXPECT_EQ(Contents("out.state"), "earlier state");
}

// ---- Standard streams ----

// A file opened while standard output is closed would take its number, and the plug-in's report would land in it.
TEST_F(RenderReplace, ClosedStandardStreamsNeverBecomeAnOutput)
{
    const std::string in = WriteSignal("in.wav", 10.0);  // long enough for the models' report during the render
    const RendererEnd normal = RunRenderer({{in, Path("plain.wav"), "--state-out", Path("plain.state")}});
    ASSERT_TRUE(ExitedWith(normal, 0)) << normal.printed;
    ASSERT_NE(normal.printed.find("100% learned"), std::string::npos) << normal.printed;
    RendererLaunch launch{{in, Path("closed.wav"), "--state-out", Path("closed.state")}};
    launch.closedDescriptors = {STDIN_FILENO, STDOUT_FILENO};
    const RendererEnd closed = RunRenderer(launch);
    EXPECT_TRUE(ExitedWith(closed, 0)) << closed.status << " " << closed.printed;
    EXPECT_TRUE(Contents("closed.wav") == Contents("plain.wav"));
    EXPECT_EQ(Contents("closed.state"), Contents("plain.state"));
}

TEST_F(RenderReplace, AClosedStandardOutputEndsTheRenderBySigpipeLeavingNothing)
{
    // The models converge, and the plug-in prints its report, long before the file ends.
    const std::string in = WriteSignal("in.wav", 10.0);
    WriteWholeFile(Path("out.wav"), "earlier result");
    const auto before = Entries();
    RendererLaunch launch{{in, Path("out.wav"), "--state-out", Path("out.state")}};
    launch.outputClosed = true;
    const RendererEnd end = RunRenderer(launch);
    EXPECT_TRUE(EndedBy(end, SIGPIPE)) << end.status << " " << end.printed;
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Contents("out.wav"), "earlier result");
}

// Printed only once both files have their names, the summary's closed pipe ends the renderer with both complete.
TEST_F(RenderReplace, AClosedStandardOutputAtTheSummaryLeavesBothFilesWhole)
{
    const std::string in = WriteSignal("in.wav", 0.1);  // too short for the models to report during the render
    RendererLaunch launch{{in, Path("out.wav"), "--state-out", Path("out.state")}};
    launch.outputClosed = true;
    const RendererEnd end = RunRenderer(launch);
    EXPECT_TRUE(EndedBy(end, SIGPIPE)) << end.status << " " << end.printed;
    EXPECT_EQ(Frames(Path("out.wav")), 4410);
    EXPECT_TRUE(RestoresAsAState(Contents("out.state")));
    EXPECT_EQ(Entries(), (std::set<std::string>{"in.wav", "out.wav", "out.state"}));
}

// ---- Signals ----

// The render waits on a pipe for audio that is fed only in part, its two files begun.
class RenderSignals : public RenderReplace {
protected:
    void SetUp() override
    {
        WriteSignal("source.wav", 1.0);
        source = Contents("source.wav");
        ASSERT_EQ(mkfifo(Path("in.wav").c_str(), 0600), 0);
        WriteWholeFile(Path("out.wav"), "earlier result");
    }

    // Starts the renderer on the pipe with the first part of the source fed, and waits until both its files exist.
    pid_t StartWaiting(RendererLaunch launch, int& printedFd)
    {
        // Opened both ways, so that neither this nor the renderer's end of the pipe waits for the other.
        feed = open(Path("in.wav").c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(feed, 0);
        EXPECT_EQ(write(feed, source.data(), kFirstPart), static_cast<ssize_t>(kFirstPart));
        launch.args = {Path("in.wav"), Path("out.wav"), "--state-out", Path("out.state")};
        const pid_t child = StartRenderer(launch, printedFd);
        for (int waited = 0; waited < 10000 && Temporaries() < 2; ++waited) {
            usleep(1000);
        }
        EXPECT_EQ(Temporaries(), 2);
        return child;
    }

    long Temporaries() const
    {
        const auto names = Entries();
        return std::count_if(names.begin(), names.end(), [](const std::string& name) { return name[0] == '.'; });
    }

    static constexpr size_t kFirstPart = 32768;  // less than a pipe holds: never blocks
    std::string source;
    int feed = -1;
};

TEST_F(RenderSignals, EverySignalThatEndsTheRenderRemovesItsTemporaryFilesAndStillEndsIt)
{
    const auto before = Entries();
    for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGXCPU, SIGABRT, SIGSEGV, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(number));
        int printedFd = -1;
        const pid_t child = StartWaiting({}, printedFd);
        ASSERT_GT(child, 0);
        kill(child, number);
        const RendererEnd end = FinishRenderer(child, printedFd);
        close(feed);
        EXPECT_TRUE(EndedBy(end, number)) << end.status << " " << end.printed;
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(Contents("out.wav"), "earlier result");
    }
}

TEST_F(RenderSignals, StartedAsNohupStartsItAHangUpIsIgnoredAndTheRenderFinishes)
{
    RendererLaunch launch;
    launch.hangUpIgnored = true;
    int printedFd = -1;
    const pid_t child = StartWaiting(launch, printedFd);
    ASSERT_GT(child, 0);
    kill(child, SIGHUP);
    // The rest without ever blocking: a renderer the signal ended reads no more of it.
    fcntl(feed, F_SETFL, O_NONBLOCK);
    for (size_t fed = kFirstPart, waited = 0; fed < source.size() && waited < 10000; ++waited) {
        const ssize_t written = write(feed, source.data() + fed, source.size() - fed);
        if (written > 0) {
            fed += static_cast<size_t>(written);
        } else {
            usleep(1000);
        }
    }
    close(feed);
    const RendererEnd end = FinishRenderer(child, printedFd);
    EXPECT_TRUE(ExitedWith(end, 0)) << end.status << " " << end.printed;
    EXPECT_EQ(Frames(Path("out.wav")), 44100);
    EXPECT_TRUE(RestoresAsAState(Contents("out.state")));
}

// ---- Links planted where the temporary files go ----

// Another user may plant links at the names the next temporary files would take, hoping to have a file of theirs
// written through them: each is skipped, never followed. In this process, whose next names a probe tells.
TEST_F(RenderReplace, ALinkPlantedWhereTheTemporaryFilesGoIsNeverFollowed)
{
    const std::string in = WriteSignal("in.wav", 0.1);
    WriteWholeFile(Path("victim.txt"), "keep me");
    std::string taken;
    {
        AtomicFile probe(Path("probe"));
        ASSERT_TRUE(probe.Create());
        const auto names = Entries();
        taken = *std::find_if(names.begin(), names.end(), [](const std::string& name) { return name[0] == '.'; });
    }
    const std::string prefix = taken.substr(0, taken.find_last_of('-') + 1);
    const unsigned next = std::stoul(taken.substr(prefix.size())) + 1;
    for (unsigned n = next; n < next + 10; ++n) {
        fs::create_symlink(Path("victim.txt"), Path(prefix + std::to_string(n)));
    }
    auto expected = Entries();
    std::string error;
    const auto options = ParseRenderOptions({in, Path("out.wav"), "--state-out", Path("out.state")}, error);
    ASSERT_TRUE(options) << error;
    testing::internal::CaptureStdout();
    const int result = Render(*options, error);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << error;
    EXPECT_EQ(Contents("victim.txt"), "keep me");
    expected.insert({"out.wav", "out.state"});
    EXPECT_EQ(Entries(), expected) << "the links stay as they were";
}

}  // namespace
