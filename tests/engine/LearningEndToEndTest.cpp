/*
 * Trains the three character models from kCharacters on synthetic stereo material at 44.1 kHz in
 * 512-frame blocks, fed and asked about convergence the way the plug-in does through ThreeModels.
 * learn() streams one signal for a given time and records when each model first reports full
 * convergence and its attack at that moment. The tests bound that time, keep each recommendation
 * inside its character's ranges, compare attack on dense and sparse material, and check that
 * silence never converges and that a reset starts learning over.
 */
#include "engine/AutoSetCompressor.h"

#include "tests/engine/CharacterModels.h"
#include "tests/engine/SignalFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

// The three models fed the way the plug-in feeds them: each one that has not converged gets every block, and the
// convergence tests run in the plug-in's order and number.
class ThreeModels {
public:
    ThreeModels() {
        for (int i = 0; i < 3; ++i) {
            models[i] = makeCharacterModel(kCharacters[i]);
            models[i]->setSampleRateAndBlockSize(kRate, kBlock);
            models[i]->setNumChannels(2);
        }
    }
    void process(const double* const* channels) {
        for (auto& model : models) {
            // A model gets a block only while its convergence is below 1, so a converged model
            // stops learning.
            if (model->updateConvergence() < 1.0) model->processBlock(channels, kBlock, 2);
        }
        // The && means models[1] is asked only once models[2] has converged, and models[0] only
        // once both have; these extra updateConvergence calls are counted as well.
        if (models[2]->updateConvergence() >= 1.0 && models[1]->updateConvergence() >= 1.0) {
            models[0]->updateConvergence();
        }
    }
    std::array<std::unique_ptr<AutoSetCompressor>, 3> models;
};

struct Outcome {
    // -1 marks a model that has not converged yet.
    double convergedAfterSeconds[3] = {-1.0, -1.0, -1.0};
    double attack[3] = {0, 0, 0};
};

Outcome learn(ThreeModels& three, fixtures::Signal signal, double seconds) {
    fixtures::BlockSource source(std::move(signal), 2, kBlock);
    Outcome outcome;
    // 14 s gives 14 × 44100 / 512 = 1205.9, so 1205 whole blocks.
    const int blocks = static_cast<int>(seconds * kRate / kBlock);
    for (int b = 1; b <= blocks; ++b) {
        three.process(source.next(kBlock));
        for (int i = 0; i < 3; ++i) {
            if (outcome.convergedAfterSeconds[i] < 0.0 && three.models[i]->getConvergenceProgress() >= 1.0) {
                // The time at the end of block b, when convergence was first seen.
                outcome.convergedAfterSeconds[i] = b * kBlock / kRate;
                outcome.attack[i] = three.models[i]->getRecommendedAttack();
            }
        }
    }
    return outcome;
}

// Threshold must lie within -60 to -6 dB and makeup within 0 to 24 dB, whatever the character.
void expectInsideRanges(const AutoSetCompressor& model, const CharacterSettings& c, const char* material) {
    SCOPED_TRACE(std::string(c.name) + " on " + material);
    EXPECT_GE(model.getRecommendedAttack(), c.model.minAttack);
    EXPECT_LE(model.getRecommendedAttack(), c.model.maxAttack);
    EXPECT_GE(model.getRecommendedRelease(), c.model.minRelease);
    EXPECT_LE(model.getRecommendedRelease(), c.model.maxRelease);
    EXPECT_GE(model.getRecommendedThreshold(), -60.0);
    EXPECT_LE(model.getRecommendedThreshold(), -6.0);
    EXPECT_GE(model.getRecommendedRatio(), c.model.minRatio);
    EXPECT_LE(model.getRecommendedRatio(), c.model.maxRatio);
    EXPECT_GE(model.getRecommendedMakeup(), 0.0);
    EXPECT_LE(model.getRecommendedMakeup(), 24.0);
}

struct Material {
    const char* name;
    fixtures::Signal signal;
};

std::vector<Material> materials() {
    return {
        {"sine bursts", fixtures::sineBursts(kRate)},
        {"square wave", fixtures::square(110.0, 0.5, kRate)},
        {"dense noise", fixtures::denseNoise(0.5, 21)},
        {"drum hits", fixtures::drumHits(kRate, 22)},
    };
}

// Every parameter freezes after ten seconds of analysed audio and then counts as converged, so no model can take
// much longer than that, whatever the material.
TEST(LearningEndToEnd, EveryCharacterConvergesInBoundedTimeWithinItsRanges) {
    for (const Material& material : materials()) {
        ThreeModels three;
        const Outcome outcome = learn(three, material.signal, 14.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GT(outcome.convergedAfterSeconds[i], 2.0) << material.name << ": needs a full window first";
            // 10.5 s leaves half a second over the ten seconds after which the parameters freeze.
            EXPECT_LE(outcome.convergedAfterSeconds[i], 10.5) << material.name << " " << kCharacters[i].name;
            EXPECT_TRUE(three.models[i]->hasConverged());
            expectInsideRanges(*three.models[i], kCharacters[i], material.name);
        }
    }
}

TEST(LearningEndToEnd, DenseMaterialGetsALongerAttackThanSparseMaterial) {
    // Lambdas so each model set gets its own freshly made signal.
    const auto sparse = [] { return fixtures::sineBursts(kRate); };
    const auto dense = [] { return fixtures::square(110.0, 0.5, kRate); };
    ThreeModels sparseModels;
    ThreeModels denseModels;
    learn(sparseModels, sparse(), 14.0);
    learn(denseModels, dense(), 14.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(denseModels.models[i]->getRecommendedAttack(), sparseModels.models[i]->getRecommendedAttack())
            << kCharacters[i].name;
    }
}

TEST(LearningEndToEnd, SilenceNeverConverges) {
    ThreeModels three;
    // Thirty seconds of silence, then a sine of amplitude 0.0009, must leave every model at zero
    // progress and without valid audio.
    learn(three, fixtures::silence(), 30.0);
    learn(three, fixtures::sine(1000.0, 0.0009, kRate), 5.0);  // just under the gate
    for (const auto& model : three.models) {
        EXPECT_EQ(model->getConvergenceProgress(), 0.0);
        EXPECT_FALSE(model->hasConverged());
        EXPECT_FALSE(model->hasValidAudio());
    }
}

TEST(LearningEndToEnd, ResetLearnsAgainFromScratch) {
    ThreeModels three;
    learn(three, fixtures::drumHits(kRate, 5), 11.0);
    for (auto& model : three.models) {
        ASSERT_TRUE(model->hasConverged());
        model->reset();
    }
    // After the reset each model must again wait more than two seconds, proving the earlier
    // learning is gone.
    const Outcome again = learn(three, fixtures::denseNoise(0.3, 8), 11.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(again.convergedAfterSeconds[i], 2.0) << kCharacters[i].name;
        expectInsideRanges(*three.models[i], kCharacters[i], "noise after a reset");
    }
}

}  // namespace
