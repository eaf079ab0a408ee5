// Character search, written once over readers: the forward scan for a short
// sequence of codepoints in a (possibly case-folded) text, and the backward
// search as a repeated forward search.
#pragma once

#include <cstdint>

#include "mappings/mapped_reader.hpp"

namespace ky {

// The sequence sought: its first codepoint, and the rest of a mapping's
// replacement (null when there is none), decoded with decode_rest.
template <class Decode>
struct sought_sequence {
    uint32_t first;
    const uint8_t *rest;
    Decode decode_rest;
};

// The sought sequence of c: the replacement that map gives it, else c.
template <class Map, class Decode>
sought_sequence<Decode> form_sought(uint32_t c, Map map, Decode decode_rest)
{
    if (const uint8_t *replacement = map(c)) {
        uint32_t first = 0;
        const uint8_t *rest = decode_rest(replacement, &first);
        return {first, rest, decode_rest};
    }
    return {c, nullptr, decode_rest};
}

// The library's mappings give UTF-8 replacements, decoded in place.
struct utf8_rest {
    const uint8_t *operator()(const uint8_t *p, uint32_t *cp) const { return ky_utf8_read(p, cp); }
};

// A caller's decoder for the rest of a caller's mapping's replacement.
struct callback_rest {
    ky_decoder read;
    const uint8_t *operator()(const uint8_t *p, uint32_t *cp) const { return read(p, cp); }
};

// A null mapping of the engines: c is sought alone.
inline const uint8_t *no_mapping(uint32_t) { return nullptr; }

// A scan that reads every codepoint.
struct no_skip {
    template <class Reader>
    void operator()(Reader &) const
    {
    }
};

// Finds the first place where the sequence begins in the text that reader
// reads, from where it stands: the position at which the read of the
// sequence's first codepoint began, or null. After a failed confirmation
// the scan goes back to just after the candidate's first codepoint, so an
// occurrence that begins inside the failed candidate is still found; a
// codepoint is read at most as often as the sequence is long. skip may
// move the reader on, before each codepoint, over text that cannot yield
// the sequence's first codepoint.
template <class Reader, class Decode, class Skip = no_skip>
const uint8_t *forward_scan(Reader &text, const sought_sequence<Decode> &sought, const Skip &skip = {})
{
    for (;;) {
        skip(text);
        // Pending fold codepoints are examined even at the limit.
        if (!text.holds())
            return nullptr;
        const uint8_t *start = text.pos;
        uint32_t u = text.next();
        if (u == 0 && Reader::zero_ends_text)
            return nullptr;
        if (u != sought.first)
            continue;
        if (sought.rest == nullptr)
            return start;
        const auto after_first = text.save();
        const uint8_t *rest = sought.rest;
        for (;;) {
            uint32_t r = 0;
            rest = sought.decode_rest(rest, &r);
            if (r == 0)
                return start;
            // Running out of text here leaves no room for a later candidate.
            if (!text.holds())
                return nullptr;
            u = text.next();
            if (u == 0 && Reader::zero_ends_text)
                return nullptr;
            if (u != r)
                break;
        }
        text.restore(after_first);
    }
}

// The position after the source character at q, or null where the text
// ends there (its limit, its 0, or a limit right after that character).
template <class Decoding>
const uint8_t *step_past(const uint8_t *q, const uint8_t *limit, const Decoding &decode)
{
    if (!below(q, limit))
        return nullptr;
    uint32_t c = 0;
    const uint8_t *next = decode(q, limit, &c);
    if ((c == 0 && zero_ends_text_of<Decoding>()) || !below(next, limit))
        return nullptr;
    return next;
}

// Whether, right after forward_scan found q, the reader already stands
// where a fresh reader from the character after q would: the sought
// sequence was one codepoint, read from the source at q, with nothing of
// that character's fold left pending. Then the next search can go on with
// the same reader rather than decode that character again.
template <class Reader, class Decode>
bool stands_after(const Reader &text, const uint8_t *q, const sought_sequence<Decode> &sought)
{
    return sought.rest == nullptr && text.pos != q && !text.pends();
}

// The last match: a forward search repeated from one source character past
// the start of each match, each time with a fresh reader.
template <class MakeReader, class Decoding, class Sought>
const uint8_t *backward_scan(const uint8_t *src, const uint8_t *limit, MakeReader make_reader,
                             const Decoding &decode, const Sought &sought)
{
    if (!below(src, limit))
        return nullptr;
    const uint8_t *last = nullptr;
    auto text = make_reader(src);
    for (;;) {
        const uint8_t *q = forward_scan(text, sought);
        if (q == nullptr)
            return last;
        last = q;
        if (stands_after(text, q, sought))
            continue;
        const uint8_t *next = step_past(q, limit, decode);
        if (next == nullptr)
            return q;
        text = make_reader(next);
    }
}

}  // namespace ky
