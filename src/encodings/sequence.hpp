// Classification of UTF-8 and UTF-16 sequences: the one place that knows
// which bytes and units form well-formed sequences (Unicode 12.0, section
// 3.9, table 3-7, and D91), and how far an ill-formed one reaches.
//
// An ill-formed sequence is taken as its maximal subpart (Unicode's
// definition, section 3.9, "U+FFFD Substitution of Maximal Subparts"): a
// lead byte and the continuation bytes it allows in a row, or one byte
// where no sequence can begin. A subpart never takes a byte that is ASCII
// or a lead byte, so re-synchronisation happens at the next such byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ky {

inline constexpr uint32_t replacement_character = 0xFFFD;

// One sequence as read: its codepoint (U+FFFD when ill-formed), its length
// in bytes (at least 1 where any byte was available) and whether it was
// well-formed.
struct sequence {
    uint32_t cp;
    uint32_t length;
    bool well_formed;
};

// What a UTF-8 lead byte asks of what follows: the sequence's length (0:
// the byte cannot begin a sequence) and the range of its second byte,
// which excludes overlong forms, surrogates and values above U+10FFFF.
struct alignas(4) utf8_lead {  // four bytes: a table of them is indexed by a shift
    uint8_t length;
    uint8_t second_low, second_high;
};

constexpr utf8_lead utf8_lead_of(uint8_t b)
{
    if (b < 0x80)
        return {1, 0, 0};
    if (b < 0xC2)
        return {0, 0, 0};
    if (b < 0xE0)
        return {2, 0x80, 0xBF};
    if (b < 0xF0)
        return {3, uint8_t(b == 0xE0 ? 0xA0 : 0x80), uint8_t(b == 0xED ? 0x9F : 0xBF)};
    if (b < 0xF5)
        return {4, uint8_t(b == 0xF0 ? 0x90 : 0x80), uint8_t(b == 0xF4 ? 0x8F : 0xBF)};
    return {0, 0, 0};
}

// utf8_lead_of of every byte, for loops that look leads up.
inline constexpr std::array<utf8_lead, 256> utf8_leads = [] {
    std::array<utf8_lead, 256> t{};
    for (uint32_t b = 0; b < 256; b++)
        t[b] = utf8_lead_of(uint8_t(b));
    return t;
}();

constexpr bool utf8_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Whether the two bytes at p are a well-formed sequence of two bytes, by
// arithmetic (loops over Greek or Cyrillic test this per character): the
// leads of two bytes are C2..DF, and their second bytes any continuation.
constexpr bool utf8_two_byte_at(const uint8_t *p) { return uint8_t(p[0] - 0xC2) < 0x1E && utf8_continuation(p[1]); }
static_assert([] {
    for (uint32_t b = 0; b < 256; b++) {
        const utf8_lead l = utf8_lead_of(uint8_t(b));
        if ((uint8_t(b - 0xC2) < 0x1E) != (l.length == 2) || (l.length == 2 && (l.second_low != 0x80 || l.second_high != 0xBF)))
            return false;
    }
    return true;
}());

// The sequence at p, of which avail bytes (at least 1) may be read.
// Inlined always: every reading loop's step, where a call would cost more
// than the ASCII answer.
[[gnu::always_inline]] constexpr sequence utf8_sequence_at(const uint8_t *p, size_t avail)
{
    const uint8_t lead = p[0];
    if (lead < 0x80)
        return {lead, 1, true};
    if (avail >= 2 && utf8_two_byte_at(p))
        return {(lead & 0x1Fu) << 6 | (p[1] & 0x3Fu), 2, true};
    const utf8_lead l = utf8_leads[lead];
    if (l.length == 0 || avail < 2 || p[1] < l.second_low || p[1] > l.second_high)
        return {replacement_character, 1, false};
    uint32_t cp = lead & (0x7Fu >> l.length);
    cp = cp << 6 | (p[1] & 0x3Fu);
    for (uint32_t k = 2; k < l.length; k++) {
        if (k >= avail || !utf8_continuation(p[k]))
            return {replacement_character, k, false};
        cp = cp << 6 | (p[k] & 0x3Fu);
    }
    return {cp, l.length, true};
}

// UTF-16 units of either byte order, addressed by bytes.
template <bool BigEndian>
constexpr uint32_t utf16_unit_at(const uint8_t *p)
{
    return BigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

constexpr bool high_surrogate(uint32_t u) { return (u & 0xFC00) == 0xD800; }
constexpr bool low_surrogate(uint32_t u) { return (u & 0xFC00) == 0xDC00; }

// The sequence at p, of which avail bytes (at least 1) may be read: a unit,
// a surrogate pair, or an unpaired surrogate or a last odd byte as U+FFFD.
template <bool BigEndian>
[[gnu::always_inline]] constexpr sequence utf16_sequence_at(const uint8_t *p, size_t avail)
{
    if (avail < 2)
        return {replacement_character, 1, false};
    const uint32_t u = utf16_unit_at<BigEndian>(p);
    if (!high_surrogate(u) && !low_surrogate(u))
        return {u, 2, true};
    if (low_surrogate(u) || avail < 4)
        return {replacement_character, 2, false};
    const uint32_t l = utf16_unit_at<BigEndian>(p + 2);
    if (!low_surrogate(l))
        return {replacement_character, 2, false};
    return {((u & 0x3FF) << 10 | (l & 0x3FF)) + 0x10000, 4, true};
}

}  // namespace ky
