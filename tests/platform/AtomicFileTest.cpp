/*
 * Exercises the atomic file writer in a scratch folder: WriteFileAtomically for a whole buffer in
 * one call, and the AtomicFile stream, driven through Create, Write, Finish and then Commit. Each
 * test checks that the target ends holding either its old contents or the complete new ones, that
 * no temporary stays in the folder, and that errno names the cause of a refusal. Permissions,
 * ownership, links at the path or at the temporary name, concurrent writers and ReadFileCapped's
 * size cap are covered as well.
 */
#include "platform/framework/AtomicFile.h"
#include "platform/framework/FileBytes.h"
#include "tests/support/FileOwners.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    ScratchFolder folder;
    const std::string path = folder / "preferences.json";
    WriteWholeFile(path, "old contents that are longer");
    // The new contents are shorter than the old, so any leftover tail would show in the read.
    ASSERT_TRUE(WriteFileAtomically(path, "new", 3));
    EXPECT_EQ(ReadWholeFile(path), "new");
    // Only the target remains: no temporary is left beside it.
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"preferences.json"});
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile) {
    // A file-size limit makes the write fail the way a full disk does, for root too.
    ScratchFolder folder;
    const std::string path = folder / "Bus.fxp";
    WriteWholeFile(path, "saved before");
    // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which would end the test process; with it
    // ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit tight = previous;
    // An 8-byte soft limit against the 100-byte text below.
    tight.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &tight);
    const std::string text(100, 'n');
    const bool written = WriteFileAtomically(path, text.data(), text.size());
    // Saved at once, before the setrlimit and signal calls below can overwrite errno.
    const int error = errno;
    // Limit and handler are restored before any check, so later writes in this process are not
    // capped.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadWholeFile(path), "saved before");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"Bus.fxp"});
}

TEST(AtomicFile, AMissingFolderIsNotCreated) {
    ScratchFolder folder;
    // A missing parent folder fails with ENOENT and leaves nothing behind.
    EXPECT_FALSE(WriteFileAtomically(folder / "gone/preferences.json", "x", 1));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(FolderEntries(folder.path()).empty());
}

TEST(AtomicFile, ConcurrentWritersNeverInterleave) {
    ScratchFolder folder;
    const std::string path = folder / "Bus.fxp";
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c', 'd'}) {
        // Four threads each write 20 times, each buffer 100000 copies of one letter; an ASSERT
        // here ends only this thread's lambda.
        writers.emplace_back([&path, c] {
            const std::string text(100000, c);
            for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteFileAtomically(path, text.data(), text.size()));
        });
    }
    for (auto& writer : writers) writer.join();
    const std::string result = ReadWholeFile(path);
    ASSERT_EQ(result.size(), 100000u);
    // Whichever writer finished last, the file must be all one letter, so no two writes mixed.
    EXPECT_EQ(result, std::string(100000, result[0]));
    EXPECT_EQ(FolderEntries(folder.path()).size(), 1u);
}

TEST(AtomicFile, AStreamTakesThePathOnlyWhenCommitted) {
    ScratchFolder folder;
    const std::string path = folder / "take.wav";
    WriteWholeFile(path, "earlier");
    {
        AtomicFile abandoned(path);
        ASSERT_TRUE(abandoned.Create());
        ASSERT_TRUE(abandoned.Write("half", 4));
        // The uncommitted temporary sits beside the target, making two entries; leaving scope
        // without Commit removes it.
        EXPECT_EQ(FolderEntries(folder.path()).size(), 2u);
    }
    EXPECT_EQ(ReadWholeFile(path), "earlier");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"take.wav"});
    AtomicFile whole(path);
    ASSERT_TRUE(whole.Create());
    ASSERT_TRUE(whole.Write("whole", 5));
    ASSERT_TRUE(whole.Finish());
    EXPECT_EQ(ReadWholeFile(path), "earlier") << "finished, not yet committed";
    ASSERT_TRUE(whole.Commit());
    EXPECT_EQ(ReadWholeFile(path), "whole");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"take.wav"});
}

// Learns the temporary-name pattern from a probe, then puts links to victim at the next ten names;
// the write must pass over them without writing through any.
TEST(AtomicFile, ALinkAtTheTemporaryNameIsSkippedNeverFollowed) {
    ScratchFolder folder;
    WriteWholeFile(folder / "victim", "keep me");
    // The names the next files of this process would take, each already a link to the victim.
    std::string taken;
    {
        AtomicFile probe(folder / "out");
        ASSERT_TRUE(probe.Create());
        for (const std::string& name : FolderEntries(folder.path())) {
            if (name != "victim") taken = name;
        }
    }
    // For a temporary named like x-7, the prefix is x- and the links take x-8 through x-17.
    const std::string prefix = taken.substr(0, taken.find_last_of('-') + 1);
    const unsigned next = std::stoul(taken.substr(prefix.size())) + 1;
    for (unsigned n = next; n < next + 10; ++n) {
        std::filesystem::create_symlink(folder / "victim", folder / (prefix + std::to_string(n)));
    }
    ASSERT_TRUE(WriteFileAtomically(folder / "out", "new", 3));
    EXPECT_EQ(ReadWholeFile(folder / "victim"), "keep me");
    EXPECT_EQ(ReadWholeFile(folder / "out"), "new");
    // Twelve entries: victim, out and the ten links.
    EXPECT_EQ(FolderEntries(folder.path()).size(), 12u) << "the links stay as they were";
}

TEST(AtomicFile, AFolderAtThePathIsRefusedBeforeAnythingIsWritten) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "out.wav");
    AtomicFile file(folder / "out.wav");
    // A folder at the path makes Create fail with EISDIR, and no temporary is made.
    EXPECT_FALSE(file.Create());
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"out.wav"});
}

TEST(AtomicFile, AReplacedFileKeepsItsPermissionBitsOwnerAndGroupAndANewOneTakesTheUsualMode) {
    ScratchFolder folder;
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
    } replaced[] = {{"private.fxp", 0600, GivableOwner(0), GivableGroup(0)},
                    {"shared.fxp", 0640, GivableOwner(65534), GivableGroup(65534)},
                    {"kept.fxp", 0444, GivableOwner(0), GivableGroup(65534)}};
    // Even the read-only 0444 file is replaced, and each file keeps its mode, owner and group.
    for (const auto& file : replaced) {
        const std::string path = folder / file.name;
        WriteWholeFile(path, "saved before");
        ASSERT_EQ(chown(path.c_str(), file.owner, file.group), 0) << std::strerror(errno);
        ASSERT_EQ(chmod(path.c_str(), file.mode), 0);
        ASSERT_TRUE(WriteFileAtomically(path, "new", 3)) << file.name;
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, file.mode) << file.name;
        EXPECT_EQ(status.st_uid, file.owner) << file.name;
        EXPECT_EQ(status.st_gid, file.group) << file.name;
        EXPECT_EQ(ReadWholeFile(path), "new");
    }
    // With umask 022 a new file comes out 0644, that is 0666 with the write bits for group and
    // others cleared.
    const mode_t mask = umask(022);
    const bool written = WriteFileAtomically(folder / "new.fxp", "new", 3);
    umask(mask);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(stat((folder / "new.fxp").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    // The three replaced files plus the new one, with no temporaries.
    EXPECT_EQ(FolderEntries(folder.path()).size(), 4u);
}

// As editors that save atomically do: the file at the end of the links is replaced, beside itself, and the links
// stay; a circle of links is refused.
TEST(AtomicFile, APathThatIsALinkIsWrittenAtTheLinksEnd) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "presets");
    WriteWholeFile(folder / "presets/Bus.fxp", "saved before");
    // A relative link resolves from the link's own folder, so chained leads through relative to
    // presets/Bus.fxp.
    std::filesystem::create_symlink("presets/Bus.fxp", folder / "relative");
    std::filesystem::create_symlink(folder / "relative", folder / "chained");
    std::filesystem::create_symlink("presets/New.fxp", folder / "dangling");
    std::filesystem::create_symlink("circle", folder / "circle");
    ASSERT_TRUE(WriteFileAtomically(folder / "chained", "new", 3));
    EXPECT_EQ(ReadWholeFile(folder / "presets/Bus.fxp"), "new");
    ASSERT_TRUE(WriteFileAtomically(folder / "dangling", "made", 4));
    EXPECT_EQ(ReadWholeFile(folder / "presets/New.fxp"), "made");
    // A link to itself never ends, so the write is refused with ELOOP.
    EXPECT_FALSE(WriteFileAtomically(folder / "circle", "x", 1));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(std::filesystem::read_symlink(folder / "relative"), "presets/Bus.fxp");
    EXPECT_EQ(std::filesystem::read_symlink(folder / "chained"), folder / "relative");
    EXPECT_EQ(std::filesystem::read_symlink(folder / "dangling"), "presets/New.fxp");
    // presets, relative, chained, dangling and circle; presets holds Bus.fxp and the New.fxp that
    // writing through the dangling link created.
    EXPECT_EQ(FolderEntries(folder.path()).size(), 5u);
    EXPECT_EQ(FolderEntries(folder / "presets").size(), 2u);
}

TEST(FileBytes, ReadsUpToTheCapAndRefusesMore) {
    ScratchFolder folder;
    WriteWholeFile(folder / "f", "12345");
    // A file of exactly the cap is read; one byte over it, a missing file or a folder gives no
    // value.
    EXPECT_EQ(ReadFileCapped(folder / "f", 5), (std::vector<std::uint8_t>{'1', '2', '3', '4', '5'}));
    EXPECT_FALSE(ReadFileCapped(folder / "f", 4));
    EXPECT_FALSE(ReadFileCapped(folder / "missing", 100));
    EXPECT_FALSE(ReadFileCapped(folder.path(), 100)) << "a folder";
}

}  // namespace
