// Where two UTF-8 (or UTF-16) texts stop being the same for a reader: the first byte
// where they differ, and the sequence boundary before it from which both
// texts read alike, every sequence before it the same in both (a
// sequence's classification may look at the first byte that differs, so
// one that begins in the last four bytes before it is left to the reader,
// unless it is ASCII).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encoders.hpp"
#include "sequence.hpp"

namespace ky {

// The index of the first differing byte in the word x ^ y (not 0).
inline size_t first_differing_byte(uint64_t d)
{
    return size_t(host_big_endian ? __builtin_clzll(d) : __builtin_ctzll(d)) / 8;
}

// The first index below n where a and b differ, or n: words of eight bytes,
// and for what is left one word that ends at n and overlaps bytes known to
// be equal (four bytes twice for short texts), so that no byte loop and its
// mispredicted exits are needed but for texts under four bytes.
inline size_t first_difference(const uint8_t *a, const uint8_t *b, size_t n)
{
    uint64_t x, y;
    size_t p = 0;
    for (; n - p >= 8; p += 8) {
        std::memcpy(&x, a + p, 8);
        std::memcpy(&y, b + p, 8);
        if (x != y)
            return p + first_differing_byte(x ^ y);
    }
    if (p == n)
        return n;
    if (n >= 8) {
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x != y ? n - 8 + first_differing_byte(x ^ y) : n;
    }
    if (n >= 4) {
        uint32_t u, v;
        std::memcpy(&u, a, 4);
        std::memcpy(&v, b, 4);
        if (u != v)
            return first_differing_byte(uint64_t(u ^ v) << (host_big_endian ? 32 : 0));
        std::memcpy(&u, a + n - 4, 4);
        std::memcpy(&v, b + n - 4, 4);
        return u != v ? n - 4 + first_differing_byte(uint64_t(u ^ v) << (host_big_endian ? 32 : 0)) : n;
    }
    while (p < n && a[p] == b[p])
        p++;
    return p;
}

// The boundary to read from, of two texts whose first p bytes are a's: p
// itself where the sequences before it end there whatever follows, else
// where the sequence that the bytes at p may belong to begins.
inline size_t utf8_boundary_before(const uint8_t *a, size_t p)
{
    if (p == 0 || a[p - 1] < 0x80)
        return p;
    // A run of more than three continuation bytes before p holds subparts
    // of one byte at its end: p is a boundary whatever follows.
    for (size_t k = 1; k <= 4 && k <= p; k++) {
        if (utf8_continuation(a[p - k]))
            continue;
        // The sequence there ends before p (then only subparts of one byte
        // follow), or at p, well-formed, without looking at byte p.
        const sequence s = utf8_sequence_at(a + p - k, k);
        return s.length < k || (s.well_formed && s.length == k) ? p : p - k;
    }
    return p;
}

// The same for UTF-16 texts: the start of the unit that byte p belongs to,
// or of the unit before it when that is a high surrogate, which may pair
// with the unit that differs.
template <bool BigEndian>
size_t utf16_boundary_before(const uint8_t *a, size_t p)
{
    p &= ~size_t(1);
    return p >= 2 && high_surrogate(utf16_unit_at<BigEndian>(a + p - 2)) ? p - 2 : p;
}

}  // namespace ky
