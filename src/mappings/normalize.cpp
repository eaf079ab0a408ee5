// ky_utf8_normalize and ky_utf8_is_normalized (and their UTF-16 siblings
// for the SQL functions). The text is read once: a quick check (UAX #15,
// section 9; normalize_skip.hpp) passes over whatever the form keeps as it
// is, copying it to the output whole; NFD and NFKD write the decompositions
// that need nothing else as they meet them (normalize_decompose.hpp); only
// from the last starter before a character neither settles to the next
// starter the form keeps is the text normalized codepoint by codepoint
// (normalize_segment.hpp).
#include <cassert>
#include <cstring>

#include "encodings/bounded_decoding.hpp"
#include "encodings/bounded_output.hpp"
#include "encodings/text_bound.hpp"
#include "kytext.h"
#include "mappings/normalize.hpp"
#include "mappings/normalize_decompose.hpp"
#include "mappings/normalize_segment.hpp"
#include "mappings/normalize_skip.hpp"

bool ky::normalization::wide_blocks = ky::cpu_has_avx2();

namespace {

using namespace ky::normalization;

// The encodings the normalizer reads and writes, a text in the same
// encoding as it reads.
struct utf8_text {
    using decoding = ky::utf8_bounded_decoding;
    using encoding = ky::utf8_encoding;
    static constexpr bool ascii_bytes = true;
    // The longest prefix of whole characters of the well-formed text s in
    // room bytes, room being less than its length.
    static size_t whole_prefix(const uint8_t *s, size_t room)
    {
        while (room > 0 && ky::utf8_continuation(s[room]))
            room--;
        return room;
    }
};

template <bool BigEndian>
struct utf16_text {
    using decoding = ky::utf16_bounded_decoding<BigEndian>;
    using encoding = ky::utf16_encoding<BigEndian>;
    static constexpr bool ascii_bytes = false;
    static size_t whole_prefix(const uint8_t *s, size_t room)
    {
        room &= ~size_t(1);
        if (room >= 2 && ky::high_surrogate(ky::utf16_unit_at<BigEndian>(s + room - 2)))
            room -= 2;
        return room;
    }
};

// A copy of n bytes, short ones (words, names) without a call: two
// overlapping moves of the widest size that fits.
inline void copy(uint8_t *to, const uint8_t *from, size_t n)
{
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n >= 16) {
        uint8_t a[16], b[16];
        std::memcpy(a, from, 16);
        std::memcpy(b, from + n - 16, 16);
        std::memcpy(to, a, 16);
        std::memcpy(to + n - 16, b, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; i++)
            to[i] = from[i];
    }
}

// The caller's buffer, under the direct interface's rule (bounded_output).
template <class Text>
struct writer {
    ky::bounded_output<typename Text::encoding> out;

    void codepoint(uint32_t cp) { out.codepoint(cp); }
    // Where n bytes may be written at once, or null when they might not
    // fit (or something before did not); then what was written there.
    uint8_t *room(size_t n) { return out.written == out.length && out.cap - out.written >= n ? out.dst + out.written : nullptr; }
    void wrote(const uint8_t *to)
    {
        const size_t n = size_t(to - (out.dst + out.written));
        out.written += n;
        out.length += n;
    }
    // A decomposition from the pool (UTF-16 units), room looked for once
    // when there is plenty (no unit takes more than three bytes).
    void units(const uint16_t *u, uint32_t count)
    {
        const bool room = out.written == out.length && out.cap - out.written >= 3 * size_t(count);
        uint8_t *d = room ? out.dst + out.written : nullptr;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t c = u[i];
            if (ky::high_surrogate(c))
                c = ((c & 0x3FF) << 10 | (u[++i] & 0x3FF)) + 0x10000;
            if (room)
                d = Text::encoding::put(c, d);
            else
                codepoint(c);
        }
        if (room) {
            const size_t n = size_t(d - (out.dst + out.written));
            out.written += n;
            out.length += n;
        }
    }
    // Well-formed text, copied as it is.
    void span(const uint8_t *from, const uint8_t *to)
    {
        const size_t n = size_t(to - from);
        if (out.written == out.length) {
            const size_t room = out.cap - out.written;
            const size_t take = n <= room ? n : Text::whole_prefix(from, room);
            copy(out.dst + out.written, from, take);
            out.written += take;
        }
        out.length += n;
    }
};

// Compares what the normalizer writes with the text it read.
template <class Text>
struct comparison {
    const uint8_t *expected;
    const uint8_t *end;
    bool equal = true;

    void codepoint(uint32_t cp)
    {
        uint8_t encoded[4];
        assert(cp <= 0x10FFFF);  // so four bytes hold it in UTF-8 and in UTF-16
        const size_t n = size_t(Text::encoding::put(cp, encoded) - encoded);
        if (equal && size_t(end - expected) >= n && std::memcmp(expected, encoded, n) == 0)
            expected += n;
        else
            equal = false;
    }
};

// Where the quick check stopped, and why.
struct scan {
    enum stop_reason { end, ill_formed, unchecked } reason;
    const uint8_t *stop;      // the character it did not pass
    const uint8_t *boundary;  // the last starter the form keeps before it, or where the check began
    uint32_t length;          // of what is at stop
    answer verdict;           // unchecked: maybe, or no when the form cannot have it there
    uint32_t cp;              // unchecked: the character at stop, and its value
    uint16_t value;
};

// Passes over the characters the form keeps as they are: each answers yes
// to the quick check and non-starters come in canonical order.
template <form F, class Text>
inline scan quick_scan(const uint8_t *p, const uint8_t *end)
{
    const uint8_t *boundary = p;
    uint8_t last_ccc = 0;
    while (p < end) {
        if constexpr (Text::ascii_bytes) {
            if (const uint8_t *q = skip_kept<F>(p, end, boundary); q != p) {
                p = q;
                last_ccc = 0;
                continue;
            }
        }
        const ky::sequence s = Text::decoding::at(p, end);
        if (!s.well_formed)
            return {scan::ill_formed, p, boundary, s.length, answer::no, 0, 0};
        if (s.cp < quick_yes_below<F>) {
            boundary = p;
            last_ccc = 0;
            p += s.length;
            continue;
        }
        const uint16_t v = value_of(s.cp);
        const answer a = quick_check<F>(v);
        const uint8_t ccc = combining_class(v);
        if (ccc != 0 && ccc < last_ccc)
            return {scan::unchecked, p, boundary, s.length, answer::no, s.cp, v};
        if (a != answer::yes)
            return {scan::unchecked, p, boundary, s.length, a, s.cp, v};
        if (ccc == 0)
            boundary = p;
        last_ccc = ccc;
        p += s.length;
    }
    return {scan::end, end, boundary, 0, answer::yes, 0, 0};
}

// The text from p on, where the quick check stopped at s: normalized up to
// where it can go on. Out of line, as the rarer and larger part.
template <form F, class Text, class Out>
[[gnu::noinline]] const uint8_t *normalize_unchecked(const scan &s, const uint8_t *p, const uint8_t *end, Out &out)
{
    if constexpr (!composed(F)) {
        // A character that decomposes to a starter and what follows it
        // changes nothing before it.
        if (const character c{s.cp, s.value, s.length}; leading_class<F>(c) == 0) {
            out.span(p, s.stop);
            const direct_stop d = decompose_directly<F, Text>(c, s.stop, end, out);
            return d.kept ? d.at : normalize_segment<F, typename Text::decoding>(d.at, d.at, end, out);
        }
    }
    out.span(p, s.boundary);
    return normalize_segment<F, typename Text::decoding>(s.boundary, s.stop, end, out);
}

// A "maybe" at s settled by normalizing from the boundary before it to the
// next one and comparing, as the result is made: where the quick check
// goes on, or null when the text differs from its normalization.
template <form F, class Text>
[[gnu::noinline]] const uint8_t *settle_maybe(const scan &s, const uint8_t *end)
{
    comparison<Text> compared{s.boundary, end};
    const uint8_t *p = normalize_segment<F, typename Text::decoding>(s.boundary, s.stop, end, compared);
    return compared.equal && compared.expected == p ? p : nullptr;
}

// The text from p (where nothing before matters) to end, normalized to out.
template <form F, class Text, class Out>
[[gnu::noinline, gnu::flatten]] void normalize_from(const uint8_t *p, const uint8_t *end, Out &out)
{
    while (p < end) {
#if defined(__SSE2__)
        if constexpr (!composed(F) && Text::ascii_bytes) {
            // The characters settled in blocks are written; the quick check
            // goes on from the first byte not written.
            const uint8_t *copied = p, *boundary = p;
            if (decompose_blocks<F, Text>(p, end, out, copied, boundary) == end) {
                out.span(copied, end);
                return;
            }
            p = copied;
        }
#endif
        const scan s = quick_scan<F, Text>(p, end);
        if (s.reason == scan::end) {
            out.span(p, end);
            return;
        }
        if (s.reason == scan::ill_formed) {
            out.span(p, s.stop);
            out.codepoint(ky::replacement_character);
            p = s.stop + s.length;
            continue;
        }
        p = normalize_unchecked<F, Text>(s, p, end, out);
    }
}

template <form F, class Text>
[[gnu::noinline, gnu::flatten]] int is_normalized_from(const uint8_t *p, const uint8_t *end)
{
    while (p < end) {
        const scan s = quick_scan<F, Text>(p, end);
        if (s.reason == scan::end)
            return 1;
        if (s.reason == scan::ill_formed || s.verdict == answer::no)
            return 0;
        if ((p = settle_maybe<F, Text>(s, end)) == nullptr)
            return 0;
    }
    return 1;
}

// The text from p on, past the blocks: out is the caller's copy, so that
// the caller's own stays in registers.
template <form F, class Text>
[[gnu::noinline]] size_t normalize_rest(writer<Text> out, const uint8_t *p, const uint8_t *end)
{
    normalize_from<F, Text>(p, end, out);
    return out.out.finish();
}

// Any text: the blocks first, for text that needs nothing else (the common
// case); the rest out of line.
template <form F, class Text>
[[gnu::noinline, gnu::flatten]] size_t normalize_long(uint8_t *dst, size_t cap, const uint8_t *text, size_t len)
{
    writer<Text> out{{dst, cap}};
    const uint8_t *p = text, *end = ky::bound_of(text, len);
#if defined(__SSE2__)
    if constexpr (Text::ascii_bytes) {
        const uint8_t *boundary = text, *copied = text;
        if constexpr (composed(F)) {
            if (skip_kept<F, true>(text, end, boundary) == end) {
                out.span(text, end);
                return out.out.finish();
            }
            out.span(text, boundary);
            p = boundary;
        } else {
            if (decompose_blocks<F, Text>(text, end, out, copied, boundary) == end) {
                out.span(copied, end);
                return out.out.finish();
            }
            p = copied;
        }
    }
#endif
    return normalize_rest<F, Text>(out, p, end);
}

#if defined(KY_X86)
// A text of one block (1 to short_max bytes): copied as it is when the
// block test passes it, else normalized as any text.
template <form F, class Text>
[[gnu::noinline]] KY_AVX2 size_t normalize_short(uint8_t *dst, size_t cap, const uint8_t *text, size_t len)
{
    if (!short_kept<F>(text, len))
        return normalize_long<F, Text>(dst, cap, text, len);
    writer<Text> out{{dst, cap}};
    out.span(text, text + len);
    return out.out.finish();
}
#endif

// The entry points: a short text (a word, a name) told in one block where
// the processor has AVX2, before anything else is set up.
template <form F, class Text>
[[gnu::noinline]] size_t normalize_text(uint8_t *dst, size_t cap, const uint8_t *text, size_t len)
{
#if defined(KY_X86)
    // Not for the decomposed forms, which change most short texts outside
    // ASCII that they do not keep whole (accented letters, Hangul): their
    // blocks write the decompositions as they pass.
    if constexpr (Text::ascii_bytes && composed(F)) {
        if (len - 1 < short_max && wide_blocks)  // 1 to short_max bytes
            return normalize_short<F, Text>(dst, cap, text, len);
    }
#endif
    return normalize_long<F, Text>(dst, cap, text, len);
}

template <form F, class Text>
[[gnu::noinline, gnu::flatten]] int is_normalized_long(const uint8_t *text, size_t len)
{
    const uint8_t *p = text, *end = ky::bound_of(text, len);
#if defined(__SSE2__)
    if constexpr (Text::ascii_bytes) {
        if (skip_kept<F, true>(text, end, p) == end)
            return 1;
    }
#endif
    return is_normalized_from<F, Text>(p, end);
}

#if defined(KY_X86)
template <form F, class Text>
[[gnu::noinline]] KY_AVX2 int is_normalized_short(const uint8_t *text, size_t len)
{
    return short_kept<F>(text, len) ? 1 : is_normalized_long<F, Text>(text, len);
}
#endif

template <form F, class Text>
[[gnu::noinline]] int is_normalized_text(const uint8_t *text, size_t len)
{
#if defined(KY_X86)
    if constexpr (Text::ascii_bytes) {
        if (len - 1 < short_max && wide_blocks)  // 1 to short_max bytes
            return is_normalized_short<F, Text>(text, len);
    }
#endif
    return is_normalized_long<F, Text>(text, len);
}

template <class Text>
size_t normalize_in(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, int f)
{
    switch (f) {
    case KY_NFC:
        return normalize_text<form::nfc, Text>(dst, cap, src, len);
    case KY_NFD:
        return normalize_text<form::nfd, Text>(dst, cap, src, len);
    case KY_NFKC:
        return normalize_text<form::nfkc, Text>(dst, cap, src, len);
    case KY_NFKD:
        return normalize_text<form::nfkd, Text>(dst, cap, src, len);
    default:
        return ky::bounded_output<typename Text::encoding>(dst, cap).finish();
    }
}

template <class Text>
int is_normalized_in(const uint8_t *src, size_t len, int f)
{
    switch (f) {
    case KY_NFC:
        return is_normalized_text<form::nfc, Text>(src, len);
    case KY_NFD:
        return is_normalized_text<form::nfd, Text>(src, len);
    case KY_NFKC:
        return is_normalized_text<form::nfkc, Text>(src, len);
    case KY_NFKD:
        return is_normalized_text<form::nfkd, Text>(src, len);
    default:
        return 0;
    }
}

static_assert(KY_NFC == int(form::nfc) && KY_NFD == int(form::nfd) && KY_NFKC == int(form::nfkc) &&
                  KY_NFKD == int(form::nfkd),
              "the forms' numbers are the table's");

}  // namespace

extern "C" size_t ky_utf8_normalize(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, int form)
{
    return normalize_in<utf8_text>(dst, cap, src, len, form);
}

extern "C" int ky_utf8_is_normalized(const uint8_t *src, size_t len, int form)
{
    return is_normalized_in<utf8_text>(src, len, form);
}

namespace ky {

size_t utf16le_normalize(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, int form)
{
    return normalize_in<utf16_text<false>>(dst, cap, src, len, form);
}

size_t utf16be_normalize(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, int form)
{
    return normalize_in<utf16_text<true>>(dst, cap, src, len, form);
}

int utf16le_is_normalized(const uint8_t *src, size_t len, int form)
{
    return is_normalized_in<utf16_text<false>>(src, len, form);
}

int utf16be_is_normalized(const uint8_t *src, size_t len, int form)
{
    return is_normalized_in<utf16_text<true>>(src, len, form);
}

}  // namespace ky
