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
        {"Drums v2.final", "Drums v2.final.fxp"},
        {"...", "....fxp"},
        {" Bus ", " Bus .fxp"},
        // the page's UTF-8, kept as it is: Café, Łódź, Bus€, 日本語, a four-byte character, U+00A0 (the first after
        // the controls), and the last before the surrogates, U+FFFD and the last of all
        {"Caf\xc3\xa9", "Caf\xc3\xa9.fxp"},
        {"\xc5\x81\xc3\xb3" "d\xc5\xba", "\xc5\x81\xc3\xb3" "d\xc5\xba.fxp"},
        {"Bus\xe2\x82\xac", "Bus\xe2\x82\xac.fxp"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.fxp"},
        {"\xf0\x9f\xa5\x81 \xc2\xa0\xc2\xa9", "\xf0\x9f\xa5\x81 \xc2\xa0\xc2\xa9.fxp"},
        {"\xed\x9f\xbf\xef\xbf\xbd\xf4\x8f\xbf\xbf", "\xed\x9f\xbf\xef\xbf\xbd\xf4\x8f\xbf\xbf.fxp"},
        // the smallest of three and of four bytes, and the first after the surrogates (U+0080, the smallest of two
        // bytes, is a control character)
        {"\xe0\xa0\x80", "\xe0\xa0\x80.fxp"},
        {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80.fxp"},
        {"\xee\x80\x80", "\xee\x80\x80.fxp"},
        {"CONSOLE", "CONSOLE.fxp"},
        {"COM10", "COM10.fxp"},
    };
    for (const auto& c : cases) EXPECT_EQ(UserPresetPath("/s/V", c.name), "/s/V/" + c.file) << c.name;
}

TEST(PresetPath, NamesThatAreNotPlainFileNamesNameNoPreset) {
    for (const std::string& name : std::vector<std::string>{"../x", "a/b", "a\\b", "/etc/passwd", ".", "..", "..\\..\\x", std::string("a\0b", 3),
                                   "", " ", "    ", "\xc2\xa0", "\xe2\x80\x80\xe2\x80\x8a", "\xe3\x80\x80 \xe2\x80\xaf",
                                   std::string("tab\there"), std::string("line\n"), std::string("del\x7f"),
                                   std::string("c1\xc2\x80"), std::string("c1\xc2\x85"), std::string("c1\xc2\x9f")}) {
        EXPECT_FALSE(UserPresetPath("/s/V", name)) << name;
    }
}

TEST(PresetPath, TextThatIsNotValidUtf8NamesNoPreset) {
    const struct { const char* what; std::string name; } cases[] = {
        {"a Latin-1 byte", "Caf\xe9"},
        {"a lone continuation byte", "a\x80"},
        {"a lead byte without its continuation", "a\xc3"},
        {"a sequence cut short at the end", "\xe2\x82"},
        {"a lead byte followed by ASCII", "\xe2x\xac"},
        {"an overlong slash", "\xc0\xaf"},
        {"an overlong two-byte form: U+007F", "\xc1\xbf"},
        {"an overlong three-byte form", "\xe0\x80\xaf"},
        {"an overlong three-byte form: U+07FF", "\xe0\x9f\xbf"},
        {"an overlong four-byte form", "\xf0\x80\x80\xaf"},
        {"an overlong four-byte form: U+FFFF", "\xf0\x8f\xbf\xbf"},
        {"the first surrogate", "\xed\xa0\x80"},
        {"the last surrogate", "\xed\xbf\xbf"},
        {"past U+10FFFF", "\xf4\x90\x80\x80"},
        {"a byte no sequence starts with", "\xf8\x88\x80\x80\x80"},
        {"0xFF", "\xff"},
    };
    for (const auto& c : cases) EXPECT_FALSE(UserPresetPath("/s/V", c.name)) << c.what;
}

TEST(PresetPath, WindowsReservedCharactersAndDeviceNamesOnlyInTheWindowsFlavour) {
    for (const std::string& name : std::vector<std::string>{"a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "CON", "con", "Nul", "AUX.x",
                                   "PRN ", "com1", "LPT9", "COM\xc2\xb9", "lpt\xc2\xb3.txt", "conin$", "CONOUT$"}) {
        EXPECT_EQ(UserPresetPath("/s/V", name).has_value(), !kWindowsFlavour) << name;
    }
}

TEST(UserPresetList, ListsFilesEndingInLowerCaseFxp) {
    ScratchFolder folder;
    for (const char* file : {"Drums.fxp", "Vocals.FXP", "notes.txt", "a.fxp.bak", "fxp", ".fxp", ".tmp-1-2"}) {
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
