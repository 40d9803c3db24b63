/*
 * Checks how the plug-in writes its state into a byte chunk and reads it back. The writer puts a
 * length word in front of JSON text, which holds parameter values by name and, once models have
 * learned, one "autoset" block per character; ChunkText and TextOf extract that text from a given
 * offset. Reading accepts the writer's text with whitespace, a byte-order mark, a null root or a
 * zero byte around it, and restores each model block unless it could break the model. Anything
 * else is refused whole with a StateRefusal reason, a return of −1 and no change. A second path
 * loads raw blocks of parameter doubles as WriteRawParams makes them, with LearnedSession
 * supplying models that hold real statistics.
 */
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/framework/RawParamFormat.h"
#include "tests/plugin/PluginTestSupport.h"

using nlohmann::json;

namespace {

// Reads every parameter's value in index order, giving a vector that can be compared directly
// between sessions.
std::vector<double> ParamValues(const IPluginBase& plugin)
{
    std::vector<double> values;
    for (int i = 0; i < plugin.NParams(); ++i) {
        values.push_back(plugin.GetParam(i)->Value());
    }
    return values;
}

// Writes prefixBytes bytes before the state, with the values 0xA0, 0xA1 and so on. Tests can then
// check that the writer appends at the chunk's current end and leaves those bytes alone.
IByteChunk Written(IPluginBase& plugin, int prefixBytes = 0)
{
    IByteChunk chunk;
    for (int i = 0; i < prefixBytes; ++i) {
        const uint8_t byte = 0xA0 + i;
        chunk.PutBytes(&byte, 1);
    }
    plugin.WriteStateChunk(chunk);
    return chunk;
}

// Uses nlohmann's parse, which throws on malformed text, so a broken state fails the test that
// calls this.
json TextOf(const IByteChunk& chunk, int startPos = 0)
{
    return json::parse(ChunkText(chunk, startPos));
}

// A session whose three models have heard enough to hold valid audio.
std::unique_ptr<HostSession> LearnedSession()
{
    // Models need real audio to hold valid statistics: 2.5 seconds of programme at 48 kHz in
    // blocks of 512. Standard output is captured and thrown away so the convergence report stays
    // off the console.
    auto session = StartedSession(48000.0, 512);
    testing::internal::CaptureStdout();
    RunProgramme(*session, 2.5, 512, 48000.0);
    testing::internal::GetCapturedStdout();
    return session;
}

TEST(StateWriter, FreshInstanceWritesTheGoldenTextBehindWhatTheChunkHeld)
{
    auto session = HostSession::Create();
    for (int prefix : {0, 8}) {
        // A fresh instance that was never started. Whatever prefix comes first, the state it
        // writes after the prefix is exactly 281 bytes.
        const IByteChunk chunk = Written(session->Plugin(), prefix);
        ASSERT_EQ(chunk.Size(), prefix + 281);
        for (int i = 0; i < prefix; ++i) {
            EXPECT_EQ(chunk.GetData()[i], 0xA0 + i);
        }
        // The four bytes right after the prefix must match this exact length word.
        const uint8_t length[4] = {0x15, 0x01, 0x00, 0x00};
        EXPECT_TRUE(std::equal(length, length + 4, chunk.GetData() + prefix));
        EXPECT_EQ(ChunkText(chunk, prefix), kFreshStateText);
    }
    // Writing twice gives identical chunks, so writing must not change any state.
    EXPECT_EQ(Written(session->Plugin()), Written(session->Plugin()));
}

TEST(StateWriter, AnInstanceThatHeardOnlySilenceWritesTheFactoryPreset)
{
    auto session = StartedSession(48000.0, 512);
    AudioBuffers silence(2, 512);
    // 94 blocks of 512 frames at 48 kHz, 48128 frames or just over one second of silence, must
    // leave the instance writing the same text as factory preset 0.
    for (int block = 0; block < 94; ++block) {
        session->ProcessBlock(silence.Inputs(), silence.Outputs(), 512);
    }
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    EXPECT_EQ(ChunkText(Written(plugin)), ChunkText(*plugin.GetPresetChunk(0)));
}

TEST(StateWriter, LearnedModelsAreWrittenWithEveryStoredField)
{
    auto session = LearnedSession();
    const json text = TextOf(Written(session->Plugin()));
    const json& fat = text.at("autoset").at("fat");
    // Three characters, nine fields in Fat's block, and twenty in each of its two sub-blocks.
    EXPECT_EQ(text.at("autoset").size(), 3u);
    EXPECT_EQ(fat.size(), 9u);
    EXPECT_EQ(fat.at("autoTimeConstant").size(), 20u);
    EXPECT_EQ(fat.at("dynamicsAnalyzer").size(), 20u);
    // The rate must be written as a JSON integer, 48000, and the normalization level as a
    // floating-point number.
    EXPECT_TRUE(fat.at("dynamicsAnalyzer").at("sampleRate").is_number_integer());
    EXPECT_EQ(fat.at("dynamicsAnalyzer").at("sampleRate"), 48000);
    EXPECT_TRUE(fat.at("dynamicsAnalyzer").at("normalizationLevel").is_number_float());
    EXPECT_EQ(fat.at("hasValidAudio"), true);
}

// The position returned is the state's end, where a host reads what it stored behind the state.
TEST(StateReader, RoundTripsFromAnyPositionAndReturnsTheStatesEnd)
{
    auto learned = LearnedSession();
    learned->SetParameterReal(kParamInputGain, -7.3);
    learned->SetParameterReal(kParamCompressionType, 2.0);
    learned->SetParameterReal(kParamDistortion, 12.0);
    for (int startPos : {0, 8}) {
        IByteChunk chunk = Written(learned->Plugin(), startPos);
        const int end = chunk.Size();
        // A word appended after the state: the reader must stop at the state's end and return that
        // position, not the chunk's size.
        chunk.PutInt32(1);
        auto restored = StartedSession(48000.0, 512);
        SCOPED_TRACE(startPos);
        EXPECT_EQ(restored->Plugin().ReadStateChunk(chunk, startPos), end);
        EXPECT_EQ(ParamValues(restored->Plugin()), ParamValues(learned->Plugin()));
        // Written again by the restored instance, the text must match what was stored, model
        // blocks included.
        EXPECT_EQ(ChunkText(Written(restored->Plugin())), ChunkText(chunk, startPos));
    }
}

TEST(StateReader, TheFactoryPresetRestoresDefaultsAndLeavesModelsAlone)
{
    auto session = LearnedSession();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    session->SetParameterReal(kParamDistortion, 40.0);
    const double attack = plugin.GetModel(kCharacterTight).getRecommendedAttack();
    // The preset's state is 281 bytes, the same size as a fresh instance's. Reading it must bring
    // back the defaults {0, 0, 0, 50, 0, 1, 0} and leave Tight's learned attack exactly as it was.
    EXPECT_EQ(plugin.ReadStateChunk(*plugin.GetPresetChunk(0), 0), 281);
    EXPECT_EQ(ParamValues(plugin), (std::vector<double>{0.0, 0.0, 0.0, 50.0, 0.0, 1.0, 0.0}));
    EXPECT_EQ(plugin.GetModel(kCharacterTight).getRecommendedAttack(), attack);
}

TEST(StateReader, ParametersByName)
{
    struct Case {
        const char* params;
        std::vector<double> expected;
    };
    // Worked cases. Input Gain 40 is clamped to 15. Compression Type 1.6 rounds to 2 and Bypass
    // 0.5 to 1. A repeated Distortion keeps the later 20. An unknown name is skipped even with a
    // string value, while "Ouput Gain" at −4 is applied. ±1e308 clamp to 15 and −30. An empty
    // array, an empty object or null leaves every default.
    const Case cases[] = {
        {R"([{"name":"Input Gain","value":40}])", {15.0, 0, 0, 50, 0, 1, 0}},
        {R"([{"name":"Compression Type","value":1.6},{"name":"Bypass","value":0.5}])", {0, 0, 2, 50, 0, 1, 1}},
        {R"([{"name":"Input Gain","value":3.14159}])", {3.14159, 0, 0, 50, 0, 1, 0}},
        {R"([{"name":"Distortion","value":10},{"name":"Distortion","value":20}])", {0, 0, 0, 50, 20, 1, 0}},
        {R"([{"name":"Nothing","value":"text"},{"name":"Ouput Gain","value":-4}])", {0, -4, 0, 50, 0, 1, 0}},
        {R"([{"name":"Input Gain","value":1e308},{"name":"Ouput Gain","value":-1e308}])", {15, -30, 0, 50, 0, 1, 0}},
        {R"([])", {0, 0, 0, 50, 0, 1, 0}},
        {R"({})", {0, 0, 0, 50, 0, 1, 0}},
        {R"(null)", {0, 0, 0, 50, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // A string version, no version and a numeric version must all be read the same way.
        for (const char* version : {R"(,"version":"0.9")", "", R"(,"version":7)"}) {
            auto session = HostSession::Create();
            const std::string text = std::string(R"({"params":)") + c.params + version + "}";
            const IByteChunk chunk = ChunkOfText(text);
            // Even on a fresh, unstarted instance, a readable text returns the chunk's full size.
            EXPECT_EQ(session->Plugin().ReadStateChunk(chunk, 0), chunk.Size()) << text;
            EXPECT_EQ(ParamValues(session->Plugin()), c.expected) << text;
        }
    }
}

TEST(StateReader, AZeroByteEndsTheTextButNotTheState)
{
    auto session = HostSession::Create();
    std::string text = R"({"params":[{"name":"Distortion","value":33}]})";
    // Two zero bytes and "garbage" after the JSON. Parsing stops at the first zero, but the whole
    // chunk still counts as the state.
    text += std::string("\0\0garbage", 9);
    const IByteChunk chunk = ChunkOfText(text);
    EXPECT_EQ(session->Plugin().ReadStateChunk(chunk, 0), chunk.Size());
    EXPECT_EQ(session->Plugin().GetParam(kParamDistortion)->Value(), 33.0);
}

// JSON allows whitespace around its value, and a byte-order mark before it all (as text editors save it): what the
// writer wrote loads the same behind any of it. A null root stands for an empty object: every parameter keeps its
// value and is applied again.
TEST(StateReader, WhitespaceOrAByteOrderMarkAroundTheTextAndANullRoot)
{
    auto learned = LearnedSession();
    learned->SetParameterReal(kParamInputGain, -7.3);
    learned->SetParameterReal(kParamDistortion, 12.0);
    const IByteChunk saved = Written(learned->Plugin());
    const std::string text = ChunkText(saved);
    const std::string bom = "\xEF\xBB\xBF";
    // Each pair holds the text to put before and after the state. The two with a byte-order mark
    // place it first, with or without whitespace after it.
    const std::pair<std::string, std::string> surroundings[] = {
        {" \n", " \n"}, {"\t", "\t"}, {"\r\n  \r\n", "\r\n  \r\n"}, {"        ", "        "},
        {bom, ""},       {bom + " \r\n", "\n"},
    };
    for (const auto& [before, after] : surroundings) {
        auto restored = StartedSession();
        const IByteChunk chunk = ChunkOfText(before + text + after);
        SCOPED_TRACE(testing::PrintToString(before));
        EXPECT_EQ(restored->Plugin().ReadStateChunk(chunk, 0), chunk.Size());
        EXPECT_EQ(ParamValues(restored->Plugin()), ParamValues(learned->Plugin()));
        // Re-written, the state is the bare text: the surroundings are not kept.
        EXPECT_EQ(ChunkText(Written(restored->Plugin())), text);
    }

    // Each against an empty object read by an instance in the same state.
    const auto readInto = [&](const std::string& rootText) {
        // Each read starts from a fresh instance loaded with the saved state, so the only
        // difference between readings is the root text.
        auto session = StartedSession();
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        plugin.ReadStateChunk(saved, 0);
        plugin.GetParam(kParamInputGain)->Set(-4.0);  // stored, not yet applied
        const IByteChunk chunk = ChunkOfText(rootText);
        EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
        // Reading applies every stored parameter again, so the −4 dB set without being applied
        // becomes the live input gain of about 0.631.
        EXPECT_EQ(VardekTolvanicProbe::InputGain(plugin), std::exp(-4.0 * 0.1151292546497));
        return std::make_pair(ParamValues(plugin), ChunkText(Written(plugin)));
    };
    const auto emptyObject = readInto("{}");
    std::vector<double> kept = ParamValues(learned->Plugin());
    // The empty object keeps every value as stored, including the −4 dB not yet applied.
    kept[kParamInputGain] = -4.0;
    EXPECT_EQ(emptyObject.first, kept);
    // Null with whitespace or a byte-order mark before it must give the same values and the same
    // written text as {}.
    for (const char* null : {"null", " null", "\n\tnull\r\n ", "\xEF\xBB\xBFnull"}) {
        EXPECT_EQ(readInto(null), emptyObject) << null;
    }
}

// State texts that are JSON but not a state: refused whole, nothing changed, never read as raw values.
TEST(StateReader, WrongTypesAreRefusedWhole)
{
    // Each text is valid JSON that fails the reader's shape or type rules, for example a string
    // value for a known name, a missing value, or a model field of the wrong type. The last two
    // show that a good entry before a bad one is not kept either.
    const char* texts[] = {
        R"({"params":"Input Gain"})",
        R"({"params":5})",
        R"({"params":{"name":"Input Gain","value":1}})",
        R"({"params":[5]})",
        R"({"params":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
        R"({"params":[{"value":1}])",
        R"({"params":[{"name":3,"value":1}])",
        R"({"params":[{"name":"Distortion"}])",
        R"({"params":[{"name":"Distortion","value":"9"}])",
        R"({"params":[{"name":"Distortion","value":true}])",
        R"({"params":[{"name":"Distortion","value":null}])",
        R"({"params":[{"name":"Distortion","value":1e400}])",
        R"({"params":[],"autoset":{"smooth":4}})",
        R"({"params":[],"autoset":{"tight":{"recommendedAttack":"5"}}})",
        R"({"params":[],"autoset":{"tight":{"isInitialized":1}}})",
        R"({"params":[],"autoset":{"tight":{"autoTimeConstant":[]}}})",
        R"({"params":[],"autoset":{"tight":{"autoTimeConstant":{"rmsVal":null}}}})",
        R"({"params":[],"autoset":{"fat":{"dynamicsAnalyzer":{"sampleRate":"44100"}}}})",
        R"({"params":[],"autoset":{"fat":{"dynamicsAnalyzer":{"isInitialized":0}}}})",
        // A good value before the bad one is not kept either.
        R"({"params":[{"name":"Distortion","value":99},{"name":"Bypass","value":"on"}]})",
        R"({"params":[{"name":"Distortion","value":99}],"autoset":{"smooth":{},"fat":[]}})",
    };
    for (const char* text : texts) {
        auto session = LearnedSession();
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        // Distortion is set to 21 before the read, so a partial apply of the 99 in the last two
        // texts would show in the written state.
        session->SetParameterReal(kParamDistortion, 21.0);
        const IByteChunk before = Written(plugin);
        // The read must not notify the host: a refused chunk sends no notice.
        const long notices = plugin.NHostNotifications();
        // Refusal returns −1 whatever the cause.
        EXPECT_EQ(plugin.ReadStateChunk(ChunkOfText(text), 0), -1) << text;
        EXPECT_TRUE(Written(plugin) == before) << text;
        EXPECT_EQ(plugin.NHostNotifications(), notices);
    }
}

// Only what could break the model refuses a block; a value outside the model's ranges is its own (Fat publishes
// such attacks while it glides into its range) and comes back as it was.
TEST(StateReader, ModelBlocksAreRestoredUnlessTheyCouldBreakTheModel)
{
    struct Case {
        const char* block;
        bool restored;
    };
    // Tight blocks with the expected outcome. Out-of-range attacks and releases, even 1e308, are
    // restored as given. A ratio of 0.5, a convergence level of 1.5 or −0.1, an analyser rate of 0
    // or 1e12, a block count of 3e9 and a last stable ratio of 0 each refuse the block.
    const Case cases[] = {
        {R"({"recommendedAttack":400,"recommendedRelease":900})", true},  // attack beyond Tight's 30 ms
        {R"({"recommendedAttack":10,"recommendedRelease":5})", true},     // release below Tight's 100 ms
        {R"({"recommendedAttack":1e308,"recommendedRelease":900})", true},
        {R"({"recommendedRelease":70,"recommendedThreshold":-20,"recommendedRatio":3,"isInitialized":true})", true},
        {R"({"recommendedAttack":25,"recommendedRelease":900,"recommendedRatio":0.5})", false},
        {R"({"recommendedAttack":25,"recommendedRelease":900,"convergenceLevel":1.5})", false},
        {R"({"recommendedAttack":25,"recommendedRelease":900,"convergenceLevel":-0.1})", false},
        {R"({"recommendedAttack":25,"recommendedRelease":900,"dynamicsAnalyzer":{"sampleRate":0}})", false},
        {R"({"recommendedAttack":25,"recommendedRelease":900,"dynamicsAnalyzer":{"blockCount":3e9}})", false},
        {R"({"recommendedAttack":25,"recommendedRelease":900,"dynamicsAnalyzer":{"lastStableRatio":0}})", false},
        {R"({"recommendedAttack":25,"recommendedRelease":900,"dynamicsAnalyzer":{"sampleRate":1e12}})", false},
    };
    for (const Case& c : cases) {
        auto session = StartedSession();
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        // Tight's state before the read, to compare against when its block is refused.
        const AutoSetState tightBefore = plugin.GetModel(kCharacterTight).getStoredState();
        // A valid Distortion and a valid Fat block surround the Tight block under test, so the
        // test can show that a refusal stays local to one block.
        const std::string text = std::string(R"({"params":[{"name":"Distortion","value":5}],"autoset":{"tight":)") +
                                 c.block + R"(,"fat":{"recommendedAttack":10,"recommendedRelease":70,)" +
                                 R"("isInitialized":true}}})";
        const IByteChunk chunk = ChunkOfText(text);
        SCOPED_TRACE(c.block);
        // Even a refused model block does not refuse the chunk: the read returns the full size and
        // Distortion becomes 5.
        EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
        EXPECT_EQ(plugin.GetParam(kParamDistortion)->Value(), 5.0);
        const json stored = json::parse(c.block);
        const AutoSetState tight = plugin.GetModel(kCharacterTight).getStoredState();
        if (c.restored) {
            // Restored fields must equal the stored ones. A field the block leaves out must come
            // back as 0 or false, the reader's defaults.
            EXPECT_EQ(tight.recommendedAttack, stored.value("recommendedAttack", 0.0));
            EXPECT_EQ(tight.recommendedRelease, stored.value("recommendedRelease", 0.0));
            EXPECT_EQ(tight.isInitialized, stored.value("isInitialized", false));
        } else {
            // Kept as it was, apart from the recommendation step the amount rule takes on every model it meets.
            EXPECT_NEAR(tight.recommendedAttack, tightBefore.recommendedAttack, 1.0);
            EXPECT_FALSE(tight.isInitialized);
        }
        // The writer includes Tight only when its block was restored.
        EXPECT_EQ(TextOf(Written(plugin)).at("autoset").contains("tight"), c.restored);
        const AutoSetState fat = plugin.GetModel(kCharacterFat).getStoredState();
        // Fat's block must be restored whatever happened to Tight's.
        EXPECT_TRUE(fat.isInitialized);
        EXPECT_EQ(fat.recommendedAttack, 10.0);
    }
}

TEST(StateReader, AbsentKeysTakeTheReadersDefaults)
{
    auto session = LearnedSession();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    const IByteChunk chunk = ChunkOfText(R"({"params":[],"autoset":{"smooth":{"recommendedRelease":70,)"
                                         R"("recommendedThreshold":-20,"recommendedRatio":3,"isInitialized":true}}})");
    // A Smooth block with only four fields. Every other field must take the reader's default,
    // listed below.
    EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
    // (The model gives a restored analyser a fresh window at its own rate, which sets the rate and the filter
    // coefficients: those two fields are not the stored ones.)
    const AutoSetState state = plugin.GetModel(kCharacterSmooth).getStoredState();
    EXPECT_EQ(state.recommendedAttack, 0.0);
    EXPECT_EQ(state.recommendedRelease, 70.0);
    EXPECT_EQ(state.convergenceLevel, 1.0);
    EXPECT_TRUE(state.isInitialized);
    EXPECT_EQ(state.dynamicsAnalyzer.normalizationLevel, -23.0);
    EXPECT_EQ(state.dynamicsAnalyzer.targetDynamicRange, 12.0);
    EXPECT_EQ(state.dynamicsAnalyzer.lastStableRatio, 1);
    EXPECT_EQ(state.dynamicsAnalyzer.peakLevel, 0.0);
    EXPECT_EQ(state.autoTimeConstant.peakVal, 0.0);
    EXPECT_EQ(state.autoTimeConstant.maxTimeRelease, 0.0);
    EXPECT_EQ(state.autoTimeConstant.lastAttackErrMult, 1.0);
    EXPECT_FALSE(state.autoTimeConstant.validAudio);
}

TEST(StateReader, AutosetThatIsNoObjectIsIgnored)
{
    // An autoset that is an array, a number or null is skipped: Bypass in the same text still
    // applies, and Fat's threshold stays as it was.
    for (const char* autoset : {"[1]", "3", "null"}) {
        auto session = LearnedSession();
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        const double threshold = plugin.GetModel(kCharacterFat).getState().recommendedThreshold;
        const IByteChunk chunk =
            ChunkOfText(std::string(R"({"params":[{"name":"Bypass","value":1}],"autoset":)") + autoset + "}");
        EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size()) << autoset;
        EXPECT_EQ(plugin.GetParam(kParamBypass)->Value(), 1.0);
        EXPECT_EQ(plugin.GetModel(kCharacterFat).getState().recommendedThreshold, threshold);
    }
}

IByteChunk ChunkOfBytes(const std::string& bytes)
{
    // Uses the string's size rather than a terminator, so zero bytes inside the string are kept.
    return IByteChunk(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Each value goes through PutDouble, so seven parameters make a 56-byte block in the same layout
// the raw-block path reads.
std::string RawBlock(const std::vector<double>& values)
{
    IByteChunk chunk;
    for (double value : values) {
        chunk.PutDouble(value);
    }
    return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

// A chunk is read only as the writer's text or as a raw block that the framework's writer could have made. Anything
// else, damaged or foreign, is refused with a reason a host can tell its user, and changes nothing: no parameter, no
// model, no notice to the host.
TEST(StateReader, DamagedAndForeignChunksAreRefusedWithTheirReason)
{
    auto learned = LearnedSession();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*learned);
    learned->SetParameterReal(kParamDistortion, 64.0);
    const IByteChunk saved = Written(plugin);
    const std::string state(reinterpret_cast<const char*>(saved.GetData()), static_cast<size_t>(saved.Size()));
    // The state without its four-byte length word: the text alone.
    const std::string text = state.substr(4);
    const auto withLength = [](int32_t length, const std::string& body) {
        IByteChunk chunk;
        chunk.PutInt32(length);
        return std::string(reinterpret_cast<const char*>(chunk.GetData()), 4) + body;
    };
    const auto ofText = [&](const std::string& body) { return withLength(static_cast<int32_t>(body.size()), body); };
    // Copies the state with one bit of one byte inverted, used below on the four bytes of the
    // length word.
    const auto flipped = [&](size_t byte, int bit) {
        std::string bytes = state;
        bytes[byte] = static_cast<char>(bytes[byte] ^ (1 << bit));
        return bytes;
    };
    std::string damagedText = state;
    // Replaces the first ':' in the state with ';' so that the text no longer parses.
    damagedText[damagedText.find(':')] = ';';
    const auto lastByte = [&](char byte) { return state.substr(0, state.size() - 1) + byte; };
    // A fixed seed, so the 56 noise bytes are the same on every run.
    std::mt19937 random(28);
    std::string noise(56, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    // The explicit length of 44 keeps the header's zero bytes. It is followed by 2048 bytes of
    // 0x01.
    const std::string wav = std::string("RIFF\x24\x08\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0"
                                        "\x04\0\x10\0data\0\x08\0\0", 44) +
                            std::string(2048, '\x01');
    const std::string readme = "# VardekTolvanic\n\nAn audio dynamics compressor plug-in with three learning models";
    // Seven values, each within its parameter's range. rawWith replaces one of them to build a
    // block that fails only on that parameter.
    const std::vector<double> inRange = {-7.3, 2.0, 1.0, 75.0, 10.0, 0.0, 1.0};
    const auto rawWith = [&](int idx, double value) {
        std::vector<double> values = inRange;
        values[static_cast<size_t>(idx)] = value;
        return RawBlock(values);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    using R = StateRefusal;
    // Each case names what was done, the bytes, the start position and the reason expected. A
    // length word or position reaching past the data reads as CutShort. No length word, a zero or
    // negative length, text that opens no object, or raw values out of range read as
    // NotThisPlugins. Text that fails to parse or has the wrong shape reads as Damaged, and 1e400
    // reads as ValueOutOfRange.
    const struct {
        const char* what;
        std::string bytes;
        int startPos;
        StateRefusal reason;
    } cases[] = {
        {"the writer's state without its last byte", state.substr(0, state.size() - 1), 0, R::CutShort},
        {"cut to 100 bytes", state.substr(0, 100), 0, R::CutShort},
        {"cut inside the text", withLength(100, text), 0, R::CutShort},
        {"cut inside the text behind a mark and whitespace", withLength(106, "\xEF\xBB\xBF \r\n" + text), 0,
         R::CutShort},
        {"length word's lowest bit flipped", flipped(0, 0), 0, R::CutShort},
        {"length word's bit 20 flipped", flipped(2, 4), 0, R::CutShort},
        {"length word 0x7FFFFFFF", withLength(0x7FFFFFFF, text), 0, R::CutShort},
        {"length word's sign bit flipped", flipped(3, 7), 0, R::NotThisPlugins},
        {"length word 0", withLength(0, text), 0, R::NotThisPlugins},
        {"no length word", text, 0, R::NotThisPlugins},
        {"a byte inside the text changed", damagedText, 0, R::Damaged},
        {"the closing brace made a bracket", lastByte(']'), 0, R::Damaged},
        {"the closing brace made a letter", lastByte('x'), 0, R::Damaged},
        {"JSON of another shape", ofText(R"({"params":[1]})"), 0, R::Damaged},
        {"a number beyond a double", ofText(R"({"params":[{"name":"Distortion","value":1e400}]})"), 0,
         R::ValueOutOfRange},
        {"a text that opens no object", withLength(8, "[1,2,3,4]" + text), 0, R::NotThisPlugins},
        {"whitespace, then no object", withLength(10, " [1,2,3,4]" + text), 0, R::NotThisPlugins},
        {"null with more behind it", withLength(9, "null null" + text), 0, R::NotThisPlugins},
        {"empty chunk", "", 0, R::CutShort},
        {"three bytes", std::string("\x15\x01\0", 3), 0, R::CutShort},
        {"six raw values", RawBlock({-7.3, 2.0, 1.0, 75.0, 10.0, 0.0}), 0, R::CutShort},
        {"negative position", state, -4, R::CutShort},
        {"position past the end", state, 1 << 30, R::CutShort},
        {"Input Gain above its range", rawWith(kParamInputGain, 15.5), 0, R::NotThisPlugins},
        {"Ouput Gain infinite", rawWith(kParamOutputGain, -infinity), 0, R::NotThisPlugins},
        {"Compression Type past Fat, though it would round to it", rawWith(kParamCompressionType, 2.4), 0,
         R::NotThisPlugins},
        {"Compresison Amount below 1", rawWith(kParamCompressionAmount, 0.5), 0, R::NotThisPlugins},
        {"Distortion infinite", rawWith(kParamDistortion, infinity), 0, R::NotThisPlugins},
        {"Bypass not a number", rawWith(kParamBypass, nan), 0, R::NotThisPlugins},
        {"56 random bytes", noise, 0, R::NotThisPlugins},
        {"a WAV file", wav, 0, R::NotThisPlugins},
        {"a README", readme, 0, R::NotThisPlugins},
    };
    const long notices = plugin.NHostNotifications();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plugin.ReadStateChunk(ChunkOfBytes(c.bytes), c.startPos), -1);
        EXPECT_EQ(static_cast<int>(plugin.LastStateRefusal()), static_cast<int>(c.reason));
        // After every refusal, the state written must match the saved state byte for byte.
        EXPECT_TRUE(Written(plugin) == saved);
    }
    // Not one of the refusals may have notified the host.
    EXPECT_EQ(plugin.NHostNotifications(), notices);
    // A good read afterwards must succeed and clear the refusal reason back to None.
    EXPECT_EQ(plugin.ReadStateChunk(saved, 0), saved.Size());
    EXPECT_EQ(plugin.LastStateRefusal(), StateRefusal::None);
}

// Raw blocks as a host or another version may hold them: read from the chunk's start or behind a header, a VST3
// host's bypass word behind them, and re-applied as a recall.
TEST(StateReader, RawParameterChunksAreRestoredByTheFallback)
{
    const struct {
        std::vector<double> values, restored;
    } cases[] = {
        // The first value's upper half opens with '{' behind a length word far beyond the chunk.
        {{-29.857348573485734, 2.0, 1.0, 75.0, 10.0, 0.0, 1.0}, {-29.857348573485734, 2.0, 1.0, 75.0, 10.0, 0.0, 1.0}},
        // Between steps: the enumeration and the switches are rounded, halves away from zero.
        {{3.14159, -0.05, 1.6, 50.4, 99.5, 0.5, 0.49}, {3.14159, -0.05, 2.0, 50.4, 99.5, 1.0, 0.0}},
    };
    for (const auto& c : cases) {
        for (int startPos : {0, 8}) {
            IByteChunk chunk;
            for (int i = 0; i < startPos; ++i) {
                // Fills the prefix with '{' bytes: data before the start position is never read.
                chunk.PutBytes("\x7b", 1);  // even a prefix of '{' bytes is not looked at
            }
            const std::string raw = RawBlock(c.values);
            chunk.PutBytes(raw.data(), static_cast<int>(raw.size()));
            // A word after the raw block. The read must stop after the seven doubles.
            chunk.PutInt32(1);
            auto session = StartedSession();
            // Seven doubles are 56 bytes, so the read returns the start position plus 56.
            EXPECT_EQ(session->Plugin().ReadStateChunk(chunk, startPos), startPos + 56);
            EXPECT_EQ(ParamValues(session->Plugin()), c.restored);
            // Re-applied as a recall: Link I/O did not move the output gain.
            EXPECT_EQ(VardekTolvanicProbe::OutputGain(VardekTolvanicProbe::Of(*session)),
                      std::exp(c.restored[kParamOutputGain] * 0.1151292546497));
        }
    }
}

// Whatever values the parameters hold, the block the framework's own writer makes of them loads, read directly and
// through the host's restore of each flavour (VST3 reads its bypass word behind it).
TEST(StateReader, RawBlocksTheFrameworkWritesLoadAtAnyValues)
{
    auto source = HostSession::Create();
    auto target = StartedSession();
    std::mt19937 random(28);
    for (int round = 0; round < 300; ++round) {
        for (int i = 0; i < kNumParams; ++i) {
            IParam& param = *source->Plugin().GetParam(i);
            // Round 0 sets every parameter to its minimum, round 1 to its maximum and round 2 to
            // −0.0. Every later round draws from a uniform distribution over each range.
            const double edges[] = {param.GetMin(), param.GetMax(), -0.0};
            param.Set(round < 3 ? edges[round]
                                : std::uniform_real_distribution<double>(param.GetMin(), param.GetMax())(random));
        }
        SCOPED_TRACE(round);
        IByteChunk chunk;
        // An 8-byte header, so reading starts at offset 8. The read returns 64: 8 plus the 56-byte
        // raw block.
        chunk.PutInt32(7);  // a header before it
        chunk.PutInt32(7);
        WriteRawParams(source->Plugin(), chunk);
        ASSERT_EQ(target->Plugin().ReadStateChunk(chunk, 8), 64);
        EXPECT_EQ(ParamValues(target->Plugin()), ParamValues(source->Plugin()));

        IByteChunk hostBytes;
        WriteRawParams(source->Plugin(), hostBytes);
        // The word after the block alternates between 0 and 1 from round to round.
        hostBytes.PutInt32(round % 2);
        // Distortion is moved away before the restore, so a restore that changed nothing would
        // fail the comparison below.
        target->SetParameterReal(kParamDistortion, 50.5);
        const uint8_t* bytes = hostBytes.GetData();
        // The host-side restore of the bytes, as a host would store them, rather than a direct
        // read.
        ASSERT_TRUE(target->RestoreState(std::vector<uint8_t>(bytes, bytes + hostBytes.Size())));
        EXPECT_EQ(ParamValues(target->Plugin()), ParamValues(source->Plugin()));
#if VARDEK_FLAVOUR_MACOS
        EXPECT_EQ(target->Plugin().GetBypassed(), round % 2 == 1);
#endif
    }
}

TEST(LearnedState, SurvivesLoadSaveLoadAndRateChanges)
{
    auto learned = LearnedSession();
    VardekTolvanic& source = VardekTolvanicProbe::Of(*learned);
    // Forces convergence so the saved state carries all three models.
    ForceAllConverged(source);
    const IByteChunk original = Written(source);
    const json originalText = TextOf(original);
    ASSERT_EQ(originalText.at("autoset").size(), 3u);

    // The source itself, after a rate change has emptied its analysers' windows.
    learned->SetFormat(44100.0, 512);
    learned->StartProcessing();
    EXPECT_FALSE(source.GetModel(kCharacterTight).hasValidAudio());
    EXPECT_EQ(TextOf(Written(source)).at("autoset").size(), 3u);

    // Loaded elsewhere, saved, loaded again, with a rate change between.
    auto second = StartedSession(48000.0, 512);
    // Loaded at 48 kHz, then moved to 96 kHz with blocks of 256 before it is saved again.
    ASSERT_GT(second->Plugin().ReadStateChunk(original, 0), 0);
    second->SetFormat(96000.0, 256);
    second->StartProcessing();
    const IByteChunk resaved = Written(second->Plugin());
    auto third = StartedSession(44100.0, 512);
    ASSERT_GT(third->Plugin().ReadStateChunk(resaved, 0), 0);
    const json thirdText = TextOf(Written(third->Plugin()));
    for (const char* key : {"smooth", "tight", "fat"}) {
        // These fields must survive load, rate change, save and load exactly. The threshold only
        // needs to come within 0.1 dB.
        for (const char* value : {"recommendedAttack", "recommendedRelease", "recommendedRatio", "isInitialized"}) {
            EXPECT_EQ(thirdText.at("autoset").at(key).at(value), originalText.at("autoset").at(key).at(value))
                << key << " " << value;
        }
        EXPECT_NEAR(thirdText.at("autoset").at(key).at("recommendedThreshold").get<double>(),
                    originalText.at("autoset").at(key).at("recommendedThreshold").get<double>(), 0.1);
    }
    // A learning reset lets them go.
    VardekTolvanicProbe::Of(*third).ResetLearning();
    EXPECT_FALSE(TextOf(Written(third->Plugin())).contains("autoset"));
}

}  // namespace
