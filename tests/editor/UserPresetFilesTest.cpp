#include "editor/PresetPath.h"
#include "editor/UserPresetList.h"
#include "platform/framework/SettingsFolder.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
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
                                   std::string("c1\xc2\x80"), std::string("c1\xc2\x85"), std::string("c1\xc2\x9f"),
                                   // invisible format characters only: U+200B, U+2060, a byte-order mark, U+200E,
                                   // a soft hyphen, and an emoji tag sequence without its emoji
                                   "\xe2\x80\x8b", "\xe2\x81\xa0", "\xef\xbb\xbf", "\xe2\x80\x8e", "\xc2\xad",
                                   "\xf3\xa0\x81\xa7\xf3\xa0\x81\xbf", " \xe2\x80\x8b\xc2\xa0\xe2\x81\xa0 ",
                                   // the rest of what Unicode ignores by default: a grapheme joiner, variation
                                   // selectors (U+FE0F, U+FE00, U+E0100, the Mongolian U+180B), the Khmer U+17B4,
                                   // the Hangul fillers U+3164, U+115F, U+1160, U+FFA0, an unassigned U+2065
                                   "\xcd\x8f", "\xef\xb8\x8f", "\xef\xb8\x80", "\xf3\xa0\x84\x80", "\xe1\xa0\x8b",
                                   "\xe1\x9e\xb4", "\xe3\x85\xa4", "\xe1\x85\x9f", "\xe1\x85\xa0", "\xef\xbe\xa0",
                                   "\xe2\x81\xa5", "\xe3\x85\xa4\xef\xb8\x8f \xcd\x8f"}) {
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

// " Bus", "Bus" and "Bus " would be three presets that look alike.
TEST(PresetPath, SavingDropsWhatShowsNothingAtTheEndsOfTheName) {
    const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
    // the black flag, the tags g b e n g and the cancel tag: the flag of England
    const std::string england = "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xa5\xf3\xa0\x81\xae"
                                "\xf3\xa0\x81\xa7\xf3\xa0\x81\xbf";
    const struct { std::string name; std::optional<std::string> preset; } cases[] = {
        {" Bus", "Bus"},
        {"Bus ", "Bus"},
        {"\t Bus\xc2\xa0\xe3\x80\x80\n", "Bus"},
        {"\xe2\x80\x8b" "Bus\xef\xbb\xbf", "Bus"},                     // U+200B, a byte-order mark
        {"\xe2\x80\x8e\xe2\x81\xa0" "Bus\xe2\x80\x8f\xc2\xad", "Bus"},  // U+200E, U+2060; U+200F, a soft hyphen
        {"Bus\xe2\x80\x8d", "Bus"},                                      // a joiner with nothing to join
        {"Bus\xf3\xa0\x81\xa7", "Bus"},                                  // a tag that closes no sequence
        {" Drum \xe2\x80\x8b Bus ", "Drum \xe2\x80\x8b Bus"},
        {"\xe2\x80\x8b " + family + " Kit \xe2\x81\xa0", family + " Kit"},
        {"Kit " + england + " ", "Kit " + england},
        {"\xd8\x80\xd9\xa1", "\xd8\x80\xd9\xa1"},  // an Arabic number sign is drawn over the digit after it
        {"\xe3\x85\xa4" "Bus\xef\xbe\xa0", "Bus"},                 // Hangul fillers U+3164, U+FFA0
        {"\xef\xb8\x8f" "Bus \xcd\x8f\xe1\x9e\xb4", "Bus"},       // U+FE0F; U+034F, U+17B4
        // a variation selector after a character picks its look (the emoji heart, not the text one); a second
        // selects nothing
        {"Kit \xe2\x9d\xa4\xef\xb8\x8f ", "Kit \xe2\x9d\xa4\xef\xb8\x8f"},
        {"Kit \xe2\x9d\xa4\xef\xb8\x8f\xef\xb8\x8f", "Kit \xe2\x9d\xa4\xef\xb8\x8f"},
        {"\xe8\x91\x9b\xf3\xa0\x84\x80", "\xe8\x91\x9b\xf3\xa0\x84\x80"},  // an ideograph's variant: U+845B U+E0100
        {"Bus \xef\xb8\x8f", "Bus"},
        {"\xe2\x80\x8b", std::nullopt},
        {" \xe2\x80\x8b\xc2\xa0\xe2\x81\xa0 ", std::nullopt},
        {"\xf3\xa0\x81\xa7\xf3\xa0\x81\xbf", std::nullopt},
        {" .. ", std::nullopt},
        {"\xe2\x80\x8b../x", std::nullopt},
        {"\xe2\x80\x8b" "Caf\xe9", std::nullopt},  // not UTF-8, whatever is around it
        {" a\x01" "b ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto expected = c.preset ? std::optional<std::string>("/s/V/" + *c.preset + ".fxp") : std::nullopt;
        EXPECT_EQ(UserPresetPathForSaving("/s/V", c.name), expected) << c.name;
    }
    EXPECT_EQ(UserPresetPath("/s/V", " Bus "), "/s/V/ Bus .fxp") << "a load takes the name as the list shows it";
}

TEST(PresetPath, WindowsReservedCharactersAndDeviceNamesOnlyInTheWindowsFlavour) {
    for (const std::string& name : std::vector<std::string>{"a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "CON", "con", "Nul", "AUX.x",
                                   "PRN ", "com1", "LPT9", "COM\xc2\xb9", "lpt\xc2\xb3.txt", "conin$", "CONOUT$"}) {
        EXPECT_EQ(UserPresetPath("/s/V", name).has_value(), !kWindowsFlavour) << name;
    }
}

TEST(UserPresetList, ListsFilesEndingInLowerCaseFxp) {
    ScratchFolder folder;
    for (const char* file : {"Drums.fxp", "Vocals.FXP", "notes.txt", "a.fxp.bak", "fxp", ".tmp-1-2"}) {
        WriteWholeFile(folder / file, "x");
    }
    std::filesystem::create_directory(folder / "Old.fxp");
    EXPECT_THAT(ScanUserPresetFolder(folder.path()), UnorderedElementsAre("Drums", "Old"));
}

// Older files may have any name: those that show nothing would be empty rows; every other name is listed exactly
// as the file has it, since loading it takes that name, in the folder's order.
TEST(UserPresetList, LeavesOutNamesThatShowNothingAndKeepsTheOthersAsTheyAre) {
    ScratchFolder folder;
    const std::vector<std::string> invisible = {"", " ", "\t", "\xe2\x80\x8b", "\xef\xbb\xbf\xe2\x81\xa0", "\xe2\x80\x8e ",
                                                "\xe3\x85\xa4", "\xef\xb8\x8f", "\xcd\x8f\xe1\x85\x9f"};
    const std::vector<std::string> shown = {" Bus", "Bus", "Bus ", "\xe2\x80\x8b" "Drums", "Caf\xe9",
                                            "\xe2\x9d\xa4\xef\xb8\x8f"};
    for (const auto& names : {invisible, shown}) {
        for (const std::string& name : names) WriteWholeFile(folder / (name + ".fxp"), "x");
    }
    std::vector<std::string> inFolderOrder;
    for (const std::string& file : FolderEntries(folder.path())) {
        const std::string name = file.substr(0, file.size() - 4);
        if (std::find(shown.begin(), shown.end(), name) != shown.end()) inFolderOrder.push_back(name);
    }
    EXPECT_EQ(ScanUserPresetFolder(folder.path()), inFolderOrder);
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
