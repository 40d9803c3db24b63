#include "editor/PresetPath.h"
#include "editor/UserPresetList.h"
#include "platform/framework/SettingsFolder.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace {

using ::testing::UnorderedElementsAre;

constexpr bool kWindowsFlavour =
#if VARDEK_FLAVOUR_WINDOWS
    true;
#else
    false;
#endif

TEST(SettingsFolder, ComesFromTheEnvironmentAndIsCreatedOneLevelDeep) {
    ScratchSettingsRoot settings;
    EXPECT_EQ(UserSettingsFolder("VardekTolvanic"), settings.folder());
    EnsureFolderExists(settings.folder());
    struct stat status {};
    ASSERT_EQ(stat(settings.folder().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EnsureFolderExists(settings.root() + "/a/b");
    EXPECT_FALSE(std::filesystem::exists(settings.root() + "/a"));
}

TEST(SettingsFolder, FallsBackToTheXdgConfigFolder) {
    const ScopedEnvironmentVariable noOverride("VARDEK_SETTINGS_DIR", std::nullopt);
    const ScopedEnvironmentVariable home("HOME", "/home/someone");
    {
        const ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", "/xdg/config");
        EXPECT_EQ(UserSettingsFolder("VardekTolvanic"), "/xdg/config/VardekTolvanic");
    }
    const ScopedEnvironmentVariable noXdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(UserSettingsFolder("VardekTolvanic"), "/home/someone/.config/VardekTolvanic");
}

TEST(PresetPath, PlainNamesBecomeFilesInTheFolder) {
    const struct { std::string name, file; } cases[] = {
        {"Bus", "Bus.fxp"},
        {"", ".fxp"},
        {"Drums v2.final", "Drums v2.final.fxp"},
        {"...", "....fxp"},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9.fxp"},  // the page's one byte per character, as UTF-8
        {"CONSOLE", "CONSOLE.fxp"},
        {"COM10", "COM10.fxp"},
    };
    for (const auto& c : cases) EXPECT_EQ(UserPresetPath("/s/V", c.name), "/s/V/" + c.file) << c.name;
}

TEST(PresetPath, NamesThatAreNotPlainFileNamesNameNoPreset) {
    for (const std::string& name : std::vector<std::string>{"../x", "a/b", "a\\b", "/etc/passwd", ".", "..", "..\\..\\x", std::string("a\0b", 3),
                                   std::string("tab\there"), std::string("line\n"), std::string("del\x7f"),
                                   std::string("c1\x85")}) {
        EXPECT_FALSE(UserPresetPath("/s/V", name)) << name;
    }
}

TEST(PresetPath, WindowsReservedCharactersAndDeviceNamesOnlyInTheWindowsFlavour) {
    for (const std::string& name : std::vector<std::string>{"a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "CON", "con", "Nul", "AUX.x",
                                   "PRN ", "com1", "LPT9", "COM\xb9", "conin$", "CONOUT$"}) {
        EXPECT_EQ(UserPresetPath("/s/V", name).has_value(), !kWindowsFlavour) << name;
    }
}

TEST(UserPresetList, ListsFilesEndingInLowerCaseFxp) {
    ScratchFolder folder;
    for (const char* file : {"Drums.fxp", "Vocals.FXP", "notes.txt", "a.fxp.bak", "fxp", ".fxp", "Bus.fxp.tmp-1-2"}) {
        WriteWholeFile(folder / file, "x");
    }
    std::filesystem::create_directory(folder / "Old.fxp");
    EXPECT_THAT(ScanUserPresetFolder(folder.path()), UnorderedElementsAre("Drums", "Old", ""));
}

TEST(UserPresetList, AMissingFolderIsCreatedAndListsNothing) {
    ScratchFolder root;
    EXPECT_TRUE(ScanUserPresetFolder(root / "VardekTolvanic").empty());
    EXPECT_TRUE(std::filesystem::is_directory(root / "VardekTolvanic"));
    EXPECT_TRUE(ScanUserPresetFolder(root / "no/such").empty());
}

TEST(UserPresetList, JsonIsCompactAndAlwaysValidUtf8) {
    EXPECT_EQ(UserPresetListJson({}), "[]");
    EXPECT_EQ(UserPresetListJson({"Bus", "", "a\"b", "\xc3\xa9t\xc3\xa9"}), "[\"Bus\",\"\",\"a\\\"b\",\"\xc3\xa9t\xc3\xa9\"]");
    EXPECT_EQ(UserPresetListJson({"x\xff" "y"}), "[\"x\xef\xbf\xbdy\"]");
}

}  // namespace
