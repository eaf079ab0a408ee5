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

// Eight bytes in a 64-bit word: portable.
struct word_block {
    using mask = uint64_t;
    using spread_byte = uint64_t;
    static constexpr size_t size = 8, step = 8;
    static constexpr mask all = 0x0101010101010101;

    uint64_t x;

    static spread_byte spread(uint8_t b) { return b * all; }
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
    mask equal(spread_byte b) const { return equal_in(x ^ b); }
    // The bytes that equal b (which has those bits set) once the bits of
    // set are set in them.
    mask equal_with(spread_byte b, spread_byte set) const { return equal_in((x | set) ^ b); }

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
    using spread_byte = __m128i;
    static constexpr size_t size = 16, step = 1;
    static constexpr mask all = 0xFFFF;

    __m128i v;

    static spread_byte spread(uint8_t b) { return _mm_set1_epi8(char(b)); }
    explicit vector_block(const uint8_t *p) : v(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) {}
    template <int B>
    mask bit() const { return mask(_mm_movemask_epi8(_mm_slli_epi16(v, 7 - B))); }
    mask equal(spread_byte b) const { return mask(_mm_movemask_epi8(_mm_cmpeq_epi8(v, b))); }
    mask equal_with(spread_byte b, spread_byte set) const
    {
        return mask(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, set), b)));
    }
};
using widest_block = vector_block;
#else
using widest_block = word_block;
#endif

}  // namespace ky::like
