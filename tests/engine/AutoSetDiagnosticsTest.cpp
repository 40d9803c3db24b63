/*
 * Checks what AutoSetCompressor reports and estimates, rather than how it processes audio. It
 * covers the full text of getAnalysisStats for a fresh model and for one trained on a square wave.
 * It also covers that report's independence from the global locale, its mode tags and bypass line,
 * and the changes that building it makes to the time-constant record. The rest covers material
 * classification at its boundaries, the alternative ratio, threshold and time rules, and two
 * static estimates. Most tests write analyzer or time-constant fields through
 * AutoSetCompressorTestAccess and then call one compute method, so each case isolates one rule.
 */
#include "engine/AutoSetCompressor.h"
#include "tests/engine/AutoSetCompressorTestAccess.h"
#include "tests/engine/CharacterModels.h"
#include "tests/engine/SignalFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

using Access = AutoSetCompressorTestAccess;

// The Tight character's model after four and a half seconds of a 100 Hz square wave at half scale: a signal whose
// levels, crest factor and time estimates all have closed forms (RMS = peak, crest 0 dB).
std::unique_ptr<AutoSetCompressor> learnedFromSquareWave() {
    auto model = makeCharacterModel(kTight);
    model->setNumChannels(2);
    // Two channels are served in 512-sample blocks, matching the channel count set just above.
    fixtures::BlockSource source(fixtures::square(100.0, 0.5, 44100.0), 2, 512);
    // 400 blocks of 512 samples is 204,800 samples, about 4.64 s at 44.1 kHz. The report test
    // asserts full convergence progress after exactly this many iterations.
    for (int i = 0; i < 400; ++i) {
        // Each iteration updates convergence first and then processes one block.
        model->updateConvergence();
        model->processBlock(source.next(512), 512, 2);
    }
    return model;
}

// Returns the first line of the report that begins with the prefix; rfind with position 0 only
// matches at the start. When no line matches, the returned marker cannot equal any expected line,
// so the assertion fails and shows which prefix was missing.
std::string line(const std::string& report, const std::string& prefix) {
    std::istringstream lines(report);
    for (std::string text; std::getline(lines, text);)
        if (text.rfind(prefix, 0) == 0) return text;
    return "(no line " + prefix + ")";
}

// True only when every one of the fourteen listed doubles of the record is finite, so one NaN or
// infinity anywhere fails it.
bool recordIsFinite(const AutoTimeCostant& r) {
    for (double v : {r.rmsVal, r.peakVal, r.minFoundCrestVal, r.maxFoundCrestVal, r.maxFoundAttack, r.minFoundAttack,
                     r.maxFoundRelease, r.minFoundRelease, r.curAttack, r.curRelease, r.lastAttack, r.lastRelease,
                     r.lastAttackErrMult, r.lastReleaseErrMult})
        if (!std::isfinite(v)) return false;
    return true;
}

// The comparison is on the whole text, so any change of wording, order or precision breaks it. A
// fresh model shows -180 dB levels, MANUAL tags and the wide default limits (0.5 to 200 ms
// attack).
TEST(AnalysisReport, FreshModel) {
    AutoSetCompressor model(44100.0, 512);
    EXPECT_EQ(model.getAnalysisStats(),
              "=== AutoSetCompressor Analysis Stats ===\n"
              "Audio Status: Invalid/Silent\n"
              "Material Type: Unknown\n"
              "RMS Level: -180.00 dB\n"
              "Peak Level: -180.00 dB\n"
              "Crest Factor: 0.00 dB\n"
              "Estimated GR: 0.00 dB\n"
              "\n"
              "Recommended Parameters:\n"
              "  Attack: 10.00 ms [MANUAL]\n"
              "  Release: 100.00 ms [MANUAL]\n"
              "  Threshold: -12.00 dB [MANUAL]\n"
              "  Ratio: 4.00:1 [MANUAL]\n"
              "  Knee: 2.00 dB [MANUAL]\n"
              "  Makeup Gain: 0.00 dB [MANUAL]\n"
              "\n"
              "DynamicsAnalyzer Recommendations:\n"
              "  Threshold: 0.00 dB\n"
              "  Ratio: 1:1\n"
              "\n"
              "AutoTimeCostant Analysis:\n"
              "  Current Crest: 0.00\n"
              "  Avg Crest: 0.00\n"
              "  Current Attack: 0.50 ms\n"
              "  Current Release: 10.00 ms\n"
              "  Common Attack: 0.50 ms\n"
              "  Common Release: 10.00 ms\n"
              "\n"
              "Audio Configuration:\n"
              "  Sample Rate: 44100.00 Hz\n"
              "  Block Size: 512 samples\n"
              "  Channels: 2\n"
              "  Buffer Size: 2048 samples per channel\n"
              "\n"
              "Analysis Configuration:\n"
              "  Target Dynamic Range: 12.00 dB\n"
              "  Target Level: -6.00 dB\n"
              "  Adaptation Speed: 0.10\n"
              "  Bypassed: No\n"
              "\n"
              "Parameter Limits:\n"
              "  Attack Range: 0.50 - 200.00 ms\n"
              "  Release Range: 10.00 - 2000.00 ms\n"
              "  Threshold Range: -40.00 - -3.00 dB\n"
              "  Ratio Range: 1.50 - 10.00:1\n");
    // Building the report writes into the time-constant record, as a later test shows, so the
    // record is checked after the call.
    EXPECT_TRUE(recordIsFinite(Access::stats(model))) << "no peak yet: the quotients count as 0, never NaN";
}

TEST(AnalysisReport, ModelThatLearnedASquareWave) {
    auto model = learnedFromSquareWave();
    // The report below is only meaningful once learning has finished; ASSERT stops the test rather
    // than comparing a half-learned report.
    ASSERT_EQ(model->getConvergenceProgress(), 1.0);
    // The RMS and peak of -6.02 dB are 20·log10(0.5) for the half-scale square wave. The AUTO
    // tags, the 0.20 adaptation speed and the narrower limits differ from the fresh model and come
    // from the Tight character.
    EXPECT_EQ(model->getAnalysisStats(),
              "=== AutoSetCompressor Analysis Stats ===\n"
              "Audio Status: Valid\n"
              "Material Type: Unknown\n"
              "RMS Level: -6.02 dB\n"
              "Peak Level: -6.02 dB\n"
              "Crest Factor: 0.00 dB\n"
              "Estimated GR: 0.00 dB\n"
              "\n"
              "Recommended Parameters:\n"
              "  Attack: 30.00 ms [AUTO]\n"
              "  Release: 970.00 ms [AUTO]\n"
              "  Threshold: -12.00 dB [AUTO]\n"
              "  Ratio: 2.00:1 [AUTO]\n"
              "  Knee: 1.00 dB [AUTO]\n"
              "  Makeup Gain: 0.02 dB [AUTO]\n"
              "\n"
              "DynamicsAnalyzer Recommendations:\n"
              "  Threshold: -12.02 dB\n"
              "  Ratio: 1:1\n"
              "\n"
              "AutoTimeCostant Analysis:\n"
              "  Current Crest: 0.10\n"
              "  Avg Crest: 0.10\n"
              "  Current Attack: 30.00 ms\n"  // the top of the 3..30 ms range: mean and peak power are equal
              "  Current Release: 970.00 ms\n"  // 1000 ms less the attack
              "  Common Attack: 30.00 ms\n"
              "  Common Release: 969.97 ms\n"  // the hysteresis holds an earlier, slightly smaller estimate
              "\n"
              "Audio Configuration:\n"
              "  Sample Rate: 44100.00 Hz\n"
              "  Block Size: 512 samples\n"
              "  Channels: 2\n"
              "  Buffer Size: 2048 samples per channel\n"
              "\n"
              "Analysis Configuration:\n"
              "  Target Dynamic Range: 12.00 dB\n"
              "  Target Level: -6.00 dB\n"
              "  Adaptation Speed: 0.20\n"
              "  Bypassed: No\n"
              "\n"
              "Parameter Limits:\n"
              "  Attack Range: 3.00 - 30.00 ms\n"
              "  Release Range: 100.00 - 1000.00 ms\n"
              "  Threshold Range: -60.00 - -6.00 dB\n"
              "  Ratio Range: 2.00 - 10.00:1\n");
}

// Decimal comma and thousands grouping, as a user's locale might have them.
struct CommaNumbers : std::numpunct<char> {
    // A numpunct facet that writes 44100.00 as "44.100,00" if the report's formatting picked up
    // the global locale.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(AnalysisReport, NumbersIgnoreTheGlobalLocale) {
    // The previous global locale is saved. The new locale takes the facet created with new and
    // manages its lifetime.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    AutoSetCompressor model(44100.0, 512);
    const std::string report = model.getAnalysisStats();
    // The global locale is restored before any expectation runs, so later tests never see the
    // comma locale.
    std::locale::global(previous);
    EXPECT_EQ(line(report, "  Sample Rate: "), "  Sample Rate: 44100.00 Hz");
    EXPECT_EQ(line(report, "  Buffer Size: "), "  Buffer Size: 2048 samples per channel");
}

TEST(AnalysisReport, TagsFollowTheModesAndBypassIsShown) {
    AutoSetCompressor model(44100.0, 512);
    model.setAutoAttack(true);
    // Stores a published attack directly. With auto attack on, the report prints this value with
    // the AUTO tag.
    Access::publishedAttack(model).store(12.5);
    model.setBypass(true);
    std::string report = model.getAnalysisStats();
    EXPECT_EQ(line(report, "  Attack: "), "  Attack: 12.50 ms [AUTO]");
    EXPECT_EQ(line(report, "  Bypassed: "), "  Bypassed: Yes");
    EXPECT_FALSE(model.isActive());

    model.setAutoAttack(false);
    model.setBypass(false);
    report = model.getAnalysisStats();
    // With auto off, the report shows the manual 10 ms attack, not the 12.5 still stored as the
    // published value.
    EXPECT_EQ(line(report, "  Attack: "), "  Attack: 10.00 ms [MANUAL]");
    EXPECT_EQ(line(report, "  Bypassed: "), "  Bypassed: No");
    EXPECT_TRUE(model.isActive());
}

// Building the report is not read-only: it advances the hysteresis of the time estimates and folds
// the crest into the found range.
TEST(AnalysisReport, AdvancesTheHysteresisAndFoldsTheCrest) {
    AutoSetCompressor model(44100.0, 512);
    AutoTimeCostant& stats = Access::stats(model);
    stats.rmsVal = 0.2;
    stats.peakVal = 0.4;
    // RMS 0.2 over peak 0.4 gives a quotient of 0.5, which places the attack halfway along the
    // fresh 0.5 to 200 ms range: 0.5 + 199.5 × 0.5 = 100.25 ms.
    model.getAnalysisStats();
    EXPECT_DOUBLE_EQ(stats.minFoundCrestVal, 0.05);
    EXPECT_DOUBLE_EQ(stats.maxFoundCrestVal, 0.05);
    EXPECT_DOUBLE_EQ(stats.curAttack, 0.5 + 199.5 * 0.5);
    EXPECT_DOUBLE_EQ(stats.lastAttack, stats.curAttack) << "the first estimate is accepted";
    // Accepting an estimate sets its error multiplier back to 1.
    EXPECT_EQ(stats.lastAttackErrMult, 1.0);
    model.getAnalysisStats();
    // The second report sees the same estimate and multiplies both multipliers by 0.99.
    EXPECT_DOUBLE_EQ(stats.lastAttackErrMult, 0.99) << "an unchanged estimate decays the multiplier";
    EXPECT_DOUBLE_EQ(stats.lastReleaseErrMult, 0.99);
}

TEST(Diagnostics, RecommendationsAndStatusOfALearnedModel) {
    auto model = learnedFromSquareWave();
    // The published values the analysis report above shows for this model.
    AutoSetRecommendations recommendations = model->getRecommendations();
    // These values match the AUTO lines of the square-wave report.
    EXPECT_EQ(recommendations.attack, 30.0);
    EXPECT_EQ(recommendations.ratio, 2.0);
    EXPECT_NEAR(recommendations.knee, 1.0, 1e-9) << "smoothed toward 1 dB, not rounded";
    EXPECT_EQ(recommendations.materialType, "Unknown");
    EXPECT_TRUE(recommendations.isValid);
    model->setBypass(true);
    EXPECT_FALSE(model->getRecommendations().isValid) << "a bypassed model's recommendations are not valid";
    model->setBypass(false);

    const AutoSetStatus status = model->getStatus();
    // The in-range checks exclude the range ends. Attack 30 is the top of 3 to 30 ms and ratio 2
    // is the bottom of 2 to 10, so both count as out of range.
    EXPECT_FALSE(status.timeStatus.attackInRange) << "30 ms is the top of the range, which does not count";
    EXPECT_TRUE(status.timeStatus.releaseInRange);
    EXPECT_TRUE(status.levelStatus.thresholdInRange);
    EXPECT_FALSE(status.levelStatus.ratioInRange) << "the ratio sits at the bottom of its range";
    // Only the sum of the three scores is fixed here, with two of the in-range checks false.
    EXPECT_EQ(status.timeStatus.score1 + status.timeStatus.score2 + status.levelStatus.score3, 30);
    EXPECT_EQ(status.progress, 1.0);
    EXPECT_EQ(status.validity, 1.0);
    EXPECT_EQ(status.release, 970.0);
    EXPECT_EQ(status.crestFactor, 0.0) << "a square wave's peak is its RMS";

    // A model that has seen no audio has validity 0, its second level score is 0, and its
    // recommendations are not valid.
    AutoSetCompressor fresh(44100.0, 512);
    const AutoSetStatus silent = fresh.getStatus();
    EXPECT_FALSE(silent.timeStatus.hasValidAudio);
    EXPECT_FALSE(silent.levelStatus.thresholdInRange);
    EXPECT_EQ(silent.levelStatus.score2, 0);
    EXPECT_EQ(silent.validity, 0.0);
    EXPECT_FALSE(fresh.getRecommendations().isValid);
}

TEST(Diagnostics, MaterialClassificationAtItsBoundaries) {
    struct Case {
        double crest, rmsDb, peakDb;
        const char* label;
    };
    // The cases mark these boundaries. Crest above 18 is classical; above 12 with RMS below -20 dB
    // is dynamic; above 15 at louder RMS is very dynamic; below 6 with a peak above -10 dB is
    // heavily compressed. Crest 6 to just under 8 is moderately compressed, and crest 8 to 15 at
    // loud RMS is mixed.
    const Case cases[] = {
        {20, -3, -1, "Classical/Orchestral"},     {18.01, -40, -1, "Classical/Orchestral"},
        {18, -40, -1, "Dynamic/Jazz"},            {14, -25, -1, "Dynamic/Jazz"},
        {14, -15, -1, "Mixed/General"},           {14, -19.999, -1, "Mixed/General"},
        {12, -30, -1, "Mixed/General"},           {12.01, -30, -1, "Dynamic/Jazz"},
        {4, -8, -3, "Heavily Compressed/Pop"},    {5.99, -8, -9.999, "Heavily Compressed/Pop"},
        {4, -20, -12, "Moderately Compressed"},   {4, -20, -10.001, "Moderately Compressed"},
        {6, -8, -3, "Moderately Compressed"},     {7, -8, -3, "Moderately Compressed"},
        {7.99, -8, -3, "Moderately Compressed"},  {8, -8, -3, "Mixed/General"},
        {15, -8, -3, "Mixed/General"},            {15.01, -8, -3, "Very Dynamic"},
        {0, -200, -200, "Moderately Compressed"},  // levels below 1e-9 are held there
    };
    AutoSetCompressor model(44100.0, 512);
    DynamicsAnalyzer& analyzer = Access::analyzer(model);
    for (const Case& c : cases) {
        analyzer.crestFactor = c.crest;
        // The RMS is stored negative to show that classification uses the magnitude of the level.
        analyzer.rmsLevel = -std::pow(10.0, c.rmsDb / 20);  // magnitudes count
        analyzer.peakLevel = std::pow(10.0, c.peakDb / 20);
        EXPECT_EQ(model.classifyMaterial(), c.label) << c.crest << " " << c.rmsDb << " " << c.peakDb;
    }
    // classifyMaterial only returns a label; getMaterialType still reports the initial Unknown.
    EXPECT_EQ(model.getMaterialType(), "Unknown") << "classifying does not set the material type";
}

TEST(AlternativeRules, RatioFromTheAnalyser) {
    struct Case {
        int analyserRatio;
        double crest, gainReduction, maxRatio, expected;
    };
    // In these cases a crest of 16 lowers the analyser's ratio by one (6 becomes 5, and 1 becomes
    // 0, raised to 1.5). A crest of 10 keeps it and a crest of 4 adds 0.5. A gain reduction above
    // 8 scales the result by 0.8, and the range clamps the outcome.
    const Case cases[] = {
        {6, 16, 10, 10, 4},    // max(5, 1.5) = 5, then 0.8 x 5
        {6, 10, 0, 10, 6},     {6, 4, 0, 10, 6.5},  {6, 4, 0, 6.2, 6.2}, {1, 16, 0, 10, 1.5},
        {20, 10, 9, 10, 10},   // 16 limited to the range
        {2, 10, 9, 10, 1.6},   // 0.8 x 2, inside the range of 1.5 to 10
        {1, 10, 8, 10, 1.5},   // a reduction of 8 is not above 8; the ratio is raised to the range
    };
    for (const Case& c : cases) {
        AutoSetCompressor model(44100.0, 512);
        // Every case uses a ratio floor of 1.5; only the ceiling varies, as in the 6.2 case where
        // 6.5 is clamped.
        model.setRatioRange(1.5, c.maxRatio);
        DynamicsAnalyzer& analyzer = Access::analyzer(model);
        analyzer.recommendedRatio = c.analyserRatio;
        analyzer.crestFactor = c.crest;
        analyzer.estimatedGainReduction = c.gainReduction;
        EXPECT_DOUBLE_EQ(model.computeRatio(), c.expected) << c.analyserRatio << " " << c.crest;
    }
}

TEST(AlternativeRules, ThresholdThreeDecibelsBelowThePeakAtMost) {
    struct Case {
        double analyserThreshold, peakDb, expected;
    };
    // The result is the lower of the analyser threshold rounded to 0.1 dB and the peak less 3 dB,
    // limited to the default -40 to -3 dB range. For example, -12.04 rounds to -12.0, but the peak
    // of -20 dB gives -23, which is lower.
    const Case cases[] = {
        {-20.04, -10, -20.0},  // rounded to 0.1 dB
        {-12.04, -20, -23},    // the peak bound is lower
        {-12, -60, -40},       // limited to the range
        {-1, 0, -3},
    };
    for (const Case& c : cases) {
        AutoSetCompressor model(44100.0, 512);
        DynamicsAnalyzer& analyzer = Access::analyzer(model);
        analyzer.recommendedThreshold = c.analyserThreshold;
        analyzer.peakLevel = std::pow(10.0, c.peakDb / 20);
        EXPECT_NEAR(model.computeThreshold(), c.expected, 1e-12) << c.analyserThreshold << " " << c.peakDb;
    }
}

TEST(AlternativeRules, TimesBlendCommonCurrentAndMiddleEstimates) {
    struct Case {
        double crest;
        bool validAudio;
        double attack, release;
    };
    // Power ratio 0.5 over the ranges 1..101 ms and 10..1010 ms: every estimate is 51 ms and 510 - 51 = 459 ms,
    // except the middle estimate without valid audio, which is the range's floor.
    const Case cases[] = {
        {13, true, 0.7 * 51, 1.2 * 459},  // crest above the target dynamic range of 12
        {8, true, 51, 0.9 * 459},
        {4, true, 1.3 * 51, 0.9 * 459},
        {8, false, 0.5 * 51 + 0.3 * 51 + 0.2 * 1, 0.9 * (0.5 * 459 + 0.3 * 459 + 0.2 * 10)},
    };
    for (const Case& c : cases) {
        AutoSetCompressor model(44100.0, 512);
        AutoTimeCostant& stats = Access::stats(model);
        stats.rmsVal = 0.25;
        stats.peakVal = 0.5;
        stats.minTimeAttack = 1;
        stats.maxTimeAttack = 101;
        stats.minTimeRelease = 10;
        stats.maxTimeRelease = 1010;
        stats.validAudio = c.validAudio;
        Access::analyzer(model).crestFactor = c.crest;
        EXPECT_NEAR(model.computeAttack(), c.attack, 1e-9) << c.crest << " " << c.validAudio;
        EXPECT_NEAR(model.computeRelease(), c.release, 1e-9) << c.crest << " " << c.validAudio;
        // Both compute methods store the raw estimates as a side effect. The release estimate 510
        // = 10 + 1000 × 0.5 is kept before the attack is subtracted.
        EXPECT_DOUBLE_EQ(stats.curAttack, 51);
        EXPECT_DOUBLE_EQ(stats.curRelease, 510);
        if (c.validAudio) {
            // The release less the attack is folded into the found range only when the audio is
            // valid.
            EXPECT_DOUBLE_EQ(stats.minFoundRelease, 459);
        }
    }

    AutoSetCompressor limited(44100.0, 512);
    limited.setAttackRange(0.5, 20);
    AutoTimeCostant& stats = Access::stats(limited);
    // RMS equal to peak gives a quotient of 1, asking for the top of the estimate's range. The
    // result is then clamped to the 0.5 to 20 ms range set above.
    stats.rmsVal = stats.peakVal = 0.5;
    EXPECT_EQ(limited.computeAttack(), 20) << "limited to the model's attack range";
}

// Before any peak the power ratio means nothing: the report and the alternative time rules neither store NaN nor
// fold anything into the found ranges (a crest of 0 folded in would be saved with the model's state).
TEST(AlternativeRules, WithoutAMeasuredPeakNothingIsFoldedIn) {
    auto fresh = std::make_unique<AutoSetCompressor>(44100.0, 512);
    auto cleared = learnedFromSquareWave();
    // Resetting a trained model returns it to a state with no measured peak, the second case the
    // checks below must hold for.
    cleared->reset();
    const struct {
        const char* name;
        AutoSetCompressor& model;
    } cases[] = {{"fresh", *fresh}, {"reset after learning", *cleared}};
    for (const auto& c : cases) {
        // A copy taken before the calls, so the found ranges can be compared unchanged afterwards.
        const AutoTimeCostant before = Access::stats(c.model);
        c.model.getAnalysisStats();
        c.model.computeAttack();
        c.model.computeRelease();
        const AutoTimeCostant& after = Access::stats(c.model);
        EXPECT_TRUE(recordIsFinite(after)) << c.name;
        EXPECT_EQ(after.minFoundCrestVal, before.minFoundCrestVal) << c.name;
        EXPECT_EQ(after.maxFoundCrestVal, before.maxFoundCrestVal) << c.name;
        EXPECT_EQ(after.minFoundAttack, before.minFoundAttack) << c.name;
        EXPECT_EQ(after.maxFoundAttack, before.maxFoundAttack) << c.name;
        EXPECT_EQ(after.minFoundRelease, before.minFoundRelease) << c.name;
        EXPECT_EQ(after.maxFoundRelease, before.maxFoundRelease) << c.name;
    }
    EXPECT_EQ(Access::stats(*fresh).curAttack, 0.5) << "a quotient of 0 gives the bottom of the range";
    // Every part of the blend is the bottom of its range; a crest of 0 is below 6 dB and not above the target 0:
    // attack 0.5 x 1.3, release 10 x 0.9 raised to the 10 ms floor.
    EXPECT_DOUBLE_EQ(fresh->computeAttack(), 0.65);
    EXPECT_DOUBLE_EQ(fresh->computeRelease(), 10.0);
}

TEST(StaticEstimates, MakeupGain) {
    struct Case {
        double level, threshold, ratio, target, expected;
    };
    // Above the threshold, the gain is the target less the compressed level: -20 + (-10 - -20)/4 =
    // -17.5 gives -6 + 17.5 = 11.5. Below the threshold, the gap to the target is shared by the
    // ratio: (-6 - -30)/4 = 6. Results are held between 0 and 30 (55 becomes 30, -5 becomes 0). A
    // ratio of 1, or a level or threshold at -100 dB, gives 0.
    const Case cases[] = {
        {-10, -20, 4, -6, 11.5}, {-30, -20, 4, -6, 6},  {-30, -20, 4, -26, 1},  {-10, -40, 2, -30, 0},
        {-10, -60, 10, 0, 30},   {-10, -20, 1, -6, 0},  {-100, -20, 4, -6, 0},  {-10, -100, 4, -6, 0},
        {-20, -10, 4, -30, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AutoSetCompressor::estimateMakeupGain(c.level, c.threshold, c.ratio, c.target), c.expected)
            << c.level << " " << c.threshold << " " << c.ratio << " " << c.target;
}

TEST(StaticEstimates, CompressedDynamicRange) {
    struct Case {
        double rms, peak, threshold, ratio, expected;
    };
    const Case cases[] = {
        {-20, -8, 0, 4, 12},                    // threshold above both levels
        {-10, 0, -20, 4, 3.8716461715352217},  // root of the ratio on the RMS, the ratio on the peak
        {-10, -10, -20, 4, 0.1},                // never below 0.1
        {-20, -8, -30, 0, 12},                  // a ratio of 0 or less compresses nothing
        {-20, -8, -30, -2, 12},
        {-20, -8, -30, std::numeric_limits<double>::quiet_NaN(), 12},
    };
    // The tolerance allows for the irrational result of the second case.
    for (const Case& c : cases)
        EXPECT_NEAR(AutoSetCompressor::estimateCompressedDynamicRange(c.rms, c.peak, c.threshold, c.ratio),
                    c.expected, 1e-9)
            << c.rms << " " << c.peak << " " << c.threshold << " " << c.ratio;
}

}  // namespace
