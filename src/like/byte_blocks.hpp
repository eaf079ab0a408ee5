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

// The last n bytes of a text (n < 16) and its terminator at p[n], byte i
// at bits 8i of lo (i < 8) or hi (i >= 8), zeros after them: read with
// loads that overlap rather than byte by byte, and never past p[n].
inline void load_end(const uint8_t *p, size_t n, uint64_t &lo, uint64_t &hi)
{
    hi = 0;
    if (n >= 8) {
        lo = little_endian_64(p);
        hi = little_endian_64(p + n - 7) >> 8 * (15 - n);
    } else if (n >= 4) {
        lo = little_endian_32(p) | uint64_t(little_endian_32(p + n - 3) >> 8 * (7 - n)) << 32;
    } else {
        lo = 0;
        for (size_t i = 0; i < n; i++)
            lo |= uint64_t(p[i]) << 8 * i;
    }
}

// Eight bytes in a 64-bit word: portable.
struct word_block {
    using mask = uint64_t;
    using spread_byte = uint64_t;
    static constexpr size_t size = 8, step = 8;
    static constexpr mask all = 0x0101010101010101;

    uint64_t x;

    static spread_byte spread(uint8_t b) { return b * all; }
    // Byte i at bits 8i, as the masks want.
    explicit word_block(const uint8_t *p) : x(little_endian_64(p)) {}
    // The n < size bytes at p that end a text (see load_end), zeros after.
    static word_block ending(const uint8_t *p, size_t n)
    {
        uint64_t lo, hi;
        load_end(p, n, lo, hi);
        return word_block(lo);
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
    explicit word_block(uint64_t bytes) : x(bytes) {}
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
    explicit vector_block(__m128i bytes) : v(bytes) {}
    static vector_block ending(const uint8_t *p, size_t n)
    {
        uint64_t lo, hi;
        load_end(p, n, lo, hi);
        return vector_block(_mm_set_epi64x(int64_t(hi), int64_t(lo)));
    }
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
