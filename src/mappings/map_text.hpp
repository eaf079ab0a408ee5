// The whole-text mapping loop: reads a text, maps each codepoint and writes
// the result through an output (plain_output.hpp: measuring, plain writing;
// bounded_output.hpp: into a capacity), in the text's own encoding. One
// template serves every mapping, both encodings and both ways with
// ill-formed text: the direct interface reads each maximal ill-formed
// subpart as U+FFFD; a host that must keep stored bytes copies them through.
//
// Fast paths, each giving what the general path gives: ASCII sixteen bytes
// at a time (by arithmetic when the mapping moves one range of bytes, as
// case mapping does, else by table), and well-formed two- and three-byte
// UTF-8 sequences decoded in place and copied when they map to themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "encodings/ascii_blocks.hpp"
#include "encodings/bounded_output.hpp"
#include "encodings/sequence.hpp"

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

// The mapping's ASCII table as a shift, when it is one: the identity but
// for one range of bytes moved by a constant. exact is false otherwise.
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
// of UTF-8 text: the mapping's own growth, and U+FFFD (three bytes) for an
// ill-formed single byte.
template <class Mapping>
inline constexpr size_t utf8_growth = Mapping::growth > 3 ? Mapping::growth : 3;

// The ASCII run at p, up to stop, mapped; returns where it ends.
template <class Mapping, class Out>
const uint8_t *map_ascii_run(const uint8_t *p, const uint8_t *stop, Out &out)
{
    constexpr auto shift = ascii_shift_of<Mapping>();
    while (size_t(stop - p) >= ascii_block) {
        const unsigned k = ascii_prefix16(p);
        uint8_t mapped[ascii_block];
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
    for (; p < stop && *p < 0x80; p++)
        out.ascii(&Mapping::ascii[*p], 1);
    return p;
}

// The mapped form of one well-formed character: its replacement, or the
// character's own bytes.
template <class Mapping, class Out>
void map_character(uint32_t c, const uint8_t *p, size_t n, Out &out)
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

// Maps the characters of the text that begin below stop (the text ends at
// end, at or after stop) and returns the position after them.
template <class Text, class Mapping, class Out>
const uint8_t *map_text(const uint8_t *p, const uint8_t *stop, const uint8_t *end, Out &out)
{
    while (p < stop) {
        const size_t avail = size_t(end - p);
        if constexpr (Text::utf8) {
            const uint8_t b = *p;
            if (b < 0x80) {
                p = map_ascii_run<Mapping>(p, stop, out);
                continue;
            }
            const utf8_lead l = utf8_leads[b];
            if (l.length == 2 && avail >= 2 && utf8_continuation(p[1])) {
                map_character<Mapping>((b & 0x1Fu) << 6 | (p[1] & 0x3Fu), p, 2, out);
                p += 2;
                continue;
            }
            if (l.length == 3 && avail >= 3 && p[1] >= l.second_low && p[1] <= l.second_high &&
                utf8_continuation(p[2])) {
                map_character<Mapping>((b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu), p, 3, out);
                p += 3;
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

// map_text as a producer for run_bounded.
template <class Text, class Mapping>
struct text_mapper {
    const uint8_t *pos;
    const uint8_t *end;

    template <class Out>
    void run(const uint8_t *stop, Out &out)
    {
        pos = map_text<Text, Mapping>(pos, stop, end, out);
    }
};

}  // namespace ky
