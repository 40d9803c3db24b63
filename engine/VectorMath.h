#pragma once

// Natural exponential and logarithm over arrays, in place, on the widest vectors the processor offers.
//
// Every value's result depends on that value alone, never on its position in the array or on the array's length:
// a short tail is padded to a whole vector and goes through the same functions as the body. A signal cut into
// pieces therefore gives the same results as the whole, bit for bit. Results are within 1 ULP of the exact ones.
// Never allocates, locks or waits.
namespace VectorMath {

void exp(double* values, int count);
void log(double* values, int count);

// One implementation of the pair, for tests and benchmarks to compare. `exp` and `log` above use the first of
// availableKernels(): the fastest that this processor runs.
struct Kernel {
    const char* name;
    void (*exp)(double* values, int count);
    void (*log)(double* values, int count);
};

struct KernelList {
    const Kernel* kernels;
    int count;
};

// Fastest first; the last is the portable one (the standard library's functions, one value at a time).
KernelList availableKernels();

}  // namespace VectorMath
