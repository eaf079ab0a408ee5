// LIKE's matcher over a compiled pattern: one forward pass over the
// folded text, each codepoint read once and never again. The first
// segment is compared where the text begins; each later one is searched
// from where the one before ended, the last through to the text's end, so
// that the search's state there says whether the text ends with it.
//
// Cost: per folded codepoint of the text, a constant for a segment of
// literals (Knuth-Morris-Pratt: its state falls back along the segment's
// borders, never further than it has come), and one step over at most the
// segment's length / 64 words for one that holds '_' (shift-and), a branch
// a word where the segment has many distinct literals, several words an
// instruction where it has few (which every segment of a short pattern
// has).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/cpu_features.hpp"
#include "like/pattern.hpp"
#include "like/skip.hpp"

namespace ky::like {

// Whether the caller wants a long match given up (a host's interrupt):
// asked every stop_interval codepoints of a segment with '_', whose steps
// cost the most. By default never.
struct never_stop {
    bool operator()() const { return false; }
};
inline constexpr size_t stop_interval = size_t(1) << 18;

// The text's next folded codepoint: an ASCII byte in place where the
// reader's bytes may be read (reads_terminated_utf8) and nothing of a fold
// is pending, as the reader would read it (its ASCII mapping, one byte on);
// else, and at a 0, through the reader. Most texts that a pattern's
// literals meet are ASCII there, and the reader's own step is a call.
template <class Text>
[[gnu::always_inline]] inline uint32_t next_codepoint(Text &text)
{
    if constexpr (reads_terminated_utf8<Text>) {
        const uint8_t b = *text.pos;
        if (uint8_t(b - 1) < 0x7F && !text.pends()) {
            text.pos++;
            return Text::ascii(b);
        }
    }
    return text.next();
}

// The segment where the text begins: in place while the text is ASCII and
// nothing of a fold pends (ASCII leaves nothing pending), its position in
// a register; then through the reader.
template <class Text>
[[gnu::always_inline]] inline bool match_start(const segment &s, Text &text)
{
    size_t i = 0;
    if constexpr (reads_terminated_utf8<Text>) {
        if (!text.pends()) {
            const uint8_t *p = text.pos;
            for (; i < s.length; i++, p++) {
                const uint8_t b = *p;
                if (uint8_t(b - 1) >= 0x7F)
                    break;
                if (s.codepoints[i] != any_one && Text::ascii(b) != s.codepoints[i])
                    return false;
            }
            text.pos = p;
        }
    }
    for (; i < s.length; i++) {
        uint32_t c = text.next();
        if (c == 0 || (s.codepoints[i] != any_one && c != s.codepoints[i]))
            return false;
    }
    return true;
}

// A segment of '_' alone: any codepoints, as many as it is long. As the
// last segment it matches too once they are there: the text ends with
// that many codepoints, the '%' before taking any more.
template <class Text>
bool pass_any(size_t length, Text &text)
{
    for (size_t i = 0; i < length; i++)
        if (next_codepoint(text) == 0)
            return false;
    return true;
}

// Searches for a segment of literals: with to_end false, reads through its
// first occurrence; with to_end true, reads the whole text and says whether
// it ends with one.
template <bool to_end, class Text>
bool search_literals(const segment &s, Text &text)
{
    const uint32_t *c = s.codepoints;
    const size_t *borders = s.borders;
    const size_t length = s.length;
    size_t matched = 0;
    bool ends_here = false;  // what has been read ends with the segment
    for (;;) {
        if (matched == 0 && !ends_here) {
            if (!read_through_first(text, s.skip))
                return false;
            matched = 1;
        } else {
            uint32_t u = next_codepoint(text);
            if (u == 0)
                return ends_here;
            assert(matched < length);
            while (matched > 0 && c[matched] != u)
                matched = borders[matched - 1];
            matched += c[matched] == u;
        }
        ends_here = matched == length;
        if (ends_here) {
            if (!to_end)
                return true;
            matched = borders[length - 1];
        }
    }
}

// The state's words that may be nonzero are [0, active): one step of
// shift-and for the text's codepoint u, returning the new active count.
// One pass down the words: each takes the top bit of the one below, and
// keeps what u allows there ('_' anywhere, and u's own positions).
// The words that a step may make nonzero: the active ones, and the next
// where the top bit of the highest of them moves up into it.
inline size_t words_to_step(const bit_tables &t, size_t active)
{
    return active < t.words && (active == 0 || t.state[active - 1] >> (word_bits - 1)) ? active + 1 : active;
}

// u's place among the segment's distinct literals, or t.classes where it
// is none of them.
inline size_t class_of(const bit_tables &t, uint32_t u)
{
    const uint32_t *begin = t.codepoints, *end = begin + t.classes, *k = std::lower_bound(begin, end, u);
    return k != end && *k == u ? size_t(k - begin) : t.classes;
}

// The active words after a step over n words: up to the highest nonzero.
inline size_t active_after(const bit_tables &t, size_t n)
{
    while (n > 0 && t.state[n - 1] == 0)
        n--;
    return n;
}

inline size_t step_bits(bit_tables &t, size_t active, uint32_t u)
{
    word *d = t.state;
    const size_t n = words_to_step(t, active), k = class_of(t, u);
    const size_t *lowest = t.blocks, *e = t.blocks;  // u's entries below n: [lowest, e)
    if (k < t.classes) {
        lowest = t.blocks + t.starts[k];
        e = std::lower_bound(lowest, static_cast<const size_t *>(t.blocks + t.starts[k + 1]), n);
    }
    auto allowed = [&](size_t b) {
        word a = t.any[b];
        if (e != lowest && e[-1] == b)
            a |= t.bits[--e - t.blocks];
        return a;
    };
    for (size_t b = n - 1; b > 0; b--)
        d[b] = (d[b] << 1 | d[b - 1] >> (word_bits - 1)) & allowed(b);
    d[0] = (d[0] << 1 | 1) & allowed(0);
    return active_after(t, n);
}

#if defined(__GNUC__)
// Words in the vectors of the compiler (two in one register of the
// baseline, four in one of AVX2); a plain word elsewhere.
using two_words = word __attribute__((vector_size(2 * sizeof(word))));
using four_words = word __attribute__((vector_size(4 * sizeof(word))));
#else
using two_words = word;
using four_words = word;
#endif

// One step of shift-and over a state of n words with the mask of the
// text's codepoint: each word shifted up by one, taking the top bit of the
// one below (the lowest a 1, a match that begins here), and kept where the
// mask allows. From the top down in place, each word read before the one
// above it is written; a vector of words at a time.
template <class Lanes>
[[gnu::always_inline]] inline void shift_and_by(word *d, const word *m, size_t n)
{
    constexpr size_t lanes = sizeof(Lanes) / sizeof(word);
    size_t b = n;
    for (; b > lanes; b -= lanes) {
        Lanes here, below, mask;
        std::memcpy(&here, d + b - lanes, sizeof here);
        std::memcpy(&below, d + b - lanes - 1, sizeof below);
        std::memcpy(&mask, m + b - lanes, sizeof mask);
        here = (here << 1 | below >> (word_bits - 1)) & mask;
        std::memcpy(d + b - lanes, &here, sizeof here);
    }
    for (; b > 1; b--)
        d[b - 1] = (d[b - 1] << 1 | d[b - 2] >> (word_bits - 1)) & m[b - 1];
    if (b == 1)
        d[0] = (d[0] << 1 | 1) & m[0];
}

#if defined(KY_X86)
// Four words at a time in one register: a long segment's step takes half
// the time it takes in two.
[[gnu::noinline]] KY_AVX2 inline void shift_and_wide(word *d, const word *m, size_t n)
{
    shift_and_by<four_words>(d, m, n);
}
#endif

inline void shift_and(word *d, const word *m, size_t n)
{
#if defined(KY_X86)
    if (n > 8 && cpu_avx2) {
        shift_and_wide(d, m, n);
        return;
    }
#endif
    shift_and_by<two_words>(d, m, n);
}

// step_bits where the segment has its masks.
inline size_t step_masks(bit_tables &t, size_t active, uint32_t u)
{
    const size_t n = words_to_step(t, active), k = class_of(t, u);
    shift_and(t.state, k < t.classes ? t.masks + k * t.words : t.any, n);
    return active_after(t, n);
}

// search_literals for a segment that holds '_' too; false also once stop
// says so.
template <bool to_end, class Text, class Stop>
bool search_bits(const segment &s, Text &text, Stop &stop)
{
    bit_tables &t = *s.bits;
    std::fill(t.state, t.state + t.words, 0);
    const word last = word(1) << ((s.length - 1) % word_bits);
    size_t active = 0, until_asked = stop_interval;
    bool ends_here = false;
    for (;;) {
        if (--until_asked == 0) {
            if (stop())
                return false;
            until_asked = stop_interval;
        }
        uint32_t u;
        // Nothing matched yet (ends_here would keep a bit), and a literal
        // first: no match begins before the next place it comes.
        if (active == 0 && s.skip.first != any_one) {
            if (!read_through_first(text, s.skip))
                return false;
            u = s.skip.first;
        } else {
            u = next_codepoint(text);
            if (u == 0)
                return ends_here;
        }
        active = t.masks != nullptr ? step_masks(t, active, u) : step_bits(t, active, u);
        ends_here = active == t.words && (t.state[t.words - 1] & last);
        if (!to_end && ends_here)
            return true;
    }
}

template <bool to_end, class Text, class Stop>
bool search(const segment &s, Text &text, Stop &stop)
{
    if (s.literals == 0)
        return pass_any(s.length, text);
    if (s.literals == s.length)
        return search_literals<to_end>(s, text);
    return search_bits<to_end>(s, text, stop);
}

// The segments after the first, the first matched: each between searched
// through its first occurrence, the last through to the text's end.
template <class Text, class Stop>
[[gnu::noinline]] bool matches_after_start(const compiled_pattern &p, Text &text, Stop &stop)
{
    const segment *s = p.segments;
    for (size_t i = 1; i + 1 < p.count; i++)
        if (!search<false>(s[i], text, stop))
            return false;
    // A '%' that ends the pattern takes the rest of the text.
    const segment &last = s[p.count - 1];
    return last.length == 0 || search<true>(last, text, stop);
}

// Whether the text that the reader reads matches the pattern (false too
// once stop has said to give up). The reader is never read past the 0
// that ends its text. The first segment inline,
// and the pattern that ends after it with a '%' ('abc%', a prefix, which
// is what a search through an index leaves to LIKE on every row it
// finds): the rest apart.
template <class Text, class Stop = never_stop>
[[gnu::always_inline]] inline bool matches(const compiled_pattern &p, Text &text, Stop &&stop = {})
{
    assert(p.count >= 1);
    const segment *s = p.segments;
    if (!match_start(s[0], text))
        return false;
    if (p.count == 1)
        return next_codepoint(text) == 0;
    if (p.count == 2 && s[1].length == 0)
        return true;
    return matches_after_start(p, text, stop);
}

}  // namespace ky::like
