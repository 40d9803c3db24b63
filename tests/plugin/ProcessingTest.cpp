/*
 * Runs the plug-in through a test host session block by block and checks the output buffers, the
 * input and output peak meters, the compressor and the three learning models. Each test builds a
 * session, connects channels, sets parameters through the host or on the audio thread, and then
 * calls ProcessBlock with AudioBuffers or with hand-built arrays of channel pointers. The probe
 * reaches inside the plug-in for its cached rate and block size, its models and its compressor.
 * CapturedOutput redirects std::cout so the convergence report can be counted and compared.
 * Several tests feed two sessions the same audio in different buffer layouts and require results
 * that match bit for bit, compared with exact equality rather than a tolerance.
 */
#include <algorithm>
#include <sstream>

#include "tests/plugin/PluginTestSupport.h"

namespace {

// Captures what the plug-in writes to standard output.
class CapturedOutput {
public:
    // Swaps std::cout's buffer for the string stream's and keeps the old one, so everything
    // printed while this object lives lands in captured.
    CapturedOutput() : previous(std::cout.rdbuf(captured.rdbuf())) {}
    // Puts the saved buffer back. Overlapping captures must end in reverse order of creation,
    // which nested scopes guarantee.
    ~CapturedOutput() { std::cout.rdbuf(previous); }
    // Returns everything captured so far, not just the latest write, so a count taken later in the
    // same scope includes the earlier output.
    std::string Text() const { return captured.str(); }

private:
    // Must stay declared before previous: members are constructed in declaration order, and
    // previous's initializer takes captured.rdbuf().
    std::ostringstream captured;
    std::streambuf* previous;
};

// Counts matches that may overlap, because each search restarts one character past the last hit.
// For example, "aaa" holds "aa" twice. An empty part matches at every position, giving text.size()
// + 1.
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(BlockProcessing, BeforeAnyResetTheInputPassesThrough)
{
    auto session = HostSession::Create();
    session->ConnectChannels(2, 2);
    AudioBuffers buffers(2, 64, 0.25);
    buffers.out[0].assign(64, 9.0);  // stale audio from the host's last use of the buffer
    buffers.out[1].assign(64, 9.0);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
    // Compares both channels at once, because out and in are vectors of channel vectors.
    EXPECT_EQ(buffers.out, buffers.in);
}

// With zero inputs and zero outputs connected, the block must leave the stale output and the input
// exactly as they were.
TEST(BlockProcessing, WithoutConnectedOutputsNothingIsTouched)
{
    auto session = StartedSession();
    session->Plugin().SetChannelConnections(0, 0);
    AudioBuffers buffers(2, 64, 0.25);
    buffers.out[0].assign(64, 9.0);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
    EXPECT_EQ(buffers.out[0], std::vector<double>(64, 9.0));
    EXPECT_EQ(buffers.in[0], std::vector<double>(64, 0.25));
}

// Link is turned off first so that the output gain is not tied to the input gain. The test then
// expects bypass to apply only the two gains, with the 100% distortion unheard.
TEST(BlockProcessing, BypassKeepsBothGainsAndNothingElse)
{
    auto session = StartedSession();
    session->SetParameterReal(kParamLinkIO, 0.0);
    session->SetParameterReal(kParamBypass, 1.0);
    session->SetParameterReal(kParamDistortion, 100.0);
    session->SetParameterReal(kParamInputGain, -6.0);
    session->SetParameterReal(kParamOutputGain, 3.5);
    AudioBuffers buffers(2, 256);
    FillProgramme(buffers, 0, 48000.0, 1);
    const auto original = buffers.in;
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 256);
    // Converts decibels to a linear factor as exp(dB × ln 10 / 20). For example, −6 dB gives about
    // 0.501 and +3.5 dB (next line) about 1.496.
    const double gainIn = std::exp(-6.0 * 0.1151292546497);
    const double gainOut = std::exp(3.5 * 0.1151292546497);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 256; ++i) {
            // The equality is exact, so the plug-in must multiply by the input gain and then by
            // the output gain, with the same formula, to land on the same double.
            ASSERT_EQ(buffers.out[c][i], original[c][i] * gainIn * gainOut);
        }
    }
    // The models heard nothing.
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    // Bypass must not feed the models: the Smooth model's peak statistic stays at its starting 0.
    EXPECT_EQ(VardekTolvanicProbe::Model(plugin, kCharacterSmooth).getState().autoTimeConstant.peakVal, 0.0);
}

TEST(BlockProcessing, SaturationMapsLevelsBelowOneOverK)
{
    // Without any parameter applied the compressor's ratio is below 1, which it treats as 1: no gain change, so
    // what comes out is the saturation alone.
    auto session = HostSession::Create();
    // A mono session at 48 kHz with blocks of 4, started once and reused for every case.
    session->ConnectChannels(1, 1);
    session->SetFormat(48000.0, 4);
    session->StartProcessing();
    struct Case {
        double distortion, in, out;
    };
    // At distortion 100, an input of 1.0 must come out as 1/3 and −0.5 as −0.25. At distortion 0,
    // an input of 0.7 passes through unchanged.
    for (const Case& c : {Case{100.0, 1.0, 1.0 / 3.0}, Case{100.0, -0.5, -0.25}, Case{0.0, 0.7, 0.7}}) {
        // Set straight on the parameter object before each block, not through the session's
        // host-side setter.
        session->Plugin().GetParam(kParamDistortion)->Set(c.distortion);
        AudioBuffers buffers(1, 4, c.in);
        session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 4);
        // Checks only the last of the four frames, by which point every frame of the constant
        // input has gone through.
        EXPECT_DOUBLE_EQ(buffers.out[0][3], c.out) << "distortion " << c.distortion << " input " << c.in;
    }
}

TEST(BlockProcessing, PeaksKeepTheSignOfTheFirstLargestSample)
{
    // One block per case, with the expected left and right peaks. Ties in magnitude keep the first
    // sample. In case two, −0.5 comes before 0.5, so the left peak is −0.5, and 0.2 comes before
    // −0.2, so the right peak is 0.2. In case four, 0.5 falls in the first half of the 8-frame
    // block and −0.5 in the second, so the result 0.5 shows the rule holds across the split.
    struct Case {
        std::vector<double> left, right;
        double leftPeak, rightPeak;
    };
    // Blocks of 8 frames after a reset for 4 go through in two pieces; the peak is the whole block's.
    const Case cases[] = {
        {{0.1, -0.8, 0.7, 0.0}, {0.0, 0.0, 0.0, 0.0}, -0.8, 0.0},
        {{-0.5, 0.5, 0.0, 0.0}, {0.2, -0.2, 0.2, 0.0}, -0.5, 0.2},
        {{0.1, -0.8, 0.7, 0.0, 0.3, 0.7, -0.75, 0.0}, {0.0, 0.1, 0.0, 0.0, 0.2, 0.0, 0.0, -0.4}, -0.8, -0.4},
        {{0.0, 0.5, 0.0, 0.0, -0.5, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, -0.3, 0.0, 0.3, 0.0, 0.0}, 0.5, -0.3},
    };
    // One session for all: each block's peaks are its own.
    auto session = StartedSession(48000.0, 4);
    // Bypass with both gains at their default of 0 dB sends the input through unchanged, so each
    // output peak must equal the matching input peak.
    session->SetParameterReal(kParamBypass, 1.0);
    for (const Case& c : cases) {
        const int frames = static_cast<int>(c.left.size());
        AudioBuffers buffers(2, frames);
        buffers.in = {c.left, c.right};
        session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), frames);
        // The parameter count in the plug-in's configuration must stay at kNumParams after every
        // block.
        EXPECT_EQ(session->Plugin().GetConfig().nParams, kNumParams);
        VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
        EXPECT_EQ(plugin.GetInputPeak(0), c.leftPeak) << frames << " frames";
        EXPECT_EQ(plugin.GetInputPeak(1), c.rightPeak) << frames << " frames";
        EXPECT_EQ(plugin.GetOutputPeak(0), c.leftPeak) << frames << " frames";
        EXPECT_EQ(plugin.GetOutputPeak(1), c.rightPeak) << frames << " frames";
    }
}

TEST(BlockProcessing, MonoLeavesTheSecondPeaksAtZero)
{
    // A mono session: one input and one output at 48 kHz with blocks of 64.
    auto session = StartedSession(48000.0, 64, 1);
    AudioBuffers buffers(1, 64, -0.3);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    // The plug-in must see one channel, and the second channel's meters must read exactly 0.
    EXPECT_EQ(VardekTolvanicProbe::NumChannels(plugin), 1);
    EXPECT_EQ(plugin.GetInputPeak(0), -0.3);
    EXPECT_EQ(plugin.GetInputPeak(1), 0.0);
    EXPECT_EQ(plugin.GetOutputPeak(1), 0.0);
}

// A stereo track turned mono: the right meters read nothing rather than hold their last stereo peaks.
TEST(BlockProcessing, SecondPeaksFallToZeroWhenTheTrackTurnsMono)
{
    auto session = StartedSession(48000.0, 64);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    AudioBuffers stereo(2, 64, 0.5);
    session->ProcessBlock(stereo.Inputs(), stereo.Outputs(), 64);
    // Confirms the right-channel meters hold a value before the switch, so the zeros checked later
    // come from the switch itself.
    ASSERT_NE(plugin.GetInputPeak(1), 0.0);
    ASSERT_NE(plugin.GetOutputPeak(1), 0.0);

    // Reconnecting mid-session without a new start. The loop runs two blocks so that the zeros
    // must hold beyond the first block after the change.
    ASSERT_TRUE(session->ConnectChannels(1, 1));
    AudioBuffers mono(1, 64, -0.3);
    for (int block = 0; block < 2; ++block) {
        session->ProcessBlock(mono.Inputs(), mono.Outputs(), 64);
        EXPECT_EQ(plugin.GetInputPeak(0), -0.3) << "block " << block;
        EXPECT_EQ(plugin.GetInputPeak(1), 0.0) << "block " << block;
        EXPECT_EQ(plugin.GetOutputPeak(1), 0.0) << "block " << block;
    }
}

TEST(BlockProcessing, ABlockLongerThanTheResetSizeEqualsItsPiecesOneByOne)
{
    // Both sessions are reset for blocks of 256. One then gets a single 1024-frame block and the
    // other four 256-frame blocks of the same audio.
    auto whole = StartedSession(48000.0, 256);
    auto pieces = StartedSession(48000.0, 256);
    for (auto* session : {whole.get(), pieces.get()}) {
        // Both sessions get identical settings, so any difference in output can come only from how
        // the audio was divided into blocks.
        session->SetParameterOnAudioThread(kParamCompressionType, 0.5);  // Tight: the RMS detector
        session->SetParameterReal(kParamDistortion, 30.0);
    }
    AudioBuffers big(2, 1024);
    FillProgramme(big, 0, 48000.0, 3);
    AudioBuffers small(2, 256);
    std::vector<double> fromPieces;
    for (int p = 0; p < 4; ++p) {
        for (int c = 0; c < 2; ++c) {
            // Copies frames p × 256 up to (p + 1) × 256 of each channel into the small buffers,
            // for example frames 512 to 767 when p is 2.
            std::copy(big.in[c].begin() + p * 256, big.in[c].begin() + (p + 1) * 256, small.in[c].begin());
        }
        pieces->ProcessBlock(small.Inputs(), small.Outputs(), 256);
        // Only the left channel is collected and compared.
        fromPieces.insert(fromPieces.end(), small.out[0].begin(), small.out[0].end());
    }
    whole->ProcessBlock(big.Inputs(), big.Outputs(), 1024);
    // Exact equality: splitting a long block internally must not change a single sample.
    EXPECT_EQ(big.out[0], fromPieces);
    // The long block must not have moved the cached reset size away from 256.
    EXPECT_EQ(VardekTolvanicProbe::CachedBlockSize(VardekTolvanicProbe::Of(*whole)), 256);
}

// A session at a block size of 256 with both gains and the saturation at work, for comparing buffer layouts:
// saturation on, so a shared buffer must still reach the models unsaturated; bypass keeps both gains only.
std::unique_ptr<HostSession> SessionForBufferLayouts(bool bypass)
{
    auto session = StartedSession(48000.0, 256);
    // Link off, so the +4 dB input gain and the −2.5 dB output gain stay independent of each
    // other.
    session->SetParameterReal(kParamLinkIO, 0.0);
    session->SetParameterReal(kParamInputGain, 4.0);
    session->SetParameterReal(kParamOutputGain, -2.5);
    session->SetParameterReal(kParamDistortion, 60.0);
    session->SetParameterReal(kParamBypass, bypass ? 1.0 : 0.0);
    return session;
}

// Two sessions that heard the same audio, each in its own buffer layout: same meters, and the models heard the same.
void ExpectSameMetersAndLearning(HostSession& one, HostSession& other)
{
    // Requires exact equality of the per-channel peaks, the compressor's gain reduction, and each
    // model's peak and RMS statistics.
    VardekTolvanic& a = VardekTolvanicProbe::Of(one);
    VardekTolvanic& b = VardekTolvanicProbe::Of(other);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(a.GetInputPeak(c), b.GetInputPeak(c));
        EXPECT_EQ(a.GetOutputPeak(c), b.GetOutputPeak(c));
    }
    EXPECT_EQ(a.GetCompressor().getGainReductionDb(), b.GetCompressor().getGainReductionDb());
    for (int character = 0; character < kNumCharacters; ++character) {
        const AutoSetState heardByOne = a.GetModel(static_cast<ECharacter>(character)).getState();
        const AutoSetState heardByOther = b.GetModel(static_cast<ECharacter>(character)).getState();
        EXPECT_EQ(heardByOne.autoTimeConstant.peakVal, heardByOther.autoTimeConstant.peakVal) << character;
        EXPECT_EQ(heardByOne.autoTimeConstant.rmsVal, heardByOther.autoTimeConstant.rmsVal) << character;
    }
}

TEST(BlockProcessing, ProcessingInPlaceEqualsSeparateBuffers)
{
    // Both layouts are checked with processing and with bypass, since bypass takes its own path
    // through the gains.
    for (const bool bypass : {false, true}) {
        SCOPED_TRACE(bypass ? "bypassed" : "processed");
        auto separate = SessionForBufferLayouts(bypass);
        auto inPlace = SessionForBufferLayouts(bypass);
        // +4 dB as a linear factor is about 1.585.
        const double gainIn = std::exp(4.0 * 0.1151292546497);
        AudioBuffers buffers(2, 256);
        for (int b = 0; b < 8; ++b) {
            // Each block continues the programme at frame b × 256, so the models hear one
            // continuous stream of audio.
            FillProgramme(buffers, b * 256, 48000.0, 17);
            // Makes the right channel differ from the left at frame 3, so a mix-up between
            // channels would show.
            buffers.in[1][3] = -buffers.in[0][3] * 1.5;  // channels that differ
            const auto original = buffers.in;
            separate->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 256);
            for (int i = 0; i < 256; ++i) {
                // With separate buffers the input gain is written back into the host's input
                // buffer. That is why the in-place run below starts from the saved copy rather
                // than from buffers.in.
                ASSERT_EQ(buffers.in[1][i], original[1][i] * gainIn) << "the input gain applies in place";
            }
            auto shared = original;
            double* channels[] = {shared[0].data(), shared[1].data()};
            inPlace->ProcessBlock(channels, channels, 256);
            // The shared buffer, read as input and written as output, must end up identical to the
            // separate run's output.
            ASSERT_EQ(shared, buffers.out) << "block " << b;
        }
        ExpectSameMetersAndLearning(*separate, *inPlace);
    }
}

// Some hosts hand one buffer to both inputs for a mono source on a stereo track: whatever outputs come with it,
// the block sounds, meters and teaches the models as the same audio in two buffers does.
TEST(BlockProcessing, OneBufferForBothInputsActsAsTheSameAudioInTwo)
{
    // The ways the single shared input buffer can be paired with output buffers: none, both or one
    // of the outputs can alias it, or both outputs can share one buffer of their own.
    enum Outputs { kSeparate, kInPlace, kFirstInPlace, kSecondInPlace, kOneForBoth };
    const char* names[] = {"separate outputs", "in place", "first output in place", "second output in place",
                           "one output buffer for both"};
    for (const bool bypass : {false, true}) {
        for (const Outputs outputs : {kSeparate, kInPlace, kFirstInPlace, kSecondInPlace, kOneForBoth}) {
            SCOPED_TRACE(std::string(names[outputs]) + (bypass ? ", bypassed" : ""));
            auto twoBuffers = SessionForBufferLayouts(bypass);
            auto oneBuffer = SessionForBufferLayouts(bypass);
            constexpr int kFrames = 300;  // longer than the reset's block size: two pieces
            AudioBuffers reference(2, kFrames);
            for (int b = 0; b < 6; ++b) {
                FillProgramme(reference, b * kFrames, 48000.0, 23);  // the same audio in both channels
                // The copy is taken before the reference block runs, because that run may apply
                // the input gain in place to reference.in.
                std::vector<double> shared = reference.in[0], first(kFrames), second(kFrames);
                twoBuffers->ProcessBlock(reference.Inputs(), reference.Outputs(), kFrames);

                double* in[] = {shared.data(), shared.data()};
                // Zeroed first, though each case of the switch sets both pointers.
                double* out[2] = {};
                switch (outputs) {
                case kSeparate: out[0] = first.data(), out[1] = second.data(); break;
                case kInPlace: out[0] = shared.data(), out[1] = shared.data(); break;
                case kFirstInPlace: out[0] = shared.data(), out[1] = second.data(); break;
                case kSecondInPlace: out[0] = first.data(), out[1] = shared.data(); break;
                case kOneForBoth: out[0] = first.data(), out[1] = first.data(); break;
                }
                oneBuffer->ProcessBlock(in, out, kFrames);
                // out[c] may alias the shared input or the other channel's output, so what is
                // compared is whatever memory the plug-in left behind in each output pointer.
                for (int c = 0; c < 2; ++c) {
                    ASSERT_TRUE(std::equal(reference.out[c].begin(), reference.out[c].end(), out[c]))
                        << "channel " << c << ", block " << b;
                }
            }
            ExpectSameMetersAndLearning(*twoBuffers, *oneBuffer);
        }
    }
}

TEST(BlockProcessing, RatesTheEngineCannotRunAtAreRefused)
{
    // Zero, a negative rate, NaN and infinity. For each of these the plug-in must keep a cached
    // rate of 0 and pass the block through unchanged, as before any reset.
    for (double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL}) {
        auto session = HostSession::Create();
        session->ConnectChannels(2, 2);
        // The rate is set straight on the plug-in before StartProcessing, so the reset itself
        // meets the bad value.
        session->Plugin().SetSampleRate(rate);
        session->Plugin().SetBlockSize(64);
        session->StartProcessing();
        EXPECT_EQ(VardekTolvanicProbe::CachedSampleRate(VardekTolvanicProbe::Of(*session)), 0.0) << rate;
        AudioBuffers buffers(2, 64, 0.5);
        session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
        EXPECT_EQ(buffers.out, buffers.in) << rate;
    }
}

TEST(BlockProcessing, ConvergenceReportIsWrittenOnceAndAgainAfterARateChange)
{
    // 44055.94 Hz is not a whole number: a reset on every block would write the report on every block.
    auto session = StartedSession(44055.94, 128);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    // Marks every model as converged, so the report is due on the very first block.
    ForceAllConverged(plugin);
    AudioBuffers buffers(2, 128);
    // Capture starts only after setup, so only reports printed by the blocks are counted.
    CapturedOutput output;
    for (int b = 0; b < 5; ++b) {
        FillProgramme(buffers, b * 128, 44055.94, 5);
        session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 128);
    }
    // Five blocks at a fractional rate must still give exactly one report.
    EXPECT_EQ(Occurrences(output.Text(), "=== AutoSetCompressor Convergence Complete ==="), 1);
    EXPECT_EQ(VardekTolvanicProbe::CachedSampleRate(plugin), 44055.94);

    // The rate changes on the plug-in without a new start. The next blocks must notice the change,
    // reset, and report once more: two reports in total after two more blocks, not three.
    session->Plugin().SetSampleRate(48000.0);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 128);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 128);
    EXPECT_EQ(Occurrences(output.Text(), "=== AutoSetCompressor Convergence Complete ==="), 2);
}

TEST(BlockProcessing, ConvergenceReportLines)
{
    auto session = StartedSession(48000.0, 64);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    // Arguments in the order attack, release, threshold, ratio, then 1.0. This reading follows
    // from the printed report: Smooth shows 7.4 ms, 97.2 ms, −17.6 dB and a ratio of 2.
    VardekTolvanicProbe::Model(plugin, kCharacterSmooth).restoreRecommendations(7.5, 100.0, -18.3, 2.0, 1.0);
    VardekTolvanicProbe::Model(plugin, kCharacterTight).restoreRecommendations(12.25, 350.0, -20.0, 3.5, 1.0);
    VardekTolvanicProbe::Model(plugin, kCharacterFat).restoreRecommendations(0.75, 60.0, -30.123456, 8.0, 1.0);
    AudioBuffers buffers(2, 64);
    CapturedOutput output;
    // A single block is enough to produce the whole report below.
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);

    // The hand-over before the report runs the amount rule: one recommendation step moves each value by the
    // smoothing coefficient 0.0564 toward its target (with nothing heard: the bottom of the time ranges, a ratio
    // of 1 and the -6 dB ceiling), then rounds it to one decimal; the ratio is held at the bottom of its range.
    // Smooth's attack: 7.5 + (5 - 7.5) x 0.0564 = 7.359, shown 7.4.
    EXPECT_EQ(output.Text(),
              "\n=== AutoSetCompressor Convergence Complete ===\n"
              "Smooth Model:\n  Attack: 7.4 ms\n  Release: 97.2 ms\n  Ratio: 2:1\n  Threshold: -17.6 dB\n"
              "Tight Model:\n  Attack: 11.7 ms\n  Release: 335.9 ms\n  Ratio: 3.4:1\n  Threshold: -19.2 dB\n"
              "Fat Model:\n  Attack: 0.7 ms\n  Release: 59.4 ms\n  Ratio: 7.6:1\n  Threshold: -28.8 dB\n"
              "==============================================\n\n");
    // Values must be printed with the shortest form, for example 7.4 rather than 7.400000.
    EXPECT_EQ(output.Text().find("00000"), std::string::npos) << "no fixed-point padding";
}

TEST(BlockProcessing, ConvergedModelsHandTheirSettingsToTheCompressorOnEveryBlock)
{
    auto session = StartedSession(48000.0, 64);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    // Fat is selected on the audio thread before the models are forced to converge.
    session->SetParameterOnAudioThread(kParamCompressionType, 1.0);  // Fat
    CompressorCore& compressor = VardekTolvanicProbe::Compressor(plugin);
    // The detector mode is moved away from 1, so the check below proves the hand-over on the next
    // block overwrote it.
    compressor.setDetectorMode(2);  // something the Fat character would undo
    ForceAllConverged(plugin);
    AudioBuffers buffers(2, 64);
    CapturedOutput quiet;
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
    // After one block, the Fat character's settings must be back in the compressor: detector mode
    // 1 and feedback detection on.
    EXPECT_EQ(compressor.getDetectorMode(), 1);
    EXPECT_TRUE(compressor.getFeedbackDetection());
    EXPECT_TRUE(VardekTolvanicProbe::ConvergenceReported(plugin));
}

// Converged models no longer listen. Every block hands their settings to the compressor again, which moves them a
// little on its own; new loud material must leave them, and the compressor, exactly where the same hand-over over
// silence does.
TEST(BlockProcessing, ConvergedModelsLearnNothingFromNewMaterial)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    // Silences the convergence reports for the whole test, including those printed inside the
    // session builder below.
    CapturedOutput quiet;
    // Builds two sessions that are identical up to the moment they are forced to converge.
    const auto convergedSession = [] {
        auto session = StartedSession(kRate, kBlock);
        session->SetParameterReal(kParamCompressionType, 1.0);  // Tight: the compressor takes all four settings
        // Real statistics, and well short of the ten seconds after which each model stops analysing anyway.
        RunProgramme(*session, 2.5, kBlock, kRate);
        ForceAllConverged(VardekTolvanicProbe::Of(*session));
        return session;
    };
    auto heard = convergedSession();
    auto unheard = convergedSession();
    AudioBuffers material(2, kBlock), silence(2, kBlock);
    for (int b = 0; b < 100; ++b) {
        for (int i = 0; i < kBlock; ++i) {
            // A sine at 0.95 whose phase runs on across blocks, with the right channel inverted on
            // the next lines.
            const double tone = 0.95 * std::sin(0.01 * (b * kBlock + i));  // steady and far louder than the programme
            material.in[0][static_cast<size_t>(i)] = tone;
            material.in[1][static_cast<size_t>(i)] = -tone;
        }
        heard->ProcessBlock(material.Inputs(), material.Outputs(), kBlock);
        unheard->ProcessBlock(silence.Inputs(), silence.Outputs(), kBlock);
    }
    VardekTolvanic& a = VardekTolvanicProbe::Of(*heard);
    VardekTolvanic& b = VardekTolvanicProbe::Of(*unheard);
    for (int character = 0; character < kNumCharacters; ++character) {
        const AutoSetCompressor& model = VardekTolvanicProbe::Model(a, character);
        const AutoSetCompressor& twin = VardekTolvanicProbe::Model(b, character);
        // Convergence progress must stay at exactly 1.0 after 100 loud blocks.
        EXPECT_EQ(model.getConvergenceProgress(), 1.0) << character;
        EXPECT_EQ(model.getRecommendedAttack(), twin.getRecommendedAttack()) << character;
        EXPECT_EQ(model.getRecommendedRelease(), twin.getRecommendedRelease()) << character;
        EXPECT_EQ(model.getRecommendedThreshold(), twin.getRecommendedThreshold()) << character;
        EXPECT_EQ(model.getRecommendedRatio(), twin.getRecommendedRatio()) << character;
    }
    // Compares saved states as raw byte strings, so any difference in stored statistics counts.
    const auto stateText = [](HostSession& session) {
        const std::vector<uint8_t> state = session.SaveState();
        return std::string(state.begin(), state.end());
    };
    EXPECT_EQ(stateText(*heard), stateText(*unheard)) << "statistics and analysis untouched too";
    // The compressor that has settled after the repeated hand-overs must hold the same settings in
    // both sessions.
    EXPECT_EQ(CompressorSettings(VardekTolvanicProbe::SettledCompressor(a)),
              CompressorSettings(VardekTolvanicProbe::SettledCompressor(b)));
}

TEST(AudioReset, SameFormatWithAnotherInputCountChangesNothing)
{
    auto session = StartedSession(48000.0, 64);
    VardekTolvanic& plugin = VardekTolvanicProbe::Of(*session);
    // Forces convergence and runs one block, so both the reported flag and the peaks hold values
    // before the resets below.
    ForceAllConverged(plugin);
    AudioBuffers buffers(2, 64, 0.5);
    CapturedOutput quiet;
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 64);
    ASSERT_TRUE(VardekTolvanicProbe::ConvergenceReported(plugin));

    // One input and two outputs at the same rate and block size. The reset that follows must keep
    // the reported flag and leave the input peak nonzero.
    session->Plugin().SetChannelConnections(1, 2);
    session->StartProcessing();
    EXPECT_TRUE(VardekTolvanicProbe::ConvergenceReported(plugin));
    EXPECT_NE(plugin.GetInputPeak(0), 0.0);

    // A return to two inputs. After this reset the reported flag and the input peak must both be
    // cleared.
    session->Plugin().SetChannelConnections(2, 2);
    session->StartProcessing();
    EXPECT_FALSE(VardekTolvanicProbe::ConvergenceReported(plugin));
    EXPECT_EQ(plugin.GetInputPeak(0), 0.0);
}

TEST(AudioReset, LogicGetsAFiniteLongTail)
{
    struct Case {
        const char* host;
        int tail;
    };
    // Only the first host name is expected to get a tail of 0xFFFFFF. Every case expects a latency
    // of 0.
    for (const Case& c : {Case{"Logic Pro X", 0xFFFFFF}, Case{"Reaper", 0}, Case{"", 0}}) {
        auto session = StartedSession(48000.0, 64, 2, c.host);
        EXPECT_EQ(session->Plugin().GetTailSize(), c.tail) << c.host;
        EXPECT_EQ(session->Plugin().GetLatency(), 0);
    }
}

}  // namespace
