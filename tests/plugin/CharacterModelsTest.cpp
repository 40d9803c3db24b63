/*
 * Pins each character model's parameter ranges and convergence settings. It builds a plug-in in a
 * host session and reads every model back through the probe and the engine's test access. Values
 * are compared exactly, so any change to the plug-in's table must change these rows too.
 */
#include "tests/engine/AutoSetCompressorTestAccess.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace {

using Access = AutoSetCompressorTestAccess;

// The engine's tests build their models from the plug-in's table, so this is where its values are pinned.
TEST(CharacterModels, EachModelHasItsCharactersRangesAndConvergenceCriteria)
{
    struct Expected {
        const char* name;
        double minAttack, maxAttack, minRelease, maxRelease;
        int requiredStableCount;
        double tolerance;
        double minRatio, maxRatio;
    };
    // Rows follow the character index order Smooth, Tight, Fat; Fat alone has the wider ratio
    // range of 4 to 20 and the looser tolerance of 0.1.
    const Expected expected[kNumCharacters] = {
        {"Smooth", 5, 10, 50, 100, 15, 0.05, 2, 10},
        {"Tight", 3, 30, 100, 1000, 10, 0.05, 2, 10},
        {"Fat", 0.5, 1, 50, 100, 8, 0.1, 4, 20},
    };
    ScratchSettingsRoot settings;
    auto session = HostSession::Create();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    for (int character = 0; character < kNumCharacters; ++character) {
        const Expected& e = expected[character];
        AutoSetCompressor& model = VardekTolvanicProbe::Model(plugin, character);
        SCOPED_TRACE(e.name);
        double low = 0.0, high = 0.0;
        model.getAttackRange(low, high);
        EXPECT_EQ(low, e.minAttack);
        EXPECT_EQ(high, e.maxAttack);
        model.getReleaseRange(low, high);
        EXPECT_EQ(low, e.minRelease);
        EXPECT_EQ(high, e.maxRelease);
        model.getRatioRange(low, high);
        EXPECT_EQ(low, e.minRatio);
        EXPECT_EQ(high, e.maxRatio);
        // The threshold range and the adaptation speed are the same for every character, so they
        // are checked as constants rather than kept in the table.
        model.getThresholdRange(low, high);
        EXPECT_EQ(low, -60.0);
        EXPECT_EQ(high, -6.0);
        EXPECT_EQ(Access::requiredStableCount(model), e.requiredStableCount);
        EXPECT_EQ(Access::convergenceTolerance(model), e.tolerance);
        EXPECT_EQ(Access::adaptationSpeed(model), 0.2);
        // The statistics record searches the attack and release ranges too.
        const AutoTimeCostant& stats = Access::stats(model);
        EXPECT_EQ(stats.minTimeAttack, e.minAttack);
        EXPECT_EQ(stats.maxTimeAttack, e.maxAttack);
        EXPECT_EQ(stats.minTimeRelease, e.minRelease);
        EXPECT_EQ(stats.maxTimeRelease, e.maxRelease);
    }
}

}  // namespace
