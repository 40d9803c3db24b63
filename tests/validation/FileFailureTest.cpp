// Presets and preferences where the file system refuses: a read-only folder, a full disk, a folder that vanished.
// Each save fails clearly (false, with the reason in errno), what was saved before is still there byte for byte,
// and no temporary file is left behind. Each case runs in a child process, which may mount its own small file
// systems where the machine allows it.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sstream>

#include "editor/EditorPreferences.h"
#include "editor/MessageTags.h"
#include "platform/framework/PresetFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/validation/ChildProcess.h"
#include "tests/validation/ValidationSupport.h"

namespace {

enum class Refusal { kReadOnlyFolder, kFullDiskFileSystem, kFileSizeLimit, kVanishedFolder };

// Collects failed checks as text, since a child's gtest failures would not reach the parent.
struct Checks {
    std::ostringstream failures;
    void Expect(bool holds, const std::string& what)
    {
        if (!holds) {
            failures << what << "\n";
        }
    }
};

// A tmpfs of the given size over folder, in the child's own mount table.
bool MountSmallFileSystem(const std::string& folder, const char* size)
{
    return EnterPrivateMounts() && mount("tmpfs", folder.c_str(), "tmpfs", 0, size) == 0;
}

void FillUntilFull(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string page(4096, 'x');
    while (fd >= 0 && write(fd, page.data(), page.size()) > 0) {
    }
    if (fd >= 0) {
        close(fd);
    }
}

// Makes writes in folder fail the given way; false when this machine cannot.
bool Refuse(Refusal refusal, const std::string& folder)
{
    switch (refusal) {
        case Refusal::kReadOnlyFolder:
            if (geteuid() != 0) {
                return chmod(folder.c_str(), 0555) == 0;
            }
            // Permissions do not stop root: a read-only view of the folder does.
            return EnterPrivateMounts() && mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        case Refusal::kFullDiskFileSystem:
            FillUntilFull(folder + "/filler");
            return true;
        case Refusal::kFileSizeLimit: {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4, 4};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        case Refusal::kVanishedFolder:
            std::filesystem::remove_all(folder);
            return true;
    }
    return false;
}

// Undoes the child's mount over the folder before the scratch folder is removed.
struct MountedFolder {
    std::string path;
    ~MountedFolder()
    {
        if (!path.empty()) {
            umount2(path.c_str(), MNT_DETACH);
        }
    }
};

// The failed checks (empty when all held), or nullopt when this machine cannot refuse writes that way.
std::optional<std::string> Scenario(Refusal refusal)
{
    Checks checks;
    ScratchSettingsRoot settings;
    const std::string folder = settings.folder();
    std::filesystem::create_directory(folder);
    MountedFolder mounted;
    if (refusal == Refusal::kFullDiskFileSystem) {
        if (!MountSmallFileSystem(folder, "size=512k")) {
            return std::nullopt;
        }
        mounted.path = folder;
    }

    auto session = StartedSession(48000.0, 512, 2);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    RunProgramme(*session, 2.5, 512, 48000.0);
    const std::string kept = folder + "/Kept.fxp";
    checks.Expect(SaveProgramAsFXP(plugin, kept), "the first preset saves");
    checks.Expect(WritePreferencesFile(folder, EditorPreferences{2}), "the first preferences save");
    const std::string keptBytes = ReadWholeFile(kept);
    const std::string keptPreferences = ReadWholeFile(folder + "/" + kPreferencesFileName);
    std::vector<std::string> before = refusal == Refusal::kVanishedFolder ? std::vector<std::string>{}
                                                                          : FolderEntries(folder);

    if (!Refuse(refusal, folder)) {
        return std::nullopt;
    }
    if (refusal == Refusal::kReadOnlyFolder && geteuid() == 0) {
        mounted.path = folder;
    }
    if (refusal == Refusal::kFullDiskFileSystem) {
        before = FolderEntries(folder);
    }
    session->SetParameter(kParamCompressionAmount, 0.9);  // the state now differs from the kept preset

    testing::internal::CaptureStdout();
    errno = 0;
    checks.Expect(!SaveProgramAsFXP(plugin, kept), "replacing a preset fails");
    const int replaceError = errno;
    checks.Expect(!SaveProgramAsFXP(plugin, folder + "/New.fxp"), "a new preset fails");
    checks.Expect(!WritePreferencesFile(folder, EditorPreferences{1}), "the preferences fail");
    plugin.OnMessageFromPage(kMsgTagSaveUserPreset, -1, 5, "Kept");  // the page's way, which must not crash
    const std::string printed = testing::internal::GetCapturedStdout();
    checks.Expect(replaceError != 0, "errno tells why");
    // (Under the size limit the captured output itself is cut short.)
    checks.Expect(refusal == Refusal::kFileSizeLimit ||
                      printed.find("Error " + std::to_string(replaceError)) != std::string::npos,
                  "the failure is printed: " + printed);

    if (refusal == Refusal::kVanishedFolder) {
        const bool clean = !std::filesystem::exists(folder) || FolderEntries(folder).empty();
        checks.Expect(clean, "nothing but an empty folder after the vanished one");
        return checks.failures.str();
    }
    checks.Expect(ReadWholeFile(kept) == keptBytes, "the kept preset is unchanged");
    checks.Expect(ReadWholeFile(folder + "/" + kPreferencesFileName) == keptPreferences,
                  "the kept preferences are unchanged");
    std::vector<std::string> after = FolderEntries(folder);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    checks.Expect(after == before, "no temporary or partial file is left");
    // What was kept still loads.
    session->SetParameter(kParamCompressionAmount, 0.1);
    checks.Expect(LoadProgramFromFXP(plugin, kept), "the kept preset loads");
    checks.Expect(ReadPreferencesFile(folder).dark == 2, "the kept preferences load");
    return checks.failures.str();
}

class FileRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(FileRefusals, SavesFailClearlyAndLoseNothing)
{
    const ChildOutcome outcome = RunInChild([] {
        const std::optional<std::string> failures = Scenario(GetParam());
        if (!failures) {
            _exit(kChildUnavailable);
        }
        return *failures;
    });
    if (outcome.kind == ChildOutcome::kUnavailable) {
        GTEST_SKIP() << "this machine does not allow it";
    }
    EXPECT_EQ(outcome.kind, ChildOutcome::kPassed) << outcome.text;
}

std::string RefusalName(const ::testing::TestParamInfo<Refusal>& info)
{
    const char* names[] = {"ReadOnlyFolder", "FullDiskFileSystem", "FileSizeLimit", "VanishedFolder"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Folders, FileRefusals,
                         ::testing::Values(Refusal::kReadOnlyFolder, Refusal::kFullDiskFileSystem,
                                           Refusal::kFileSizeLimit, Refusal::kVanishedFolder),
                         RefusalName);

}  // namespace
