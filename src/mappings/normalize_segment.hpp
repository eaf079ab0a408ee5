// Normalizing the part of a text that the quick check could not pass: full
// decomposition, canonical ordering and, for NFC and NFKC, canonical
// composition (UAX #15, Unicode 12.0, sections 3.11 and 3.12), with a
// fixed amount of memory.
//
// A run of non-starters is held, ordered and composed in a buffer of
// run_capacity codepoints. A longer run (the conformance file's longest has
// 5; nothing bounds one in arbitrary text) is read again from the text
// instead, once per combining class that occurs in it and once more to find
// the first: the result is exact and the memory fixed, and the time grows
// with the number of distinct classes in the run, at most 55.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "encodings/sequence.hpp"
#include "mappings/normalize_lookup.hpp"

namespace ky::normalization {

constexpr size_t run_capacity = 32;

// A codepoint of the decomposed text.
struct element {
    uint32_t cp;
    uint16_t value;
    uint8_t ccc;
};

// Calls fn(cp, value) for each codepoint of the full decomposition of cp
// (whose value is v) in the form; without Values, the values passed are
// not the codepoints' own.
template <form F, bool Values = true, class Fn>
inline void decompose(uint32_t cp, uint16_t v, Fn &&fn)
{
    using namespace hangul;
    if (v < table::decompositions_start) {
        fn(cp, v);
    } else if (v == table::hangul_syllable) {
        const uint32_t s = cp - s_base;
        fn(l_base + s / n_count, uint16_t(0));
        fn(v_base + s % n_count / t_count, table::hangul_second);
        if (s % t_count != 0)
            fn(t_base + s % t_count, table::hangul_second);
    } else if (const expansion e = decomposition<F>(v); e.count == 0) {
        fn(cp, v);
    } else {
        for (uint32_t i = 0; i < e.count; i++) {
            uint32_t c = e.units[i];
            if (high_surrogate(c))
                c = ((c & 0x3FF) << 10 | (e.units[++i] & 0x3FF)) + 0x10000;
            fn(c, Values ? value_of(c) : uint16_t(0));
        }
    }
}

// Canonical composition of ordered non-starters with the last starter, one
// at a time: a non-starter is blocked by an uncomposed one of the same class
// before it (the order leaves none of a higher class).
struct composer {
    uint32_t starter;
    bool has_starter;
    uint8_t last_left = 0;  // the class of the last non-starter left as it is

    // Whether e went into the starter.
    bool absorb(const element &e)
    {
        if (has_starter && last_left < e.ccc && second(e.value))
            if (const uint32_t composite = compose(starter, e.cp, e.value)) {
                starter = composite;
                return true;
            }
        last_left = e.ccc;
        return false;
    }
};

// Takes the decomposed text codepoint by codepoint and writes the normalized
// text to Out (codepoint(cp)).
template <form F, class Out>
class segment {
public:
    explicit segment(Out &out) : out_(out) {}

    bool run_empty() const { return run_size_ == 0; }

    // False when e is a non-starter that does not fit: the caller reads the
    // run again with long_run.
    bool add(const element &e)
    {
        if (e.ccc == 0) {
            flush();
            starter(e.cp, e.value);
            return true;
        }
        if (run_size_ == run_capacity)
            return false;
        assert(run_size_ < run_capacity);  // a full run was refused just above
        run_[run_size_++] = e;
        return true;
    }

    // The run once more, through marks(fn), which calls fn(element) for
    // each of its non-starters in text order and returns where it ends.
    template <class Marks>
    auto long_run(const Marks &marks)
    {
        run_size_ = 0;
        if constexpr (!composed(F)) {
            return by_class(marks, [&](const element &e) { out_.codepoint(e.cp); });
        } else {
            composer c{starter_, has_starter_};
            bool any_left = false;
            auto end = by_class(marks, [&](const element &e) { any_left |= !c.absorb(e); });
            if (any_left) {
                // The starter is final: the non-starters left block whatever follows.
                composer again{starter_, has_starter_};
                if (has_starter_)
                    out_.codepoint(c.starter);
                by_class(marks, [&](const element &e) {
                    if (!again.absorb(e))
                        out_.codepoint(e.cp);
                });
                has_starter_ = false;
            }
            starter_ = c.starter;
            return end;
        }
    }

    void finish()
    {
        flush();
        if (composed(F) && has_starter_)
            out_.codepoint(starter_);
        has_starter_ = false;
    }

private:
    void starter(uint32_t cp, uint16_t v)
    {
        if constexpr (composed(F)) {
            if (has_starter_ && second(v))
                if (const uint32_t composite = compose(starter_, cp, v)) {
                    starter_ = composite;
                    return;
                }
            if (has_starter_)
                out_.codepoint(starter_);
            starter_ = cp;
            has_starter_ = true;
        } else {
            out_.codepoint(cp);
        }
    }

    // Orders the run (a stable insertion sort by class), composes it with
    // the starter and writes what is final.
    void flush()
    {
        for (size_t i = 1; i < run_size_; i++) {
            const element e = run_[i];
            size_t j = i;
            for (; j > 0 && run_[j - 1].ccc > e.ccc; j--)
                run_[j] = run_[j - 1];
            run_[j] = e;
        }
        size_t left = run_size_;
        if constexpr (composed(F)) {
            composer c{starter_, has_starter_};
            left = 0;
            for (size_t i = 0; i < run_size_; i++)
                if (!c.absorb(run_[i]))
                    run_[left++] = run_[i];
            starter_ = c.starter;
            if (left != 0 && has_starter_) {
                out_.codepoint(starter_);
                has_starter_ = false;
            }
        }
        for (size_t i = 0; i < left; i++)
            out_.codepoint(run_[i].cp);
        run_size_ = 0;
    }

    // Calls fn for the run's non-starters in canonical order: once per class
    // present, lowest first, each pass in text order.
    template <class Marks, class Fn>
    static auto by_class(const Marks &marks, Fn &&fn)
    {
        uint32_t level = 0;
        for (;;) {
            uint32_t next = 256;
            auto end = marks([&](const element &e) {
                if (e.ccc == level)
                    fn(e);
                else if (e.ccc > level && e.ccc < next)
                    next = e.ccc;
            });
            if (next == 256)
                return end;
            level = next;
        }
    }

    Out &out_;
    uint32_t starter_ = 0;  // composed forms: the last starter, not yet written
    bool has_starter_ = false;
    element run_[run_capacity];
    size_t run_size_ = 0;
};

// The codepoint a text reads at p, U+FFFD for an ill-formed subpart, with
// its value.
struct character {
    uint32_t cp;
    uint16_t value;
    uint32_t length;
};

template <class Decoding>
inline character character_at(const uint8_t *p, const uint8_t *end)
{
    const sequence s = Decoding::at(p, end);
    if (!s.well_formed)
        return {replacement_character, 0, s.length};
    return {s.cp, fast_value_of(s.cp), s.length};
}

// Reads the run of non-starters that begins at the index-th codepoint of the
// decomposition of the character at p.
template <form F, class Decoding>
struct run_reader {
    const uint8_t *p;
    uint32_t index;
    const uint8_t *end;

    // Calls fn(element) for each of its non-starters; returns where the run
    // ends: at the character whose decomposition begins with a starter (no
    // decomposition has a starter after a non-starter), or at the end.
    template <class Fn>
    const uint8_t *operator()(Fn &&fn) const
    {
        uint32_t skip = index;
        for (const uint8_t *q = p; q < end;) {
            const character c = character_at<Decoding>(q, end);
            bool ended = false;
            uint32_t i = 0;
            decompose<F>(c.cp, c.value, [&](uint32_t cp, uint16_t v) {
                const uint8_t ccc = combining_class(v);
                if (ended || i++ < skip)
                    return;
                if (ccc == 0)
                    ended = true;
                else
                    fn(element{cp, v, ccc});
            });
            if (ended)
                return q;
            skip = 0;
            q += c.length;
        }
        return end;
    }
};

// The class of the first codepoint of the character's decomposition.
template <form F>
inline uint8_t leading_class(const character &c)
{
    if (c.value < table::decompositions_start)
        return combining_class(c.value);
    // The generator checks that decompositions that compose back begin
    // with a starter; the Hangul syllables are among them.
    if (c.value >= table::canonical_start && c.value < table::excluded_start)
        return 0;
    const expansion e = decomposition<F>(c.value);
    if (e.count == 0)
        return 0;
    uint32_t first = e.units[0];
    if (high_surrogate(first))
        first = ((first & 0x3FF) << 10 | (e.units[1] & 0x3FF)) + 0x10000;
    return combining_class(value_of(first));
}

// Where writing decompositions straight from the table stopped: at a
// starter the form keeps, or at a character normalize_segment must take
// (which it can begin with), or at the end.
struct direct_stop {
    const uint8_t *at;
    bool kept;
};

// Decomposed forms: from at, a character the form changes whose
// decomposition begins with a starter, writes such characters'
// decompositions (canonically ordered in the table) as they are while what
// follows each begins with a starter too.
//
// Text gives the decoding, and ascii_bytes: whether a byte below 0x80 is an
// ASCII character (a starter every form keeps).
template <form F, class Text, class Out>
[[gnu::flatten]] direct_stop decompose_directly(character c, const uint8_t *at, const uint8_t *end, Out &out)
{
    for (const uint8_t *q = at;;) {
        const uint8_t *next = q + c.length;
        character n{0, 0, 0};
        if (next < end && !(Text::ascii_bytes && *next < 0x80)) {
            n = character_at<typename Text::decoding>(next, end);
            if (!kept_starter<F>(n.value) && leading_class<F>(n) != 0)
                return {q, false};  // non-starters follow: to be ordered with the decomposition's
        }
        decompose<F, false>(c.cp, c.value, [&](uint32_t cp, uint16_t) { out.codepoint(cp); });
        if (next >= end || kept_starter<F>(n.value))
            return {next, true};
        q = next;
        c = n;
    }
}

// Normalizes the text from from (where nothing before matters: the text's
// start, or a starter the form keeps) through the character at at and on
// up to the next starter the form keeps, or the end; returns where it
// stopped. Every codepoint goes to out.
template <form F, class Decoding, class Out>
[[gnu::flatten]] const uint8_t *normalize_segment(const uint8_t *from, const uint8_t *at, const uint8_t *end, Out &out)
{
    segment<F, Out> s(out);
    run_reader<F, Decoding> run{from, 0, end};
    const uint8_t *p = from;
    while (p < end) {
        const character c = character_at<Decoding>(p, end);
        if (p > at && kept_starter<F>(c.value))
            break;
        uint32_t index = 0;
        bool overflow = false;
        decompose<F>(c.cp, c.value, [&](uint32_t cp, uint16_t v) {
            const element e{cp, v, combining_class(v)};
            if (e.ccc != 0 && s.run_empty())
                run = {p, index, end};
            overflow = overflow || !s.add(e);
            index++;
        });
        p = overflow ? s.long_run(run) : p + c.length;
    }
    s.finish();
    return p;
}

}  // namespace ky::normalization
