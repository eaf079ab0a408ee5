// Where in UTF-8 text a sought codepoint can come from, and a skip that
// passes over every byte where none of those characters begins.
//
// A codepoint f of the folded text comes from f itself or from a character
// whose fold holds it (the fold table's keys, inverted at compile time);
// folds are stable, so f itself needs no other. The skip looks for the
// first byte of each such character (the second too, for those of two
// bytes or more) sixteen bytes at a time. It only moves a reader to a byte
// that begins a sequence (ASCII or a lead), so it needs a decoding that
// starts a sequence at every byte that is not a continuation byte. Ill-
// formed bytes read as U+FFFD, which nothing else folds to: a search for
// U+FFFD skips nothing. Characters above U+FFFF are not in the fold table:
// with folding, every four-byte lead is a stop.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "encodings/encoders.hpp"
#include "encodings/sequence.hpp"
#include "encodings/text_bound.hpp"
#include "mappings/lookup.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ky {

// The bytes a character begins with: one for ASCII, else its first two.
struct source_prefix {
    uint8_t first, second;
    bool one_byte;
    constexpr bool operator==(const source_prefix &) const = default;
};

constexpr source_prefix prefix_of(uint32_t c)
{
    uint8_t b[4] = {};
    utf8_put(c, b);
    return {b[0], b[1], c < 0x80};
}

// One source of a folded codepoint: a fold table key whose fold holds it.
struct fold_source {
    uint32_t folded;
    source_prefix prefix;
};

constexpr size_t fold_source_count()
{
    size_t n = 0;
    for (uint32_t i = 0; i < fold_table::size; i++)
        if (fold_table::values[i] != 0)
            for (const uint8_t *f = fold_table::pool + fold_table::values[i]; *f != 0; f += utf8_leads[*f].length)
                n++;
    return n;
}

// Sorted by folded codepoint, each prefix once per codepoint.
inline constexpr auto fold_sources = [] {
    std::array<fold_source, fold_source_count()> all{};
    size_t n = 0;
    for (uint32_t i = 0; i < fold_table::size; i++)
        if (fold_table::values[i] != 0)
            for (const uint8_t *f = fold_table::pool + fold_table::values[i]; *f != 0;) {
                const sequence s = utf8_sequence_at(f, 4);
                all[n++] = {s.cp, prefix_of(fold_table::keys[i])};
                f += s.length;
            }
    std::sort(all.begin(), all.end(), [](const fold_source &a, const fold_source &b) {
        if (a.folded != b.folded)
            return a.folded < b.folded;
        if (a.prefix.first != b.prefix.first)
            return a.prefix.first < b.prefix.first;
        return a.prefix.second < b.prefix.second;
    });
    return all;
}();

// Folds are stable: what a fold holds folds to itself, so a folded
// codepoint is its own source (the scan's sought codepoint is folded).
static_assert([] {
    for (const fold_source &s : fold_sources)
        if (find_value<fold_table>(s.folded) != 0)
            return false;
    return true;
}());

// The most distinct prefixes any folded codepoint has, itself included.
constexpr size_t most_prefixes = [] {
    size_t most = 0;
    for (size_t i = 0; i < fold_sources.size();) {
        size_t j = i, distinct = 1;
        for (; j < fold_sources.size() && fold_sources[j].folded == fold_sources[i].folded; j++)
            distinct += j == i || !(fold_sources[j].prefix == fold_sources[j - 1].prefix);
        most = distinct > most ? distinct : most;
        i = j;
    }
    return most;
}();

// The characters a search must stop at.
struct source_set {
    static constexpr size_t capacity = most_prefixes;
    bool skips = false;            // false: every byte may begin a source
    bool four_byte_leads = false;  // every byte from F0 on is a stop
    uint8_t ones = 0, twos = 0;    // one-byte prefixes, then two-byte ones
    uint8_t one[capacity] = {}, first[capacity] = {}, second[capacity] = {};

    void add(source_prefix p)
    {
        for (uint8_t i = 0; i < ones; i++)
            if (p.one_byte && one[i] == p.first)
                return;
        for (uint8_t i = 0; i < twos; i++)
            if (!p.one_byte && first[i] == p.first && second[i] == p.second)
                return;
        // Each prefix is added once, and most_prefixes counts the distinct
        // prefixes of any folded codepoint with its own.
        assert(ones + twos < capacity);
        if (p.one_byte)
            one[ones++] = p.first;
        else
            first[twos] = p.first, second[twos++] = p.second;
    }
};

// The sources of f in text read through full case folding (folded) or as
// it is.
inline source_set sources_of(uint32_t f, bool folded)
{
    source_set s;
    if (f == replacement_character)
        return s;
    s.skips = true;
    s.add(prefix_of(f));
    if (!folded)
        return s;
    s.four_byte_leads = true;
    auto i = std::lower_bound(fold_sources.begin(), fold_sources.end(), f,
                              [](const fold_source &a, uint32_t c) { return a.folded < c; });
    for (; i != fold_sources.end() && i->folded == f; ++i)
        s.add(i->prefix);
    return s;
}

// Whether a source may begin at p (of which avail bytes may be read).
inline bool source_at(const uint8_t *p, size_t avail, const source_set &s)
{
    if (!s.skips)
        return true;
    const uint8_t b = p[0];
    for (uint8_t i = 0; i < s.ones; i++)
        if (b == s.one[i])
            return true;
    if (avail >= 2)
        for (uint8_t i = 0; i < s.twos; i++)
            if (b == s.first[i] && p[1] == s.second[i])
                return true;
    return s.four_byte_leads && b >= 0xF0;
}

// The first position from p on where a source may begin, or limit.
class source_skip {
public:
    explicit source_skip(const source_set &s) : set_(s)
    {
#if defined(__SSE2__)
        for (uint8_t i = 0; i < s.ones; i++)
            one_[i] = _mm_set1_epi8(char(s.one[i]));
        for (uint8_t i = 0; i < s.twos; i++)
            first_[i] = _mm_set1_epi8(char(s.first[i])), second_[i] = _mm_set1_epi8(char(s.second[i]));
#endif
    }

    const uint8_t *next(const uint8_t *p, const uint8_t *limit) const
    {
        if (!set_.skips)
            return p;
#if defined(__SSE2__)
        // Two loads, at p and p + 1, so sixteen positions want seventeen bytes.
        const __m128i leads4 = _mm_set1_epi8(char(set_.four_byte_leads ? 0xF0 : 0xFF));
        const __m128i with_leads4 = _mm_set1_epi8(char(set_.four_byte_leads ? 0xFF : 0));
        for (; limit - p > 16; p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
            __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, leads4), x), with_leads4);
            for (uint8_t i = 0; i < set_.ones; i++)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, one_[i]));
            for (uint8_t i = 0; i < set_.twos; i++)
                hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(x, first_[i]), _mm_cmpeq_epi8(y, second_[i])));
            if (const int m = _mm_movemask_epi8(hit))
                return p + __builtin_ctz(unsigned(m));
        }
#endif
        for (; p < limit; p++)
            if (source_at(p, size_t(limit - p), set_))
                return p;
        return limit;
    }

    // As forward_scan's skip: moves a reader with nothing pending.
    template <class Reader>
    void operator()(Reader &text) const
    {
        static_assert(Reader::decoding::starts_at_every_non_continuation,
                      "the skip moves readers only where every lead begins a sequence");
        if (!text.pends() && below(text.pos, text.limit))
            text.pos = next(text.pos, text.limit);
    }

private:
    source_set set_;
#if defined(__SSE2__)
    __m128i one_[source_set::capacity] = {}, first_[source_set::capacity] = {}, second_[source_set::capacity] = {};
#endif
};

}  // namespace ky
