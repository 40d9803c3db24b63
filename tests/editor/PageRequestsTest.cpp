/*
 * Drives the plug-in through the messages its editor page sends, and checks what reaches the host,
 * the page, the preset folder and the preferences file. Parameter and gesture messages are JSON
 * objects sent through DispatchPageMessage. Tagged requests carry a tag and a text through
 * SendPageMessage. Each test starts with the editor open and its startup scripts already taken, so
 * the recorded scripts hold only what the test causes. The preset and preferences cases also
 * inspect the files on disk, including what remains when a write fails or a name is refused.
 */
#include "editor/MessageTags.h"
#include "platform/framework/IPlugAPIBase.h"
#include "plugin/Parameters.h"
#include "tests/support/EditorSession.h"

#include <gmock/gmock.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

class PageRequests : public EditorSession {
protected:
    void SetUp() override
    {
        OpenEditor();
        webView.TakeScripts();
    }
    double Value(int idx) { return plugin().GetParam(idx)->Value(); }
    std::string PresetFile(const std::string& name) { return settings.folder() + "/" + name + ".fxp"; }
    // What the page shows after the framework's next idle tick (no audio yet, so only queued values).
    std::vector<std::string> ScriptsAfterIdleTick()
    {
        // With no audio running, the idle timer sends only the values already queued for the page.
        plugin().OnIdleTimer();
        return webView.TakeScripts();
    }
};

TEST_F(PageRequests, ParameterValuesFromThePageAreClampedAndReachTheHost)
{
    // Each value is normalised. The gain's 0.5 gives -7.5 over -30 to 15, and the type's 0.6 lands
    // on 1. The distortion's 1.7 is clamped to 1 and gives 100, and the bypass's -3 is clamped to
    // 0. The host is told the normalised value after clamping.
    const struct { std::string message; int idx; double value, toHost; } cases[] = {
        {R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})", kParamInputGain, -7.5, 0.5},
        {R"({"msg":"SPVFUI","paramIdx":2,"value":0.6})", kParamCompressionType, 1.0, 0.6},
        {R"({"msg":"SPVFUI","paramIdx":4,"value":1.7})", kParamDistortion, 100.0, 1.0},
        {R"({"msg":"SPVFUI","paramIdx":6,"value":-3})", kParamBypass, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        plugin().DispatchPageMessage(c.message);
        EXPECT_DOUBLE_EQ(Value(c.idx), c.value) << c.message;
        EXPECT_DOUBLE_EQ(plugin().GetLastValueReportedToHost(c.idx), c.toHost) << c.message;
    }
    EXPECT_DOUBLE_EQ(Value(kParamOutputGain), 7.5) << "the change handler ran: Link I/O followed the input gain";
    const long notices = plugin().NHostNotifications();
    // Ignored messages: a string index, indexes outside 0 to 6, text that is not JSON, a JSON
    // string, an array, and an object with no msg. None of them may notify the host or write to
    // the page.
    for (const char* ignored : {R"({"msg":"SPVFUI","paramIdx":"2","value":0.6})",
                                R"({"msg":"SPVFUI","paramIdx":9,"value":0.5})",
                                R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})", "not json", R"("kp32")", "[]", "{}"}) {
        plugin().DispatchPageMessage(ignored);
    }
    EXPECT_EQ(plugin().NHostNotifications(), notices);
    EXPECT_THAT(webView.scripts, IsEmpty());
}

TEST_F(PageRequests, GesturesTouchAndReleaseTheParameter)
{
    plugin().DispatchPageMessage(R"({"msg":"BPCFUI","paramIdx":3})");
    EXPECT_TRUE(plugin().IsParamTouched(kParamCompressionAmount));
    plugin().DispatchPageMessage(R"({"msg":"EPCFUI","paramIdx":3})");
    EXPECT_FALSE(plugin().IsParamTouched(kParamCompressionAmount));
    // A begin gesture for an index past the last parameter, or one with no index, touches nothing.
    plugin().DispatchPageMessage(R"({"msg":"BPCFUI","paramIdx":7})");
    plugin().DispatchPageMessage(R"({"msg":"BPCFUI"})");
    for (int i = 0; i < kNumParams; ++i) EXPECT_FALSE(plugin().IsParamTouched(i)) << i;
}

TEST_F(PageRequests, FactoryPresetEmptyRestoresDefaultsWithoutTellingTheHost)
{
    session->SetParameterReal(kParamInputGain, -12.0);
    session->SetParameterReal(kParamCompressionType, 2.0);
    session->SetParameterReal(kParamBypass, 1.0);
    webView.TakeScripts();
    const long notices = plugin().NHostNotifications();

    // Only the exact name "Empty" is accepted. Other capitalisation, an empty name or a trailing
    // space leave every value unchanged and send nothing to the page.
    for (const std::string wrongName : {"empty", "", "Empty "}) {
        SendPageMessage(kMsgTagLoadFactoryPreset, wrongName);
        EXPECT_DOUBLE_EQ(Value(kParamInputGain), -12.0) << wrongName;
    }
    EXPECT_THAT(webView.TakeScripts(), IsEmpty());

    SendPageMessage(kMsgTagLoadFactoryPreset, "Empty");
    // Defaults in parameter index order; the 1.0 for Link I/O is its on state.
    const double defaults[] = {0.0, 0.0, 0.0, 50.0, 0.0, 1.0, 0.0};
    for (int i = 0; i < kNumParams; ++i) EXPECT_DOUBLE_EQ(Value(i), defaults[i]) << i;
    // Values reach the page normalised, printed to six decimals: a gain of 0 gives 30 / 45 =
    // 0.666667, and an amount of 50 gives 49 / 99 = 0.494949.
    EXPECT_THAT(webView.TakeScripts(),
                ElementsAre("SPVFD(0, 0.666667)", "SPVFD(1, 0.666667)", "SPVFD(2, 0.000000)", "SPVFD(3, 0.494949)",
                            "SPVFD(4, 0.000000)", "SPVFD(5, 1.000000)", "SPVFD(6, 0.000000)"));
    // Restoring the factory defaults sends no notification to the host.
    EXPECT_EQ(plugin().NHostNotifications(), notices);
}

TEST_F(PageRequests, SaveListsThePresetAndLoadRestoresIt)
{
    session->SetParameterReal(kParamDistortion, 42.0);
    session->SetParameterReal(kParamCompressionType, 1.0);
    webView.TakeScripts();
    // A save answers with the updated list of user presets, sent to the page through SAMFD.
    SendPageMessage(kMsgTagSaveUserPreset, "Bus");
    EXPECT_TRUE(std::filesystem::is_regular_file(PresetFile("Bus")));
    EXPECT_THAT(webView.TakeScripts(), ElementsAre(R"(SAMFD(200, 13, "WyJCdXMiXQ=="))"));  // ["Bus"]

    session->SetParameterReal(kParamDistortion, 7.0);
    session->SetParameterReal(kParamCompressionType, 2.0);
    webView.TakeScripts();
    SendPageMessage(kMsgTagLoadUserPreset, "Bus");
    EXPECT_DOUBLE_EQ(Value(kParamDistortion), 42.0);
    EXPECT_DOUBLE_EQ(Value(kParamCompressionType), 1.0);
    // A load reaches the page only on the next idle tick: the seven values in index order,
    // followed by the three learning progress values. This order is what lets the test index shown
    // by parameter.
    const auto shown = ScriptsAfterIdleTick();
    ASSERT_EQ(shown.size(), 7u + 3u) << "every value, then the restored learning progress";
    // Distortion 42 of 100 gives 0.42, and type 1 in the range 0 to 2 gives 0.5.
    EXPECT_EQ(shown[kParamDistortion], "SPVFD(4, 0.420000)");
    EXPECT_EQ(shown[kParamCompressionType], "SPVFD(2, 0.500000)");
}

TEST_F(PageRequests, SavedFileOfAFreshInstanceHasTheGoldenBytes)
{
    // The expected file is 28 header bytes, a 28-byte name field holding "Empty" padded with
    // zeros, 16 more bytes, and then the state text. It is compared byte for byte.
    SendPageMessage(kMsgTagSaveUserPreset, "Golden");
    const std::string state =
        R"({"params":[{"name":"Input Gain","value":0.0},{"name":"Ouput Gain","value":0.0},)"
        R"({"name":"Compression Type","value":0.0},{"name":"Compresison Amount","value":50.0},)"
        R"({"name":"Distortion","value":0.0},{"name":"Link I/O","value":1.0},{"name":"Bypass","value":0.0}],)"
        R"("version":"1.0.2"})";
    // The length of the state text is pinned first, so a change to that text fails here and not
    // only in the byte comparison.
    ASSERT_EQ(state.size(), 277u);
    const std::string expected = std::string("CcnK\0\0\x01\x5d" "FPCh\0\0\0\x01" "OVL2\0\0\x27\x12" "\0\0\0\x07", 28) +
                                 std::string("Empty") + std::string(23, '\0') +
                                 std::string("\0\0\x01\x21" "tffp\0\0\x01\0" "\x15\x01\0\0", 16) + state;
    EXPECT_EQ(ReadWholeFile(PresetFile("Golden")), expected);
}

// Names that would leave the folder, and empty ones or those that show nothing, which would make a hidden ".fxp"
// or a row of nothing.
TEST_F(PageRequests, RefusedNamesWriteAndReadNothing)
{
    // Puts a folder and a file next to the presets folder, giving names that try to escape
    // something to reach. The file must keep its contents.
    std::filesystem::create_directories(settings.root() + "/x");
    WriteWholeFile(settings.root() + "/x.fxp", "outside");
    // Refused names: separators of either kind, dot names padded or not, a newline, empty and
    // blank names, and names made only of space-like or invisible characters.
    for (const std::string name : {"../x", "a\\b", "..", ".", " .. ", "a/b", "\n", "", " ", "   ", "\xc2\xa0",
                                   " \xe3\x80\x80 ", "\xe2\x80\x8b", "\xe2\x81\xa0", "\xef\xbb\xbf", "\xe2\x80\x8e"}) {
        SendPageMessage(kMsgTagSaveUserPreset, name);
        EXPECT_THAT(webView.TakeScripts(), ElementsAre(R"(SAMFD(200, 5, "W10="))")) << "the unchanged list";
        SendPageMessage(kMsgTagLoadUserPreset, name);
    }
    EXPECT_EQ(ReadWholeFile(settings.root() + "/x.fxp"), "outside");
    EXPECT_THAT(FolderEntries(settings.folder()), IsEmpty());
    EXPECT_THAT(ScriptsAfterIdleTick(), IsEmpty()) << "nothing was loaded";
}

// The folder holds file names of up to 255 bytes: every preset name whose file fits is saved and loads again. One
// that does not fit fails as a full disk does, and the presets already there stay as they were.
TEST_F(PageRequests, NamesUpToTheLongestFileTheFolderHoldsAreSaved)
{
    // An earlier preset whose bytes must survive every later save, including the one that fails.
    SendPageMessage(kMsgTagSaveUserPreset, "Bus");
    const std::string bus = ReadWholeFile(PresetFile("Bus"));
    std::string twoByteCharacters;
    for (int i = 0; i < 125; ++i) twoByteCharacters += "\xc3\xa9";
    const struct { std::string name; bool saved; } cases[] = {
        {twoByteCharacters, true},        // 250 bytes, 254 with ".fxp"
        {"x" + twoByteCharacters, true},  // 255 with ".fxp"
        {"xy" + twoByteCharacters, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        const auto before = FolderEntries(settings.folder());
        // The distortion is tied to the name's length, which marks the save that a later load
        // should restore. A 250-byte name stores 50 and a 251-byte name stores 51.
        session->SetParameterReal(kParamDistortion, static_cast<double>(c.name.size() % 100));
        webView.TakeScripts();
        testing::internal::CaptureStdout();
        SendPageMessage(kMsgTagSaveUserPreset, c.name);
        const std::string console = testing::internal::GetCapturedStdout();
        TaggedMessage list;
        ASSERT_TRUE(ParseTaggedMessage(webView.TakeScripts().at(0), list));
        // The list sent back grows by one entry only when the name was saved.
        EXPECT_EQ(nlohmann::json::parse(list.text).size(), before.size() + (c.saved ? 1 : 0));
        EXPECT_EQ(ReadWholeFile(PresetFile("Bus")), bus);
        if (c.saved) {
            EXPECT_EQ(console, "");
            EXPECT_TRUE(std::filesystem::is_regular_file(PresetFile(c.name)));
            EXPECT_NE(list.text.find(c.name), std::string::npos);
            session->SetParameterReal(kParamDistortion, 99.5);
            SendPageMessage(kMsgTagLoadUserPreset, c.name);
            EXPECT_DOUBLE_EQ(Value(kParamDistortion), static_cast<double>(c.name.size() % 100));
        } else {
            EXPECT_EQ(console, "Error 36 \n");  // ENAMETOOLONG
            EXPECT_THAT(FolderEntries(settings.folder()), UnorderedElementsAreArray(before)) << "no temporary left";
        }
    }
}

// Files that are no program of this plug-in, and sound programs whose state the plug-in refuses: the load fails
// and leaves every parameter, every model and the page as they were.
TEST_F(PageRequests, BrokenPresetFilesChangeNothing)
{
    SendPageMessage(kMsgTagSaveUserPreset, "Good");
    const std::string good = ReadWholeFile(PresetFile("Good"));
    session->SetParameterReal(kParamDistortion, 33.0);
    webView.TakeScripts();
    // The full state before the broken loads. It must come out identical afterwards, showing that
    // no parameter or model changed.
    const auto state = session->SaveState();
    // The program's chunk (behind the framework's magic and version at 60) replaced, its sizes kept true.
    const auto withState = [&](const std::string& chunk) {
        std::string file = good.substr(0, 68) + chunk;
        // Two big-endian 32-bit sizes are kept true: the file's length at offset 4, and the length
        // past offset 60 at offset 56. For example, a 100-byte chunk gives 168 and 108.
        for (const auto& [offset, size] : {std::pair{4, file.size()}, std::pair{56, file.size() - 60}}) {
            for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<char>(size >> (24 - 8 * i));
        }
        return file;
    };
    std::string brokenText = good.substr(68);
    // Replacing the first colon makes the state text invalid JSON.
    brokenText[brokenText.find(':')] = ';';
    // Seven eight-byte values with the second one out of range, so the reader finds neither a
    // state text nor a parameter block with every value in range.
    const std::string outOfRange = std::string(8, '\0') + std::string("\0\0\0\0\0\0\x59\x40", 8) +  // Ouput Gain 100
                                   std::string(40, '\0');
    // Files whose framing is empty, cut short, altered or claims an impossible chunk size,
    // followed by correctly framed files whose state the reader refuses.
    const struct { const char* name; std::string bytes; } files[] = {
        {"Empty", ""},
        {"Short", good.substr(0, 19)},
        {"HeaderOnly", good.substr(0, 60)},
        {"Truncated", good.substr(0, good.size() - 1)},
        {"OtherPlugin", good.substr(0, 16) + "ABCD" + good.substr(20)},
        {"Version2", good.substr(0, 15) + "\x02" + good.substr(16)},
        {"HugeChunk", good.substr(0, 56) + "\x7f\xff\xff\xff" + good.substr(60)},
        {"Garbage", std::string(4096, '\xa5')},
        {"BrokenText", withState(brokenText)},
        {"CutText", withState(good.substr(68, good.size() - 69))},
        {"RawOutOfRange", withState(outOfRange)},
    };
    for (const auto& file : files) {
        WriteWholeFile(PresetFile(file.name), file.bytes);
        SendPageMessage(kMsgTagLoadUserPreset, file.name);
        EXPECT_DOUBLE_EQ(Value(kParamDistortion), 33.0) << file.name;
    }
    // A folder carrying the preset's file name, and a name with no file behind it, must both fail
    // the same way.
    std::filesystem::create_directory(PresetFile("Folder"));
    SendPageMessage(kMsgTagLoadUserPreset, "Folder");
    SendPageMessage(kMsgTagLoadUserPreset, "Missing");
    EXPECT_DOUBLE_EQ(Value(kParamDistortion), 33.0);
    EXPECT_EQ(session->SaveState(), state);
    // Nothing reaches the page either: no values and no progress on the next tick.
    EXPECT_THAT(ScriptsAfterIdleTick(), IsEmpty());
}

TEST_F(PageRequests, AFailedSaveKeepsTheOldFileAndSaysSoOnTheConsole)
{
    SendPageMessage(kMsgTagSaveUserPreset, "Bus");
    const std::string before = ReadWholeFile(PresetFile("Bus"));
    session->SetParameterReal(kParamDistortion, 90.0);
    // Exceeding the file-size limit raises SIGXFSZ, which would end the test process. The signal
    // is ignored so that the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit tight = previous;
    tight.rlim_cur = 100;  // a full disk, for root too
    setrlimit(RLIMIT_FSIZE, &tight);
    testing::internal::CaptureStdout();
    SendPageMessage(kMsgTagSaveUserPreset, "Bus");
    const std::string console = testing::internal::GetCapturedStdout();
    // The limit and the handler are restored before any assertion, so a failed expectation cannot
    // leave them in force.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(console, "Error 27 \n");  // EFBIG
    EXPECT_EQ(ReadWholeFile(PresetFile("Bus")), before);
    // Only the old file remains; no temporary is left beside it.
    EXPECT_THAT(FolderEntries(settings.folder()), ElementsAre("Bus.fxp"));
}

TEST_F(PageRequests, ThemeIsKeptInThePreferencesFile)
{
    const std::string file = settings.folder() + "/preferences.json";
    // The "dark" value arrives as a string and is written as the integer its leading digits give:
    // " 7 and more" gives 7, while "abc" and "" give 0. A number instead of a string, null, a
    // missing key, an array, text that is not JSON and "99999999999" each write no file.
    const struct { std::string text; const char* written; } cases[] = {
        {R"({"dark":"2"})", R"({"dark":2})"},
        {R"({"dark":"1"})", R"({"dark":1})"},
        {R"({"dark":" 7 and more"})", R"({"dark":7})"},
        {R"({"dark":"-3"})", R"({"dark":-3})"},
        {R"({"dark":"abc"})", R"({"dark":0})"},
        {R"({"dark":""})", R"({"dark":0})"},
        {R"({"dark":2})", nullptr},
        {R"({"dark":null})", nullptr},
        {R"({"light":"2"})", nullptr},
        {R"(["dark","2"])", nullptr},
        {"not json", nullptr},
        {R"({"dark":"99999999999"})", nullptr},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        SendPageMessage(kMsgTagSetPreferences, c.text);
        if (c.written) {
            EXPECT_EQ(ReadWholeFile(file), c.written) << c.text;
        } else {
            EXPECT_FALSE(std::filesystem::exists(file)) << c.text;
        }
    }
    SendPageMessage(kMsgTagSetPreferences, R"({"dark":"2"})");
    webView.TakeScripts();
    AnnouncePage();
    TaggedMessage info;
    // The ninth script of the handshake carries the preferences, which must now show dark as 2.
    ASSERT_TRUE(ParseTaggedMessage(webView.scripts.at(8), info));
    EXPECT_THAT(info.text, HasSubstr(R"("dark":2,)")) << "the next opening shows the theme";
}

TEST_F(PageRequests, ThemeSaveWithTheFolderGoneWritesNothing)
{
    // With the settings folder removed, saving the theme must not create it again.
    std::filesystem::remove_all(settings.folder());
    SendPageMessage(kMsgTagSetPreferences, R"({"dark":"2"})");
    EXPECT_FALSE(std::filesystem::exists(settings.folder()));
}

TEST_F(PageRequests, ResizeFollowsThePageOnEachPlatform)
{
    const double scale = 1.5;
    plugin().AttachWebView(&webView, scale);
    // On Windows the page size is scaled by 1.5 and truncated: 700 gives 1050, and 411.2 gives
    // 616.8, which becomes 616. Elsewhere the size stays in page units, with 411.2 becoming 411.
    SendPageMessage(kMsgTagResizeEditor, R"({"x":700,"y":411.2})");
    if (kWindowsFlavour) {
        EXPECT_EQ(webView.bounds, (std::vector<int>{0, 0, 1050, 616}));
        EXPECT_EQ(plugin().GetEditorWidth(), 1050);
        EXPECT_EQ(plugin().GetEditorHeight(), 616);
    } else {
        EXPECT_EQ(webView.bounds, (std::vector<int>{0, 0, 700, 411}));
        const auto frame = plugin().GetEditorViewFrame();
        EXPECT_EQ(std::vector<int>({frame.x, frame.y, frame.width, frame.height}), (std::vector<int>{0, 0, 700, 411}));
        EXPECT_EQ(plugin().GetEditorWidth(), 700);
    }
    EXPECT_EQ(plugin().NHostWindowResizes(), 1);
    // The keys come in the other order and the values truncate to the size already set, so the
    // host is not asked again.
    SendPageMessage(kMsgTagResizeEditor, R"({"y":411,"x":700.9})");
    EXPECT_EQ(plugin().NHostWindowResizes(), 1) << "the same size asks the host for nothing";

    webView.bounds.clear();
    // Refused sizes: a string, a missing y, a value too large, a null, an array, plain text and an
    // empty message. None of them changes the bounds or asks the host.
    for (const char* broken : {R"({"x":"700","y":400})", R"({"x":700})", R"({"x":1e40,"y":400})", R"({"x":null,"y":1})",
                               R"([700,400])", "700x400", ""}) {
        SendPageMessage(kMsgTagResizeEditor, broken);
        EXPECT_THAT(webView.bounds, IsEmpty()) << broken;
    }
    EXPECT_EQ(plugin().NHostWindowResizes(), 1);
}

TEST_F(PageRequests, UnknownTagsAndLearningResetAnswerNothing)
{
    // An unknown tag is ignored. A learning reset sends no script in reply; its progress appears
    // only on a later idle tick.
    SendPageMessage(12345, "anything");
    SendPageMessage(kMsgTagResetLearning, "1");
    SendPageMessage(kMsgTagResetLearning, "");
    EXPECT_THAT(webView.TakeScripts(), IsEmpty());
}

TEST_F(PageRequests, JsReadyRunsTheWholeHandshakeOncePerMessage)
{
    // Every JSREADY runs the whole handshake of 13 scripts, so two messages give 26; the second is
    // not skipped.
    plugin().DispatchPageMessage(R"({"msg":"JSREADY"})");
    plugin().DispatchPageMessage(R"({"msg":"JSREADY"})");
    EXPECT_EQ(webView.TakeScripts().size(), 2u * 13u);
}

}  // namespace
