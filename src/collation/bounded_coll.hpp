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

// The 256-codepoint blocks of the Basic Multilingual Plane where the
// reader changes nothing and every codepoint weighs its place after the
// table's letters (no key in the weight table), so that their order is
// the codepoints' order.
template <class TextReader>
inline constexpr auto plain_block = [] {
    std::array<uint8_t, 256> t{};
    for (uint32_t b = 0; b < 256; b++)
        t[b] = b >= (low_weight_limit >> 8) && !table_index<ducet_table>::block_has_key[b] &&
               (!TextReader::maps || !table_index<fold_table>::block_has_key[b]);
    return t;
}();
static_assert(0xFFFF <= heaviest_weight - unweighed_offset, "a codepoint without a weight weighs its place");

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

// The characters that hold byte p of UTF-8 texts that are the same up to
// p, when both are of two bytes (Greek, Cyrillic
// and the letters of Latin scripts beyond ASCII): they differ in their
// second bytes after the lead that both share, or in their leads at p.
// Their codepoints, and where they begin; else none (start past p). x and
// y are the bytes at p.
struct two_byte_pair {
    uint32_t u, v;
    size_t start;
};

[[gnu::always_inline]] inline two_byte_pair two_byte_characters_at(const uint8_t *lhs, const uint8_t *rhs, uint32_t x,
                                                                    uint32_t y, size_t p, size_t n)
{
    if (utf8_continuation(uint8_t(x)) && utf8_continuation(uint8_t(y))) {
        if (p > 0 && uint8_t(lhs[p - 1] - 0xC2) < 0x1E) {
            const uint32_t lead = (lhs[p - 1] & 0x1Fu) << 6;
            return {lead | (x & 0x3Fu), lead | (y & 0x3Fu), p - 1};
        }
    } else if (p + 1 < n && utf8_two_byte_at(lhs + p) && utf8_two_byte_at(rhs + p))
        return {(x & 0x1Fu) << 6 | (lhs[p + 1] & 0x3Fu), (y & 0x1Fu) << 6 | (rhs[p + 1] & 0x3Fu), p};
    return {0, 0, p + 1};
}

// Where the characters that hold byte p begin, in UTF-8 texts that are
// the same up to p: at p when neither byte there
// continues a sequence, at the lead byte that both share when both do and
// it is at most two bytes back (a sequence begins at every byte that is
// not a continuation byte), else where boundary_before finds.
[[gnu::always_inline]] inline size_t utf8_start_at(const uint8_t *lhs, const uint8_t *rhs, size_t p)
{
    const bool cx = utf8_continuation(lhs[p]), cy = utf8_continuation(rhs[p]);
    if (!cx && !cy)
        return p;
    if (cx && cy && p > 0) {
        size_t q = p - 1;
        if (q > 0 && utf8_continuation(lhs[q]))
            q--;
        if (!utf8_continuation(lhs[q]))
            return q;
    }
    return utf8_boundary_before(lhs, p);
}

// The same for three bytes (Hangul, the ideographs, most of the Basic
// Multilingual Plane): the lead that both share one or two bytes back, or
// both leads at p, each with a second byte its lead allows and a
// continuation byte after it.
constexpr bool utf8_three_byte_prefix(uint32_t lead, uint32_t second)
{
    const utf8_lead l = utf8_leads[lead];
    return l.length == 3 && second >= l.second_low && second <= l.second_high;
}
constexpr uint32_t utf8_three_byte_cp(uint32_t lead, uint32_t second, uint32_t third)
{
    return (lead & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
}

[[gnu::always_inline]] inline two_byte_pair three_byte_characters_at(const uint8_t *lhs, const uint8_t *rhs,
                                                                      size_t p, size_t n)
{
    const uint32_t x = lhs[p], y = rhs[p];
    if (utf8_continuation(uint8_t(x)) && utf8_continuation(uint8_t(y))) {
        if (p > 0) {
            const uint32_t before = lhs[p - 1];
            if (utf8_three_byte_prefix(before, x) && utf8_three_byte_prefix(before, y)) {
                if (p + 1 < n && utf8_continuation(lhs[p + 1]) && utf8_continuation(rhs[p + 1]))
                    return {utf8_three_byte_cp(before, x, lhs[p + 1]), utf8_three_byte_cp(before, y, rhs[p + 1]),
                            p - 1};
            } else if (p > 1 && utf8_three_byte_prefix(lhs[p - 2], before)) {
                const uint32_t lead = lhs[p - 2];
                return {utf8_three_byte_cp(lead, before, x), utf8_three_byte_cp(lead, before, y), p - 2};
            }
        }
    } else if (p + 2 < n && utf8_three_byte_prefix(x, lhs[p + 1]) && utf8_three_byte_prefix(y, rhs[p + 1]) &&
               utf8_continuation(lhs[p + 2]) && utf8_continuation(rhs[p + 2]))
        return {utf8_three_byte_cp(x, lhs[p + 1], lhs[p + 2]), utf8_three_byte_cp(y, rhs[p + 1], rhs[p + 2]), p};
    return {0, 0, p + 1};
}

template <class Decoding, class TextReader>
[[gnu::noinline]] int compare_after(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len,
                                    size_t from);

// The characters that begin at same (a boundary of both texts, before
// their first difference), decoded: they decide when each maps to one
// codepoint and their weights differ; else the texts go on after them
// (as long and weighing the same) or the general comparison runs.
template <class Decoding, class TextReader>
[[gnu::always_inline]] inline int compare_characters_at(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs,
                                                         size_t rhs_len, size_t same)
{
    const sequence a = Decoding::at(lhs + same, lhs + lhs_len);
    const sequence b = Decoding::at(rhs + same, rhs + rhs_len);
    if (a.cp != b.cp) {
        const int32_t wu = weight_alone<TextReader>(a.cp), wv = weight_alone<TextReader>(b.cp);
        if (wu >= 0 && wv >= 0) {
            // The sign without a branch: a sort's comparisons go either
            // way at random, and the caller branches on the result anyway.
            if (wu != wv)
                return (wu > wv) - (wu < wv);
            if (a.length == b.length)
                return compare_after<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, same + a.length);
        }
    }
    return compare_from<TextReader>(lhs + same, lhs + lhs_len, rhs + same, rhs + rhs_len);
}

// In UTF-8, past a first difference that neither ASCII nor characters of
// two bytes hold on both sides: characters of three bytes weighed in place
// (compare_beyond_two_bytes), then ASCII against another character
// (compare_other_characters), else both decoded (compare_characters_from).
// Apart, so that the common paths keep their registers.
template <class Decoding, class TextReader>
[[gnu::noinline]] int compare_characters_from(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len,
                                              size_t p);

template <class Decoding, class TextReader>
[[gnu::noinline]] int compare_beyond_two_bytes(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs,
                                               size_t rhs_len, size_t p);

template <class Decoding, class TextReader>
[[gnu::noinline]] int compare_other_characters(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs,
                                               size_t rhs_len, size_t p);

// The order of the texts from their first difference p, everything before
// which compares equal (n, the shorter text's length, where there is none;
// x and y, the bytes at p): the difference cut back to a boundary, and the
// characters there. Where those differ but weigh the same and are as long
// ("Apfel" and "apfel" folded), the texts go on from after them
// (compare_after, which runs this again); the general comparison runs
// only where a character maps to several codepoints.
template <class Decoding, class TextReader>
[[gnu::always_inline]] inline int compare_from_difference(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs,
                                                          size_t rhs_len, size_t p, uint32_t x, uint32_t y)
{
    const size_t n = lhs_len < rhs_len ? lhs_len : rhs_len;
    constexpr bool utf8 = Decoding::starts_at_every_non_continuation;
    // In UTF-8, p is where both characters begin when neither byte there
    // continues a sequence (every sequence before p ends before such a
    // byte); else, and at the end of the shorter text, which may cut a
    // sequence short, boundary_before says.
    size_t same = p;
    if (!utf8 || p == n) {
        same = Decoding::boundary_before(lhs, p);
        if (same == n)
            return lhs_len == rhs_len ? 0 : lhs_len < rhs_len ? -1 : 1;
        // A sequence that the shorter text cuts short, rarely.
        if (utf8)
            return compare_from<TextReader>(lhs + same, lhs + lhs_len, rhs + same, rhs + rhs_len);
    }
    // ASCII on both sides: a whole character in every encoding. In UTF-8
    // same is p, and its bytes are at hand.
    if (utf8 || same + Decoding::unit_bytes <= n) {
        const uint32_t u = utf8 ? x : Decoding::unit_at(lhs + same), v = utf8 ? y : Decoding::unit_at(rhs + same);
        if ((u | v) < 0x80) {
            const auto &w = ascii_weight<TextReader>;
            const int32_t wx = w[u], wy = w[v];
            if (wx != wy)
                return (wx > wy) - (wx < wy);
            return compare_after<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, same + Decoding::unit_bytes);
        }
    }
    if constexpr (utf8) {
        const two_byte_pair c = two_byte_characters_at(lhs, rhs, x, y, p, n);
        if (c.start <= p) {
            const int32_t wu = weight_alone<TextReader>(c.u), wv = weight_alone<TextReader>(c.v);
            if (wu >= 0 && wv >= 0) {
                if (wu != wv)
                    return (wu > wv) - (wu < wv);
                return compare_after<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, c.start + 2);
            }
            return compare_from<TextReader>(lhs + c.start, lhs + lhs_len, rhs + c.start, rhs + rhs_len);
        }
        return compare_beyond_two_bytes<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p);
    }
    return compare_characters_at<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, same);
}

// In UTF-8, compare_from_difference apart: what the characters at the
// first difference do not decide alone (compare_utf8_at).
template <class Decoding, class TextReader>
[[gnu::noinline]] int compare_utf8_difference(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len,
                                              size_t p)
{
    const size_t n = lhs_len < rhs_len ? lhs_len : rhs_len;
    return compare_from_difference<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p, p < n ? lhs[p] : 0,
                                                         p < n ? rhs[p] : 0);
}

// The characters of UTF-8 texts at their first difference p, when each is
// ASCII or of two bytes and both begin at the same place: their
// codepoints, and where they begin (past p when they are not such). Both
// of two bytes after a lead that both share at p - 1; else each at p,
// ASCII or a lead of two bytes with a continuation byte after it in its
// own text. x and y are the bytes at p.
[[gnu::always_inline]] inline two_byte_pair low_characters_at(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs,
                                                               size_t rhs_len, uint32_t x, uint32_t y, size_t p)
{
    if (utf8_continuation(uint8_t(x)) && utf8_continuation(uint8_t(y))) {
        if (p > 0 && uint8_t(lhs[p - 1] - 0xC2) < 0x1E) {
            const uint32_t lead = (lhs[p - 1] & 0x1Fu) << 6;
            return {lead | (x & 0x3Fu), lead | (y & 0x3Fu), p - 1};
        }
        return {0, 0, p + 1};
    }
    const auto at = [p](const uint8_t *s, size_t len, uint32_t c) -> uint32_t {
        if (c < 0x80)
            return c;
        if (p + 1 < len && utf8_two_byte_at(s + p))
            return (c & 0x1Fu) << 6 | (s[p + 1] & 0x3Fu);
        return low_weight_limit;
    };
    const uint32_t u = at(lhs, lhs_len, x), v = at(rhs, rhs_len, y);
    return {u, v, (u | v) < low_weight_limit ? p : p + 1};
}

// The weight of what the reader makes of a codepoint below U+0800, -1
// where that is several codepoints.
template <class TextReader>
int32_t low_weight_of(uint32_t c)
{
    if constexpr (!TextReader::maps)
        return low_weight[c];
    else
        return folded_weight_below_0x800[c];
}

// compare_at in UTF-8, where p is where both characters begin when
// neither byte there continues a sequence (every sequence before p ends
// before such a byte). The common cases inline, with what they need at
// hand: ASCII on both sides, and characters of two bytes or ASCII that
// begin at the same place and weigh differently; everything else apart,
// so that these keep their registers.
template <class Decoding, class TextReader>
[[gnu::always_inline]] inline int compare_utf8_at(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs,
                                                  size_t rhs_len)
{
    const size_t n = lhs_len < rhs_len ? lhs_len : rhs_len;
    const difference d = first_difference(lhs, rhs, n);
    const size_t p = d.at;
    if (p == n)
        return compare_utf8_difference<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p);
    if ((d.a | d.b) < 0x80) {
        const auto &w = ascii_weight<TextReader>;
        const int32_t wx = w[d.a], wy = w[d.b];
        if (wx != wy)
            return wx < wy ? -1 : 1;
        return compare_after<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p + 1);
    }
    const two_byte_pair c = low_characters_at(lhs, lhs_len, rhs, rhs_len, d.a, d.b, p);
    if (c.start > p)
        return compare_beyond_two_bytes<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p);
    const int32_t wu = low_weight_of<TextReader>(c.u), wv = low_weight_of<TextReader>(c.v);
    if (wu != wv && (wu | wv) >= 0)
        return wu < wv ? -1 : 1;
    // Alike, or a fold of several codepoints.
    return compare_utf8_difference<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p);
}

// The order of the texts: their first difference, and what
// compare_from_difference (in UTF-8, compare_utf8_at) makes of it.
template <class Decoding, class TextReader>
[[gnu::always_inline]] inline int compare_at(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    if constexpr (Decoding::starts_at_every_non_continuation) {
        return compare_utf8_at<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len);
    } else {
        const size_t n = lhs_len < rhs_len ? lhs_len : rhs_len;
        const difference d = first_difference(lhs, rhs, n);
        return compare_from_difference<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, d.at, d.a, d.b);
    }
}

template <class Decoding, class TextReader>
int compare_beyond_two_bytes(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len, size_t p)
{
    // Both in blocks that the reader maps nowhere and that have no weight
    // of their own (all of Hangul and the ideographs): they weigh in
    // codepoint order, and they differ. Any other pair apart, so that
    // this path saves few registers.
    const size_t n = lhs_len < rhs_len ? lhs_len : rhs_len;
    const two_byte_pair c = three_byte_characters_at(lhs, rhs, p, n);
    const auto &plain = plain_block<TextReader>;
    if (c.start <= p && (plain[c.u >> 8] & plain[c.v >> 8]))
        return c.u < c.v ? -1 : 1;
    return compare_other_characters<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p);
}

template <class Decoding, class TextReader>
int compare_other_characters(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len, size_t p)
{
    // ASCII on one side only, at p, against a character of more than two
    // bytes or an ill-formed one ("e" and "\u20AC", and where scripts
    // meet): the other character decoded, both weighed.
    const uint32_t x = lhs[p], y = rhs[p];
    if ((x < 0x80) != (y < 0x80) && !utf8_continuation(uint8_t(x)) && !utf8_continuation(uint8_t(y))) {
        const sequence a = x < 0x80 ? sequence{x, 1, true} : Decoding::at(lhs + p, lhs + lhs_len);
        const sequence b = y < 0x80 ? sequence{y, 1, true} : Decoding::at(rhs + p, rhs + rhs_len);
        const int32_t wu = weight_alone<TextReader>(a.cp), wv = weight_alone<TextReader>(b.cp);
        if (wu >= 0 && wv >= 0 && wu != wv)
            return (wu > wv) - (wu < wv);
        return compare_from<TextReader>(lhs + p, lhs + lhs_len, rhs + p, rhs + rhs_len);
    }
    return compare_characters_from<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, p);
}

template <class Decoding, class TextReader>
int compare_characters_from(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len, size_t p)
{
    return compare_characters_at<Decoding, TextReader>(lhs, lhs_len, rhs, rhs_len, utf8_start_at(lhs, rhs, p));
}

// The order of the texts after from, a boundary of both before which they
// compare equal: that of what follows it, as texts of their own (nothing
// before a boundary changes how what follows reads), so that the
// comparison needs no offset to carry. Apart, as few comparisons need
// more than their first difference (it calls itself last, a loop).
template <class Decoding, class TextReader>
int compare_after(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len, size_t from)
{
    return compare_at<Decoding, TextReader>(lhs + from, lhs_len - from, rhs + from, rhs_len - from);
}

}  // namespace coll_detail

// Returns -1, 0 or 1: the order of the texts read with Decoding (a bounded
// decoding, which says where a sequence may begin: boundary_before) through
// Reader (exact_reader or fold_reader). Inline, so that the exported
// comparator is the comparison itself, not a jump to it.
template <class Decoding, template <class> class Reader>
[[gnu::always_inline]] inline int bounded_coll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    return coll_detail::compare_at<Decoding, Reader<Decoding>>(lhs, lhs_len, rhs, rhs_len);
}

}  // namespace ky
