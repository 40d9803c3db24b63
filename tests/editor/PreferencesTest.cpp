/*
 * Checks how the editor's preferences are read from text and from a folder, and how they are
 * written back. PreferencesFromText builds an EditorPreferences from file text.
 * ReadPreferencesFile and WritePreferencesFile do the same for the preferences file inside a given
 * folder. Only the dark value is ever taken from or written to the text. Any text that cannot be
 * read falls back to 0.
 */
#include "editor/EditorPreferences.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

TEST(Preferences, FileTextsGiveTheTheme) {
    // Numbers are cut toward zero, so 1.9 gives 1 and -1.9 gives -1, and true and false give 1 and
    // 0. A value must fit a 32-bit int after that cut: 2147483647.9 becomes 2147483647, but
    // 2147483648.0 gives 0. Strings, null, arrays, objects, a missing key, comments, trailing text
    // and a cut-off object all give 0. Surrounding whitespace and the prefixed case are accepted.
    const struct { std::string text; int dark; } cases[] = {
        {R"({"dark":1})", 1},
        {R"({"dark":2})", 2},
        {R"({"dark":5})", 5},
        {R"({"dark":-3})", -3},
        {R"({"dark":true})", 1},
        {R"({"dark":false})", 0},
        {R"({"dark":1.9})", 1},
        {R"({"dark":-1.9})", -1},
        {R"({"tilt":3.5,"dbRange":-60,"dark":2,"other":[1]})", 2},
        {" \n{ \"dark\" : 2 }\n\t", 2},
        {"\xef\xbb\xbf{\"dark\":2}", 2},
        {R"({"dark":"2"})", 0},
        {R"({"dark":null})", 0},
        {R"({"dark":[2]})", 0},
        {R"({"dark":{"v":2}})", 0},
        {R"({"light":2})", 0},
        {R"([{"dark":2}])", 0},
        {"2", 0},
        {"", 0},
        {R"({"dark":2} trailing)", 0},
        {R"({"dark":2}{"dark":1})", 0},
        {"/* theme */ {\"dark\":2}", 0},
        {"{\"dark\":2 // dark\n}", 0},
        {R"({"dark":2)", 0},
        {R"({"dark":1e300})", 0},
        {R"({"dark":1e40})", 0},
        {R"({"dark":4294967298})", 0},
        {R"({"dark":-2147483649})", 0},
        {R"({"dark":2147483647})", 2147483647},
        {R"({"dark":2147483647.9})", 2147483647},
        {R"({"dark":2147483648.0})", 0},
        {R"({"dark":-2147483648})", INT32_MIN},
        {R"({"dark":-2147483648.9})", INT32_MIN},
        {R"({"dark":-2147483649.0})", 0},
        {R"({"dark":1e400})", 0},
    };
    for (const auto& c : cases) {
        const EditorPreferences preferences = PreferencesFromText(c.text);
        EXPECT_EQ(preferences.dark, c.dark) << c.text;
        // This holds even for the case whose text has tilt and dbRange keys, so reading never
        // takes them from the file.
        EXPECT_EQ(preferences.tilt, 0.0) << c.text;
        EXPECT_EQ(preferences.dbRange, -120) << c.text;
    }
}

// The old file is longer and has more keys. The result must be exactly the dark object, with no
// leftover tail, no old keys, and no tilt even though it was set to 9.0.
TEST(Preferences, WrittenFileIsExactlyTheThemeObject) {
    ScratchFolder folder;
    WriteWholeFile(folder / kPreferencesFileName, R"({"dark":1,"tilt":4.0,"somethingElse":"a much longer text"})");
    EditorPreferences preferences;
    preferences.dark = 2;
    preferences.tilt = 9.0;
    ASSERT_TRUE(WritePreferencesFile(folder.path(), preferences));
    EXPECT_EQ(ReadWholeFile(folder / kPreferencesFileName), R"({"dark":2})");
    preferences.dark = -7;
    ASSERT_TRUE(WritePreferencesFile(folder.path(), preferences));
    EXPECT_EQ(ReadPreferencesFile(folder.path()).dark, -7);
    // The write leaves no other file behind in the folder.
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{kPreferencesFileName});
}

// Reading from a missing folder, or from a folder whose file is missing or is a directory, gives
// the automatic theme 0. Writing into a missing folder fails without creating it.
TEST(Preferences, MissingFolderOrFileGivesTheAutomaticThemeAndCreatesNothing) {
    ScratchFolder root;
    const std::string gone = root / "VardekTolvanic";
    EXPECT_EQ(ReadPreferencesFile(gone).dark, 0);
    EditorPreferences dark;
    dark.dark = 2;
    EXPECT_FALSE(WritePreferencesFile(gone, dark));
    EXPECT_FALSE(std::filesystem::exists(gone));
    std::filesystem::create_directory(gone);
    EXPECT_EQ(ReadPreferencesFile(gone).dark, 0);
    std::filesystem::create_directory(gone + "/" + kPreferencesFileName);
    EXPECT_EQ(ReadPreferencesFile(gone).dark, 0) << "a folder where the file should be";
    EXPECT_FALSE(WritePreferencesFile(gone, dark));
}

}  // namespace
