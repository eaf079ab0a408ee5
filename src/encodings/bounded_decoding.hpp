// Decoding of texts bounded by a byte count, in the form the readers take
// (position, limit, codepoint): nothing at or past the limit is read, a 0
// is an ordinary codepoint, and each maximal ill-formed subpart reads as
// one U+FFFD. Call only below the limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common_prefix.hpp"
#include "sequence.hpp"

namespace ky {

struct utf8_bounded_decoding {
    // A 0 is a character of the text, not its end.
    static constexpr bool zero_ends_text = false;
    // Every byte that is not a continuation byte begins a sequence (a
    // subpart never takes one after its lead), so a reader may be moved on
    // to any such byte.
    static constexpr bool starts_at_every_non_continuation = true;
    static sequence at(const uint8_t *p, const uint8_t *limit) { return utf8_sequence_at(p, size_t(limit - p)); }
    // Where two texts whose first p bytes are the same begin to read apart.
    static size_t boundary_before(const uint8_t *text, size_t p) { return utf8_boundary_before(text, p); }
    // The code unit at p, a whole character when below 0x80.
    static constexpr size_t unit_bytes = 1;
    static uint32_t unit_at(const uint8_t *p) { return p[0]; }
    const uint8_t *operator()(const uint8_t *p, const uint8_t *limit, uint32_t *cp) const
    {
        const sequence s = at(p, limit);
        if (cp)
            *cp = s.cp;
        return p + s.length;
    }
};

template <bool BigEndian>
struct utf16_bounded_decoding {
    static constexpr bool zero_ends_text = false;
    static constexpr bool starts_at_every_non_continuation = false;
    static sequence at(const uint8_t *p, const uint8_t *limit)
    {
        return utf16_sequence_at<BigEndian>(p, size_t(limit - p));
    }
    static size_t boundary_before(const uint8_t *text, size_t p) { return utf16_boundary_before<BigEndian>(text, p); }
    static constexpr size_t unit_bytes = 2;
    static uint32_t unit_at(const uint8_t *p) { return utf16_unit_at<BigEndian>(p); }
    const uint8_t *operator()(const uint8_t *p, const uint8_t *limit, uint32_t *cp) const
    {
        const sequence s = at(p, limit);
        if (cp)
            *cp = s.cp;
        return p + s.length;
    }
};

}  // namespace ky
