// The quick check's pass over UTF-8 in blocks of 32 bytes, with AVX2 where
// the processor has it (chosen at run time; the build's baseline has
// SSE2). A block passes when every character in it is well-formed and a
// starter the form keeps, told without a lookup: each lead byte with the
// byte after it is classified through nibble tables (made at compile time
// from the normalization table) as kept for every codepoint it can begin,
// or not; a lead that begins some codepoints the form does not keep
// (Greek, the punctuation after E2, the Hangul before U+AC00, the emoji
// after F0) is told by its second byte. The pass stops at the first block
// that does not pass, at a character's start, and leaves that block to the
// narrower pass (normalize_skip.hpp), which reaches the same verdicts one
// character at a time: so the wide pass decides nothing, it only moves
// faster over what the narrow one would pass. A text of at most 32 bytes
// (a word, a name) is tested as one block, loaded without a byte past its
// end, before anything else is set up: the entry points return at once when
// it passes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/cpu_features.hpp"
#include "encodings/sequence.hpp"
#include "encodings/utf8_blocks.hpp"
#include "mappings/normalize_lookup.hpp"

#if defined(KY_X86)
#include <immintrin.h>
#endif

namespace ky::normalization {

// Whether the quick check takes blocks of 32 bytes: where the processor
// has AVX2. Tests turn it off to compare the two passes' results. Defined
// in normalize.cpp, initialized without a guard (see cpu_avx2).
extern bool wide_blocks;

// ---- What the tables say of the codepoints after a lead and its second byte

constexpr uint32_t chunk_codepoints = uint32_t(1) << table::stage1_shift;
constexpr size_t chunk_count = sizeof table::stage2 / sizeof table::stage2[0] / chunk_size;
static_assert(chunk_codepoints % 64 == 0 && chunk_codepoints / 64 <= 8 && table::limit % 64 == 0,
              "a trie chunk is made of whole runs of 64 codepoints, a bit each; none straddles the limit");

// For each chunk of the trie, bit h: every codepoint of its run h of 64 is a
// starter the form keeps.
template <form F>
constexpr std::array<uint8_t, chunk_count> kept_runs = [] {
    std::array<uint8_t, chunk_count> runs{};
    for (uint32_t chunk = 0; chunk < chunk_count; chunk++)
        for (uint32_t run = 0; run < chunk_codepoints / 64; run++) {
            bool all = true;
            for (uint32_t c = run * 64; c < run * 64 + 64 && all; c++) {
                const uint32_t block = table::stage2[chunk * chunk_size + (c >> table::block_shift)];
                all = kept_starter<F>(table::leaf[block + (c & (block_size - 1))]);
            }
            runs[chunk] |= uint8_t(all) << run;
        }
    return runs;
}();

// Whether the form keeps every codepoint from first (a multiple of 64) to
// first + 63.
template <form F>
constexpr bool kept_run(uint32_t first)
{
    if (first >= table::limit)
        return kept_starter<F>(value_of(first));
    return kept_runs<F>[table::stage1[first >> table::stage1_shift]] >> (first % chunk_codepoints / 64) & 1;
}

// Bit s: the byte 0x80 + s may follow lead in well-formed UTF-8, and the
// form keeps every codepoint that the two bytes begin.
template <form F>
constexpr uint64_t kept_seconds(uint32_t lead)
{
    const utf8_lead l = utf8_lead_of(uint8_t(lead));
    uint64_t kept = 0;
    if (l.length < 2)
        return 0;
    const uint32_t shift = 6 * (l.length - 2u);
    for (uint32_t second = l.second_low; second <= l.second_high; second++) {
        const uint32_t first = ((lead & (0x7Fu >> l.length)) << 6 | (second & 0x3F)) << shift;
        bool all = true;
        if (l.length == 2)
            all = kept_starter<F>(value_of(first));
        for (uint32_t c = first; l.length > 2 && c < first + (uint32_t(1) << shift) && all; c += 64)
            all = kept_run<F>(c);
        kept |= uint64_t(all) << (second - 0x80);
    }
    return kept;
}

// ---- The nibble tables -------------------------------------------------------
//
// For the byte pair (b1, b2) of a lead and the byte after it:
//   accepted[b1 & 15] & lead_high[b1 >> 4] is zero when b1 is a lead that
//   is neither kept whole (every second byte, every codepoint) nor guarded;
//   for the guards, two a table (bits 0 to 3, 4 to 7), guard_low[b1 & 15] &
//   guard_high[b1 >> 4] selects the guard's bits, and seconds[b2 & 15] &
//   quarter[b2 >> 4] holds its bit where b2 is a second byte after which the
//   form does not keep every codepoint (or that may not follow the lead).

constexpr size_t guard_tables = 3;

struct wide_plan {
    uint8_t accepted[16];
    uint8_t guard_low[guard_tables][16], guard_high[guard_tables][16], seconds[guard_tables][16];
    size_t tables;  // the guard tables in use
};

// Bit (high - 0xC) for the leads' high nibbles C to F; bit 4 for every other
// byte, which accepted holds for every low nibble. Then the bits of the
// second byte's quarter (80, 90, A0, B0) in each guard's four, none for
// bytes that follow no lead.
constexpr uint8_t lead_high_and_quarter[32] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08,
                                               0,    0,    0,    0,    0,    0,    0,    0,
                                               0x11, 0x22, 0x44, 0x88, 0,    0,    0,    0};
constexpr const uint8_t *lead_high = lead_high_and_quarter, *quarter = lead_high_and_quarter + 16;

template <form F>
constexpr wide_plan wide_plan_of()
{
    wide_plan w{};
    for (uint8_t &a : w.accepted)
        a = 0x10;
    // The partial leads of the scripts the blocks favour, in that order.
    uint32_t guards[2 * guard_tables] = {};
    size_t n = 0;
    for (uint32_t lead : {0xCEu, 0xCFu, 0xD0u, 0xD1u, 0xC3u, 0xC4u, 0xC5u, 0xEDu, 0xEAu, 0xE2u, 0xF0u, 0xD2u, 0xD3u}) {
        const uint64_t kept = kept_seconds<F>(lead);
        if (kept != 0 && kept != ~uint64_t(0) && n < std::size(guards))
            guards[n++] = lead;
    }
    for (uint32_t lead = 0xC0; lead < 0x100; lead++) {
        bool guarded = false;
        for (size_t k = 0; k < n; k++)
            guarded |= guards[k] == lead;
        if (guarded || kept_seconds<F>(lead) == ~uint64_t(0))
            w.accepted[lead & 15] |= uint8_t(1 << ((lead >> 4) - 0xC));
    }
    for (size_t k = 0; k < n; k++) {
        const size_t t = k / 2;
        const unsigned shift = 4 * unsigned(k % 2);
        const uint64_t unkept = ~kept_seconds<F>(guards[k]);
        w.guard_low[t][guards[k] & 15] |= uint8_t(0x0F << shift);
        w.guard_high[t][guards[k] >> 4] |= uint8_t(0x0F << shift);
        for (uint32_t s = 0; s < 64; s++)
            if (unkept >> s & 1)
                w.seconds[t][s & 15] |= uint8_t(1 << (shift + (s >> 4)));
    }
    w.tables = (n + 1) / 2;
    return w;
}

template <form F>
constexpr wide_plan wide = wide_plan_of<F>();

// The leads the tables accept have the lengths the block test counts
// continuation bytes by (C0 and up two bytes, E0 and up three, F0 and up
// four), as the decoder reads them.
static_assert([] {
    for (uint32_t b = 0xC0; b < 0x100; b++) {
        const bool accepted = (wide<form::nfc>.accepted[b & 15] | wide<form::nfd>.accepted[b & 15] |
                               wide<form::nfkc>.accepted[b & 15] | wide<form::nfkd>.accepted[b & 15]) >>
                                  ((b >> 4) - 0xC) & 1;
        if (accepted && utf8_lead_of(uint8_t(b)).length != (b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2))
            return false;
    }
    return true;
}());

// The tables each form reads, for the count of the normalization tables.
constexpr size_t wide_table_bytes = sizeof wide_plan::accepted + sizeof wide_plan::guard_low +
                                    sizeof wide_plan::guard_high + sizeof wide_plan::seconds;

// ---- The pass ----------------------------------------------------------------

// A text shorter than this is left to the narrow pass: the first block
// and the last (which ends at the text's end) are then apart by the three
// bytes before each byte that the test reads.
constexpr size_t wide_min = 35;

#if defined(KY_X86)
KY_AVX2 inline __m256i load32(const uint8_t *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// The bytes n back from each byte of v, zeros before it.
template <int N>
KY_AVX2 inline __m256i back_from_zero(__m256i v)
{
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 16 - N);
}

// The bytes the block test compares with, each in all 32 places.
struct wide_bytes {
    alignas(32) uint8_t nibble[32];
    alignas(32) uint8_t bit7[32];
    alignas(32) uint8_t after_c0[32];
    alignas(32) uint8_t after_e0[32];
    alignas(32) uint8_t after_f0[32];
    alignas(32) uint8_t cut[32];  // a lead whose sequence would run past the block's last byte
};
constexpr wide_bytes wide_bytes_of()
{
    wide_bytes b{};
    for (size_t i = 0; i < 32; i++) {
        b.nibble[i] = 0x0F;
        b.bit7[i] = 0x80;
        b.after_c0[i] = 0xC0 - 0x80;
        b.after_e0[i] = 0xE0 - 0x80;
        b.after_f0[i] = 0xF0 - 0x80;
        b.cut[i] = i == 29 ? 0xF0 - 1 : i == 30 ? 0xE0 - 1 : i == 31 ? 0xC0 - 1 : 0xFF;
    }
    return b;
}
inline constexpr wide_bytes wide_constants = wide_bytes_of();

// The values of the block test, held in registers: made once, before a
// loop over blocks.
template <form F>
struct held_values {
    __m256i accepted, lead_high, quarter, nibble, bit7, after_c0, after_e0, after_f0, cut;
    __m256i guard_low[guard_tables], guard_high[guard_tables], seconds[guard_tables];

    KY_AVX2 held_values()
        : accepted(table32(wide<F>.accepted)), lead_high(table32(ky::normalization::lead_high)),
          quarter(table32(ky::normalization::quarter)), nibble(load(wide_constants.nibble)),
          bit7(load(wide_constants.bit7)), after_c0(load(wide_constants.after_c0)),
          after_e0(load(wide_constants.after_e0)), after_f0(load(wide_constants.after_f0)),
          cut(load(wide_constants.cut))
    {
        for (size_t t = 0; t < guard_tables; t++) {
            guard_low[t] = table32(wide<F>.guard_low[t]);
            guard_high[t] = table32(wide<F>.guard_high[t]);
            seconds[t] = table32(wide<F>.seconds[t]);
        }
    }
    KY_AVX2 static __m256i load(const uint8_t *b)
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(b));
    }
};

// A value of the block test read from memory where it is used, for a single
// block: made first, the values would wait for their making, and spill.
struct read_bytes {
    const uint8_t *at;
    KY_AVX2 operator __m256i() const
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(at));
    }
};
struct read_table {
    const uint8_t *at;
    KY_AVX2 operator __m256i() const { return table32(at); }
};

// Where p points, hidden from the compiler: it reads what is there, rather
// than making the values it would know from immediates (two or three
// instructions each).
template <class T>
inline const T *opaque(const T *p)
{
    __asm__("" : "+r"(p));
    return p;
}

template <form F>
struct values_in_memory {
    const wide_plan *w = opaque(&wide<F>);
    const wide_bytes *b = opaque(&wide_constants);
    const uint8_t *lead_high_quarter = opaque(lead_high_and_quarter);
    read_table accepted{w->accepted}, lead_high{lead_high_quarter}, quarter{lead_high_quarter + 16};
    read_bytes nibble{b->nibble}, bit7{b->bit7}, after_c0{b->after_c0}, after_e0{b->after_e0},
        after_f0{b->after_f0}, cut{b->cut};
    read_table guard_low[guard_tables], guard_high[guard_tables], seconds[guard_tables];

    values_in_memory()
    {
        for (size_t t = 0; t < guard_tables; t++) {
            guard_low[t] = {w->guard_low[t]};
            guard_high[t] = {w->guard_high[t]};
            seconds[t] = {w->seconds[t]};
        }
    }
};

// The block test over its values V: held_values or values_in_memory.
template <form F, class V = held_values<F>>
struct wide_test {
    V k;

    // Nonzero where the block v (v1, v2, v3: the bytes one, two and three
    // back from each) holds something the pass must stop at: a byte where a
    // continuation is wanted and is not there or the reverse, a lead
    // neither kept whole nor guarded, a guarded lead with a second byte
    // after which the form does not keep everything.
    KY_AVX2 __m256i stops(__m256i v, __m256i v1, __m256i v2, __m256i v3) const
    {
        const __m256i wanted12 = _mm256_or_si256(_mm256_subs_epu8(v1, k.after_c0), _mm256_subs_epu8(v2, k.after_e0));
        const __m256i wanted = _mm256_or_si256(wanted12, _mm256_subs_epu8(v3, k.after_f0));
        const __m256i continuation = _mm256_andnot_si256(_mm256_slli_epi16(v, 1), v);  // 80..BF: bit 7
        const __m256i counted = _mm256_and_si256(_mm256_xor_si256(wanted, continuation), k.bit7);
        const __m256i low1 = _mm256_and_si256(v1, k.nibble);
        const __m256i high1 = _mm256_and_si256(_mm256_srli_epi16(v1, 4), k.nibble);
        const __m256i low = _mm256_and_si256(v, k.nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), k.nibble);
        const __m256i lead_ok =
            _mm256_and_si256(_mm256_shuffle_epi8(k.accepted, low1), _mm256_shuffle_epi8(k.lead_high, high1));
        __m256i guarded = _mm256_setzero_si256();
        for (size_t t = 0; t < wide<F>.tables; t++) {
            const __m256i guard = _mm256_and_si256(_mm256_shuffle_epi8(k.guard_low[t], low1),
                                                   _mm256_shuffle_epi8(k.guard_high[t], high1));
            guarded = _mm256_or_si256(guarded, _mm256_and_si256(guard, _mm256_shuffle_epi8(k.seconds[t], low)));
        }
        guarded = _mm256_and_si256(guarded, _mm256_shuffle_epi8(k.quarter, high));
        return _mm256_or_si256(_mm256_or_si256(counted, guarded), _mm256_cmpeq_epi8(lead_ok, _mm256_setzero_si256()));
    }
    // The same for the text's last block, where no sequence may be cut.
    KY_AVX2 __m256i last_stops(__m256i v, __m256i v1, __m256i v2, __m256i v3) const
    {
        return _mm256_or_si256(stops(v, v1, v2, v3), _mm256_subs_epu8(v, k.cut));
    }
};

KY_AVX2 inline bool any(__m256i v) { return !_mm256_testz_si256(v, v); }

// ---- A short text in one block -------------------------------------------------

// The longest text the quick check tells in one block, as it is.
constexpr size_t short_max = 32;

// Whether every character of the text at p (1 <= n <= short_max bytes) is
// well-formed and a starter the form keeps, as the block test tells it:
// when so the form keeps the text as it is; when not, the narrow pass
// decides.
template <form F>
[[gnu::always_inline]] KY_AVX2 inline bool short_kept(const uint8_t *p, size_t n)
{
    const __m256i v = text_block(p, n);
    const wide_test<F, values_in_memory<F>> test;
    return !any(test.last_stops(v, back_from_zero<1>(v), back_from_zero<2>(v), back_from_zero<3>(v)));
}

// The start of the character that holds the byte at q, all of whose bytes
// before q are well-formed from p on; boundary becomes the last character
// before that start, if there is one.
inline const uint8_t *start_before(const uint8_t *p, const uint8_t *q, const uint8_t *&boundary)
{
    if (q == p)
        return q;
    if (q[-1] >= 0xC0)
        q -= 1;
    else if (q[-2] >= 0xE0)
        q -= 2;
    else if (q[-3] >= 0xF0)
        q -= 3;
    if (q != p) {
        const uint8_t *b = q - 1;
        while (utf8_continuation(*b))
            b--;
        boundary = b;
    }
    return q;
}

// Passes over the blocks from p (a character's start, with at least
// wide_min bytes to end) while each passes; returns the end, or the start
// of the character in which the first block that does not pass begins,
// boundary becoming the last character before it.
template <form F>
[[gnu::noinline]] KY_AVX2 const uint8_t *skip_wide(const uint8_t *p, const uint8_t *end,
                                                                 const uint8_t *&boundary)
{
    const wide_test<F> test;
    const __m256i first = load32(p);
    if (any(test.stops(first, back_from_zero<1>(first), back_from_zero<2>(first), back_from_zero<3>(first))))
        return p;
    const uint8_t *q = p + 32;
    for (; end - q > 32; q += 32) {
        const __m256i v = load32(q), v3 = load32(q - 3);
        // ASCII, the loop's own path, closed by a jump back to its start
        // (laid out as a jump to a separate latch, it ran at two thirds of
        // the speed).
        if (__builtin_expect(_mm256_movemask_epi8(_mm256_or_si256(v, v3)) != 0, 0) &&
            any(test.stops(v, load32(q - 1), load32(q - 2), v3)))
            return start_before(p, q, boundary);
    }
    q = end - 32;
    const __m256i v = load32(q);
    if (any(test.last_stops(v, load32(q - 1), load32(q - 2), load32(q - 3))))
        return start_before(p, q, boundary);
    return end;
}
#endif

}  // namespace ky::normalization
