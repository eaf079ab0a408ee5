// The decomposed forms' pass over UTF-8 blocks: the quick check's block
// classification, with the characters that NFD and NFKD change in the
// simplest way settled inside the block loop. Such a character is a two- or
// three-byte sequence (an accented letter, a Hangul syllable) that
// decomposes to a starter and what follows it, and is followed by a starter:
// the text before it is copied, and its decomposition, canonically ordered
// in the table, written as it is. A Hangul syllable decomposes to starters
// alone: it is written whatever follows, with the run of syllables after it,
// and the blocks go on after the run. Anything else stops the pass for the
// caller's character-by-character path.
#pragma once

#include <cstdint>

#include "mappings/normalize_segment.hpp"
#include "mappings/normalize_skip.hpp"

namespace ky::normalization {

#if defined(__SSE2__)
// The UTF-8 of a three-byte codepoint, without asking its length.
inline uint8_t *put3(uint32_t cp, uint8_t *d)
{
    d[0] = uint8_t(0xE0 | cp >> 12);
    d[1] = uint8_t(0x80 | (cp >> 6 & 0x3F));
    d[2] = uint8_t(0x80 | (cp & 0x3F));
    return d + 3;
}

// The conjoining jamo of the Hangul syllable cp (canonically decomposed,
// computed: Unicode 12.0, section 3.12) as UTF-8 at d; returns the end.
inline uint8_t *put_jamo(uint32_t cp, uint8_t *d)
{
    using namespace hangul;
    static_assert(l_base >= 0x800 && t_base + t_count <= 0x10000, "the jamo take three bytes each");
    const uint32_t s = cp - s_base, t = s % t_count;
    d = put3(l_base + s / n_count, d);
    d = put3(v_base + s % n_count / t_count, d);
    // The trailing jamo, if there is one, without a branch on it (as
    // unpredictable as the text): otherwise written aside.
    uint8_t aside[3];
    put3(t_base + t, t != 0 ? d : aside);
    return d + (t != 0 ? 3 : 0);
}

// Whether the three bytes at p (three are there) are a Hangul syllable.
inline bool hangul_at(const uint8_t *p)
{
    const uint32_t cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    return (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
           cp - hangul::s_base < hangul::s_count;
}

// The jamo of the Hangul syllable cp, into the output.
template <form F, class Out>
inline void write_syllable(uint32_t cp, Out &out)
{
    // Straight into the output: bytes stored one by one and loaded as a
    // word would wait for the stores.
    if (uint8_t *d = out.room(9))
        out.wrote(put_jamo(cp, d));
    else
        decompose<F, false>(cp, table::hangul_syllable, [&](uint32_t x, uint16_t) { out.codepoint(x); });
}

// The syllables from next on, as Korean words run; returns the end of the
// last one written.
template <form F, class Out>
inline const uint8_t *write_syllables(const uint8_t *next, const uint8_t *end, Out &out)
{
    for (; end - next >= 3 && hangul_at(next); next += 3)
        write_syllable<F>(uint32_t(next[0] & 0x0F) << 12 | uint32_t(next[1] & 0x3F) << 6 | (next[2] & 0x3Fu), out);
    return next;
}

// Writes the decomposition of the sequence at c (n bytes, well-formed, one
// the form does not keep) when that is all normalizing it takes, after
// copying the text from copied; returns whether it did. copied becomes
// the end of what it wrote: the sequence, and after a Hangul syllable the
// syllables that follow it.
// followed_by_kept: the block has shown that a starter the form keeps
// follows.
template <form F, class Text, class Out>
inline bool settle(const uint8_t *c, uint32_t n, const uint8_t *end, bool followed_by_kept, Out &out,
                   const uint8_t *&copied)
{
    const uint32_t cp = n == 2 ? (c[0] & 0x1Fu) << 6 | (c[1] & 0x3Fu)
                               : (c[0] & 0x0Fu) << 12 | (c[1] & 0x3Fu) << 6 | (c[2] & 0x3Fu);
    const character ch{cp, fast_value_of(cp), n};
    if (ch.value == table::hangul_syllable) {
        // Its jamo are starters, with which nothing after them is ordered
        // or composed: written whatever follows.
        out.span(copied, c);
        write_syllable<F>(ch.cp, out);
        copied = write_syllables<F>(c + n, end, out);
        return true;
    }
    if (ch.value < table::decompositions_start || leading_class<F>(ch) != 0)
        return false;
    const uint8_t *next = c + n;
    if (!followed_by_kept && next < end && *next >= 0x80) {
        const character after = character_at<typename Text::decoding>(next, end);
        if (!kept_starter<F>(after.value) && leading_class<F>(after) != 0)
            return false;  // non-starters follow: to be ordered with the decomposition's
    }
    out.span(copied, c);
    if (const expansion e = decomposition<F>(ch.value); e.count != 0)
        out.units(e.units, e.count);
    else
        out.codepoint(ch.cp);
    copied = next;
    return true;
}

// Passes over blocks from p as skip_blocks does, settling what it can;
// returns where it stopped (a character it left, or the end). Everything
// before copied has been written; boundary becomes the last character
// before the stop.
template <form F, class Text, class Out>
[[gnu::always_inline]] inline const uint8_t *decompose_blocks_into(const uint8_t *p, const uint8_t *end, Out &out,
                                                                  const uint8_t *&copied, const uint8_t *&boundary)
{
    const uint8_t *from = p;
    uint32_t in = 0;
    while (p < end) {
        const size_t avail = size_t(end - p);
        const __m128i v = block_at(p, avail);
        const uint32_t high = mask_of(v);
        // A block of ASCII after whole characters: nothing to ask.
        if ((high | in) == 0) {
            if (avail <= 16)
                return end;
            p += 16;
            continue;
        }
        const block_bits b = classify<F, true>(p, v, high, in, avail);
        bool restart = false;
        if (b.problem != 0) {
            // A sequence is settled only whole before the first byte that is
            // wrong; one the block cuts, once its bytes in the next block
            // are seen to be right.
            const unsigned wrong_at = b.wrong != 0 ? unsigned(__builtin_ctz(b.wrong)) : 18;
            // Characters the block keeps: the others begin where the lookups
            // found them unkept, or are wrong.
            const uint32_t kept = b.starts & ~b.unkept & ((uint32_t(1) << wrong_at) - 1) & 0x3FFFC;
            for (uint32_t rest = b.unkept; rest != 0;) {
                const unsigned at = unsigned(__builtin_ctz(rest));
                const uint8_t *c = p + at - 2;
                const uint32_t n = *c >= 0xE0 ? 3 : 2;
                if (at >= wrong_at)
                    break;
                const bool whole = at + n <= 18 ? at + n <= wrong_at
                                                : utf8_sequence_at(c, size_t(end - c)).well_formed;
                if (!whole || !settle<F, Text>(c, n, end, kept >> (at + n) & 1, out, copied))
                    return stop_in_block(b, at, p, p != from, boundary);
                // What settling wrote: past the block, the blocks begin
                // again there (after whole characters).
                const size_t past = size_t(copied - p) + 2;
                if (past > 18) {
                    restart = true;
                    break;
                }
                rest &= ~uint32_t(0) << past;
            }
            if (!restart && b.wrong != 0)
                return stop_in_block(b, wrong_at, p, p != from, boundary);
        }
        if (restart) {
            from = p = copied;
            in = 0;
            continue;
        }
        in = b.next;
        p += 16;
    }
    return end_of_blocks(p, from, end, in, boundary);
}

// The same into a copy of the output that the caller's does not alias: the
// compiler keeps it in registers, not in memory where each write would
// wait for the one before.
template <form F, class Text, class Out>
[[gnu::flatten]] const uint8_t *decompose_blocks(const uint8_t *p, const uint8_t *end, Out &out,
                                                const uint8_t *&copied, const uint8_t *&boundary)
{
    Out local = out;
    const uint8_t *const stop = decompose_blocks_into<F, Text>(p, end, local, copied, boundary);
    out = local;
    return stop;
}
#endif

}  // namespace ky::normalization
