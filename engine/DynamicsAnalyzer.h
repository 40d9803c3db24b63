#pragma once

#include "engine/DynamicsAnalyzerWindowLevels.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Measures the last two seconds of audio (RMS, peak, crest factor) and turns them into a proposed gain reduction,
// ratio and threshold. One per learning model.
//
// The analyser's stored state: twenty fields, in the order the state chunk stores them.
struct DynamicsAnalyzerFields {
    int32_t sampleRate = -1;  // -1: no rate set yet
    double rmsLevel = 0.0;    // linear, largest channel RMS of the window
    double peakLevel = 0.0;   // linear, largest magnitude of the window
    double crestFactor = 0.0; // dB
    int32_t recommendedRatio = 1;
    double recommendedThreshold = 0.0;  // dB
    double estimatedGainReduction = 0.0;  // whole dB, never negative
    double targetDynamicRange = 6.0;  // dB
    double normalizationLevel = -6.0;  // dB; ceiling of the proposed threshold, floor 60 dB below
    double peakTimeConstant = 0.0;  // s; the owning model's attack, stored for the record
    double rmsLevelFiltered = 0.0;
    double peakLevelFiltered = 0.0;
    double rmsFilterCoeff = 0.001;
    double peakFilterCoeff = 0.001;
    int32_t blockCount = 0;
    bool isInitialized = false;
    int32_t lastStableRatio = 1;
    double lastStableThreshold = -6.0;
    double ratioErrorMult = 1.0;
    double thresholdErrorMult = 1.0;
};

// The stored fields are public; the window (two rings and their running levels) is private so that it can never
// drift from the levels kept beside it.
class DynamicsAnalyzer : public DynamicsAnalyzerFields {
public:
    // Rates above this are refused, like zero and negative ones.
    static constexpr int32_t kMaxSampleRate = 384000;

    // When setSampleRate builds rings that do not exist yet.
    enum class RingBuilding {
        Now,
        // Left to the first block written, or to the next setSampleRate or buildRings: for an owner that may
        // still learn another rate before any audio, so that rings it would throw away are never built.
        OnFirstBlock,
    };

    DynamicsAnalyzer() = default;

    // Sets the rate, the filter coefficients and the ring length, and builds two zeroed rings of two seconds
    // (unless told to wait while none exist; existing rings are rebuilt at once). Nothing happens at an unchanged
    // rate while the rings exist, or for a rate outside 1..kMaxSampleRate. Building allocates unless the ring
    // length is unchanged, and writes every page of the rings: call outside the audio path.
    void setSampleRate(int sampleRate, RingBuilding building = RingBuilding::Now);
    // Builds the rings that a set rate left to the first block; nothing when they exist or no rate is set.
    void buildRings();

    // block[c][j] is frame j of channel c. Writes the block into the rings and, once they have filled, measures
    // the window. A block holding a non-finite sample is ignored. Never allocates, unless it is the first block
    // after a rate whose rings were left to it.
    void process(const std::vector<std::vector<double>>& block);
    void process(const double* const* channels, int numChannels, int numFrames);
    // As process, for a block that the caller has already found finite throughout.
    void processFinite(const double* const* channels, int numChannels, int numFrames);

    // Measures a time-ordered window by a plain scan and sets the levels and the proposal.
    void analyze(const std::vector<std::vector<double>>& window);

    // Recomputes the proposal from the stored levels; with no reduction the threshold is normalizationLevel. A NaN
    // target counts as 0.
    void setTargetDynamicRange(double dB);

    // Back to filling: levels and proposal cleared, rings zeroed in place, rate marked unset.
    void reset();

    void updateFilterCoefficients();
    void setTimeConstants(double rmsMs, double peakMs);
    double ratioFromGainReduction() const;
    // Threshold for a positive reduction, from linear levels.
    double computeThreshold(double rms, double peak, int ratio, double gainReduction) const;
    static double calculateRms(const std::vector<double>& samples);
    static double calculatePeak(const std::vector<double>& samples);
    static void normalize(std::vector<std::vector<double>>& channels, double targetDb);
    int stabilizeRatio(int ratio);
    double stabilizeThreshold(double threshold);

    // Empty until the rings are built.
    const std::vector<std::vector<double>>& getRingBuffers() const { return ringBuffers; }
    // Length of each ring, built or still to be built; 0 without a rate.
    int32_t getRingLength() const { return ringLength; }
    int32_t getWriteIndex() const { return writeIndex; }
    // True once ringLength frames have been written since the rings were built or reset.
    bool isRingFilled() const { return ringFilled; }

private:
    static constexpr int kRingCount = 2;

    void updateProposal();
    // Reduction and ratio from the crest factor; the threshold from the levels, or the given one without reduction.
    void propose(double rmsDb, double peakDb, double thresholdWithoutReduction);
    double thresholdFromDecibels(double rmsDb, double peakDb, int ratio, double gainReduction) const;
    void measureWindow(int numChannels);
    // Two zeroed rings of ringLength, whatever was there.
    void makeRings();
    // How many channels of a block go into rings, built or still to be built.
    int ringsWritten(int numChannels) const { return ringLength > 0 ? std::min(numChannels, kRingCount) : 0; }

    std::vector<std::vector<double>> ringBuffers;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;
    bool ringFilled = false;
    std::vector<DynamicsAnalyzerWindowLevels> windowLevels;  // one per ring, always in step with its contents
};
