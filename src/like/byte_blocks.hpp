// Blocks of bytes classified at once: each test gives a mask with one bit
// per byte, byte i at bit i * step, so that code over masks is written once
// for every width. The bytes a test compares with are spread over a block
// beforehand, once for many blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/encoders.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ky::like {

// Bytes in little-endian order whatever the host's: byte i at bits 8i.
inline uint64_t little_endian_64(const uint8_t *p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return host_big_endian ? __builtin_bswap64(x) : x;
}
inline uint32_t little_endian_32(const uint8_t *p)
{
    uint32_t x;
    std::memcpy(&x, p, 4);
    return host_big_endian ? __builtin_bswap32(x) : x;
}

// The last n bytes of a text and its terminator at p[n], byte i at bits
// 8i, zeros after them: read with loads that overlap rather than byte by
// byte, and never past p[n]. For n < 8 (short_end) they fill one word; for
// 8 <= n < 16, bytes 8 and on are in the second (hi_end).
inline uint64_t short_end(const uint8_t *p, size_t n)
{
    if (n >= 4)
        return little_endian_32(p) | uint64_t(little_endian_32(p + n - 3) >> 8 * (7 - n)) << 32;
    uint64_t x = 0;
    for (size_t i = 0; i < n; i++)
        x |= uint64_t(p[i]) << 8 * i;
    return x;
}
inline uint64_t hi_end(const uint8_t *p, size_t n) { return little_endian_64(p + n - 7) >> 8 * (15 - n); }

// Eight bytes in a 64-bit word: portable. Its lanes are the bits 8i.
struct word_block {
    using lanes = uint64_t;
    using mask = uint64_t;
    using spread_byte = uint64_t;
    static constexpr size_t size = 8, step = 8;
    static constexpr lanes all = 0x0101010101010101;

    uint64_t x;

    static spread_byte spread(uint8_t b) { return b * all; }
    // Byte i at bits 8i, as the lanes want.
    explicit word_block(const uint8_t *p) : x(little_endian_64(p)) {}
    // The n < size bytes at p that end a text (see short_end), zeros after.
    static word_block ending(const uint8_t *p, size_t n) { return word_block(short_end(p, n)); }
    // Bit B of each byte.
    template <int B>
    lanes bit() const { return x >> B & all; }
    // The bytes that equal b, exactly: no borrow runs from byte to byte.
    lanes equal(spread_byte b) const { return equal_in(x ^ b); }
    // The bytes that equal b (which has those bits set) once the bits of
    // set are set in them.
    lanes equal_with(spread_byte b, spread_byte set) const { return equal_in((x | set) ^ b); }

    // Lane i of the block made of cur after the K lanes that end before,
    // the last of before: cur's lane i - K.
    template <size_t K>
    static lanes earlier(lanes cur, lanes before) { return cur << 8 * K | before >> 8 * (size - K); }
    // The block of the bytes after each of this one's, a 0 after its last.
    word_block next() const { return word_block(x >> 8); }
    // One bit per lane, lane i at bit i * step.
    static mask bits(lanes l) { return l; }
    static bool none(lanes l) { return l == 0; }

private:
    explicit word_block(uint64_t bytes) : x(bytes) {}
    static lanes equal_in(uint64_t y)
    {
        constexpr uint64_t lows = 0x7F7F7F7F7F7F7F7F;
        return ~(((y & lows) + lows) | y | lows) >> 7;
    }
};

#if defined(__SSE2__)
// A lane per byte of an SSE2 register: all ones or all zeros.
struct vector_lanes {
    __m128i v;
    friend vector_lanes operator&(vector_lanes a, vector_lanes b) { return {_mm_and_si128(a.v, b.v)}; }
    friend vector_lanes operator|(vector_lanes a, vector_lanes b) { return {_mm_or_si128(a.v, b.v)}; }
    friend vector_lanes operator^(vector_lanes a, vector_lanes b) { return {_mm_xor_si128(a.v, b.v)}; }
    vector_lanes &operator|=(vector_lanes b) { return *this = *this | b; }
    // Within the lanes that all holds.
    friend vector_lanes operator~(vector_lanes a) { return {_mm_xor_si128(a.v, _mm_set1_epi8(-1))}; }
};

// Sixteen bytes in an SSE2 register.
struct vector_block {
    using lanes = vector_lanes;
    using mask = uint32_t;
    using spread_byte = __m128i;
    static constexpr size_t size = 16, step = 1;
    static constexpr lanes all = {{-1, -1}};

    __m128i v;

    static spread_byte spread(uint8_t b) { return _mm_set1_epi8(char(b)); }
    explicit vector_block(const uint8_t *p) : v(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) {}
    static vector_block ending(const uint8_t *p, size_t n)
    {
        // Register to register (_mm_set_epi64x may go through memory).
        if (n < 8)
            return vector_block(_mm_cvtsi64_si128(int64_t(short_end(p, n))));
        return vector_block(_mm_unpacklo_epi64(_mm_cvtsi64_si128(int64_t(little_endian_64(p))),
                                               _mm_cvtsi64_si128(int64_t(hi_end(p, n)))));
    }
    template <int B>
    lanes bit() const { return {_mm_cmplt_epi8(_mm_slli_epi16(v, 7 - B), _mm_setzero_si128())}; }
    lanes equal(spread_byte b) const { return {_mm_cmpeq_epi8(v, b)}; }
    lanes equal_with(spread_byte b, spread_byte set) const { return {_mm_cmpeq_epi8(_mm_or_si128(v, set), b)}; }

    template <size_t K>
    static lanes earlier(lanes cur, lanes before)
    {
        return {_mm_or_si128(_mm_slli_si128(cur.v, K), _mm_srli_si128(before.v, size - K))};
    }
    vector_block next() const { return vector_block(_mm_srli_si128(v, 1)); }
    static mask bits(lanes l) { return mask(_mm_movemask_epi8(l.v)); }
    static bool none(lanes l) { return _mm_movemask_epi8(l.v) == 0; }

private:
    explicit vector_block(__m128i bytes) : v(bytes) {}
};
using widest_block = vector_block;
#else
using widest_block = word_block;
#endif

}  // namespace ky::like
