#pragma once

// What the vector kernels behind VectorMath share.
namespace VectorMath {

// A tail shorter than a vector is padded to a whole one with a value that each function takes without a special
// case.
constexpr double kExpPadding = 0.0;
constexpr double kLogPadding = 1.0;

// SLEEF's 1-ULP exp and log on AVX2 vectors of four, in place. Only for processors that run AVX2 and FMA:
// VectorMath checks before it calls them.
namespace avx2 {
void exp(double* values, int count);
void log(double* values, int count);
}  // namespace avx2

}  // namespace VectorMath
