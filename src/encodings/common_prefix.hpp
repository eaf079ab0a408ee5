// Where two UTF-8 texts stop being the same for a reader: the longest
// common byte prefix, cut back to a place after which both texts read as
// sequences from the same boundary, every sequence before it the same in
// both (a sequence's classification may look at the first byte that
// differs, so one that begins in the last four bytes of the common prefix
// is left to the reader, unless it is ASCII).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encoders.hpp"
#include "sequence.hpp"

namespace ky {

inline size_t common_byte_prefix(const uint8_t *a, const uint8_t *b, size_t n)
{
    size_t p = 0;
    for (; n - p >= 8; p += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + p, 8);
        std::memcpy(&y, b + p, 8);
        if (x != y) {
            const uint64_t d = x ^ y;
            return p + size_t(host_big_endian ? __builtin_clzll(d) : __builtin_ctzll(d)) / 8;
        }
    }
    while (p < n && a[p] == b[p])
        p++;
    return p;
}

inline size_t common_utf8_prefix(const uint8_t *a, size_t a_len, const uint8_t *b, size_t b_len)
{
    const size_t p = common_byte_prefix(a, b, a_len < b_len ? a_len : b_len);
    if (p == 0 || a[p - 1] < 0x80)
        return p;
    // A run of more than three continuation bytes before p holds subparts
    // of one byte at its end: p is a boundary whatever follows.
    for (size_t k = 1; k <= 4 && k <= p; k++)
        if (!utf8_continuation(a[p - k]))
            return p - k;
    return p;
}

}  // namespace ky
