// Sixteen bytes at a time for ASCII runs: how many bytes of a block are
// ASCII, and the one kind of ASCII mapping that arithmetic does (a range
// of bytes moved by a constant, as case mapping moves the letters). SSE2
// where there is one (every x86-64), otherwise 64-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu_features.hpp"
#include "encoders.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(KY_X86)
#include <immintrin.h>
#endif

namespace ky {

inline constexpr size_t ascii_block = 16;

// The number of ASCII bytes before the first that is not, among the 16 at p.
inline unsigned ascii_prefix16(const uint8_t *p)
{
#if defined(__SSE2__)
    const unsigned high = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))));
    return high == 0 ? 16 : unsigned(__builtin_ctz(high));
#else
    for (unsigned half = 0; half < 2; half++) {
        uint64_t w;
        std::memcpy(&w, p + 8 * half, 8);
        const uint64_t high = w & 0x8080808080808080;
        if (high != 0)
            return 8 * half + unsigned(host_big_endian ? __builtin_clzll(high) : __builtin_ctzll(high)) / 8;
    }
    return 16;
#endif
}

// An ASCII mapping that leaves every byte as it is but those from low to
// high, which it moves by delta (modulo 256); none when low > high.
struct ascii_shift {
    uint8_t low, high, delta;
};

#if defined(__SSE2__)
// The shift on sixteen bytes; bytes that are not ASCII come out as they
// are (they are negative as signed bytes, and ASCII ones are not).
inline __m128i shift16(__m128i x, ascii_shift s)
{
    const __m128i in = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(char(s.low - 1))),
                                     _mm_cmplt_epi8(x, _mm_set1_epi8(char(s.high + 1))));
    return _mm_add_epi8(x, _mm_and_si128(in, _mm_set1_epi8(char(s.delta))));
}
#endif

#if defined(KY_X86)
// The shift on thirty-two bytes (AVX2).
KY_AVX2 inline __m256i shift32(__m256i x, ascii_shift s)
{
    const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(char(s.low - 1))),
                                        _mm256_cmpgt_epi8(_mm256_set1_epi8(char(s.high + 1)), x));
    return _mm256_add_epi8(x, _mm256_and_si256(in, _mm256_set1_epi8(char(s.delta))));
}
#endif

// Maps the 16 bytes at src to dst by the shift; bytes that are not ASCII
// come out as they are.
inline void shift16(const uint8_t *src, uint8_t *dst, ascii_shift s)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                     shift16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src)), s));
#else
    for (size_t i = 0; i < 16; i++)
        dst[i] = src[i] >= s.low && src[i] <= s.high ? uint8_t(src[i] + s.delta) : src[i];
#endif
}

// The number of ASCII bytes before the first that is not, among the 8 at p.
inline unsigned ascii_prefix8(uint64_t w)
{
    const uint64_t high = w & 0x8080808080808080;
    if (high == 0)
        return 8;
    return unsigned(host_big_endian ? __builtin_clzll(high) : __builtin_ctzll(high)) / 8;
}

// The shift on the eight bytes of w; bytes that are not ASCII come out as
// they are, and so do the bytes beside them: every sum stays within its
// byte, so the result holds whatever the byte order (a carry out of a
// byte would reach the byte after it in memory on a little-endian host,
// the byte before it on a big-endian one).
inline uint64_t shift8(uint64_t w, ascii_shift s)
{
    constexpr uint64_t ones = 0x0101010101010101;
    if (s.low > s.high)
        return w;
    // On the low seven bits of each byte, bit 7 of the sum is set where the
    // byte is at least low, and where it is above high: 0x7F plus at most
    // 0x80 carries nothing out. Bytes with bit 7 set are left out after.
    const uint64_t low7 = w & 0x7F * ones;
    const uint64_t at_least_low = (low7 + (0x80 - s.low) * ones) & 0x80 * ones;
    const uint64_t above_high = (low7 + (0x7F - s.high) * ones) & 0x80 * ones;
    const uint64_t in = (at_least_low & ~above_high & ~w) >> 7;
    // The bytes moved stay ASCII, so neither sum nor difference leaves its byte.
    return s.delta < 0x80 ? w + in * s.delta : w - in * uint8_t(0x100 - s.delta);
}

}  // namespace ky
