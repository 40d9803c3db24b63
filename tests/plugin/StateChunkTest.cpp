#include <nlohmann/json.hpp>

#include "tests/plugin/PluginTestSupport.h"

using nlohmann::json;

namespace {

std::vector<double> ParamValues(const IPluginBase& plugin)
{
    std::vector<double> values;
    for (int i = 0; i < plugin.NParams(); ++i) {
        values.push_back(plugin.GetParam(i)->Value());
    }
    return values;
}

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

json TextOf(const IByteChunk& chunk, int startPos = 0)
{
    return json::parse(ChunkText(chunk, startPos));
}

// A session whose three models have heard enough to hold valid audio.
std::unique_ptr<HostSession> LearnedSession()
{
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
        const IByteChunk chunk = Written(session->Plugin(), prefix);
        ASSERT_EQ(chunk.Size(), prefix + 281);
        for (int i = 0; i < prefix; ++i) {
            EXPECT_EQ(chunk.GetData()[i], 0xA0 + i);
        }
        const uint8_t length[4] = {0x15, 0x01, 0x00, 0x00};
        EXPECT_TRUE(std::equal(length, length + 4, chunk.GetData() + prefix));
        EXPECT_EQ(ChunkText(chunk, prefix), kFreshStateText);
    }
    EXPECT_EQ(Written(session->Plugin()), Written(session->Plugin()));
}

TEST(StateWriter, AnInstanceThatHeardOnlySilenceWritesTheFactoryPreset)
{
    auto session = StartedSession(48000.0, 512);
    AudioBuffers silence(2, 512);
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
    EXPECT_EQ(text.at("autoset").size(), 3u);
    EXPECT_EQ(fat.size(), 9u);
    EXPECT_EQ(fat.at("autoTimeConstant").size(), 20u);
    EXPECT_EQ(fat.at("dynamicsAnalyzer").size(), 20u);
    EXPECT_TRUE(fat.at("dynamicsAnalyzer").at("sampleRate").is_number_integer());
    EXPECT_EQ(fat.at("dynamicsAnalyzer").at("sampleRate"), 48000);
    EXPECT_TRUE(fat.at("dynamicsAnalyzer").at("normalizationLevel").is_number_float());
    EXPECT_EQ(fat.at("hasValidAudio"), true);
}

TEST(StateReader, RoundTripsFromAnyPosition)
{
    auto learned = LearnedSession();
    learned->SetParameterReal(kParamInputGain, -7.3);
    learned->SetParameterReal(kParamCompressionType, 2.0);
    learned->SetParameterReal(kParamDistortion, 12.0);
    for (int startPos : {0, 8}) {
        const IByteChunk chunk = Written(learned->Plugin(), startPos);
        auto restored = StartedSession(48000.0, 512);
        SCOPED_TRACE(startPos);
        EXPECT_EQ(restored->Plugin().ReadStateChunk(chunk, startPos), chunk.Size());
        EXPECT_EQ(ParamValues(restored->Plugin()), ParamValues(learned->Plugin()));
        EXPECT_EQ(ChunkText(Written(restored->Plugin())), ChunkText(chunk, startPos));
    }
}

TEST(StateReader, TheFactoryPresetRestoresDefaultsAndLeavesModelsAlone)
{
    auto session = LearnedSession();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    session->SetParameterReal(kParamDistortion, 40.0);
    const double attack = plugin.GetModel(kCharacterTight).getRecommendedAttack();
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
        for (const char* version : {R"(,"version":"0.9")", "", R"(,"version":7)"}) {
            auto session = HostSession::Create();
            const std::string text = std::string(R"({"params":)") + c.params + version + "}";
            const IByteChunk chunk = ChunkOfText(text);
            EXPECT_EQ(session->Plugin().ReadStateChunk(chunk, 0), chunk.Size()) << text;
            EXPECT_EQ(ParamValues(session->Plugin()), c.expected) << text;
        }
    }
}

TEST(StateReader, AZeroByteEndsTheTextButNotTheState)
{
    auto session = HostSession::Create();
    std::string text = R"({"params":[{"name":"Distortion","value":33}]})";
    text += std::string("\0\0garbage", 9);
    const IByteChunk chunk = ChunkOfText(text);
    EXPECT_EQ(session->Plugin().ReadStateChunk(chunk, 0), chunk.Size());
    EXPECT_EQ(session->Plugin().GetParam(kParamDistortion)->Value(), 33.0);
}

// JSON allows whitespace around its value: what the writer wrote loads the same behind any of it. A null root
// stands for an empty object: every parameter keeps its value and is applied again.
TEST(StateReader, WhitespaceAroundTheTextAndANullRoot)
{
    auto learned = LearnedSession();
    learned->SetParameterReal(kParamInputGain, -7.3);
    learned->SetParameterReal(kParamDistortion, 12.0);
    const IByteChunk saved = Written(learned->Plugin());
    const std::string text = ChunkText(saved);
    for (const std::string space : {" \n", "\t", "\r\n  \r\n", "        "}) {
        auto restored = StartedSession();
        const IByteChunk chunk = ChunkOfText(space + text + space);
        SCOPED_TRACE(testing::PrintToString(space));
        EXPECT_EQ(restored->Plugin().ReadStateChunk(chunk, 0), chunk.Size());
        EXPECT_EQ(ParamValues(restored->Plugin()), ParamValues(learned->Plugin()));
        EXPECT_EQ(ChunkText(Written(restored->Plugin())), text);
    }

    // Each against an empty object read by an instance in the same state.
    const auto readInto = [&](const std::string& rootText) {
        auto session = StartedSession();
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        plugin.ReadStateChunk(saved, 0);
        plugin.GetParam(kParamInputGain)->Set(-4.0);  // stored, not yet applied
        const IByteChunk chunk = ChunkOfText(rootText);
        EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
        EXPECT_EQ(VardekTolvanicProbe::InputGain(plugin), std::exp(-4.0 * 0.1151292546497));
        return std::make_pair(ParamValues(plugin), ChunkText(Written(plugin)));
    };
    const auto emptyObject = readInto("{}");
    std::vector<double> kept = ParamValues(learned->Plugin());
    kept[kParamInputGain] = -4.0;
    EXPECT_EQ(emptyObject.first, kept);
    for (const char* null : {"null", " null", "\n\tnull\r\n "}) {
        EXPECT_EQ(readInto(null), emptyObject) << null;
    }
}

// State texts that are JSON but not a state: refused whole, nothing changed, never read as raw values.
TEST(StateReader, WrongTypesAreRefusedWhole)
{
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
        session->SetParameterReal(kParamDistortion, 21.0);
        const IByteChunk before = Written(plugin);
        const long notices = plugin.NHostNotifications();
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
        const AutoSetState tightBefore = plugin.GetModel(kCharacterTight).getStoredState();
        const std::string text = std::string(R"({"params":[{"name":"Distortion","value":5}],"autoset":{"tight":)") +
                                 c.block + R"(,"fat":{"recommendedAttack":10,"recommendedRelease":70,)" +
                                 R"("isInitialized":true}}})";
        const IByteChunk chunk = ChunkOfText(text);
        SCOPED_TRACE(c.block);
        EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
        EXPECT_EQ(plugin.GetParam(kParamDistortion)->Value(), 5.0);
        const json stored = json::parse(c.block);
        const AutoSetState tight = plugin.GetModel(kCharacterTight).getStoredState();
        if (c.restored) {
            EXPECT_EQ(tight.recommendedAttack, stored.value("recommendedAttack", 0.0));
            EXPECT_EQ(tight.recommendedRelease, stored.value("recommendedRelease", 0.0));
            EXPECT_EQ(tight.isInitialized, stored.value("isInitialized", false));
        } else {
            // Kept as it was, apart from the recommendation step the amount rule takes on every model it meets.
            EXPECT_NEAR(tight.recommendedAttack, tightBefore.recommendedAttack, 1.0);
            EXPECT_FALSE(tight.isInitialized);
        }
        EXPECT_EQ(TextOf(Written(plugin)).at("autoset").contains("tight"), c.restored);
        const AutoSetState fat = plugin.GetModel(kCharacterFat).getStoredState();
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

// Only a length word that fits the chunk, followed by a text that opens an object (after JSON's whitespace) or is
// null, makes a state text; anything
// else goes to the framework's raw reader, which takes seven doubles when it finds them and otherwise changes
// nothing.
TEST(StateReader, LengthWordsAndShortChunks)
{
    const std::string text = kFreshStateText;
    const auto withLength = [&](int32_t length, const std::string& body) {
        IByteChunk chunk;
        chunk.PutInt32(length);
        chunk.PutBytes(body.data(), static_cast<int>(body.size()));
        return chunk;
    };
    const int32_t fits = static_cast<int32_t>(text.size());
    struct Case {
        const char* what;
        IByteChunk chunk;
        int startPos;
        int result;
    };
    const Case cases[] = {
        {"empty chunk", IByteChunk(), 0, -1},
        {"length 0", withLength(0, text), 0, 56},
        {"length -1", withLength(-1, text), 0, 56},
        {"length past the end", withLength(fits + 1, text), 0, 56},
        {"length 0x7FFFFFFF", withLength(0x7FFFFFFF, text), 0, 56},
        {"text cut short", withLength(fits, text.substr(0, 100)), 0, 56},
        {"text cut below seven doubles", withLength(fits, text.substr(0, 40)), 0, -1},
        {"cut inside the text", withLength(100, text), 0, -1},
        {"cut inside the text behind whitespace", withLength(103, " \r\n" + text), 0, -1},
        {"a text that opens no object", withLength(8, "[1,2,3,4]" + text), 0, 56},
        {"whitespace, then no object", withLength(10, " [1,2,3,4]" + text), 0, 56},
        {"null with more behind it", withLength(9, "null null" + text), 0, 56},
        {"negative position", withLength(fits, text), -4, -1},
        {"position past the end", withLength(fits, text), 1 << 30, -1},
    };
    for (const Case& c : cases) {
        auto session = StartedSession();
        session->SetParameterReal(kParamDistortion, 64.0);
        const std::vector<double> before = ParamValues(session->Plugin());
        EXPECT_EQ(session->Plugin().ReadStateChunk(c.chunk, c.startPos), c.result) << c.what;
        if (c.result < 0) {
            EXPECT_EQ(ParamValues(session->Plugin()), before) << c.what;
        }
    }
}

TEST(StateReader, RawParameterChunksAreRestoredByTheFallback)
{
    // The first value's upper half opens with '{' behind a length word far beyond the chunk.
    const double values[kNumParams] = {-29.857348573485734, 2.0, 1.0, 75.0, 10.0, 0.0, 1.0};
    for (int startPos : {0, 8}) {
        IByteChunk chunk;
        for (int i = 0; i < startPos; ++i) {
            chunk.PutBytes("\x7b", 1);  // even a prefix of '{' bytes is not looked at
        }
        for (double value : values) {
            chunk.PutDouble(value);
        }
        chunk.PutInt32(1);  // a VST3 host's bypass word behind it
        auto session = StartedSession();
        EXPECT_EQ(session->Plugin().ReadStateChunk(chunk, startPos), startPos + 56);
        EXPECT_EQ(ParamValues(session->Plugin()), std::vector<double>(values, values + kNumParams));
        // Re-applied as a recall: Link I/O did not move the output gain.
        EXPECT_EQ(VardekTolvanicProbe::OutputGain(VardekTolvanicProbe::Of(*session)), std::exp(2.0 * 0.1151292546497));
    }
    IByteChunk shortChunk;
    for (int i = 0; i < kNumParams - 1; ++i) {
        shortChunk.PutDouble(values[i]);
    }
    auto session = StartedSession();
    EXPECT_EQ(session->Plugin().ReadStateChunk(shortChunk, 0), -1);
    EXPECT_EQ(session->Plugin().GetParam(kParamInputGain)->Value(), 0.0);
}

TEST(LearnedState, SurvivesLoadSaveLoadAndRateChanges)
{
    auto learned = LearnedSession();
    VardekTolvanic& source = VardekTolvanicProbe::Of(*learned);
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
    ASSERT_GT(second->Plugin().ReadStateChunk(original, 0), 0);
    second->SetFormat(96000.0, 256);
    second->StartProcessing();
    const IByteChunk resaved = Written(second->Plugin());
    auto third = StartedSession(44100.0, 512);
    ASSERT_GT(third->Plugin().ReadStateChunk(resaved, 0), 0);
    const json thirdText = TextOf(Written(third->Plugin()));
    for (const char* key : {"smooth", "tight", "fat"}) {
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
