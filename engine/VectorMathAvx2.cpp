// Compiled for AVX2 and FMA. It includes no C++ library header, so that no shared inline function is compiled here
// for AVX2 and then picked by the linker for code that runs on any processor.
#include "engine/VectorMathKernels.h"

#include <sleef.h>

namespace VectorMath {
namespace {

template <decltype(&Sleef_expd4_u10avx2) Function>
void apply(double* values, int count, double padding) {
    int i = 0;
    for (; i + 4 <= count; i += 4) _mm256_storeu_pd(values + i, Function(_mm256_loadu_pd(values + i)));
    if (i < count) {
        double tail[4] = {padding, padding, padding, padding};
        for (int j = i; j < count; ++j) tail[j - i] = values[j];
        _mm256_storeu_pd(tail, Function(_mm256_loadu_pd(tail)));
        for (int j = i; j < count; ++j) values[j] = tail[j - i];
    }
}

}  // namespace

void avx2::exp(double* values, int count) { apply<Sleef_expd4_u10avx2>(values, count, kExpPadding); }
void avx2::log(double* values, int count) { apply<Sleef_logd4_u10avx2>(values, count, kLogPadding); }

}  // namespace VectorMath
