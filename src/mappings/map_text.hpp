// The whole-text mapping loop: reads a text, maps each codepoint and writes
// the result through an output (plain_output.hpp: measuring, plain writing;
// bounded_output.hpp: into a capacity), in the text's own encoding. One
// template serves every mapping, both encodings and both ways with
// ill-formed text: the direct interface reads each maximal ill-formed
// subpart as U+FFFD; a host that must keep stored bytes copies them through.
//
// Fast paths, each giving what the general path gives: with AVX2 (chosen
// at run time), blocks of thirty-two bytes of UTF-8 whose characters all
// keep their length, most of them mapped by table lookups in registers;
// with SSE2, blocks of sixteen such bytes (ASCII moved by arithmetic,
// two-byte characters written at their own places, three-byte ones that
// map to themselves), classified at once; character by character, ASCII
// sixteen bytes at a time, and well-formed two- and three-byte UTF-8
// sequences decoded in place and copied when they map to themselves.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "encodings/ascii_blocks.hpp"
#include "encodings/bounded_output.hpp"
#include "encodings/encoders.hpp"
#include "encodings/sequence.hpp"
#include "encodings/utf8_blocks.hpp"

namespace ky {

// What the loop makes of a maximal ill-formed subpart.
enum class ill_formed { replaced, kept };

template <ill_formed IllFormed>
struct utf8_text {
    using encoding = utf8_encoding;
    static constexpr ill_formed policy = IllFormed;
    static constexpr bool utf8 = true;
};

template <bool BigEndian, ill_formed IllFormed>
struct utf16_text {
    using encoding = utf16_encoding<BigEndian>;
    static constexpr ill_formed policy = IllFormed;
    static constexpr bool utf8 = false;
    static constexpr bool big_endian = BigEndian;
};

// The mapping's ASCII table as a shift, when it is one (the identity but
// for one range of bytes moved by a constant), and whether it is one.
template <class Mapping>
constexpr std::pair<ascii_shift, bool> ascii_shift_of()
{
    int low = -1, high = -1;
    for (int c = 0; c < 128; c++)
        if (Mapping::ascii[c] != c) {
            if (low < 0)
                low = c;
            high = c;
        }
    if (low < 0)
        return {{1, 0, 0}, true};
    const uint8_t delta = uint8_t(Mapping::ascii[low] - low);
    for (int c = 0; c < 128; c++)
        if (Mapping::ascii[c] != uint8_t(c >= low && c <= high ? c + delta : c))
            return {{}, false};
    return {{uint8_t(low), uint8_t(high), delta}, true};
}

// How many bytes of output the direct interface's loop may give per byte
// of UTF-8 text: the mapping's own growth, and U+FFFD for an ill-formed
// single byte.
template <class Mapping>
inline constexpr size_t utf8_growth =
    Mapping::growth > utf8_length(replacement_character) ? Mapping::growth : utf8_length(replacement_character);

// The mapped form of each two-byte character, made at compile time: the
// bytes of the one character it becomes and their count (0: deleted), or
// a count of several_characters where it becomes more than one, which the
// general path writes. A form of at most two bytes holds in its third
// byte the places of the character's own bytes that it leaves out (bit 0:
// the first, bit 1: the second), for the wide blocks; read as a
// little-endian word, a form longer than two bytes has bit 23 (its third
// byte is a continuation byte) or bit 31 (several_characters) set, and
// no other form does.
struct two_byte_form {
    uint8_t bytes[3];
    uint8_t length;
};
inline constexpr uint8_t several_characters = 0xFF;
inline constexpr uint32_t longer_form_bits = 0x80800000u;

template <class Mapping>
inline constexpr auto two_byte_forms = [] {
    std::array<two_byte_form, 0x800> forms{};
    for (uint32_t c = 0x80; c < 0x800; c++) {
        two_byte_form &f = forms[c];
        const int32_t at = Mapping::replacement_at(c);
        if (at < 0) {
            f.length = uint8_t(utf8_put(c, f.bytes) - f.bytes);
            continue;
        }
        const uint8_t *r = Mapping::table::pool + at;
        if (r[0] != 0 && r[utf8_lead_of(r[0]).length] != 0) {
            f.length = several_characters;
            continue;
        }
        for (; r[f.length] != 0; f.length++)
            f.bytes[f.length] = r[f.length];
    }
    for (two_byte_form &f : forms)
        if (f.length <= 2)
            f.bytes[2] = uint8_t(f.length == 0 ? 0b11 : f.length == 1 ? 0b10 : 0);
    return forms;
}();

// Which blocks of 64 codepoints from U+0800 to U+FFFF the mapping leaves
// as they are, a bit each (bit b % 64 of word b / 64 for the block of
// codepoint b * 64), made at compile time from the table's keys (and what
// the mapping deletes beside them): a lookup per codepoint would take
// some compilers past their limit of steps.
template <class Mapping>
inline constexpr auto three_byte_kept = [] {
    std::array<uint64_t, 0x10000 / 64 / 64> bits{};
    for (auto &w : bits)
        w = ~uint64_t(0);
    auto change = [&](uint32_t c) {
        if (c >= 0x800 && c <= 0xFFFF)
            bits[c / 64 / 64] &= ~(uint64_t(1) << (c / 64 % 64));
    };
    using table = typename Mapping::table;
    for (uint32_t i = 0; i < table::size; i++)
        if (table::values[i] != 0)
            change(table::keys[i]);
    if constexpr (requires { Mapping::deleted(0u); })
        for (uint32_t c = 0x800; c <= 0xFFFF; c++)
            if (Mapping::deleted(c))
                change(c);
    return bits;
}();

// Whether the output may be stored to a block at a time: by as many bytes
// past the end of what it keeps.
template <class Out, size_t Bytes>
concept scratch_output = requires { Out::scratch; } && Out::scratch >= Bytes;

// The ASCII run at p, up to stop, mapped; returns where it ends. Blocks of
// sixteen bytes are read wherever the text has them (it ends at end), and
// what of a block lies in the run and below stop is taken.
template <class Mapping, class Out>
[[gnu::always_inline]] inline const uint8_t *map_ascii_run(const uint8_t *p, const uint8_t *stop, const uint8_t *end,
                                                           Out &out)
{
    constexpr auto shift = ascii_shift_of<Mapping>();
    while (p < stop && size_t(end - p) >= ascii_block) {
        unsigned k = ascii_prefix16(p);
        if (size_t(stop - p) < k)
            k = unsigned(stop - p);
        if constexpr (shift.second && scratch_output<Out, ascii_block>) {
            shift16(p, out.out, shift.first);
            out.out += k;
            p += k;
            if (k == ascii_block)
                continue;
            return p;
        }
        uint8_t mapped[ascii_block];
        assert(k <= ascii_block);  // the ASCII prefix of one block
        if constexpr (shift.second) {
            shift16(p, mapped, shift.first);
        } else {
            for (unsigned i = 0; i < k; i++)
                mapped[i] = Mapping::ascii[p[i]];
        }
        if (k == ascii_block) {
            out.ascii(mapped, ascii_block);
            p += ascii_block;
            continue;
        }
        out.ascii(mapped, k);
        return p + k;
    }
    // Near the text's end, words of eight bytes, then single bytes.
    if constexpr (shift.second) {
        while (p < stop && size_t(end - p) >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            unsigned k = ascii_prefix8(w);
            if (size_t(stop - p) < k)
                k = unsigned(stop - p);
            const uint64_t m = shift8(w, shift.first);
            if constexpr (scratch_output<Out, 8>) {
                std::memcpy(out.out, &m, 8);
                out.out += k;
            } else {
                uint8_t mapped[8];
                std::memcpy(mapped, &m, 8);
                out.ascii(mapped, k);
            }
            p += k;
            if (k < 8)
                return p;
        }
    }
    for (; p < stop && *p < 0x80; p++)
        out.ascii(&Mapping::ascii[*p], 1);
    return p;
}

// The mapped form of one well-formed character: its replacement, or the
// character's own bytes.
template <class Mapping, class Out>
[[gnu::always_inline]] inline void map_character(uint32_t c, const uint8_t *p, size_t n, Out &out)
{
    if (const uint8_t *replacement = Mapping::map(c))
        out.utf8_string(replacement);
    else
        out.bytes(p, n);
}

template <class Text, class Mapping, class Out>
void map_ill_formed(const uint8_t *p, size_t n, Out &out)
{
    if constexpr (Text::policy == ill_formed::kept) {
        out.bytes(p, n);
    } else if (const uint8_t *replacement = Mapping::map(replacement_character)) {
        out.utf8_string(replacement);
    } else {
        out.codepoint(replacement_character);
    }
}

// Whether the bytes at p (avail of them) are a well-formed three-byte
// sequence, l being its lead's classification.
inline bool three_byte_at(const uint8_t *p, size_t avail, utf8_lead l)
{
    return l.length == 3 && avail >= 3 && p[1] >= l.second_low && p[1] <= l.second_high && utf8_continuation(p[2]);
}

// map_text character by character, on the output as the caller holds it.
template <class Text, class Mapping, class Out>
[[gnu::always_inline]] inline const uint8_t *map_characters(const uint8_t *p, const uint8_t *stop,
                                                            const uint8_t *end, Out &out)
{
    while (p < stop) {
        const size_t avail = size_t(end - p);
        if constexpr (Text::utf8) {
            const uint8_t b = *p;
            if (b < 0x80) {
                // A lone byte (a space between words of another script) at
                // once; a run by blocks.
                if (avail < 2 || p[1] >= 0x80) {
                    out.ascii(&Mapping::ascii[b], 1);
                    p++;
                    continue;
                }
                p = map_ascii_run<Mapping>(p, stop, end, out);
                continue;
            }
            if (avail >= 2 && utf8_two_byte_at(p)) {
                // A run of them (a word of Greek or Cyrillic) in one loop.
                do {
                    const uint32_t c = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
                    const two_byte_form &form = two_byte_forms<Mapping>[c];
                    if constexpr (scratch_output<Out, sizeof form>) {
                        if (form.length != several_characters) {
                            std::memcpy(out.out, &form, sizeof form);
                            out.out += form.length;
                        } else {
                            map_character<Mapping>(c, p, 2, out);
                        }
                    } else if (form.length == 2)
                        out.bytes(form.bytes, 2);  // most often: the length known here
                    else if (form.length != several_characters)
                        out.bytes(form.bytes, form.length);
                    else
                        map_character<Mapping>(c, p, 2, out);
                    p += 2;
                    // A lone ASCII byte between two of them (a space between
                    // words) stays in the loop too.
                    if (p < stop && size_t(end - p) >= 3 && *p < 0x80 && utf8_two_byte_at(p + 1)) {
                        out.ascii(&Mapping::ascii[*p], 1);
                        p++;
                    }
                } while (p < stop && size_t(end - p) >= 2 && utf8_two_byte_at(p));
                continue;
            }
            const utf8_lead l = utf8_leads[b];
            if (three_byte_at(p, avail, l)) {
                // A run of them (a word of Hangul) in one loop too.
                do {
                    map_character<Mapping>((p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu), p, 3, out);
                    p += 3;
                } while (p < stop && three_byte_at(p, size_t(end - p), utf8_leads[*p]));
                continue;
            }
        } else if (avail >= 2) {
            const uint32_t unit = utf16_unit_at<Text::big_endian>(p);
            if (unit < 0x80) {
                out.ascii(&Mapping::ascii[unit], 1);
                p += 2;
                continue;
            }
        }
        sequence s;
        if constexpr (Text::utf8)
            s = utf8_sequence_at(p, avail);
        else
            s = utf16_sequence_at<Text::big_endian>(p, avail);
        if (s.well_formed)
            map_character<Mapping>(s.cp, p, s.length, out);
        else
            map_ill_formed<Text, Mapping>(p, s.length, out);
        p += s.length;
    }
    return p;
}

// Text of ASCII and two-byte characters mixed (a word of French or of
// Cyrillic, the spaces between them) without a branch on which comes
// next: at each step the ASCII run at p (of 0 to 16 bytes, up to stop)
// stored as a block, then the two-byte character after it as its form.
// Returns where it stopped: at stop, before a character of another kind,
// or where fewer than seventeen bytes of the text are left.
template <class Mapping, class Out>
[[gnu::always_inline]] inline const uint8_t *map_mixed(const uint8_t *p, const uint8_t *stop, const uint8_t *end,
                                                       Out &out)
{
    while (p < stop && size_t(end - p) > ascii_block) {
        unsigned k = ascii_prefix16(p);
        shift16(p, out.out, ascii_shift_of<Mapping>().first);
        if (size_t(stop - p) < k)
            k = unsigned(stop - p);
        out.out += k;
        p += k;
        if (k == ascii_block)
            continue;
        if (p >= stop || !utf8_two_byte_at(p))
            break;
        const uint32_t c = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        const two_byte_form &form = two_byte_forms<Mapping>[c];
        if (form.length != several_characters) {
            std::memcpy(out.out, &form, sizeof form);
            out.out += form.length;
        } else {
            map_character<Mapping>(c, p, 2, out);
        }
        p += 2;
    }
    return p;
}

#if defined(__SSE2__)
// The block v of the n bytes at p (n <= 16, the text's last when fewer)
// mapped at once when all its characters keep their length: the bytes
// mapped, 0 where any does not (or the block is not all ASCII and
// well-formed two- and three-byte sequences), which leaves the block to
// be mapped character by character.
template <class Mapping, class Out>
[[gnu::always_inline]] inline unsigned map_block(const uint8_t *p, __m128i v, unsigned n, Out &out)
{
    const __m128i ascii_mapped = shift16(v, ascii_shift_of<Mapping>().first);
    if (_mm_movemask_epi8(v) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out.out), ascii_mapped);
        out.out += n;
        return n;
    }
    const utf8_block b = classify_utf8(v, n);
    if (b.whole == 0)
        return 0;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out.out), ascii_mapped);
    uint32_t other = 0;
    for (uint32_t m = b.lead2; m != 0; m &= m - 1) {
        const unsigned i = unsigned(__builtin_ctz(m));
        const two_byte_form &f = two_byte_forms<Mapping>[(p[i] & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu)];
        other |= f.length ^ 2u;
        std::memcpy(out.out + i, f.bytes, 2);
    }
    for (uint32_t m = b.lead3; m != 0; m &= m - 1) {
        const unsigned i = unsigned(__builtin_ctz(m));
        const uint32_t block = (p[i] & 0x0Fu) << 6 | (p[i + 1] & 0x3Fu);
        other |= unsigned(~three_byte_kept<Mapping>[block / 64] >> (block % 64)) & 1u;
    }
    if (other != 0)
        return 0;
    out.out += b.whole;
    return b.whole;
}
#endif

#if defined(__SSE2__)
// One block of the n bytes at p (sixteen, or the text's last when fewer):
// mapped at once, or by the loops of mixed and single characters, or
// where a stop inside the text cuts the block, character by character
// up to it. Returns the position after what it mapped.
template <class Text, class Mapping, class Out>
[[gnu::always_inline]] inline const uint8_t *map_block_step(const uint8_t *p, const uint8_t *stop, const uint8_t *end,
                                                            Out &out)
{
    const size_t left = size_t(stop - p);
    unsigned n;
    __m128i v;
    if (left >= ascii_block) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        n = ascii_block;
    } else if (stop == end) {
        v = short_block(p, left);
        n = unsigned(left);
    } else {
        return map_characters<Text, Mapping>(p, stop, end, out);
    }
    const unsigned mapped = map_block<Mapping>(p, v, n, out);
    if (mapped != 0)
        return p + mapped;
    // Characters that change their length (as unaccented Latin letters
    // do) or of other kinds.
    const uint8_t *block_end = p + n;
    p = map_mixed<Mapping>(p, block_end, end, out);
    return map_characters<Text, Mapping>(p, block_end, end, out);
}
#endif

#if defined(KY_X86)
// What the wide blocks know of each lead without a lookup per character,
// by eighths of its codepoints (bits 3 to 5 of the byte after the lead
// choose one: 8 codepoints of a two-byte lead, 512 of a three-byte one),
// a bit each, in entries lead & 0x1F (two-byte) and lead & 0x0F
// (three-byte):
// - kept_even, kept_odd: the eighths whose characters of even (odd)
//   codepoints the mapping leaves as they are (the small letters of
//   Latin Extended-A, which alternate with their capitals, are kept by
//   lower() with the capitals beside them moved);
// - kept_low_even, kept_low_odd, kept_high_even, kept_high_odd: the same
//   of the lower (upper) four codepoints of each eighth, for a mapping
//   that moves no eighth: with no moves to tell, the finer split costs
//   little, and it keeps out of the lookups the letters that share a half
//   of an eighth with one the mapping changes ('н' and 'п' beside 'й',
//   'ı' beside 'ĵ', 'і' beside 'ѐ', which unaccent() keeps and changes);
// - kept3: the eighths of a three-byte lead that the mapping leaves as
//   they are;
// - moved_even, moved_odd: those whose characters of even (odd)
//   codepoints all map to the two bytes their own become when lead_delta
//   is added to the lead and second_delta to the second byte (modulo
//   256), the one such move that most of the lead's halves of eighths
//   share (the letters of an alphabet moved to their capitals, the small
//   letters of Latin Extended-A moved to the capitals beside them).
struct lead_eighths {
    uint8_t kept_even[32], kept_odd[32], moved_even[32], moved_odd[32], lead_delta[32], second_delta[32];
    uint8_t kept_low_even[32], kept_low_odd[32], kept_high_even[32], kept_high_odd[32];
    uint8_t kept3[16];
};

template <class Mapping>
inline constexpr lead_eighths eighths_of = [] {
    lead_eighths t{};
    for (uint32_t lead = 0xC2; lead <= 0xDF; lead++) {
        const uint32_t at = lead & 0x1F;
        // The move of each half of each eighth, its characters of even and
        // of odd codepoints (lead delta << 8 | second delta; 0: kept), or
        // -1 where they move apart or change their length.
        int32_t move[8][2];
        for (uint32_t o = 0; o < 8; o++) {
            move[o][0] = move[o][1] = -2;
            // Whether each four of the eighth is kept, by bit 2 and bit 0
            // of the codepoint; a half is kept where both its fours are.
            bool kept_quarter[4] = {true, true, true, true};
            for (uint32_t k = 0; k < 8; k++) {
                const uint32_t second = 0x80 | o << 3 | k;
                const two_byte_form &f = two_byte_forms<Mapping>[at << 6 | (second & 0x3F)];
                const int32_t m = f.length != 2 ? -1 : int32_t(uint8_t(f.bytes[0] - lead) << 8 | uint8_t(f.bytes[1] - second));
                int32_t &half = move[o][k & 1];
                half = half == -2 || half == m ? m : -1;
                kept_quarter[(k >> 2) << 1 | (k & 1)] &= m == 0;
            }
            t.kept_even[at] |= uint8_t(kept_quarter[0] && kept_quarter[2]) << o;
            t.kept_odd[at] |= uint8_t(kept_quarter[1] && kept_quarter[3]) << o;
            t.kept_low_even[at] |= uint8_t(kept_quarter[0]) << o;
            t.kept_low_odd[at] |= uint8_t(kept_quarter[1]) << o;
            t.kept_high_even[at] |= uint8_t(kept_quarter[2]) << o;
            t.kept_high_odd[at] |= uint8_t(kept_quarter[3]) << o;
        }
        int32_t best = -1, most = 0;
        for (const auto &halves : move)
            for (int32_t m : halves) {
                int32_t count = 0;
                for (const auto &others : move)
                    count += (others[0] == m) + (others[1] == m);
                if (m > 0 && count > most)
                    best = m, most = count;
            }
        if (best < 0)
            continue;
        for (uint32_t o = 0; o < 8; o++) {
            t.moved_even[at] |= uint8_t(move[o][0] == best) << o;
            t.moved_odd[at] |= uint8_t(move[o][1] == best) << o;
        }
        t.lead_delta[at] = uint8_t(best >> 8);
        t.second_delta[at] = uint8_t(best);
    }
    for (uint32_t lead = 0; lead < 16; lead++)
        for (uint32_t o = 0; o < 8; o++)
            t.kept3[lead] |= uint8_t((three_byte_kept<Mapping>[lead] >> 8 * o & 0xFF) == 0xFF) << o;
    return t;
}();

// Whether any lead moves an eighth of its characters (see lead_eighths).
template <class Mapping>
inline constexpr bool eighths_move = [] {
    for (uint32_t at = 0; at < 32; at++)
        if ((eighths_of<Mapping>.moved_even[at] | eighths_of<Mapping>.moved_odd[at]) != 0)
            return true;
    return false;
}();

// A lead table held in a register (see held), or as it is (see held_if).
template <bool Held = true>
[[gnu::always_inline]] KY_AVX2 inline __m256i lead_table(const uint8_t *t)
{
    return held_if<Held>(table32(t));
}

// A table of lead_eighths for the two-byte leads, in two registers: the
// entries of leads 0xC_ (c) and of leads 0xD_ (d).
struct lead_tables {
    __m256i c, d;
};

template <bool Held = true>
[[gnu::always_inline]] KY_AVX2 inline lead_tables lead_tables_of(const uint8_t (&t)[32])
{
    return {lead_table<Held>(t), lead_table<Held>(t + 16)};
}

// The entry of each lead's low four bits (at) in t, of leads 0xC_ or 0xD_
// as the top bit of is_d's byte says.
[[gnu::always_inline]] KY_AVX2 inline __m256i by_lead(const lead_tables &t, __m256i at, __m256i is_d)
{
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(t.c, at), _mm256_shuffle_epi8(t.d, at), is_d);
}

// The 32 bytes of x, each moved to the next place (the first one 0).
[[gnu::always_inline]] KY_AVX2 inline __m256i to_next_byte(__m256i x)
{
    return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 15);
}

// The n bytes at s (n <= 32) to d, in at most two moves of a fixed size
// each way.
[[gnu::always_inline]] inline void copy_short(uint8_t *d, const uint8_t *s, size_t n)
{
    if (n >= 16) {
        std::memcpy(d, s, 16), std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8), std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4), std::memcpy(d + n - 4, s + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; i++)
            d[i] = s[i];
    }
}

// Whether the mapping gives any two-byte character fewer bytes: one of
// one byte (an unaccented letter), or none (a mark it deletes). Its wide
// blocks then take those out of what they stored, in place of leaving
// the block to the loops.
template <class Mapping>
inline constexpr bool two_byte_shrinks = [] {
    for (uint32_t c = 0x80; c < 0x800; c++)
        if (two_byte_forms<Mapping>[c].length < 2)
            return true;
    return false;
}();

// For each set of places in eight bytes (bit i: place i is kept), the byte
// shuffle that moves the kept ones to the front in order, and their count.
struct packing {
    uint8_t order[8];
    uint8_t count;
};
inline constexpr auto packings = [] {
    std::array<packing, 256> t{};
    for (unsigned m = 0; m < t.size(); m++) {
        for (auto &o : t[m].order)
            o = 0x80;
        for (unsigned i = 0; i < 8; i++)
            if (m >> i & 1)
                t[m].order[t[m].count++] = uint8_t(i);
    }
    return t;
}();

// The n bytes at at (n <= 32) without the places set in dropped, moved
// together in place eight at a time; returns where they end. Each eight
// is read before anything is stored over it, and at most 32 bytes from at
// are stored.
[[gnu::always_inline]] KY_AVX2 inline uint8_t *pack_block(uint8_t *at, uint32_t dropped, unsigned n)
{
    const uint32_t kept = ~dropped & uint32_t((uint64_t(1) << n) - 1);
    uint8_t *to = at;
    for (unsigned g = 0; g < wide_block; g += 8) {
        const packing &k = packings[kept >> g & 0xFF];
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at + g));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                         _mm_shuffle_epi8(eight, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(k.order))));
        to += k.count;
    }
    return to;
}

// What map_wide_block needs of the mapping, in registers: the ASCII
// shift's bounds and delta, the lead tables of eighths_of (each entry in
// both halves of its register) and the constants that pick an eighth.
struct wide_mapping_registers {
    __m256i ascii_low, ascii_high, ascii_delta;
    lead_tables even, odd, moved_even, moved_odd, lead, second, low_even, low_odd, high_even, high_odd;
    __m256i kept_e, bit, low_nibble, eighth_bits;
};

// Made once, before a loop, held (see held); or (Held false) for one
// block, where the compiler may take the constants from memory.
template <class Mapping, bool Held = true>
[[gnu::always_inline]] KY_AVX2 inline wide_mapping_registers wide_mapping_registers_of()
{
    constexpr ascii_shift shift = ascii_shift_of<Mapping>().first;
    constexpr const lead_eighths &e = eighths_of<Mapping>;
    return {bytes_of<Held>(uint8_t(shift.low - 1)),
            bytes_of<Held>(uint8_t(shift.high + 1)),
            bytes_of<Held>(shift.delta),
            lead_tables_of<Held>(e.kept_even),
            lead_tables_of<Held>(e.kept_odd),
            lead_tables_of<Held>(e.moved_even),
            lead_tables_of<Held>(e.moved_odd),
            lead_tables_of<Held>(e.lead_delta),
            lead_tables_of<Held>(e.second_delta),
            lead_tables_of<Held>(e.kept_low_even),
            lead_tables_of<Held>(e.kept_low_odd),
            lead_tables_of<Held>(e.kept_high_even),
            lead_tables_of<Held>(e.kept_high_odd),
            lead_table<Held>(e.kept3),
            held_if<Held>(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 1, 2, 4, 8, 16, 32, 64, char(128), 1,
                                           2, 4, 8, 16, 32, 64, char(128), 1, 2, 4, 8, 16, 32, 64, char(128))),
            bytes_of<Held>(0x0F),
            bytes_of<Held>(7)};
}

// Which two-byte codepoints the mapping leaves as they are, a bit each
// (bit c % 64 of word c / 64: a word per lead, a byte per eighth).
template <class Mapping>
inline constexpr auto two_byte_kept = [] {
    std::array<uint64_t, 0x800 / 64> bits{};
    for (uint32_t c = 0x80; c < 0x800; c++) {
        const two_byte_form &f = two_byte_forms<Mapping>[c];
        uint8_t own[2];
        utf8_put(c, own);
        if (f.length == 2 && f.bytes[0] == own[0] && f.bytes[1] == own[1])
            bits[c / 64] |= uint64_t(1) << (c % 64);
    }
    return bits;
}();

// Who maps a wide block: the loop over a text's blocks, or the direct
// mappings' path for a word of one block.
enum class wide_block_use { loop, word };

// The codepoint of the two-byte sequence at p, from one load of its two
// bytes: the lead's low five bits (bits 0 to 4 of the pair) and the
// second byte's low six (bits 8 to 13) put side by side by one multiply.
[[gnu::always_inline]] inline uint32_t two_byte_codepoint_at(const uint8_t *p)
{
    const uint32_t bits = (uint32_t(p[0]) | uint32_t(p[1]) << 8) & 0x3F1Fu;
    return (bits * 0x4001u) >> 8 & 0x7FFu;
}

// Whether the forms' words tell the longer forms by longer_form_bits
// alone, as the blocks' lookups take them to.
template <class Mapping>
inline constexpr bool longer_forms_marked = [] {
    for (const two_byte_form &f : two_byte_forms<Mapping>) {
        const uint32_t word = uint32_t(f.bytes[0]) | uint32_t(f.bytes[1]) << 8 | uint32_t(f.bytes[2]) << 16 |
                              uint32_t(f.length) << 24;
        if (((word & longer_form_bits) != 0) != (f.length > 2))
            return false;
    }
    return true;
}();

// One lookup of map_wide_block's loop: the form of the two-byte character
// at src + i stored over its bytes at out + i, the places it drops (where
// Shortened) added to dropped, and its word to forms.
template <class Mapping, bool Shortened>
[[gnu::always_inline]] inline void look_up_form(const uint8_t *src, uint8_t *out, unsigned i, uint32_t &dropped,
                                                uint32_t &forms)
{
    uint32_t f;
    std::memcpy(&f, &two_byte_forms<Mapping>[two_byte_codepoint_at(src + i)], sizeof f);
    std::memcpy(out + i, &f, 2);
    if constexpr (Shortened)
        dropped |= (f >> 16 & 0xFF) << i;
    forms |= f;
}

// What map_wide_block leaves to its caller: odd, the characters whose
// forms do not keep their length, or are not known to (none: the block is
// mapped), for a word as their leads (bit i: the character that begins at
// byte i). For the loop, where the mapping shortens two-byte characters
// (two_byte_shrinks), dropped holds the places that their shorter forms
// leave out of what was stored, and longer is not 0 where any of the
// others is not such a character (a longer form, a three-byte character
// not known to keep its length).
struct wide_block_mapped {
    uint32_t odd, dropped, longer;
};

// The thirty-two bytes v at src (next: the thirty-two from v's second
// byte), classified as b (b.whole not 0), mapped: stored whole at out,
// where the first b.whole bytes are those bytes mapped, but for the
// characters it returns (see wide_block_mapped). Each lead's eighth tells
// at once whether its character is kept or moved by the lead's move (see
// lead_eighths); only the other characters' forms are looked up (src must
// hold the bytes of v up to b.whole; of a three-byte lead, only those in
// lead3_readable are read). For a word, the two-byte characters left to a
// lookup are first held against the codepoints that the mapping keeps,
// for the leads of the first two of them (a word's alphabet has one or
// two): where an eighth mixes kept characters with others (the small
// Greek letters beside U+03B0, small letters beside capitals), only the
// others are then looked up.
template <class Mapping, wide_block_use Use = wide_block_use::loop>
[[gnu::always_inline]] KY_AVX2 inline wide_block_mapped map_wide_block(const uint8_t *src, __m256i v, __m256i next,
                                                                       const wide_utf8_block &b,
                                                                       const wide_mapping_registers &r, uint8_t *out,
                                                                       uint32_t lead3_readable = ~uint32_t(0))
{
    // (What the mapping does not do, as unaccent() moves neither ASCII
    // nor whole eighths, is not worked out.)
    constexpr ascii_shift shift = ascii_shift_of<Mapping>().first;
    __m256i mapped = v;
    if constexpr (shift.delta != 0) {
        const __m256i in_range =
            _mm256_and_si256(_mm256_cmpgt_epi8(v, r.ascii_low), _mm256_cmpgt_epi8(r.ascii_high, v));
        mapped = _mm256_add_epi8(v, _mm256_and_si256(in_range, r.ascii_delta));
    }
    // Bit 4 of a lead tells 0xC_ from 0xD_, bit 5 two bytes from three:
    // moved to the top of the byte for the blends.
    const __m256i low = _mm256_and_si256(v, r.low_nibble);
    const __m256i d_lead = _mm256_slli_epi16(v, 3), three_lead = _mm256_slli_epi16(v, 2);
    const __m256i eighth = _mm256_shuffle_epi8(r.bit, _mm256_and_si256(_mm256_srli_epi16(next, 3), r.eighth_bits));
    // (Bit 0 of the second byte, a codepoint's parity, to the top.)
    const __m256i odd = _mm256_slli_epi16(next, 7);
    __m256i kept2;
    if constexpr (eighths_move<Mapping>) {
        kept2 = _mm256_blendv_epi8(by_lead(r.even, low, d_lead), by_lead(r.odd, low, d_lead), odd);
    } else {
        // (Bit 2 of the second byte, which four of the eighth, to the top.)
        const __m256i high = _mm256_slli_epi16(next, 5);
        const __m256i low_four =
            _mm256_blendv_epi8(by_lead(r.low_even, low, d_lead), by_lead(r.low_odd, low, d_lead), odd);
        const __m256i high_four =
            _mm256_blendv_epi8(by_lead(r.high_even, low, d_lead), by_lead(r.high_odd, low, d_lead), odd);
        kept2 = _mm256_blendv_epi8(low_four, high_four, high);
    }
    const __m256i kept = _mm256_blendv_epi8(kept2, _mm256_shuffle_epi8(r.kept_e, low), three_lead);
    uint32_t looked_up = byte_mask(_mm256_cmpeq_epi8(_mm256_and_si256(kept, eighth), _mm256_setzero_si256()));
    if constexpr (eighths_move<Mapping>) {
        const __m256i moved = _mm256_and_si256(
            b.lead2_lanes,
            _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_blendv_epi8(by_lead(r.moved_even, low, d_lead),
                                                                  by_lead(r.moved_odd, low, d_lead), odd),
                                               eighth),
                              eighth));
        mapped = _mm256_add_epi8(
            _mm256_add_epi8(mapped, _mm256_and_si256(moved, by_lead(r.lead, low, d_lead))),
            to_next_byte(_mm256_and_si256(moved, by_lead(r.second, low, d_lead))));
        looked_up &= ~byte_mask(moved);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), mapped);
    uint32_t looked_up2 = b.lead2 & looked_up;
    constexpr bool word = Use == wide_block_use::word, shortened = !word && two_byte_shrinks<Mapping>;
    if (word && looked_up2 != 0) {
        // The bit of each two-byte character's codepoint in its eighth's
        // byte of two_byte_kept, for the leads of the first two of them.
        const __m256i at = _mm256_and_si256(_mm256_srli_epi16(next, 3), r.eighth_bits);
        const __m256i bit = _mm256_shuffle_epi8(r.bit, _mm256_and_si256(next, r.eighth_bits));
        for (int leads = 0; leads < 2 && looked_up2 != 0; leads++) {
            const uint8_t lead = src[__builtin_ctz(looked_up2)];
            const __m256i row = _mm256_set1_epi64x(int64_t(two_byte_kept<Mapping>[lead & 0x1F]));
            const __m256i kept_here = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(row, at), bit), bit);
            looked_up2 &= ~byte_mask(_mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(lead))), kept_here));
        }
    }
    wide_block_mapped m{0, 0, 0};
    if constexpr (word) {
        for (uint32_t left = looked_up2; left != 0; left &= left - 1) {
            const unsigned i = unsigned(__builtin_ctz(left));
            const two_byte_form &f = two_byte_forms<Mapping>[two_byte_codepoint_at(src + i)];
            m.odd |= uint32_t(f.length != 2) << i;
            std::memcpy(out + i, f.bytes, 2);
        }
    } else if (looked_up2 != 0) {
        static_assert(longer_forms_marked<Mapping>);
        uint32_t forms = 0;
        // A mapping that moves no eighth (unaccent()) looks up every
        // character of a half that changes one, a few in most blocks: it
        // takes the first three without a branch on how many there are,
        // where there are fewer the first again, and leaves to the loop,
        // whose exit is mispredicted when the count varies from block to
        // block, only the rest. (Where eighths move, most blocks look up
        // none or one, and the extra lookups cost more than they save.)
        constexpr int unbranched_after_first = eighths_move<Mapping> ? 0 : 2;
        const unsigned first = unsigned(__builtin_ctz(looked_up2));
        uint32_t left = looked_up2 & (looked_up2 - 1);
        look_up_form<Mapping, shortened>(src, out, first, m.dropped, forms);
        for (int k = 0; k < unbranched_after_first; k++) {
            // (tzcnt gives 32 where none is left: then the first again.)
            const unsigned t = unsigned(_tzcnt_u32(left));
            look_up_form<Mapping, shortened>(src, out, t ^ ((t ^ first) & (0u - (t >> 5))), m.dropped, forms);
            left &= left - 1;
        }
        for (; left != 0; left &= left - 1)
            look_up_form<Mapping, shortened>(src, out, unsigned(__builtin_ctz(left)), m.dropped, forms);
        m.longer = forms & longer_form_bits;
    }
    for (uint32_t left = b.lead3 & lead3_readable & looked_up; left != 0; left &= left - 1) {
        const unsigned i = unsigned(__builtin_ctz(left));
        const uint32_t block = (src[i] & 0x0Fu) << 6 | (src[i + 1] & 0x3Fu);
        const uint32_t changed = uint32_t(~three_byte_kept<Mapping>[block / 64] >> (block % 64) & 1u);
        if constexpr (word)
            m.odd |= changed << i;
        else
            m.longer |= changed;
    }
    if constexpr (!word)
        m.odd = m.longer | m.dropped;
    return m;
}

// map_wide_block on thirty-two bytes at a time (AVX2), for as long as the
// text has them below stop and one more after, then, where the text ends
// at stop, on its last bytes. A block whose characters keep their length
// is taken as it was stored; one whose two-byte characters lose bytes, as
// its stored bytes moved together; any other (a character of another
// length, anything that is not ASCII and sequences of two and three
// bytes, or ill-formed where ill-formed subparts are replaced) goes by
// the loops of mixed and single characters.
template <class Text, class Mapping, class Out>
KY_AVX2 const uint8_t *map_wide_blocks(const uint8_t *p, const uint8_t *stop, const uint8_t *end, Out &output)
{
    Out out = output;
    const utf8_bounds bounds = held_utf8_bounds();
    const wide_mapping_registers r = wide_mapping_registers_of<Mapping>();
    bool last_taken = false;
    // The leads of three-byte sequences whose second byte lies in the text.
    uint32_t lead3_readable = ~uint32_t(0);
    // Blocks read whole begin below this: 32 bytes below stop, with one
    // more of the text after them (the caller leaves at least that).
    const uint8_t *const whole_below = std::min(stop - (wide_block - 1), end - wide_block);
    for (;;) {
        unsigned n = wide_block;
        __m256i v, next;
        if (__builtin_expect(p < whole_below, 1)) {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
        } else if (p >= stop) {
            // (The loops of mixed and single characters may end a few
            // bytes past stop.)
            break;
        } else {
            // The text's last bytes, where it ends at stop, as a block with
            // zeros after them.
            if (stop != end || last_taken)
                break;
            n = unsigned(end - p);
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(end - wide_block));
            const __m256i above = _mm256_permute2x128_si256(x, x, 0x81);
            v = bytes_down(x, above, wide_block - n);
            next = bytes_down(x, above, wide_block + 1 - n);
            lead3_readable = (uint32_t(1) << (n - 1)) - 1;
            last_taken = true;
        }
        wide_utf8_block b;
        if constexpr (Text::policy == ill_formed::kept)
            b = classify_utf8_copied(v, next, bounds);
        else
            b = classify_utf8(v, next, bounds);
        if (__builtin_expect(b.whole != 0, 1)) {
            const wide_block_mapped m = map_wide_block<Mapping>(p, v, next, b, r, out.out, lead3_readable);
            // (The zeros after the text's last bytes are whole.)
            const unsigned taken = b.whole < n ? b.whole : n;
            if (m.odd == 0) {
                out.out += taken;
                p += taken;
                continue;
            }
            if constexpr (two_byte_shrinks<Mapping>) {
                if (m.longer == 0) {
                    out.out = pack_block(out.out, m.dropped, taken);
                    p += taken;
                    continue;
                }
            }
        }
        // Its characters one kind at a time, as the steps of sixteen would
        // after finding the same.
        const uint8_t *block_end = p + n;
        p = map_mixed<Mapping>(p, block_end, end, out);
        p = map_characters<Text, Mapping>(p, block_end, end, out);
    }
    output = out;
    return p;
}
#endif

// How far past what they keep the block paths store, at most: an output
// with as many bytes of scratch lets map_text take all of them.
#if defined(KY_X86)
inline constexpr size_t block_scratch = wide_block;
#else
inline constexpr size_t block_scratch = ascii_block;
#endif

// Which block paths map_text may take: all that the processor has, or only
// those of the build's baseline (so that tests can hold one to the other).
enum class block_paths { widest, baseline };

// Maps the characters of the text that begin below stop (the text ends at
// end, at or after stop) and returns the position after them. The output
// is worked on as a local copy: so its position stays in a register,
// which the byte stores through it could otherwise alias.
template <class Text, class Mapping, block_paths Paths = block_paths::widest, class Out>
[[gnu::always_inline]] inline const uint8_t *map_text(const uint8_t *p, const uint8_t *stop, const uint8_t *end,
                                                      Out &output)
{
#if defined(__SSE2__)
    if constexpr (Text::utf8 && scratch_output<Out, ascii_block> && ascii_shift_of<Mapping>().second) {
#if defined(KY_X86)
        if constexpr (Paths == block_paths::widest && scratch_output<Out, wide_block>)
            if (size_t(stop - p) >= wide_block && size_t(end - p) > wide_block && cpu_avx2)
                p = map_wide_blocks<Text, Mapping>(p, stop, end, output);
#endif
        // Blocks of sixteen bytes, and the text's last bytes as one made
        // in a register; a stop inside the text leaves its last bytes
        // before it to the character-by-character loop.
        Out out = output;
        while (p < stop)
            p = map_block_step<Text, Mapping>(p, stop, end, out);
        output = out;
        return p;
    }
#endif
    Out out = output;
    p = map_characters<Text, Mapping>(p, stop, end, out);
    output = out;
    return p;
}

// map_text as a producer for run_bounded.
template <class Text, class Mapping>
struct text_mapper {
    const uint8_t *pos;
    const uint8_t *end;

    template <class Out>
    [[gnu::always_inline]] void run(const uint8_t *stop, Out &out)
    {
        pos = map_text<Text, Mapping>(pos, stop, end, out);
    }
};

}  // namespace ky
