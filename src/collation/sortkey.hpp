// Sort keys: a text's collation weights, each as a unit of two or four
// bytes, big-endian, that memcmp orders as the weights. Units form a prefix
// code (the first byte tells the length), so comparing two keys byte by
// byte compares their weights one by one, a key that is a prefix of
// another has fewer weights, and keys are equal exactly when their weights
// are: the order of collate(), which compares weights codepoint by
// codepoint and puts the text with more codepoints after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "collate.hpp"
#include "encodings/encoders.hpp"
#include "encodings/sequence.hpp"
#include "weight.hpp"

namespace ky {

// A key holds one weight per codepoint: no element spans codepoints.
static_assert(!ducet_weigher::may_contract, "sort keys weigh each codepoint alone");

constexpr uint32_t largest_table_weight = [] {
    uint32_t w = 0;
    for (uint32_t i = 0; i < ducet_table::size; i++)
        w = ducet_table::values[i] > w ? ducet_table::values[i] : w;
    return w;
}();
constexpr uint32_t largest_weight = 0x10FFFF + unweighed_offset > largest_table_weight
                                        ? 0x10FFFF + unweighed_offset
                                        : largest_table_weight;

// The first byte of a four-byte unit of weight w, when weights from limit
// on take four bytes. (Four, not three: keys of even length stay whole
// when SQLite concatenates them as UTF-16 text.)
constexpr uint32_t four_byte_lead(uint32_t limit, uint32_t w) { return (limit >> 8) + ((w - limit) >> 24); }

// Weights below this take two bytes: the largest multiple of 256 that
// leaves the byte 0xFF out of every unit's first place, so that a key
// followed by 0xFF sorts after every key it begins.
constexpr uint32_t two_byte_limit = [] {
    uint32_t limit = 0x10000;
    while (four_byte_lead(limit, largest_weight) > 0xFE)
        limit -= 0x100;
    return limit;
}();
static_assert(largest_table_weight < two_byte_limit, "every weight of the table takes two bytes");
static_assert(four_byte_lead(two_byte_limit, largest_weight) <= 0xFE);

struct key_encoding {
    static constexpr size_t unit_bytes = 1;  // the terminator's length
    static constexpr unsigned length(uint32_t w) { return w < two_byte_limit ? 2 : 4; }
    static uint8_t *put(uint32_t w, uint8_t *d)
    {
        if (w < two_byte_limit) {
            d[0] = uint8_t(w >> 8);
            d[1] = uint8_t(w);
            return d + 2;
        }
        const uint32_t v = w - two_byte_limit;
        d[0] = uint8_t(four_byte_lead(two_byte_limit, w));
        d[1] = uint8_t(v >> 16);
        d[2] = uint8_t(v >> 8);
        d[3] = uint8_t(v);
        return d + 4;
    }
};

// Key bytes per byte of UTF-8 text, at most: an ill-formed byte's U+FFFD,
// an ASCII byte's unit, a longer character's unit, and for case keys each
// fold's units.
constexpr size_t key_growth(bool folded)
{
    size_t g = key_encoding::length(ducet_weight(replacement_character));
    for (uint32_t c = 1; c < 0x80; c++)
        g = key_encoding::length(ducet_weight(c)) > g ? key_encoding::length(ducet_weight(c)) : g;
    g = g < 2 ? 2 : g;  // a character of two bytes or more: at most four per unit
    if (folded)
        for (uint32_t i = 0; i < fold_table::size; i++) {
            if (fold_table::values[i] == 0)
                continue;
            size_t units = 0;
            for (const uint8_t *f = fold_table::pool + fold_table::values[i]; *f != 0;) {
                const sequence s = utf8_sequence_at(f, 4);
                units += key_encoding::length(ducet_weight(s.cp));
                f += s.length;
            }
            const size_t n = utf8_length(fold_table::keys[i]);
            g = (units + n - 1) / n > g ? (units + n - 1) / n : g;
        }
    return g;
}

// Writes the key of what the reader reads, as a producer for run_bounded.
template <class Reader>
struct key_writer : Reader {
    const uint8_t *end;

    key_writer(const Reader &r) : Reader(r), end(r.limit) {}

    template <class Out>
    [[gnu::always_inline]] void run(const uint8_t *stop, Out &output)
    {
        Out out = output;  // in registers, which the key's byte stores could alias
        // The rest of a fold is written with its character.
        while (this->pos < stop || this->pends())
            out.codepoint(uint32_t(ducet_weight(this->next())));
        output = out;
    }
};

}  // namespace ky
