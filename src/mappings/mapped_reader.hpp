// Mapped reading as inline readers, for the engines and their specialised
// forms: one template of each algorithm serves the callbacks of the generic
// engines and the library's own decoders and fold lookup alike.
//
// A reader holds a text's position, its bound and its pending state (the
// undelivered rest of a multi-codepoint fold). next() yields the next
// codepoint of the mapped text; holds() says whether there is one left.
#pragma once

#include <cstdint>

#include "encodings/text_bound.hpp"
#include "kytext.h"
#include "lookup.hpp"

namespace ky {

// Whether a 0 read with the decoding ends the text: so for the decoders of
// zero-terminated texts and the caller's, which do not say; a decoding of
// texts bounded by their length says otherwise (zero_ends_text).
template <class Decoding>
constexpr bool zero_ends_text_of()
{
    if constexpr (requires { Decoding::zero_ends_text; })
        return Decoding::zero_ends_text;
    else
        return true;
}

// Whether the reader's position is a byte of UTF-8 that its decoding reads
// with maximal subparts (starts_at_every_non_continuation): then an ASCII
// byte there is a whole character, which a loop may take in place.
template <class Reader>
constexpr bool reads_utf8_in_place()
{
    if constexpr (requires { Reader::decoding::starts_at_every_non_continuation; })
        return Reader::decoding::starts_at_every_non_continuation;
    else
        return false;
}

// Decodes one source codepoint with the caller's decoder; it has no limit.
struct caller_decoding {
    ky_decoder read;
    const uint8_t *operator()(const uint8_t *p, const uint8_t *, uint32_t *cp) const { return read(p, cp); }
};

// Where a reader stands: enough to go back to a place in the text.
struct reading_state {
    const uint8_t *pos;
    const uint8_t *pending;
};

// The common part: position, bound, pending state.
struct reader_base {
    const uint8_t *start;
    const uint8_t *pos;
    const uint8_t *limit;
    const uint8_t *pending = nullptr;

    reader_base(const uint8_t *text, const uint8_t *bound) : start(text), pos(text), limit(bound) {}
    bool at_limit() const { return !below(pos, limit); }
    bool pends() const { return pending != nullptr && *pending != 0; }
    bool holds() const { return !at_limit() || pends(); }
    reading_state save() const { return {pos, pending}; }
    void restore(reading_state s) { pos = s.pos, pending = s.pending; }
};

// Reads the text unchanged. Like ky_exact_mapped_read, it does not test the
// limit: read only while the reader holds codepoints.
template <class Decoding>
struct exact_reader : reader_base {
    using decoding = Decoding;
    static constexpr bool zero_ends_text = zero_ends_text_of<Decoding>();
    Decoding decode;

    exact_reader(const uint8_t *text, const uint8_t *bound, Decoding d) : reader_base(text, bound), decode(d) {}
    // The mapping the reader reads through (none), and what it makes of
    // ASCII.
    static constexpr bool maps = false;
    static const uint8_t *mapping(uint32_t) { return nullptr; }
    static uint32_t ascii(uint8_t b) { return b; }
    uint32_t next()
    {
        uint32_t c = 0;
        pos = decode(pos, limit, &c);
        return c;
    }
};

// Reads the full case folds, as ky_casefold_mapped_read does, with the fold
// lookup and the decoding of fold strings in place.
template <class Decoding>
struct fold_reader : reader_base {
    using decoding = Decoding;
    static constexpr bool zero_ends_text = zero_ends_text_of<Decoding>();
    Decoding decode;

    fold_reader(const uint8_t *text, const uint8_t *bound, Decoding d) : reader_base(text, bound), decode(d) {}
    static constexpr bool maps = true;  // by the fold
    static const uint8_t *mapping(uint32_t c) { return fold_of(c); }
    static uint32_t ascii(uint8_t b) { return ascii_fold[b]; }
    uint32_t next()
    {
        uint32_t c = 0;
        if (pending != nullptr) {
            const uint8_t *rest = ky_utf8_read(pending, &c);
            if (c != 0) {
                pending = rest;
                return c;
            }
            pending = nullptr;
        }
        if (at_limit())
            return 0;
        pos = decode(pos, limit, &c);
        if (c < 0x80)
            return ascii_fold[c];
        if (const uint8_t *fold = fold_of(c)) {
            // A fold of one codepoint leaves nothing pending.
            const uint8_t *rest = ky_utf8_read(fold, &c);
            pending = *rest != 0 ? rest : nullptr;
        }
        return c;
    }
};

// Reads through a caller's mapped read.
struct callback_reader : reader_base {
    using decoding = caller_decoding;
    static constexpr bool zero_ends_text = true;
    ky_decoder read;
    ky_mapped_read mapped_read;

    callback_reader(const uint8_t *text, const uint8_t *bound, ky_decoder r, ky_mapped_read m)
        : reader_base(text, bound), read(r), mapped_read(m)
    {
    }
    uint32_t next()
    {
        uint32_t c = 0;
        pos = mapped_read(pos, limit, read, &c, &pending);
        return c;
    }
};

}  // namespace ky
