#include "engine/VectorMath.h"

#include "engine/VectorMathKernels.h"

#include <cmath>

#if defined(VARDEK_HAVE_SLEEF)
#include <sleef.h>
#endif

namespace VectorMath {
namespace {

void portableExp(double* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = std::exp(values[i]);
}

void portableLog(double* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = std::log(values[i]);
}

#if defined(VARDEK_HAVE_SLEEF)

// Any x86-64 runs SSE2; the AVX2 kernels live apart, compiled for AVX2, and run only where the check below passed.
template <decltype(&Sleef_expd2_u10sse2) Function>
void applySse2(double* values, int count, double padding) {
    int i = 0;
    for (; i + 2 <= count; i += 2) _mm_storeu_pd(values + i, Function(_mm_loadu_pd(values + i)));
    if (i < count) values[i] = _mm_cvtsd_f64(Function(_mm_set_pd(padding, values[i])));
}

void sse2Exp(double* values, int count) { applySse2<Sleef_expd2_u10sse2>(values, count, kExpPadding); }
void sse2Log(double* values, int count) { applySse2<Sleef_logd2_u10sse2>(values, count, kLogPadding); }

bool processorRunsAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

const Kernel kAvx2{"sleef-avx2", avx2::exp, avx2::log};
const Kernel kSse2{"sleef-sse2", sse2Exp, sse2Log};
#endif

const Kernel kPortable{"portable", portableExp, portableLog};

struct Kernels {
    Kernel list[3];
    int count = 0;

    Kernels() {
#if defined(VARDEK_HAVE_SLEEF)
        if (processorRunsAvx2()) list[count++] = kAvx2;
        list[count++] = kSse2;
#endif
        list[count++] = kPortable;
    }
};

// Chosen once, before main, so that the audio thread only ever reads it.
const Kernels kernels;

}  // namespace

void exp(double* values, int count) { kernels.list[0].exp(values, count); }
void log(double* values, int count) { kernels.list[0].log(values, count); }

KernelList availableKernels() { return {kernels.list, kernels.count}; }

}  // namespace VectorMath
