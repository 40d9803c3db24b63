#pragma once

// The sample passes over one channel of a piece: gains, saturation and the peak meters, fused so that each sample
// is loaded and stored once per pass.
//
// A peak is the sample of largest magnitude with its sign; of equal magnitudes the earliest wins, and held (the
// peak of the block's earlier pieces) beats any later sample of equal magnitude. A sample that is not a number
// never wins.

// samples[i] *= gain; returns the peak of the results.
double ApplyGainWithPeak(double* samples, int nFrames, double gain, double held);

// input[i] *= gain and output[i] := the result; returns the peak of the results. The buffers must not overlap.
double ApplyGainAndCopyWithPeak(double* input, double* output, int nFrames, double gain, double held);

// As ApplyGainAndCopyWithPeak, but output[i] := the result through the soft saturation of Saturate.
double ApplyGainAndSaturateWithPeak(double* input, double* output, int nFrames, double gain,
                                    double distortionPercent, double held);

// Soft saturation whose output stays below 1/k in magnitude, k := 1 + distortionPercent/100.
void Saturate(double* samples, int nFrames, double distortionPercent);
