#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// The processor's sticky "denormal operand" flag: set by any arithmetic that read a subnormal value, so it shows a
// subnormal anywhere in the engine's state or its intermediate values, not just in the output.
class DenormalOperandFlag {
public:
    static bool Available()
    {
#if defined(__x86_64__) || defined(__i386__)
        return true;
#else
        return false;
#endif
    }
    static void Clear()
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_setcsr(_mm_getcsr() & ~0x0002u);
#endif
    }
    static bool Raised()
    {
#if defined(__x86_64__) || defined(__i386__)
        return (_mm_getcsr() & 0x0002u) != 0;
#else
        return false;
#endif
    }
};
