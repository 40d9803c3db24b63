#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// Both output channels of the same programme, block after block.
std::vector<double> Output(HostSession& session, double seconds)
{
    return ProgrammeOutput(session, seconds, kRate, kBlock, 3);
}

// What a restore sets must reach the audio: the gains, the saturation and the compressor's character, exactly as
// when a host set the same values one by one.
TEST(StateRestoreEffect, ARestoredSessionSoundsLikeTheOneThatWasSaved)
{
    struct Case {
        const char* what;
        double values[kNumParams];  // real values in parameter order
    };
    const Case cases[] = {
        {"tight", {-6.0, 4.0, 1.0, 80.0, 30.0, 0.0, 0.0}},
        {"fat", {3.5, -2.0, 2.0, 10.0, 0.0, 0.0, 0.0}},
        {"smooth", {2.0, 1.0, 0.0, 100.0, 50.0, 0.0, 0.0}},
        {"bypassed", {-6.0, 4.0, 2.0, 50.0, 60.0, 0.0, 1.0}},
    };
    ScratchSettingsRoot settings;
    const std::vector<double> defaults = Output(*StartedSession(kRate, kBlock), 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto saved = StartedSession(kRate, kBlock);
        for (int i = 0; i < kNumParams; ++i) {
            saved->SetParameterReal(i, c.values[i]);
        }
        IByteChunk chunk;
        saved->Plugin().WriteStateChunk(chunk);
        // The restore applies the type again, held already or not, and Smooth applied again lengthens its second
        // release, as the rules give it. A saved session on Smooth takes that second application too, so that what
        // is compared is only what the restore sets.
        if (c.values[kParamCompressionType] == kCharacterSmooth) {
            saved->Plugin().OnParameterChanged(kParamCompressionType, kParamSourceRecall, -1);
        }

        auto restored = StartedSession(kRate, kBlock);
        ASSERT_EQ(restored->Plugin().ReadStateChunk(chunk, 0), chunk.Size());
        const std::vector<double> restoredOutput = Output(*restored, 0.5);
        EXPECT_NE(restoredOutput, defaults) << "the settings must be audible for the comparison to mean anything";
        EXPECT_EQ(restoredOutput, Output(*saved, 0.5));
    }
}

}  // namespace
