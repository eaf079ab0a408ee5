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
#include <cstring>
#include <utility>

#include "encodings/ascii_blocks.hpp"
#include "encodings/bounded_output.hpp"
#include "encodings/encoders.hpp"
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
// general path writes.
struct two_byte_form {
    uint8_t bytes[3];
    uint8_t length;
};
inline constexpr uint8_t several_characters = 0xFF;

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
    return forms;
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

// Maps the characters of the text that begin below stop (the text ends at
// end, at or after stop) and returns the position after them. The output
// is worked on as a local copy: so its position stays in a register,
// which the byte stores through it could otherwise alias.
template <class Text, class Mapping, class Out>
[[gnu::always_inline]] inline const uint8_t *map_text(const uint8_t *p, const uint8_t *stop, const uint8_t *end,
                                                      Out &output)
{
    Out out = output;
    while (p < stop) {
        if constexpr (Text::utf8 && scratch_output<Out, ascii_block> && ascii_shift_of<Mapping>().second) {
            // Text of ASCII and two-byte characters mixed (a word of French
            // or of Cyrillic, the spaces between them) without a branch on
            // which comes next: at each step the ASCII run at p (of 0 to
            // 16 bytes) stored as a block, then the two-byte character
            // after it as its form.
            while (size_t(stop - p) > ascii_block) {
                const unsigned k = ascii_prefix16(p);
                shift16(p, out.out, ascii_shift_of<Mapping>().first);
                out.out += k;
                p += k;
                if (k == ascii_block)
                    continue;
                if (!utf8_two_byte_at(p))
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
            if (p >= stop)
                break;
        }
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
