/*
 * Checks the rules the plug-in runs when a parameter changes: Link I/O dragging the negated input
 * gain onto the output gain, the compression type configuring the compressor, the amount setting
 * each model's target, and a re-sent held value changing no audio. Each test starts its own
 * session, sets values through the host, the audio thread or the page, and reads the results
 * through the probe. Changes made off the audio thread wait in a queue and reach the compressor
 * only at the next processed block, which several tests rely on.
 */
#include <nlohmann/json.hpp>

#include "tests/plugin/PluginTestSupport.h"

namespace {

double Linear(double db)
{
    // Decibels to amplitude: the factor is ln 10 / 20, so exp gives 10^(dB/20), and -10 becomes
    // about 0.316. The gains are compared exactly, so this must match the plug-in's own conversion
    // bit for bit.
    return std::exp(db * 0.1151292546497);
}

TEST(LinkIO, InputGainDragsTheNegatedOutputGainAlong)
{
    struct Case {
        double input, output;
    };
    // The second case clamps: the negated -30 would be 30, which is past the output gain's maximum
    // of 15.
    for (const Case& c : {Case{-10.0, 10.0}, Case{-30.0, 15.0}, Case{12.3, -12.3}}) {
        auto session = StartedSession();
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        session->SetParameterReal(kParamInputGain, c.input);
        SCOPED_TRACE(c.input);
        const IParam& output = *plugin.GetParam(kParamOutputGain);
        EXPECT_EQ(output.Value(), c.output);
        EXPECT_EQ(VardekTolvanicProbe::InputGain(plugin), Linear(c.input));
        EXPECT_EQ(VardekTolvanicProbe::OutputGain(plugin), Linear(c.output));
        // The host sees the output gain normalized over its -30 to 15 range, so an output of 10
        // becomes 40/45, about 0.889.
        EXPECT_EQ(plugin.GetLastValueReportedToHost(kParamOutputGain), (c.output + 30.0) / 45.0);
        std::vector<std::pair<int, double>> queued;
        plugin.TakeQueuedParameterValues([&](int idx, double value) { queued.emplace_back(idx, value); });
        // Exactly one queued change is expected, the output gain with its real value, so the
        // linked move is passed on once.
        EXPECT_EQ(queued, (std::vector<std::pair<int, double>>{{kParamOutputGain, c.output}}));
    }
}

TEST(LinkIO, RecallAndLinkOffLeaveTheOutputGainAlone)
{
    struct Case {
        const char* what;
        double link;
        EParamSource source;
    };
    // A recall with link on and a host change with link off must both leave the output gain at 4
    // and send the host no notice.
    for (const Case& c : {Case{"recall", 1.0, kParamSourceRecall}, Case{"link off", 0.0, kParamSourceHost}}) {
        auto session = StartedSession();
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        plugin.GetParam(kParamLinkIO)->Set(c.link);
        plugin.GetParam(kParamOutputGain)->Set(4.0);
        // Runs the output gain rule directly, so its linear gain is current before the input gain
        // changes.
        plugin.OnParameterChanged(kParamOutputGain, kParamSourceHost, 0);
        const long noticesBefore = plugin.NHostNotifications();
        plugin.GetParam(kParamInputGain)->Set(-10.0);
        plugin.OnParameterChanged(kParamInputGain, c.source, 0);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plugin.GetParam(kParamOutputGain)->Value(), 4.0);
        EXPECT_EQ(VardekTolvanicProbe::OutputGain(plugin), Linear(4.0));
        EXPECT_EQ(VardekTolvanicProbe::InputGain(plugin), Linear(-10.0));
        EXPECT_EQ(plugin.NHostNotifications(), noticesBefore);
    }
}

TEST(LinkIO, SwitchingLinkOnMovesNothing)
{
    auto session = StartedSession();
    session->SetParameterReal(kParamLinkIO, 0.0);
    session->SetParameterReal(kParamInputGain, -5.0);
    // Turning link on after the input has moved to -5 must not push 5 onto the output gain.
    session->SetParameterReal(kParamLinkIO, 1.0);
    EXPECT_EQ(session->Plugin().GetParam(kParamOutputGain)->Value(), 0.0);
}

TEST(CompressionType, EachCharacterSetsItsCompressor)
{
    struct Case {
        int type;
        bool dualRelease, feedback;
        int detectorMode;
        double release;
    };
    auto session = StartedSession(88200.0, 64);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    // Releases of their own, so each character is seen to take its own model's.
    VardekTolvanicProbe::Model(plugin, kCharacterSmooth).restoreRecommendations(7.5, 80.0, -18.0, 2.0, 0.0);
    VardekTolvanicProbe::Model(plugin, kCharacterTight).restoreRecommendations(12.5, 350.0, -20.0, 3.5, 0.0);
    VardekTolvanicProbe::Model(plugin, kCharacterFat).restoreRecommendations(0.75, 60.0, -30.0, 8.0, 0.0);
    // Tight and Fat take the releases restored into their own models, 350 and 60. Smooth's
    // compressor release reads 3000, not its model's 80.
    const Case cases[] = {
        {kCharacterSmooth, true, true, 1, 3000.0},
        {kCharacterTight, false, false, 2, 350.0},
        {kCharacterFat, false, true, 1, 60.0},
    };
    const CompressorCore& compressor = VardekTolvanicProbe::Compressor(plugin);
    for (const Case& c : cases) {
        ApplyRuleOnAudioThread(*session, kParamCompressionType, c.type);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(compressor.getDualRelease(), c.dualRelease);
        EXPECT_EQ(compressor.getFeedbackDetection(), c.feedback);
        EXPECT_EQ(compressor.getDetectorMode(), c.detectorMode);
        EXPECT_EQ(compressor.getRelease(), c.release);
    }
    // Tight's 86 ms window at 88200 Hz.
    ApplyRuleOnAudioThread(*session, kParamCompressionType, kCharacterTight);
    // 86 ms at 88200 Hz is 7585.2 samples, stored as 7585.
    EXPECT_EQ(compressor.getRmsWindowSamples(), 7585);
}

TEST(CompressionType, SmoothTwiceInARowTriplesItsReleaseForTheSecondEnvelope)
{
    auto session = HostSession::Create();
    session->ConnectChannels(2, 2);
    session->SetFormat(48000.0, 64);
    session->StartProcessing();
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    const CompressorCore& compressor = VardekTolvanicProbe::Compressor(plugin);
    ApplyRuleOnAudioThread(*session, kParamCompressionType, kCharacterSmooth);
    EXPECT_EQ(compressor.getSecondReleaseTime(), 300.0);
    ApplyRuleOnAudioThread(*session, kParamCompressionType, kCharacterSmooth);
    // The second Smooth application gives 9000, three times the 3000 release Smooth sets; the
    // first gave 300.
    EXPECT_EQ(compressor.getSecondReleaseTime(), 9000.0);
}

TEST(CompressionType, TightAt96kKeepsThePreviousRmsWindow)
{
    auto session = StartedSession(96000.0, 64);
    const CompressorCore& compressor = VardekTolvanicProbe::Compressor(VardekTolvanicProbe::Of(*session));
    const int before = compressor.getRmsWindowSamples();
    // Normalized 0.5 on the stepped 0 to 2 type is Tight, so the detector switches to mode 2, but
    // the RMS window stays as it was.
    session->SetParameterOnAudioThread(kParamCompressionType, 0.5);
    EXPECT_EQ(compressor.getDetectorMode(), 2);
    EXPECT_EQ(compressor.getRmsWindowSamples(), before);
}

TEST(CompressionType, AChangeOffTheAudioThreadTakesEffectWholeAtTheNextBlock)
{
    auto session = StartedSession(48000.0, 64);
    const CompressorCore& compressor = VardekTolvanicProbe::Compressor(VardekTolvanicProbe::Of(*session));
    ApplyRuleOnAudioThread(*session, kParamCompressionType, kCharacterSmooth);  // peak detector, dual release
    session->SetParameter(kParamCompressionType, 0.5);                          // Tight, from the host's thread
    // Set from the host's thread, the Tight change waits: the compressor keeps Smooth's peak
    // detector and dual release until a block is processed.
    EXPECT_EQ(compressor.getDetectorMode(), 1);
    EXPECT_TRUE(compressor.getDualRelease());
    AudioBuffers buffers(2, 64);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
    EXPECT_EQ(compressor.getDetectorMode(), 2);
    EXPECT_FALSE(compressor.getDualRelease());
    // 86 ms at 48000 Hz is 4128 samples.
    EXPECT_EQ(compressor.getRmsWindowSamples(), 4128);
}

TEST(CompressionType, ManyChangesWhileNoAudioRunsEndOnTheLastOne)
{
    auto session = StartedSession(48000.0, 64);
    const CompressorCore& compressor = VardekTolvanicProbe::Compressor(VardekTolvanicProbe::Of(*session));
    for (int i = 0; i < 100; ++i) {
        // (i % 3) / 2 cycles through 0, 0.5 and 1, which are Smooth, Tight and Fat. The loop ends
        // on Smooth at i = 99, and the explicit Tight after it must win.
        session->SetParameter(kParamCompressionType, (i % 3) / 2.0);
    }
    session->SetParameter(kParamCompressionType, 0.5);
    AudioBuffers buffers(2, 64);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
    EXPECT_EQ(compressor.getDetectorMode(), 2);
    EXPECT_FALSE(compressor.getFeedbackDetection());
}

// A host or the page sending the value a parameter holds (a click on the type already selected, automation sent
// again) changes nothing: the sound goes on as it would without it. Run again, the Smooth rule would lengthen the
// second release, the amount rule would move every model a step, and the input gain rule would pull a linked
// output gain back to the negated input gain.
TEST(UnchangedValue, ASetOfTheValueHeldChangesNothingWhateverItsPath)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    using Send = void (*)(HostSession&, int idx, double normalized);
    const struct {
        const char* what;
        Send send;
    } paths[] = {
        {"host", [](HostSession& s, int idx, double v) { s.SetParameter(idx, v); }},
        {"host on the audio thread", [](HostSession& s, int idx, double v) { s.SetParameterOnAudioThread(idx, v); }},
        {"host, real value",
         [](HostSession& s, int idx, double v) {
             // Converts the held normalized value back to its real value, so this path goes
             // through SetParameterReal.
             s.SetParameterReal(idx, s.Plugin().GetParam(idx)->FromNormalized(v));
         }},
        {"page",
         [](HostSession& s, int idx, double v) {
             // The page's set-value message as JSON text, carrying the normalized value.
             s.Plugin().DispatchPageMessage(nlohmann::json{{"msg", "SPVFUI"}, {"paramIdx", idx}, {"value", v}}.dump());
         }},
    };
    // Each call builds a fresh, identical session whose output gain is off the link and whose
    // settings have been through 0.1 s of audio. The reference and every resent copy therefore
    // start from the same state.
    const auto settled = [] {
        auto session = StartedSession(kRate, kBlock);
        session->SetParameterReal(kParamOutputGain, 4.0);  // not what Link I/O would make of the input gain
        ProgrammeOutput(*session, 0.1, kRate, kBlock);     // the settings so far reach the compressor
        return session;
    };
    for (const int idx : {kParamCompressionType, kParamCompressionAmount, kParamInputGain}) {
        const std::vector<double> untouched = ProgrammeOutput(*settled(), 0.3, kRate, kBlock);
        for (const auto& path : paths) {
            auto resent = settled();
            // Sends back exactly the normalized value the parameter already holds.
            path.send(*resent, idx, resent->Plugin().GetParam(idx)->GetNormalized());
            EXPECT_EQ(ProgrammeOutput(*resent, 0.3, kRate, kBlock), untouched)
                << path.what << " sent " << resent->Plugin().GetParam(idx)->GetName();
        }
    }
}

TEST(CompressionAmount, SetsEveryModelsTargetFromItsCrestFactor)
{
    auto session = StartedSession(48000.0, 512);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    RunProgramme(*session, 2.5, 512, 48000.0);
    struct Case {
        double amount, share;
    };
    for (const Case& c : {Case{100.0, 0.0}, Case{1.0, 1.0}, Case{50.0, 50.0 / 99.0}}) {
        // The amount's 1 to 100 range normalized, so 50 becomes 49/99. The expected share is (100
        // - amount) / 99: 100 gives 0, 1 gives 1 and 50 gives 50/99 of each model's crest factor.
        session->SetParameterOnAudioThread(kParamCompressionAmount, (c.amount - 1.0) / 99.0);
        for (int character = 0; character < kNumCharacters; ++character) {
            const AutoSetCompressor& model = plugin.GetModel(static_cast<ECharacter>(character));
            ASSERT_GT(model.getCrestFactor(), 1.0);
            EXPECT_DOUBLE_EQ(model.getState().dynamicsAnalyzer.targetDynamicRange, model.getCrestFactor() * c.share)
                << "amount " << c.amount << " model " << character;
        }
    }
}

}  // namespace
