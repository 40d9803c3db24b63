/*
 * Tests the framework shared by the plug-in flavours piece by piece: IParam rounding, clamping,
 * normalisation and JSON, IByteChunk's byte layout, the raw parameter format, channel strings and
 * host names, then presets, change notification and saved state on a small plug-in built on
 * PluginFlavourBase. RawStatePlugin is that plug-in, with one gain parameter and one preset; it
 * counts OnParameterChanged calls and keeps the last source, so tests can tell which routes report
 * a change. VARDEK_FLAVOUR_WINDOWS picks which host-state test is compiled: the AAX chunk calls on
 * that flavour, the VST3 state stream otherwise.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/framework/HostIdentification.h"
#include "platform/framework/IByteChunk.h"
#include "platform/framework/IParam.h"
#include "platform/framework/IPlugProcessor.h"
#include "platform/framework/PluginFlavourBase.h"
#include "platform/framework/RawParamFormat.h"

namespace {

TEST(IParam, SetRoundsSteppedValuesHalfAwayFromZeroThenClamps)
{
    IParam stepped;
    // Three names make a stepped range of 0 to 2.
    stepped.InitEnum("Type", 0, 3, "", 0, "", {"A", "B", "C"});
    IParam toggle;
    toggle.InitBool("Switch", false);
    IParam gain;  // a step without the stepped flag: clamped only
    gain.InitDouble("Gain", 0.0, -30.0, 15.0, 0.1);
    IParam negative;
    // Stepped with a step of 1 over -10 to 10, to show rounding away from zero below zero.
    negative.InitDouble("Offset", 0.0, -10.0, 10.0, 1.0, "", IParam::kFlagStepped);
    // In order, each from the value the one before left: whether the stored value changed is what Set answers.
    struct Case {
        IParam* param;
        double in, out;
        bool changed;
    };
    // Traces: 1.6 rounds to 2; 1.5 also rounds to 2, already held, so false; 7 clamps to 2; 0.49
    // on the toggle rounds to 0; the unstepped gain keeps 3.14159 whole; -2.5 goes to -3 and -2.4
    // to -2.
    const Case cases[] = {
        {&stepped, 1.6, 2.0, true},        {&stepped, 1.5, 2.0, false},   {&stepped, 7.0, 2.0, false},
        {&stepped, -3.0, 0.0, true},       {&toggle, 0.5, 1.0, true},     {&toggle, 0.49, 0.0, true},
        {&toggle, 0.0, 0.0, false},        {&gain, 3.14159, 3.14159, true}, {&gain, 3.14159, 3.14159, false},
        {&gain, 40.0, 15.0, true},         {&gain, -1e308, -30.0, true},  {&gain, -31.0, -30.0, false},
        {&negative, -2.5, -3.0, true},     {&negative, -2.4, -2.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.param->Set(c.in), c.changed) << c.param->GetName() << " set to " << c.in;
        EXPECT_EQ(c.param->Value(), c.out) << c.param->GetName() << " set to " << c.in;
    }
    EXPECT_FALSE(gain.Set(std::nan("")));
    EXPECT_EQ(gain.Value(), -30.0) << "a value that is not a number changes nothing";
}

TEST(IParam, NormalisesLinearlyAndDescribesItself)
{
    IParam amount;
    amount.InitDouble("Amount", 50.0, 1.0, 100.0, 1.0, "%");
    // Normalised is (50 - 1) / (100 - 1), that is 49/99, and values outside 0 to 1 clamp to the
    // ends of the range.
    EXPECT_DOUBLE_EQ(amount.GetNormalized(), 49.0 / 99.0);
    amount.SetNormalized(1.0);
    EXPECT_EQ(amount.Value(), 100.0);
    amount.SetNormalized(-2.0);
    EXPECT_EQ(amount.Value(), 1.0);
    // Numbers are written with six decimals, and the id is the index passed in.
    EXPECT_EQ(amount.GetJSON(3), R"({"id":3,"name":"Amount","type":"float","min":1.000000,"max":100.000000,)"
                                 R"("default":50.000000,"step":1.000000,"rate":"control","displayType":0,)"
                                 R"("label":"%"})");
    IParam toggle;
    toggle.InitBool("Link", true, "dB");
    EXPECT_NE(toggle.GetJSON(5).find(R"("type":"bool")"), std::string::npos);
    EXPECT_NE(toggle.GetJSON(5).find(R"("label":"")"), std::string::npos) << "a value with a display text has no label";
    EXPECT_EQ(toggle.GetDisplay(1.0), "on");
}

TEST(IByteChunk, NumbersAreLittleEndianAndReadsStopAtTheEnd)
{
    IByteChunk chunk;
    // 0x115 is stored low byte first as 15 01 00 00, and 1.0 as the IEEE 754 double whose two
    // highest bytes, last here, are F0 3F.
    chunk.PutInt32(0x115);
    chunk.PutDouble(1.0);
    ASSERT_EQ(chunk.Size(), 12);
    const uint8_t expected[12] = {0x15, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_TRUE(std::equal(expected, expected + 12, chunk.GetData()));
    int32_t word = 0;
    double number = 0.0;
    // Each read returns the offset after it, 4 and then 12; a double at 5 would need bytes up to
    // 13, past the end at 12.
    EXPECT_EQ(chunk.GetInt32(word, 0), 4);
    EXPECT_EQ(word, 0x115);
    EXPECT_EQ(chunk.GetDouble(number, 4), 12);
    EXPECT_EQ(number, 1.0);
    EXPECT_EQ(chunk.GetDouble(number, 5), -1);
    EXPECT_EQ(chunk.GetInt32(word, -1), -1);
    // An offset near the largest int32 must fail too, where adding the read size would overflow.
    EXPECT_EQ(chunk.GetInt32(word, 0x7FFFFFFF), -1);
}

// An editor delegate with two parameters, enough to write and read the raw format without a whole
// plug-in.
class RawParams : public IEditorDelegate {
public:
    RawParams() : IEditorDelegate(2)
    {
        GetParam(0)->InitDouble("Gain", 0.0, -30.0, 15.0, 0.1);
        GetParam(1)->InitBool("Bypass", false);
    }
};

TEST(RawParamFormat, RoundTripsAndRefusesShortDataWhole)
{
    RawParams written;
    written.GetParam(0)->Set(-12.5);
    written.GetParam(1)->Set(1.0);
    IByteChunk chunk;
    chunk.PutInt32(7);  // something before
    WriteRawParams(written, chunk);

    RawParams read;
    // Reading starts past the 4-byte prefix and ends at 20, that is 4 plus 8 bytes for each of the
    // two parameters.
    EXPECT_EQ(ReadRawParams(read, chunk, 4), 20);
    EXPECT_EQ(read.GetParam(0)->Value(), -12.5);
    EXPECT_EQ(read.GetParam(1)->Value(), 1.0);

    RawParams untouched;
    untouched.GetParam(0)->Set(3.0);
    // From offset 5 only 15 of the 16 bytes remain, so nothing is read and the 3.0 set before
    // stays.
    EXPECT_EQ(ReadRawParams(untouched, chunk, 5), -1);
    EXPECT_EQ(untouched.GetParam(0)->Value(), 3.0);
    EXPECT_EQ(ReadRawParams(untouched, IByteChunk(), 0), -1);
    EXPECT_EQ(untouched.GetParam(0)->Value(), 3.0);
}

TEST(Processor, ChannelConfigurationsAndHostNames)
{
    // Unlike ParseChannelIO, bad entries are skipped here rather than failing the whole text, so
    // x-1 and 3 drop out and two configurations remain.
    const auto configs = IPlugProcessor::ParseChannelIOStr("1-1 2-2 x-1 3");
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[1].nIn, 2);
    EXPECT_EQ(configs[1].nOut, 2);
    // Host names match regardless of case and with extra text around the known name.
    EXPECT_EQ(LookUpHost("Logic Pro X"), kHostLogic);
    EXPECT_EQ(LookUpHost("LOGIC"), kHostLogic);
    EXPECT_EQ(LookUpHost("Reaper64"), kHostReaper);
    EXPECT_EQ(LookUpHost("Some DAW"), kHostUnknown);
}

// A plug-in on the flavour's base whose state is the raw parameter format, to exercise the host side.
class RawStatePlugin : public PluginFlavourBase {
public:
    RawStatePlugin() : PluginFlavourBase(InstanceInfo{}, MakeConfig())
    {
        GetParam(0)->InitDouble("Gain", 0.0, -30.0, 15.0, 0.1);
        // The default preset captures the state at construction, with gain at 0.
        MakeDefaultPreset("Init", 1);
    }
    void ProcessAudioBlock(double**, double**, int) override {}
    void OnParameterChanged(int, EParamSource source, int) override
    {
        lastSource = source;
        ++changes;
    }

    EParamSource lastSource = kParamSourceUnknown;
    int changes = 0;

private:
    static Config MakeConfig()
    {
        Config config;
        config.nParams = 1;
        config.nPresets = 1;
        config.channelIOStr = "2-2";
        // This ID is also the chunk ID the AAX state test asks for.
        config.uniqueID = FourCharCode("Test");
        return config;
    }
};

TEST(Presets, DefaultPresetHoldsTheStateAndRecallRestoresIt)
{
    RawStatePlugin plugin;
    EXPECT_STREQ(plugin.GetPresetName(0), "Init");
    plugin.GetParam(0)->Set(9.0);
    // Names match exactly, so init in lower case finds nothing; the recall reports
    // kParamSourceRecall.
    EXPECT_TRUE(plugin.RestorePreset("Init"));
    EXPECT_EQ(plugin.GetParam(0)->Value(), 0.0);
    EXPECT_EQ(plugin.lastSource, kParamSourceRecall);
    EXPECT_FALSE(plugin.RestorePreset("init"));
    plugin.GetParam(0)->Set(4.0);
    // Overwrites preset 0 with the gain of 4, so the recall after resetting to defaults brings
    // back 4, not the default 0.
    plugin.CaptureCurrentPreset();
    plugin.DefaultParamValues();
    EXPECT_TRUE(plugin.RestorePreset(0));
    EXPECT_EQ(plugin.GetParam(0)->Value(), 4.0);
}

// A host or the editor sending the value a parameter holds reaches the plug-in as no change; resetting or
// recalling every parameter still runs the change callback for each, whatever its value.
TEST(ParameterChanges, OnlyANewValueFromTheHostOrTheEditorIsAChange)
{
    RawStatePlugin plugin;
    // Gain 0 in -30 to 15 normalises to 30/45, two thirds.
    const double held = plugin.GetParam(0)->GetNormalized();
    struct Case {
        const char* what;
        std::function<void()> send;
        int changes;
    };
    // Run in order, each case starting from what the one before left; sending 1.5 clamps to the
    // top the previous case already set, so it is no change.
    const Case cases[] = {
        {"host, the value held", [&] { plugin.SetParameterValueFromHost(0, held); }, 0},
        {"host, a new value", [&] { plugin.SetParameterValueFromHost(0, 0.1); }, 1},
        {"host, back", [&] { plugin.SetParameterValueFromHost(0, held); }, 1},
        {"editor, the value held", [&] { plugin.SetParameterValueFromEditor(0, held); }, 0},
        {"editor, the top", [&] { plugin.SetParameterValueFromEditor(0, 1.0); }, 1},
        {"editor, past the top it holds", [&] { plugin.SetParameterValueFromEditor(0, 1.5); }, 0},
        {"reset of every parameter", [&] { plugin.OnParamReset(kParamSourceReset); }, 1},
        {"preset recall", [&] { plugin.RestorePreset(0); }, 1},
        {"preset recall again", [&] { plugin.RestorePreset(0); }, 1},
    };
    for (const Case& c : cases) {
        plugin.changes = 0;
        c.send();
        EXPECT_EQ(plugin.changes, c.changes) << c.what;
    }
    const long notices = plugin.NHostNotifications();
    plugin.SetParameterValueFromEditor(0, plugin.GetParam(0)->GetNormalized());
    EXPECT_EQ(plugin.NHostNotifications(), notices + 1) << "the host still hears what the editor sent";
}

#if VARDEK_FLAVOUR_WINDOWS
TEST(HostState, AaxAnswersOnlyItsOwnChunkAndDeliversTheBytesItSized)
{
    RawStatePlugin plugin;
    uint32_t size = 0;
    EXPECT_EQ(plugin.GetChunkSize(FourCharCode("Else"), size), kAAXErrorInvalidChunkID);
    ASSERT_EQ(plugin.GetChunkSize(FourCharCode("Test"), size), 0);
    plugin.GetParam(0)->Set(-3.0);  // changes between the two requests do not reach the delivered bytes
    std::vector<uint8_t> bytes;
    ASSERT_EQ(plugin.GetChunk(FourCharCode("Test"), bytes), 0);
    // GetChunk delivers the bytes sized earlier, so the size matches and restoring brings gain
    // back to 0.0, reported as 30/45 normalised.
    EXPECT_EQ(bytes.size(), size);
    EXPECT_EQ(plugin.SetChunk(FourCharCode("Test"), bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(plugin.GetParam(0)->Value(), 0.0);
    EXPECT_EQ(plugin.GetLastValueReportedToHost(0), 30.0 / 45.0);
}
#else
TEST(HostState, Vst3StateEndsWithTheBypassWordFoundWhereTheReaderStopped)
{
    RawStatePlugin plugin;
    plugin.SetBypassed(true);
    plugin.GetParam(0)->Set(-3.0);
    std::vector<uint8_t> stream;
    ASSERT_TRUE(plugin.GetState(stream));
    // Twelve bytes: 8 for the gain's double and the 4-byte bypass word after it.
    ASSERT_EQ(stream.size(), 12u);

    RawStatePlugin restored;
    EXPECT_TRUE(restored.SetState(stream));
    EXPECT_TRUE(restored.GetBypassed());
    EXPECT_EQ(restored.GetParam(0)->Value(), -3.0);

    // Cut to 10 bytes the bypass word is incomplete, so SetState fails and bypass stays off.
    stream.resize(10);  // the bypass word cut short
    RawStatePlugin partly;
    EXPECT_FALSE(partly.SetState(stream));
    EXPECT_FALSE(partly.GetBypassed());
}
#endif

}  // namespace
