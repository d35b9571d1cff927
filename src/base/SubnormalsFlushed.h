#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define SONOVAR_SUBNORMALS_MXCSR 1
#endif

// Subnormal numbers flushed to zero for the lifetime of the object, the previous mode
// restored afterwards. A decaying filter or reverb tail otherwise settles into subnormal
// values that it keeps cycling through in silence, and on many processors every
// operation on them costs a hundred cycles or more.
class SubnormalsFlushed
{
public:
#if SONOVAR_SUBNORMALS_MXCSR
    SubnormalsFlushed() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
    ~SubnormalsFlushed() { _mm_setcsr(saved); }
    SubnormalsFlushed(const SubnormalsFlushed&) = delete;
    SubnormalsFlushed& operator=(const SubnormalsFlushed&) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    const unsigned saved;
#endif
};
