#pragma once

// Running level statistics and the attack/release estimates derived from them. Shared by each learning model
// and by the compressor; stored field by field in the state chunk, so the field order is part of the format.
struct AutoTimeCostant {
    bool validAudio = true;
    double crestCoeff = 0.01;
    double rmsVal = 0.0;   // mean of squared samples (a power)
    double peakVal = 0.0;  // decaying peak of squared samples
    double minFoundCrestVal = 1000.0;
    double maxFoundCrestVal = 0.0;
    double maxTimeAttack = 1000.0;
    double minTimeAttack = 1.0;
    double maxFoundAttack = 0.0;
    double minFoundAttack = 1000.0;
    double maxTimeRelease = 1000.0;
    double minTimeRelease = 1.0;
    double maxFoundRelease = 0.0;
    double minFoundRelease = 1000.0;
    double curAttack = 1.0;
    double curRelease = 1.0;
    double lastAttack = 0.0;
    double lastRelease = 0.0;
    double lastAttackErrMult = 1.0;
    double lastReleaseErrMult = 1.0;

    // A fresh or cleared record has no peak yet: its power ratio means nothing.
    bool peakMeasured() const { return peakVal > 0.0; }
    // Only then may an estimate widen a found range. A fresh record claims valid audio before any peak; folding its
    // meaningless estimate in would pin the bottom of the time range into the found range for good.
    bool hasMeasuredAudio() const { return validAudio && peakMeasured(); }
    // scale x rmsVal / peakVal, evaluated in that order; 0 while no peak has been measured, so that a fresh or
    // cleared record never yields (or stores) NaN.
    double scaledByPowerRatio(double scale) const { return peakMeasured() ? scale * rmsVal / peakVal : 0.0; }
    // Raw estimates from the present statistics, before any hysteresis.
    double rawAttackEstimate() const { return minTimeAttack + scaledByPowerRatio(maxTimeAttack - minTimeAttack); }
    double rawReleaseEstimate() const {
        return minTimeRelease + scaledByPowerRatio(maxTimeRelease - minTimeRelease);
    }
    // Widens [minFound, maxFound] to take in value and returns the middle of the widened range.
    static double foldIntoFoundRange(double value, double& minFound, double& maxFound);
    // Forgets what was heard: validity, both statistics and the found ranges. Time ranges and estimates stay.
    void clearStatistics();

    // Channel-major pass; ends at the first quiet (or non-finite) sample, keeping what it visited before.
    void updateLevelStatistics(const double* const* channels, int numChannels, int numFrames);
    double estimateAttack();
    // Reads curAttack, so run estimateAttack first in the same step.
    double estimateRelease();
};
