// Blocks of bytes classified at once: each test gives a mask with one bit
// per byte, byte i at bit i * step, so that code over masks is written once
// for every width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/encoders.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ky::sqlite {

// Eight bytes in a 64-bit word: portable.
struct word_block {
    using mask = uint64_t;
    static constexpr size_t size = 8, step = 8;
    static constexpr mask all = 0x0101010101010101;

    uint64_t x;

    explicit word_block(const uint8_t *p)
    {
        std::memcpy(&x, p, 8);
        if constexpr (host_big_endian)
            x = __builtin_bswap64(x);  // byte i at bits 8i, as the masks want
    }
    // Bit B of each byte.
    template <int B>
    mask bit() const { return x >> B & all; }
    // The bytes that equal b, exactly: no borrow runs from byte to byte.
    mask equal(uint8_t b) const { return equal_in(x ^ (b * all)); }
    // The bytes that equal b once their lowest bit is cleared.
    mask equal_but_bit0(uint8_t b) const { return equal_in((x & ~all) ^ (b * all)); }
    // The bytes that equal b once the bits of set are set in both.
    mask equal_with(uint8_t b, uint8_t set) const { return equal_in((x | set * all) ^ ((b | set) * all)); }

private:
    static mask equal_in(uint64_t y)
    {
        constexpr uint64_t lows = 0x7F7F7F7F7F7F7F7F;
        return ~(((y & lows) + lows) | y | lows) >> 7;
    }
};

#if defined(__SSE2__)
// Sixteen bytes in an SSE2 register.
struct vector_block {
    using mask = uint32_t;
    static constexpr size_t size = 16, step = 1;
    static constexpr mask all = 0xFFFF;

    __m128i v;

    explicit vector_block(const uint8_t *p) : v(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) {}
    template <int B>
    mask bit() const { return mask(_mm_movemask_epi8(_mm_slli_epi16(v, 7 - B))); }
    mask equal(uint8_t b) const { return mask(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(b))))); }
    mask equal_but_bit0(uint8_t b) const
    {
        __m128i cleared = _mm_and_si128(v, _mm_set1_epi8(char(0xFE)));
        return mask(_mm_movemask_epi8(_mm_cmpeq_epi8(cleared, _mm_set1_epi8(char(b)))));
    }
    mask equal_with(uint8_t b, uint8_t set) const
    {
        __m128i with = _mm_or_si128(v, _mm_set1_epi8(char(set)));
        return mask(_mm_movemask_epi8(_mm_cmpeq_epi8(with, _mm_set1_epi8(char(b | set)))));
    }
};
using widest_block = vector_block;
#else
using widest_block = word_block;
#endif

}  // namespace ky::sqlite
