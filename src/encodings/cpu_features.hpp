// What the processor offers beyond the build's baseline, asked once, so
// that a loop can take a wider form where there is one.
#pragma once

#include <cstdint>

// Not with GCC for Windows: it cannot align the stack to the 32 bytes that
// spilled AVX registers need there (its bug 54412), so that build keeps the
// SSE2 paths.
#if (defined(__x86_64__) || defined(__i386__)) && !(defined(_WIN32) && defined(__GNUC__) && !defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define KY_X86 1
// A function that may use AVX2 and the bit instructions of BMI1 and BMI2
// (shifts by a register without the count in CL, the lowest bit cleared in
// one), called only where cpu_avx2 holds. Every processor with AVX2 has
// them; a virtual one that hides them takes the baseline paths.
#define KY_AVX2 __attribute__((target("avx2,bmi,bmi2")))
#endif

namespace ky {

// AVX2, BMI1 and BMI2, with the operating system saving the 256-bit
// registers.
inline bool cpu_has_avx2()
{
#if defined(KY_X86)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return false;
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 0x6) != 0x6)
        return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) && (b & bit_BMI) && (b & bit_BMI2);
#else
    return false;
#endif
}

// Asked once, when the library is loaded (in cpu_features.cpp: an inline
// variable would be initialized under a guard, which some compilers take
// from the C++ runtime, a dependency the library must not have).
extern const bool cpu_avx2;

#if defined(KY_X86)
// The 16 bytes at t in both halves of a register: a table for the byte
// shuffles, which look up within each half.
KY_AVX2 inline __m256i table32(const uint8_t *t)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
}
#endif

}  // namespace ky
