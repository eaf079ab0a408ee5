// The quick check's pass over UTF-8 that a form keeps as it is: ASCII and
// the two- and three-byte sequences that the form keeps as starters (the
// letters of most scripts, Hangul syllables, ideographs). With SSE2,
// sixteen bytes a step, classified at once, so that the step does not wait
// on the bytes it reads; the few sequences the classes leave open are
// looked up, and a text's last bytes are made into a block in a register.
// Elsewhere, ASCII and two-byte sequences a character a step. Whatever the
// pass stops at is the caller's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encodings/utf8_blocks.hpp"
#include "mappings/normalize_lookup.hpp"
#include "mappings/normalize_wide.hpp"

namespace ky::normalization {

// Which codepoints below U+0800 the form keeps as starters, a bit each.
template <form F>
constexpr std::array<uint64_t, 32> kept_below_0800 = [] {
    std::array<uint64_t, 32> bits{};
    for (uint32_t c = 0; c < 0x800; c++)
        if (kept_starter<F>(value_of(c)))
            bits[c >> 6] |= uint64_t(1) << (c & 63);
    return bits;
}();

#if defined(KY_X86)
static_assert(table_bytes + 4 * (sizeof kept_below_0800<form::nfc> + wide_table_bytes) + sizeof lead_high_and_quarter +
                      sizeof wide_constants <
                  40 * 1024,
              "the normalization tables, with what is made from them, stay under 40 KB");
#else
static_assert(table_bytes + 4 * sizeof kept_below_0800<form::nfc> < 40 * 1024,
              "the normalization tables, with what is made from them, stay under 40 KB");
#endif

// Whether the two-byte sequence b0 b1 (well-formed) is a starter the form
// keeps.
template <form F>
constexpr bool kept_pair(uint32_t b0, uint32_t b1)
{
    const uint32_t cp = (b0 & 0x1F) << 6 | (b1 & 0x3F);
    return kept_below_0800<F>[cp >> 6] >> (cp & 63) & 1;
}

// What a block tests at once, made from the table at compile time: runs
// of lead bytes whose codepoints the form all keeps (two-byte leads, and
// three-byte leads), leads it keeps but for ranges of second bytes
// (guarded), and three-byte leads none of whose codepoints it keeps. Every
// other sequence is looked up, one by one.
struct byte_range {
    uint32_t first = 1, last = 0;  // empty unless first <= last
    constexpr bool empty() const { return first > last; }
};
struct guarded_lead {
    uint32_t lead = 0;
    byte_range looked_up[2];  // the second bytes whose codepoints are looked up
};
struct block_plan {
    byte_range kept2[2], kept3[2];
    byte_range never3[2];  // three-byte leads none of whose codepoints the form keeps: unkept without a lookup
    guarded_lead guarded[4], guarded3[1];
    // The two-byte guards' second bytes looked up, all in one range, when
    // that range is short: one range test for every guarded lead.
    byte_range merged;
};

// The two longest runs of set bits of leads (bit b: lead byte base + b).
constexpr void longest_runs(uint32_t leads, uint32_t base, byte_range (&runs)[2])
{
    for (uint32_t b = 0; b < 32;) {
        uint32_t e = b;
        while (e < 32 && (leads >> e & 1))
            e++;
        const byte_range r{base + b, base + e - 1};
        const uint32_t n = e - b;
        if (n > 0 && (runs[0].empty() || n > runs[0].last + 1 - runs[0].first)) {
            runs[1] = runs[0];
            runs[0] = r;
        } else if (n > 0 && (runs[1].empty() || n > runs[1].last + 1 - runs[1].first)) {
            runs[1] = r;
        }
        b = e + 1;
    }
}

// The second bytes (bit b: 0x80 + b) after the three-byte lead 0xE0 + low
// whose codepoints the form does not all keep: each group of 64 read up
// to its first such codepoint, to stay within what compilers evaluate at
// compile time.
template <form F>
constexpr uint64_t missing_after_lead3(uint32_t low)
{
    uint64_t missing = 0;
    for (uint32_t second = 0; second < 64; second++) {
        const uint32_t first = low << 12 | second << 6;
        if (first < 0x800 || (first >= 0xD800 && first <= 0xDFFF))
            continue;
        for (uint32_t c = first; c < first + 64; c++)
            if (!kept_starter<F>(value_of(c))) {
                missing |= uint64_t(1) << second;
                break;
            }
    }
    return missing;
}

// Whether the form keeps any codepoint after the three-byte lead 0xE0 + low.
template <form F>
constexpr bool any_kept_after_lead3(uint32_t low)
{
    for (uint32_t c = low << 12; c < (low << 12) + 0x1000; c++)
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF) && kept_starter<F>(value_of(c)))
            return true;
    return false;
}

// A guard for the partial lead: the second bytes looked up are two ranges
// around the codepoints the form does not keep, split at the widest run of
// kept ones between them.
constexpr guarded_lead guard_of(uint32_t lead, uint64_t missing)
{
    const uint32_t first = uint32_t(__builtin_ctzll(missing)), last = 63 - uint32_t(__builtin_clzll(missing));
    uint32_t gap_from = first, gap = 0;
    for (uint32_t i = first + 1, prev = first; i <= last; i++)
        if (missing >> i & 1) {
            if (i - prev > gap) {
                gap = i - prev;
                gap_from = prev;
            }
            prev = i;
        }
    guarded_lead g;
    g.lead = lead;
    g.looked_up[0] = {0x80 + first, 0x80 + (gap > 1 ? gap_from : last)};
    if (gap > 1)
        g.looked_up[1] = {0x80 + gap_from + gap, 0x80 + last};
    return g;
}

template <form F>
constexpr block_plan plan_of()
{
    block_plan plan{};
    uint32_t leads2 = 0, leads3 = 0, never3 = 0;
    uint64_t missing3[16] = {};
    for (uint32_t b = 2; b < 32; b++)
        if (kept_below_0800<F>[b] == ~uint64_t(0))
            leads2 |= uint32_t(1) << b;
    for (uint32_t b = 0; b < 16; b++) {
        missing3[b] = missing_after_lead3<F>(b);
        leads3 |= uint32_t(missing3[b] == 0) << b;
        never3 |= uint32_t(missing3[b] != 0 && !any_kept_after_lead3<F>(b)) << b;
    }
    longest_runs(leads2, 0xC0, plan.kept2);
    longest_runs(leads3, 0xE0, plan.kept3);
    longest_runs(never3, 0xE0, plan.never3);
    // Guards for the partial leads of the scripts the blocks favour
    // (Cyrillic, Greek, Latin), in that order.
    size_t guards = 0;
    for (uint32_t lead : {0xD0u, 0xD1u, 0xCEu, 0xCFu, 0xC3u, 0xC4u, 0xC5u, 0xD2u, 0xD3u}) {
        const uint64_t missing = ~kept_below_0800<F>[lead & 31];
        if (missing != 0 && missing != ~uint64_t(0) && guards < std::size(plan.guarded))
            plan.guarded[guards++] = guard_of(lead, missing);
    }
    byte_range cover{0xFF, 0};
    for (const guarded_lead &g : plan.guarded)
        for (const byte_range &r : g.looked_up)
            if (g.lead != 0 && !r.empty())
                cover = {std::min(cover.first, r.first), std::max(cover.last, r.last)};
    if (!cover.empty() && cover.last - cover.first < 8)
        plan.merged = cover;
    // And of the Hangul syllables that the kept runs of three-byte leads
    // leave (U+AC00 to U+AFFF, after the lead EA).
    guards = 0;
    for (uint32_t lead : {0xEAu}) {
        const uint64_t missing = missing3[lead & 15];
        if (missing != 0 && missing != ~uint64_t(0) && guards < std::size(plan.guarded3))
            plan.guarded3[guards++] = guard_of(lead, missing);
    }
    return plan;
}

template <form F>
constexpr block_plan plan = plan_of<F>();

// A three-byte sequence (well-formed) that the form keeps as a starter.
template <form F>
inline bool kept_triple(const uint8_t *p)
{
    return kept_starter<F>(fast_value_of(uint32_t(p[0] & 0x0F) << 12 | uint32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3Fu)));
}

#if !defined(__SSE2__)
// A character a step, one branch on whether to stop.
template <form F>
inline const uint8_t *skip_kept_bytewise(const uint8_t *p, const uint8_t *end, const uint8_t *&boundary)
{
    while (end - p >= 2) {
        const uint32_t b0 = p[0], b1 = p[1];
        const bool ascii = b0 < 0x80;
        const bool kept = (b0 - 0xC2 < 0x1E) & ((b1 & 0xC0) == 0x80) & kept_pair<F>(b0, b1);
        if (!(ascii | kept))
            break;
        boundary = p;
        p += 2 - ascii;
    }
    if (end - p == 1 && *p < 0x80)
        boundary = p++;
    return p;
}
#endif

#if defined(__SSE2__)
inline uint32_t mask_of(__m128i m) { return uint32_t(_mm_movemask_epi8(m)); }

// The bytes in [first, last]: moved to the bottom of the signed range, one
// comparison.
inline __m128i in_range(__m128i v, byte_range r)
{
    if (r.empty())
        return _mm_setzero_si128();
    return _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(char(r.first + 128))),
                          _mm_set1_epi8(char(r.last - r.first + 1 - 128)));
}

inline __m128i byte_is(__m128i v, uint8_t b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(char(b))); }

// What a block of sixteen bytes says, a bit a byte. Bits count from two
// bytes before the block (bit 2: its first byte), so that a sequence the
// block before cut has a place.
struct block_bits {
    uint32_t starts;    // where characters begin
    uint32_t problem;   // bytes where passing must stop: the first
    uint32_t expected;  // continuations the leads want, beyond the block too
    uint32_t next;      // what the next block is handed
    uint32_t unkept;    // sequences the form does not keep, among the problems
    uint32_t wrong;     // bytes that are not well-formed UTF-8, the other problems
    bool looked;        // whether any sequence was looked up
};

// What a block hands the next, in one word: where the sequence it cut
// began (bit 0 or 1), the continuations that sequence wants (bits 2 and
// 3), and whether its last byte was an E0 (bit 4) or an ED (bit 5).
constexpr uint32_t carried_start = 0x3, carried_continuations = 0xC, carried_e0 = 0x10, carried_ed = 0x20;

// What the three-byte leads of a block say (when it has any, or the block
// before ended in an E0 or ED): the leads, the bytes wrong around them, the
// leads outside the kept ones, and the E0 or ED handed on.
struct three_byte_bits {
    uint32_t leads = 0, wrong = 0, looked_up = 0, never_kept = 0, next = 0;
};

template <form F>
inline three_byte_bits three_bytes_of(__m128i v, uint32_t other, uint32_t in)
{
    three_byte_bits t;
    t.leads = mask_of(in_range(v, {0xE0, 0xEF}));
    // E0 wants A0..BF next, ED 80..9F: no overlong forms, no surrogates.
    const uint32_t e0 = mask_of(byte_is(v, 0xE0)), ed = mask_of(byte_is(v, 0xED));
    t.wrong = ((e0 << 3 | (in & carried_e0) >> 2) & mask_of(in_range(v, {0x80, 0x9F})) << 2) |
              ((ed << 3 | (in & carried_ed) >> 3) & mask_of(in_range(v, {0xA0, 0xBF})) << 2) | (other & ~t.leads) << 2;
    t.next = (e0 >> 11 & carried_e0) | (ed >> 10 & carried_ed);
    t.looked_up = t.leads & ~mask_of(_mm_or_si128(in_range(v, plan<F>.kept3[0]), in_range(v, plan<F>.kept3[1])));
    t.looked_up &= ~guarded_out(v, plan<F>.guarded3);
    t.never_kept = t.leads & mask_of(_mm_or_si128(in_range(v, plan<F>.never3[0]), in_range(v, plan<F>.never3[1])));
    return t;
}

// The guarded leads of v whose second byte is outside the guard's ranges:
// not to be looked up. A guarded lead at byte 15 has its second byte in
// the next block, and is looked up.
template <size_t N>
inline uint32_t guarded_out(__m128i v, const guarded_lead (&guards)[N], byte_range merged = {})
{
    const __m128i second = _mm_srli_si128(v, 1);  // each byte's next one
    if (!merged.empty()) {
        __m128i leads = _mm_setzero_si128();
        for (const guarded_lead &g : guards)
            if (g.lead != 0)
                leads = _mm_or_si128(leads, byte_is(v, uint8_t(g.lead)));
        return mask_of(_mm_andnot_si128(in_range(second, merged), leads)) & 0x7FFF;
    }
    __m128i guarded = _mm_setzero_si128();
    for (const guarded_lead &g : guards)
        if (g.lead != 0) {
            const __m128i looked = _mm_or_si128(in_range(second, g.looked_up[0]), in_range(second, g.looked_up[1]));
            guarded = _mm_or_si128(guarded, _mm_andnot_si128(looked, byte_is(v, uint8_t(g.lead))));
        }
    return mask_of(guarded) & 0x7FFF;
}

// The two-byte leads to look up: those outside the kept runs, less the
// guarded ones whose second byte is outside the guard's ranges.
template <form F>
inline uint32_t two_bytes_looked_up(__m128i v, uint32_t lead2)
{
    const uint32_t outside = lead2 & ~mask_of(_mm_or_si128(in_range(v, plan<F>.kept2[0]), in_range(v, plan<F>.kept2[1])));
    if (outside == 0)
        return 0;
    return outside & ~guarded_out(v, plan<F>.guarded, plan<F>.merged);
}

// All: every sequence the form does not keep is found, not only those
// before the first problem. The lookups read up to two bytes past the
// block, or, when avail is given, no byte from p + avail on (a sequence
// they would need is then not whole, and wrong anyway).
template <form F, bool All = false>
inline block_bits classify(const uint8_t *p, __m128i v, uint32_t high, uint32_t in, size_t avail = 18)
{
    const uint32_t continuation = mask_of(_mm_cmplt_epi8(v, _mm_set1_epi8(-64)));  // 80..BF as signed bytes
    const uint32_t lead2 = mask_of(in_range(v, {0xC2, 0xDF}));
    const uint32_t other = high & ~continuation & ~lead2;
    const three_byte_bits three =
        (other | (in & (carried_e0 | carried_ed))) != 0 ? three_bytes_of<F>(v, other, in) : three_byte_bits{};
    const uint32_t expected = (lead2 << 3 | three.leads << 3 | three.leads << 4) | (in & carried_continuations);
    const uint32_t wrong = three.wrong | ((continuation << 2 ^ expected) & 0x3FFFC);
    uint32_t looked_up = three.looked_up | two_bytes_looked_up<F>(v, lead2);
    if (!All)
        looked_up &= ((wrong & (0 - wrong)) >> 2) - 1;
    if (avail < 18)
        looked_up &= (lead2 & ((uint32_t(1) << (avail > 0 ? avail - 1 : 0)) - 1)) |
                     (three.leads & ((uint32_t(1) << (avail > 1 ? avail - 2 : 0)) - 1));
    const bool looked = looked_up != 0;
    uint32_t unkept = (looked_up & three.never_kept) << 2;
    for (looked_up &= ~three.never_kept; looked_up != 0; looked_up &= looked_up - 1) {
        const unsigned i = unsigned(__builtin_ctz(looked_up));
        const bool kept = (lead2 >> i & 1) ? kept_pair<F>(p[i], p[i + 1]) : kept_triple<F>(p + i);
        unkept |= uint32_t(!kept) << (i + 2);
    }
    const uint32_t starts = (~continuation & 0xFFFF) << 2 | (in & carried_start);
    // A sequence the block cuts: its lead at byte 14 (three bytes) or 15.
    const uint32_t next = three.next | (expected >> 16 & carried_continuations) | ((lead2 | three.leads) >> 14 & 2) |
                          (three.leads >> 14 & 1);
    return {starts, wrong | unkept, expected, next, unkept, wrong, looked};
}

inline unsigned highest(uint32_t bits) { return 31 - unsigned(__builtin_clz(bits)); }

// The block at p: sixteen bytes, or the avail bytes left then zeros.
inline __m128i block_at(const uint8_t *p, size_t avail)
{
    return avail >= 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)) : short_block(p, avail);
}

// The last character of the block at p (avail bytes) that a pass through
// it passed: not a sequence that the block cuts.
inline const uint8_t *last_passed(const uint8_t *p, size_t avail)
{
    const __m128i v = block_at(p, avail);
    const uint32_t starts = ~mask_of(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))) & ((uint32_t(1) << std::min<size_t>(avail, 16)) - 1);
    const uint32_t leads = mask_of(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)));   // C2 and above, as signed bytes
    const uint32_t leads3 = mask_of(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33)));  // E0 and above
    return p + highest(starts & ~(leads & 0x8000) & ~(leads3 & 0x4000));
}

// Where the pass stops for the first problem at (extended) position at
// of the block at p: a continuation that a lead wants and does not get
// stops at the lead. boundary becomes the last character before it, in the
// block or, after a block passed (a whole one), in that one.
inline const uint8_t *stop_in_block(const block_bits &b, unsigned at, const uint8_t *p, bool after_block,
                                    const uint8_t *&boundary)
{
    if (b.expected >> at & 1)
        at = highest(b.starts & ((uint32_t(1) << at) - 1));
    if (const uint32_t passed = b.starts & ((uint32_t(1) << at) - 1); passed != 0)
        boundary = p + highest(passed) - 2;
    else if (after_block)
        boundary = last_passed(p - 16, 16);
    return p + at - 2;
}

// Where a pass of blocks that reached the end stops: at the end, or at a
// sequence the last block (before p) cut, which the text ends short of.
inline const uint8_t *end_of_blocks(const uint8_t *p, const uint8_t *from, const uint8_t *end, uint32_t in,
                                    const uint8_t *&boundary)
{
    if ((in & carried_continuations) == 0)
        return end;
    if (p != from)
        boundary = last_passed(p - 16, size_t(end - (p - 16)));
    const uint32_t start = in & carried_start;
    return p - (start == 1 ? 2 : start == 2 ? 1 : 0);
}

// Passes over blocks of sixteen bytes (the last one shorter, made in a
// register) while every character is kept; stops at the first character
// that is not, or at the end.
// With Handoff (AVX2, and a text that goes on for long enough), the blocks
// of 32 bytes (normalize_wide.hpp) take over: at once (Wide), or after two
// blocks in a row passed without a lookup, as text that has not stopped for
// that long most often goes on (text that stops every few characters then
// seldom tries them); they hand back the block they do not pass.
template <form F, bool Wide, bool Handoff>
inline const uint8_t *skip_blocks(const uint8_t *p, const uint8_t *end, const uint8_t *&boundary)
{
#if defined(KY_X86)
    if (Wide && Handoff)
        if ((p = skip_wide<F>(p, end, boundary)) == end)
            return end;
#endif
    const uint8_t *from = p;
    uint32_t in = 0;
    [[maybe_unused]] unsigned clean = 0;
    while (p < end) {
        const size_t avail = size_t(end - p);
        const __m128i v = block_at(p, avail);
        const uint32_t high = mask_of(v);
        // A last block of ASCII, as short texts often are: nothing to ask.
        if (avail <= 16 && (high | in) == 0)
            return end;
        const block_bits b = classify<F>(p, v, high, in, avail);
        if (b.problem != 0)
            return stop_in_block(b, unsigned(__builtin_ctz(b.problem)), p, p != from, boundary);
        in = b.next;
        p += 16;
#if defined(KY_X86)
        if constexpr (Handoff) {
            clean = b.looked ? 0 : clean + 1;
            if (clean == 2 && end - p >= std::ptrdiff_t(wide_min)) {
                // From the start of the character the block cut, if it cut one.
                const uint32_t start = in & carried_start;
                const uint8_t *const s = (in & carried_continuations) == 0 ? p : p - (start == 1 ? 2 : 1);
                boundary = last_passed(p - 16, 16);
                if ((p = skip_wide<F>(s, end, boundary)) == end)
                    return end;
                from = p;
                in = 0;
                clean = 0;
            }
        }
#endif
    }
    return end_of_blocks(p, from, end, in, boundary);
}
#endif

// Passes over ASCII and the kept sequences from p (a character's start);
// returns where it stopped: the end, or the first character of another
// kind. boundary becomes the last character passed.
#if defined(KY_X86)
// The pass over a text long enough for the blocks of 32 bytes, out of line:
// the paths of short texts (words, names) stay as small as they were.
template <form F, bool Wide>
[[gnu::noinline]] const uint8_t *skip_long(const uint8_t *p, const uint8_t *end, const uint8_t *&boundary)
{
    return skip_blocks<F, Wide, true>(p, end, boundary);
}
#endif

// Wide: a whole text, which the blocks of 32 bytes may take (not the rest
// after a stop, where the next stop tends to come soon: tried there, they
// made text that stops every few characters slower).
template <form F, bool Wide = false>
inline const uint8_t *skip_kept(const uint8_t *p, const uint8_t *end, const uint8_t *&boundary)
{
#if defined(__SSE2__)
#if defined(KY_X86)
    if (Wide && wide_blocks && end - p >= std::ptrdiff_t(wide_min))
        return skip_long<F, Wide>(p, end, boundary);
#endif
    return skip_blocks<F, Wide, false>(p, end, boundary);
#else
    return skip_kept_bytewise<F>(p, end, boundary);
#endif
}

}  // namespace ky::normalization
