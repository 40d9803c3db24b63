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

    // Channel-major pass; ends at the first quiet (or non-finite) sample, keeping what it visited before.
    void updateLevelStatistics(const double* const* channels, int numChannels, int numFrames);
    double estimateAttack();
    // Reads curAttack, so run estimateAttack first in the same step.
    double estimateRelease();
};
