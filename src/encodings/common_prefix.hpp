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

// The first min(n, 8) bytes at a (4 <= n) as a word whose other bytes are
// 0, from two loads of four bytes that overlap when n < 8: one comparison
// for a short text, where two of four bytes each would take a branch that
// a sort of words mispredicts.
inline uint64_t leading_word(const uint8_t *a, size_t n)
{
    const size_t m = n < 8 ? n : 8;
    uint32_t u, v;
    std::memcpy(&u, a, 4);
    std::memcpy(&v, a + m - 4, 4);
    return host_big_endian ? uint64_t(u) << 32 | uint64_t(v) << (8 * (8 - m))
                           : uint64_t(u) | uint64_t(v) << (8 * (m - 4));
}

// The same for 1 <= n <= 3: the first, middle and last bytes, which are
// all of them.
inline uint64_t short_word(const uint8_t *a, size_t n)
{
    const auto at = [&](size_t i) { return uint64_t(a[i]) << (8 * (host_big_endian ? 7 - i : i)); };
    return at(0) | at(n >> 1) | at(n - 1);
}

// Where two texts first differ (at), and their bytes there, taken from
// the words already loaded rather than loaded again once the place is
// known: the comparison that follows waits on them.
struct difference {
    size_t at;
    uint32_t a, b;
};

inline difference difference_in(uint64_t x, uint64_t y, size_t base)
{
    const uint64_t d = x ^ y;
    const unsigned bits = unsigned(host_big_endian ? __builtin_clzll(d) : __builtin_ctzll(d)) & ~7u;
    const unsigned shift = host_big_endian ? 56 - bits : bits;
    return {base + bits / 8, uint32_t(x >> shift) & 0xFF, uint32_t(y >> shift) & 0xFF};
}

// The first index below n where a and b differ (n where they do not, its
// bytes then 0): words of eight bytes, the first apart (most texts that
// differ differ there, and it needs no count of words), then one word that
// ends at n and overlaps bytes known to be equal; below eight bytes, the
// whole text as one word, so that no byte loop and its mispredicted exits
// are needed.
[[gnu::always_inline]] inline difference first_difference(const uint8_t *a, const uint8_t *b, size_t n)
{
    uint64_t x, y;
    if (n >= 8) {
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return difference_in(x, y, 0);
        size_t p = 8;
        for (; n - p >= 8; p += 8) {
            std::memcpy(&x, a + p, 8);
            std::memcpy(&y, b + p, 8);
            if (x != y)
                return difference_in(x, y, p);
        }
        if (p == n)
            return {n, 0, 0};
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        p = n - 8;
        return x != y ? difference_in(x, y, p) : difference{n, 0, 0};
    }
    if (n >= 4)
        x = leading_word(a, n), y = leading_word(b, n);
    else if (n > 0)
        x = short_word(a, n), y = short_word(b, n);
    else
        return {0, 0, 0};
    return x != y ? difference_in(x, y, 0) : difference{n, 0, 0};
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
