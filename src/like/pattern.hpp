// LIKE patterns, compiled for a matcher that reads the folded text once,
// forward, and never goes back.
//
// A pattern is read as written: '%', '_' and the escape codepoint are
// recognised before folding, and each literal stands for the codepoints of
// its full case fold. Runs of '%' cut it into segments, each a fixed number
// of folded codepoints, literal ones and '_'. The first segment must match
// where the text begins, the last where it ends, and each one between at
// the earliest place after the one before: taking the earliest never costs
// a later segment a place it could have had.
//
// The compiled form lives in memory that the caller hands over; the
// compiler measures what it needs first, and says so when that is more.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "kytext.h"
#include "like/skip.hpp"
#include "mappings/lookup.hpp"

namespace ky::like {

// A folded codepoint of a segment; any_one stands for '_' (no codepoint of
// the text is 0: a 0 ends it).
inline constexpr uint32_t any_one = 0;

using word = uint64_t;
inline constexpr size_t word_bits = 64;

// The room's pieces begin at multiples of its unit, which suits every type
// it holds (the skip's block constants are the widest); so does its base.
inline constexpr size_t room_alignment = std::max(alignof(skip_target), alignof(word));
struct alignas(room_alignment) room_unit {
    std::byte bytes[room_alignment];
};

// A room inside a block that the allocator aligned for less: the block's
// bytes from the first unit boundary, room_slack bytes being enough to
// reach it.
inline constexpr size_t room_slack = alignof(room_unit) - 1;
inline std::byte *room_in(void *block)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(block);
    return static_cast<std::byte *>(block) + (alignof(room_unit) - at % alignof(room_unit)) % alignof(room_unit);
}

// A segment that holds both literals and '_' is searched bit-parallel
// (shift-and): bit i of the state says that the segment's first i + 1
// codepoints match the text just read. Each distinct literal codepoint has
// its entries: the words of the state that hold its positions, with those
// positions' bits. Where the segment has few distinct literals, each also
// has its mask: every word of the positions it may take ('_' and its
// own), so that a step is one pass over the state without a branch.
struct bit_tables {
    size_t words;          // of the state: one bit per codepoint of the segment
    size_t classes;        // distinct literal codepoints
    word *any;             // the positions of '_'
    word *state;
    uint32_t *codepoints;  // the distinct literal codepoints, ascending
    size_t *starts;        // codepoint k's entries: [starts[k], starts[k + 1])
    size_t *blocks;        // an entry's word of the state...
    word *bits;            // ... and its positions there
    word *masks;           // codepoint k's mask at masks + k * words, or null
};

// Masks are kept for a segment of at most this many distinct literals,
// whose masks take at most mask_words words: a pattern of the host's
// longest with '_' and a few letters has them, one of many distinct
// letters has the entries alone (its masks would take the square of its
// length).
inline constexpr size_t mask_classes = 64;
inline constexpr size_t mask_words = size_t(1) << 15;

// Counts a segment's distinct literal codepoints up to mask_classes, and
// knows when there are more.
struct distinct_literals {
    uint32_t seen[mask_classes];
    size_t count = 0;  // mask_classes + 1: more than mask_classes

    void add(uint32_t c)
    {
        if (c == any_one || count > mask_classes)
            return;
        for (size_t i = 0; i < count; i++)
            if (seen[i] == c)
                return;
        // A new literal: kept while seen has room (count is below its
        // size), and counted either way, so that a count past mask_classes
        // says there are too many and stops the search above.
        if (count < mask_classes) {
            assert(count < std::size(seen));
            seen[count] = c;
        }
        count++;
    }
};

struct segment {
    const uint32_t *codepoints;  // length folded codepoints, any_one for '_'
    size_t length;
    size_t literals;             // how many are not '_'
    // The search tables, for every segment but the first: a segment of
    // literals alone has its borders (border[i]: the longest proper prefix
    // of codepoints 0..i that ends there too); one with '_' too, its bits.
    size_t *borders;
    bit_tables *bits;
    skip_target skip;
};

struct compiled_pattern {
    segment *segments;
    size_t count;  // the runs of '%' and one
};

enum class compile_status { ready, never_matches, needs_room };

struct compiled {
    compile_status status;
    size_t bytes;  // the room the pattern takes (or would take)
    compiled_pattern pattern;
};

// The room a compiled pattern takes: pieces of it taken in turn, each
// rounded up to whole units so that every piece is aligned for any of its
// types. Without a base it only counts.
class room {
public:
    // More than any memory holds, and far enough from SIZE_MAX that a
    // caller may add a header and slack to it.
    static constexpr size_t ceiling = SIZE_MAX / 4;

    room(std::byte *base, size_t capacity) : base_(base), capacity_(capacity) {}
    template <class T>
    T *take(size_t n)
    {
        static_assert(alignof(T) <= alignof(room_unit));
        if (n > (ceiling - used_) / (2 * sizeof(T))) {
            used_ = ceiling;
            return nullptr;
        }
        constexpr size_t unit = sizeof(room_unit);
        size_t bytes = (n * sizeof(T) + unit - 1) / unit * unit;
        T *p = base_ != nullptr && used_ <= capacity_ && bytes <= capacity_ - used_
                   ? reinterpret_cast<T *>(base_ + used_)
                   : nullptr;
        used_ += bytes;
        return p;
    }
    size_t used() const { return used_; }

private:
    std::byte *base_;
    size_t capacity_, used_ = 0;
};

// The pattern's codepoints as tokens.
struct token {
    enum kind_t : uint8_t { end, run, one, literal, escape_at_end } kind;
    uint32_t c;  // a literal's codepoint
};

template <class Decoding>
struct pattern_tokens {
    const uint8_t *p;
    uint32_t escape;
    Decoding decode;

    // Not to be called again after end or escape_at_end.
    token next()
    {
        uint32_t c = 0;
        p = decode(p, KY_NO_LIMIT, &c);
        if (escape != 0 && c == escape) {
            p = decode(p, KY_NO_LIMIT, &c);
            return c == 0 ? token{token::escape_at_end, 0} : token{token::literal, c};
        }
        if (c == 0)
            return {token::end, 0};
        if (c == '%')
            return {token::run, 0};
        if (c == '_')
            return {token::one, 0};
        return {token::literal, c};
    }
};

// Calls f with each codepoint of the fold of c.
template <class F>
void for_each_folded(uint32_t c, F f)
{
    if (c < 0x80) {
        f(uint32_t(ascii_fold[c]));
        return;
    }
    const uint8_t *fold = fold_of(c);
    if (fold == nullptr) {
        f(c);
        return;
    }
    for (uint32_t x; (fold = ky_utf8_read(fold, &x)), x != 0;)
        f(x);
}

// Takes the search tables of a segment of length codepoints, literals of
// them literal, classes of them distinct (or more than mask_classes), from
// the room (where a counting room only counts them).
inline void take_tables(room &r, segment &s, size_t length, size_t literals, size_t classes)
{
    if (literals == 0)
        return;  // '_' alone: nothing to search for
    if (literals == length) {
        s.borders = r.take<size_t>(length);
        return;
    }
    size_t words = (length + word_bits - 1) / word_bits;
    s.bits = r.take<bit_tables>(1);
    bit_tables t{words, 0, r.take<word>(words), r.take<word>(words), r.take<uint32_t>(literals),
                 r.take<size_t>(literals + 1), r.take<size_t>(literals), r.take<word>(literals), nullptr};
    if (classes <= mask_classes && classes * words <= mask_words)
        t.masks = r.take<word>(classes * words);
    if (s.bits != nullptr)
        *s.bits = t;
}

inline void fill_borders(const uint32_t *c, size_t length, size_t *borders)
{
    borders[0] = 0;
    for (size_t i = 1, k = 0; i < length; i++) {
        while (k > 0 && c[i] != c[k])
            k = borders[k - 1];
        if (c[i] == c[k])
            k++;
        borders[i] = k;
    }
}

inline void fill_bits(const uint32_t *c, size_t length, bit_tables &t)
{
    std::fill(t.any, t.any + t.words, 0);
    std::fill(t.state, t.state + t.words, 0);
    // The literals' positions, sorted by codepoint and then position, in
    // the room that the entries' bits take: entry e is written only once
    // position e is read.
    word *positions = t.bits;
    size_t n = 0;
    for (size_t i = 0; i < length; i++)
        if (c[i] == any_one)
            t.any[i / word_bits] |= word(1) << (i % word_bits);
        else
            positions[n++] = i;
    std::sort(positions, positions + n, [c](word a, word b) { return c[a] != c[b] ? c[a] < c[b] : a < b; });
    size_t classes = 0, entries = 0;
    for (size_t j = 0; j < n; j++) {
        size_t at = size_t(positions[j]), block = at / word_bits;
        uint32_t cp = c[at];
        bool new_class = classes == 0 || t.codepoints[classes - 1] != cp;
        if (new_class) {
            t.codepoints[classes] = cp;
            t.starts[classes++] = entries;
        }
        if (new_class || t.blocks[entries - 1] != block) {
            assert(entries <= j);
            t.blocks[entries] = block;
            t.bits[entries++] = 0;
        }
        t.bits[entries - 1] |= word(1) << (at % word_bits);
    }
    t.starts[classes] = entries;
    t.classes = classes;
    if (t.masks == nullptr)
        return;
    for (size_t k = 0; k < classes; k++) {
        word *m = t.masks + k * t.words;
        std::copy(t.any, t.any + t.words, m);
        for (size_t e = t.starts[k]; e < t.starts[k + 1]; e++)
            m[t.blocks[e]] |= t.bits[e];
    }
}

// Gives the segment its search tables, and what its skip seeks.
inline void fill_tables(segment &s)
{
    if (s.literals == 0)
        return;
    if (s.literals == s.length)
        fill_borders(s.codepoints, s.length, s.borders);
    else
        fill_bits(s.codepoints, s.length, *s.bits);
    s.skip = skip_target_of(s.codepoints[0], s.length > 1 ? s.codepoints[1] : 0);
}

// Reads the pattern once, gathering its segments: on_fold(c) for each
// folded codepoint in turn (any_one for '_'), on_segment(length, literals)
// as each segment ends. False when the pattern can match nothing (an
// escape that ends it).
template <class Decoding, class OnFold, class OnSegment>
bool read_segments(const uint8_t *pattern, uint32_t escape, Decoding decode, OnFold on_fold, OnSegment on_segment)
{
    pattern_tokens<Decoding> tokens{pattern, escape, decode};
    size_t length = 0, literals = 0;
    bool after_run = false;
    for (;;) {
        token t = tokens.next();
        switch (t.kind) {
        case token::end: on_segment(length, literals); return true;
        case token::escape_at_end: return false;
        case token::run:
            if (!after_run) {
                on_segment(length, literals);
                length = literals = 0;
            }
            break;
        case token::one:
            on_fold(any_one);
            length++;
            break;
        case token::literal:
            for_each_folded(t.c, [&](uint32_t f) {
                on_fold(f);
                length++, literals++;
            });
            break;
        }
        after_run = t.kind == token::run;
    }
}

// Compiles the pattern into the room at base (capacity bytes, aligned for
// a room_unit). needs_room, with the bytes it takes, when that is more.
template <class Decoding>
compiled compile(const uint8_t *pattern, uint32_t escape, Decoding decode, std::byte *base, size_t capacity)
{
    assert(reinterpret_cast<uintptr_t>(base) % alignof(room_unit) == 0);
    // First measure: the segments, the folded codepoints, the tables.
    room measure(nullptr, 0);
    size_t count = 0, folded = 0;
    distinct_literals distinct;
    bool possible = read_segments(
        pattern, escape, decode,
        [&](uint32_t c) {
            folded++;
            distinct.add(c);
        },
        [&](size_t length, size_t literals) {
            segment counted;  // what it receives is never used
            if (count++ > 0)
                take_tables(measure, counted, length, literals, distinct.count);
            distinct = {};
        });
    if (!possible)
        return {compile_status::never_matches, 0, {}};
    measure.take<segment>(count);
    measure.take<uint32_t>(folded);
    if (measure.used() > capacity)
        return {compile_status::needs_room, measure.used(), {}};

    room r(base, capacity);
    segment *segments = r.take<segment>(count);
    uint32_t *codepoints = r.take<uint32_t>(folded);
    // This pass takes the pieces measured above, which fit the capacity,
    // and reads the same pattern.
    assert(segments != nullptr && codepoints != nullptr);
    size_t at = 0, n = 0;
    read_segments(
        pattern, escape, decode,
        [&](uint32_t c) {
            assert(at < folded);
            codepoints[at++] = c;
            distinct.add(c);
        },
        [&](size_t length, size_t literals) {
            assert(n < count);
            segment &s = segments[n];
            s = segment{codepoints + at - length, length, literals, nullptr, nullptr, {}};
            if (n++ > 0) {
                take_tables(r, s, length, literals, distinct.count);
                fill_tables(s);
            }
            distinct = {};
        });
    assert(r.used() == measure.used());
    return {compile_status::ready, r.used(), {segments, count}};
}

}  // namespace ky::like
