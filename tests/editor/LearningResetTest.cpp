/*
 * Checks that the page's reset-learning message clears the models, whether they learned from audio
 * or were restored from a state. After the reset the page's three progress values fall to zero,
 * the next saved state has no autoset entry, and the convergence flag is false. Before each test
 * the fixture starts audio and opens the editor. Progress is read from the scripts the plug-in
 * sends on one idle tick.
 */
#include "editor/MessageTags.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/EditorSession.h"

#include <gmock/gmock.h>

namespace {

// A state in which all three models are marked initialised, so all three are restored and kept in
// later saves even before they hear any audio.
constexpr const char* kConvergedModels =
    R"({"params":[],"autoset":{"smooth":{"recommendedAttack":7,"recommendedRelease":70,"isInitialized":true},)"
    R"("tight":{"recommendedAttack":10,"recommendedRelease":400,"isInitialized":true},)"
    R"("fat":{"recommendedAttack":0.75,"recommendedRelease":70,"isInitialized":true}}})";

class LearningReset : public EditorSession {
protected:
    void SetUp() override
    {
        StartAudio();
        OpenEditor();
    }
    // The three learning-progress values the page shows after the next idle tick.
    std::vector<std::string> ProgressShown()
    {
        // Discards earlier scripts so that only those from this tick are matched.
        webView.TakeScripts();
        plugin().OnIdleTimer();
        std::vector<std::string> progress;
        for (const std::string& script : webView.TakeScripts()) {
            // Only scripts beginning with one of the three progress tags are kept, in the order
            // the plug-in sent them.
            for (const char* tag : {"SCVFD(105, ", "SCVFD(106, ", "SCVFD(107, "}) {
                if (script.rfind(tag, 0) == 0) {
                    progress.push_back(script);
                }
            }
        }
        return progress;
    }
    nlohmann::json SavedState()
    {
        IByteChunk chunk;
        plugin().WriteStateChunk(chunk);
        return nlohmann::json::parse(ChunkText(chunk));
    }

    // What the page and the next saved state show after the page's reset of learned models.
    void ExpectThePagesResetClearsTheLearning(const std::string& data)
    {
        ASSERT_NE(ProgressShown(), kNoProgress);
        ASSERT_EQ(SavedState().at("autoset").size(), 3u);
        SendPageMessage(kMsgTagResetLearning, data);
        EXPECT_EQ(ProgressShown(), kNoProgress);
        EXPECT_FALSE(SavedState().contains("autoset"));
        EXPECT_FALSE(VardekTolvanicProbe::ConvergenceReported(VardekTolvanicProbe::Of(*session)))
            << "the report is written again once the models have converged anew";
    }

    const std::vector<std::string> kNoProgress = {"SCVFD(105, 0.000000)", "SCVFD(106, 0.000000)",
                                                  "SCVFD(107, 0.000000)"};
};

// A model goes into the saved state once it has heard enough audio, or when it came from a restored state.
TEST_F(LearningReset, ClearsModelsLearnedFromAudio)
{
    testing::internal::CaptureStdout();
    // Plays audio until, as the helper then asserts, all three models appear in the saved state.
    // The convergence text printed to stdout is captured and thrown away.
    RunProgramme(*session, 2.5, 64, 48000.0);
    testing::internal::GetCapturedStdout();
    ExpectThePagesResetClearsTheLearning("");
}

TEST_F(LearningReset, ClearsModelsRestoredFromAState)
{
    // A positive result means the reader accepted the state.
    ASSERT_GT(plugin().ReadStateChunk(ChunkOfText(kConvergedModels), 0), 0);
    AudioBuffers block(2, 64, 0.5);
    testing::internal::CaptureStdout();
    // One block lets the audio thread pick up the restored models. Its console line shows the
    // convergence report was already written, so the reset must clear that flag.
    session->ProcessBlock(block.Inputs(), block.Outputs(), 64);
    ASSERT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("Convergence Complete"));
    // The page's reset works with either data "1" or "" as its text.
    ExpectThePagesResetClearsTheLearning("1");
}

}  // namespace
