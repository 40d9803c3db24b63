#pragma once

#include "engine/AutoTimeCostant.h"
#include "engine/RmsWindow.h"

#include <atomic>
#include <cstdint>
#include <vector>

// One-pole smoother of the over-threshold amount (neper); the compressor holds two.
struct Envelope {
    double value = 0.0;
    int32_t sampleRate = 0;  // truncated rate, used for the coefficients
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
};

// Feed-forward (or one-block feedback) compressor working in the log domain: levels, threshold, knee, makeup and
// reductions are natural logarithms of amplitudes. Setters only store; process() compresses a block in place.
//
// Real-time contract: process() never allocates and takes no lock. Everything it needs (the RMS ring, keyBuffer,
// the stage buffer) is sized by the constructor and setBlockSize(), outside the audio path. getGainReductionDb()
// may be called from any thread while process() runs; everything else must be serialised by the owner.
class CompressorCore {
public:
    static constexpr int kMaxRmsWindowSamples = 8192;
    static constexpr int kDefaultBlockSize = 512;

    CompressorCore(double minAttackMs, double maxAttackMs, double minReleaseMs, double maxReleaseMs);
    CompressorCore(const CompressorCore&) = delete;
    CompressorCore& operator=(const CompressorCore&) = delete;

    // Format, called on an audio reset in this order.
    void setSampleRate(double hz);
    void setNumChannels(int n);
    void setBlockSize(int n);  // ignored below 1

    // Character settings.
    void setAttack(double ms);
    void setRelease(double ms);
    void setRatio(double r);  // below 1 (or NaN) acts as 1
    void setThreshold(double dB);
    void setKnee(double dB);
    void setMakeupGain(double dB);
    void setDualRelease(bool on);
    void setFeedbackDetection(bool on);
    // 2: RMS over a sliding window; any other value: peak. Re-setting the present mode keeps the window.
    void setDetectorMode(int m);
    // Refused (nothing changes) unless the window is 1 to 8192 samples at the present rate. A length equal to the
    // present one keeps the window's contents.
    void setRmsWindowMs(double ms);
    void setRmsWindowSamples(int n);
    void setHoldTime(double ms);            // refused when negative or not finite
    void setReleaseMultiplier(double x);    // refused unless 0.1 < x <= 20
    void setSecondReleaseTime(double ms);   // refused unless 0 < ms <= 10000

    void setAutoMakeup(bool on);
    void setAutoAttack(bool on);
    void setAutoRelease(bool on);
    void setAutoThreshold(bool on);
    void setAlternateGain(bool on);
    void setUseSidechain(bool on);
    void setSidechain(double** channels);  // borrowed; must stay alive while useSidechain is on

    // Compresses numChannels channels of nFrames samples in place. Blocks longer than the block size are
    // processed in pieces of at most that size. Non-finite samples reach the detector as silence.
    void process(double** channels, int nFrames);

    // Smallest gain of the current (or last) block as a positive number of dB, 0 to 120. Any thread.
    double getGainReductionDb() const;

    // Clears the running state (envelopes, RMS window, peak hold, makeup, found statistics); settings stay.
    void reset();

    // Stand-alone detectors beside the gain computer.
    double detectPeakHold(double x);
    double detectRms(double x);
    double getRms();

    // The character settings as last set: times in ms, threshold and knee in dB.
    double getAttack() const { return attackMs; }
    double getRelease() const { return releaseMs; }
    double getRatio() const { return ratio; }
    double getThreshold() const;
    double getKnee() const;
    double getDetectorPeak() const { return detectorPeak; }
    int getDetectorMode() const { return detectorMode; }
    int getRmsWindowSamples() const { return rmsWindowSamples; }
    double getHoldTime() const { return holdMs; }
    double getReleaseMultiplier() const { return releaseMultiplier; }
    double getSecondReleaseTime() const { return secondReleaseMs; }
    bool getUseSidechain() const { return useSidechain; }
    bool getFeedbackDetection() const { return feedbackDetection; }
    bool getDualRelease() const { return dualRelease; }
    double getPeakHoldValue() const { return detectorMode == 1 ? peakHoldValue : 0.0; }
    double getRmsValue() const { return detectorMode == 2 ? rmsValue : 0.0; }
    const AutoTimeCostant& getAutoTimeConstant() const { return autoTimeConstant; }

private:
    class GainComputer;

    void updateCoefficients();
    // Returns the piece's smallest gain.
    template <int FixedChannelCount>
    double processPiece(double** channels, double* const* sidechainChannels, int offset, int length);
    void emptyRmsWindow();

    double makeupState = 0.0;
    std::atomic<double> blockMinGain{1.0};
    double sampleRate = 44100.0;
    double attackMs = 100.0;
    double releaseMs = 100.0;
    double threshold = 0.0;
    double ratio = 0.0;
    double kneeWidth = 0.0;
    double makeup = 0.0;
    double detectorPeak = 0.0;
    std::vector<double> keyBuffer;
    // One value per frame of a piece, through the stages of processPiece: detector level, its logarithm, the gain
    // exponent, the gain. As long as keyBuffer.
    std::vector<double> stageBuffer;
    double** sidechain = nullptr;
    bool autoAttack = false;
    bool autoRelease = false;
    bool alternateGain = false;
    bool autoMakeup = false;
    bool autoThreshold = false;
    bool useSidechain = false;
    bool feedbackDetection = false;
    int32_t detectorMode = 0;
    double peakHoldValue = 0.0;
    double holdMs = 10.0;
    int32_t holdSamples = 441;
    int32_t holdCounter = 0;
    // Storage for the longest window, reserved at construction so that pushing never allocates.
    std::vector<double> rmsStorage;
    RmsWindow rmsWindow;  // squared detector inputs and their running sum
    int32_t rmsWindowSamples = 1024;
    double rmsValue = 0.0;
    bool dualRelease = false;
    double releaseMultiplier = 3.0;
    double secondReleaseMs = 300.0;
    int32_t numChannels = 1;
    AutoTimeCostant autoTimeConstant;
    Envelope envelope;
    Envelope secondEnvelope;
};
