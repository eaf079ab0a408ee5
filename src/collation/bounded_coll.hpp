// Comparison of texts bounded by their lengths (each ill-formed subpart a
// U+FFFD, a 0 a character), written once for every encoding: from the
// boundary before the first byte where the texts differ (what precedes
// compares equal in any collation, and is passed over a word at a time).
// The first characters there decide at once when their weights differ,
// each mapped to one codepoint; else the comparison goes on from them.
// The direct interface's comparators and the SQL collations both run it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "collate.hpp"
#include "encodings/common_prefix.hpp"
#include "mappings/mapped_reader.hpp"
#include "mappings/mapping_kinds.hpp"

namespace ky {

namespace coll_detail {

// The weight of what the reader makes of a character, when that is one
// codepoint (-1 where the mapping, the fold, gives several); for ASCII and
// the two-byte range from a table made at compile time from the Basic
// Multilingual Plane's fold table.
constexpr int32_t folded_weight(uint32_t c)
{
    const int32_t at = fold_mapping::replacement_at(c);
    if (at < 0)
        return ducet_weight(c);
    const uint8_t *f = fold_table::pool + at;
    const sequence s = utf8_sequence_at(f, 4);
    return f[s.length] == 0 ? ducet_weight(s.cp) : -1;
}

inline constexpr auto folded_weight_below_0x800 = [] {
    std::array<int32_t, 0x800> t{};
    for (uint32_t c = 0; c < 0x800; c++)
        t[c] = folded_weight(c);
    return t;
}();

// Above U+0800, through the fold lookup itself, which also knows the folds
// above the Basic Multilingual Plane; apart, as it is rare.
[[gnu::noinline]] inline int32_t folded_weight_above_0x800(uint32_t c)
{
    const uint8_t *f = fold_of(c);
    if (f == nullptr)
        return ducet_weight(c);
    const sequence s = utf8_sequence_at(f, 4);
    return f[s.length] == 0 ? ducet_weight(s.cp) : -1;
}

template <class TextReader>
int32_t weight_alone(uint32_t c)
{
    if constexpr (!TextReader::maps)
        return ducet_weight(c);
    else
        return c < 0x800 ? folded_weight_below_0x800[c] : folded_weight_above_0x800(c);
}

// The weights of ASCII as the reader reads it (folded or not), one small
// table for the comparisons that ASCII decides, which are most.
template <class TextReader>
inline constexpr auto ascii_weight = [] {
    std::array<uint16_t, 0x80> t{};
    for (uint32_t c = 0; c < 0x80; c++)
        t[c] = uint16_t(TextReader::maps ? folded_weight(c) : ducet_weight(c));
    return t;
}();
static_assert([] {
    for (uint32_t c = 0; c < 0x80; c++)
        if (folded_weight(c) < 0 || folded_weight(c) != int32_t(uint16_t(folded_weight(c))))
            return false;
    return true;
}(), "every ASCII character folds to one codepoint whose weight fits in 16 bits");

// The comparison from the boundary on, apart: it is rarely needed, and
// inlined it would make every comparison save the registers it uses.
template <class TextReader>
[[gnu::noinline]] int compare_from(const uint8_t *lhs, const uint8_t *lhs_end, const uint8_t *rhs,
                                   const uint8_t *rhs_end)
{
    TextReader left(lhs, lhs_end, {}), right(rhs, rhs_end, {});
    return collate(left, right, ducet_weigher{});
}

}  // namespace coll_detail

// Returns -1, 0 or 1: the order of the texts read with Decoding (a bounded
// decoding, which says where a sequence may begin: boundary_before) through
// Reader (exact_reader or fold_reader).
template <class Decoding, template <class> class Reader>
int bounded_coll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    using text_reader = Reader<Decoding>;
    const size_t n = lhs_len < rhs_len ? lhs_len : rhs_len;
    const size_t p = first_difference(lhs, rhs, n);
    const size_t same = Decoding::boundary_before(lhs, p);
    if (same == n)
        return lhs_len == rhs_len ? 0 : lhs_len < rhs_len ? -1 : 1;
    // ASCII on both sides: a whole character in every encoding.
    if (same + Decoding::unit_bytes <= n) {
        const uint32_t x = Decoding::unit_at(lhs + same), y = Decoding::unit_at(rhs + same);
        if ((x | y) < 0x80) {
            const auto &w = coll_detail::ascii_weight<text_reader>;
            const int32_t wx = w[x], wy = w[y];
            if (wx != wy)
                return (wx > wy) - (wx < wy);
            return coll_detail::compare_from<text_reader>(lhs + same, lhs + lhs_len, rhs + same, rhs + rhs_len);
        }
    }
    // The first characters that differ, when each maps to one codepoint.
    const sequence a = Decoding::at(lhs + same, lhs + lhs_len);
    const sequence b = Decoding::at(rhs + same, rhs + rhs_len);
    if (a.cp != b.cp) {
        using coll_detail::weight_alone;
        const int32_t wu = weight_alone<text_reader>(a.cp), wv = weight_alone<text_reader>(b.cp);
        // The sign without a branch: a sort's comparisons go either way at
        // random, and the caller branches on the result anyway.
        if (wu >= 0 && wv >= 0 && wu != wv)
            return (wu > wv) - (wu < wv);
    }
    return coll_detail::compare_from<text_reader>(lhs + same, lhs + lhs_len, rhs + same, rhs + rhs_len);
}

}  // namespace ky
