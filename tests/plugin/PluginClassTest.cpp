/*
 * Checks a newly made plug-in before any reset: its parameter table, its one factory preset and
 * its configuration identity. It also checks that instances made at once on two threads are
 * complete and separate.
 */
#include <thread>

#include "tests/plugin/PluginTestSupport.h"

namespace {

TEST(PluginClass, FreshInstanceHasTheTabledParametersAndNoResetYet)
{
    auto session = HostSession::Create();
    ASSERT_TRUE(session);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);

    struct Expected {
        const char* name;
        double value, min, max, step;
        bool stepped;
        const char* label;
    };
    // One row per parameter in index order; names and labels are compared exactly as the plug-in
    // spells them.
    const Expected expected[kNumParams] = {
        {"Input Gain", 0.0, -30.0, 15.0, 0.1, false, ""},
        {"Ouput Gain", 0.0, -30.0, 15.0, 0.1, false, ""},
        {"Compression Type", 0.0, 0.0, 2.0, 1.0, true, ""},
        {"Compresison Amount", 50.0, 1.0, 100.0, 1.0, false, "%"},
        {"Distortion", 0.0, 0.0, 100.0, 1.0, false, "%"},
        {"Link I/O", 1.0, 0.0, 1.0, 1.0, true, ""},
        {"Bypass", 0.0, 0.0, 1.0, 1.0, true, ""},
    };
    ASSERT_EQ(plugin.NParams(), kNumParams);
    for (int i = 0; i < kNumParams; ++i) {
        const IParam& param = *plugin.GetParam(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(param.GetName(), expected[i].name);
        EXPECT_EQ(param.Value(), expected[i].value);
        EXPECT_EQ(param.GetMin(), expected[i].min);
        EXPECT_EQ(param.GetMax(), expected[i].max);
        EXPECT_EQ(param.GetStep(), expected[i].step);
        EXPECT_EQ(param.GetStepped(), expected[i].stepped);
        EXPECT_STREQ(param.GetLabel(), expected[i].label);
    }
    // Display texts of stepped values: type 2 shows "Fat" and link 1 shows "on".
    EXPECT_STREQ(plugin.GetParam(kParamCompressionType)->GetDisplayText(2.0), "Fat");
    EXPECT_STREQ(plugin.GetParam(kParamLinkIO)->GetDisplayText(1.0), "on");

    EXPECT_EQ(VardekTolvanicProbe::NumChannels(plugin), 2);
    // No format has been set yet, so the cached block size and rate are still zero, both gains are
    // unity and no peak has been metered.
    EXPECT_EQ(VardekTolvanicProbe::CachedBlockSize(plugin), 0);
    EXPECT_EQ(VardekTolvanicProbe::CachedSampleRate(plugin), 0.0);
    EXPECT_EQ(VardekTolvanicProbe::InputGain(plugin), 1.0);
    EXPECT_EQ(VardekTolvanicProbe::OutputGain(plugin), 1.0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(plugin.GetInputPeak(c), 0.0);
        EXPECT_EQ(plugin.GetOutputPeak(c), 0.0);
    }
}

TEST(PluginClass, TheOneFactoryPresetIsEmptyWithTheFreshState)
{
    auto session = HostSession::Create();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    ASSERT_EQ(plugin.NPresets(), 1);
    EXPECT_STREQ(plugin.GetPresetName(0), "Empty");
    const IByteChunk* chunk = plugin.GetPresetChunk(0);
    ASSERT_NE(chunk, nullptr);
    // The preset chunk holds a length-prefixed text that must equal the fresh state: every
    // parameter at its default, plus the version.
    EXPECT_EQ(ChunkText(*chunk), kFreshStateText);
}

TEST(PluginClass, ConfigurationCarriesTheIdentity)
{
    auto session = HostSession::Create();
    const Config& config = session->Plugin().GetConfig();
    EXPECT_EQ(config.uniqueID, 0x4F564C32);
    EXPECT_EQ(config.mfrID, FourCharCode("Vrdk"));
    EXPECT_EQ(session->Plugin().GetVersionString(), "1.0.2");
    EXPECT_EQ(config.channelIOStr, "1-1 2-2");
    EXPECT_EQ(config.plugWidth, 800);
    EXPECT_EQ(config.plugHeight, 470);
    EXPECT_TRUE(config.plugDoesChunks);
#if VARDEK_FLAVOUR_MACOS
    EXPECT_EQ(config.bundleID, "com.Vardek.vst3.VardekTolvanic");
    EXPECT_EQ(config.appGroupID, "group.com.Vardek.VardekTolvanic");
#else
    EXPECT_EQ(config.bundleID, "");
    EXPECT_EQ(config.appGroupID, "");
#endif
}

TEST(PluginClass, InstancesCreatedFromTwoThreadsAreBothComplete)
{
    std::unique_ptr<PluginFlavourBase> made[2];
    // Both factories run concurrently, and each thread writes only its own slot, so the array
    // needs no lock.
    std::thread first([&] { made[0].reset(CreatePluginInstance({})); });
    std::thread second([&] { made[1].reset(CreatePluginInstance({})); });
    first.join();
    second.join();
    for (auto& plugin : made) {
        // A null instance here would mean the construction on that thread failed.
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->NPresets(), 1);
        EXPECT_STREQ(plugin->GetParam(kParamCompressionAmount)->GetName(), "Compresison Amount");
    }
    // Distinct pointers show that each call made its own instance.
    EXPECT_NE(made[0].get(), made[1].get());
}

}  // namespace
