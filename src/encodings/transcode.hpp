// Conversion between UTF-8 and UTF-16, codepoint for codepoint, each
// maximal ill-formed subpart read as U+FFFD: producers for run_bounded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ascii_blocks.hpp"
#include "bounded_output.hpp"
#include "encoders.hpp"
#include "sequence.hpp"

namespace ky {

// Bytes of output per byte of input, at most: an ASCII byte (or one
// ill-formed byte's U+FFFD) becomes a unit, longer sequences take no more
// units than bytes; a last odd byte of UTF-16 becomes U+FFFD in UTF-8.
inline constexpr size_t utf8_to_utf16_growth = utf16_length(replacement_character);
inline constexpr size_t utf16_to_utf8_growth = utf8_length(replacement_character);
static_assert(utf16_length(0x10FFFF) <= 4 * utf8_to_utf16_growth && utf8_length(0xFFFF) <= 2 * utf16_to_utf8_growth);

struct utf8_transcoder {
    const uint8_t *pos;
    const uint8_t *end;

    template <class Out>
    [[gnu::always_inline]] void run(const uint8_t *stop, Out &output)
    {
        Out out = output;
        const uint8_t *p = pos;
        while (p < stop) {
            if (*p < 0x80) {
                // ASCII re-encodes unit for unit.
                unsigned k = size_t(stop - p) >= ascii_block ? ascii_prefix16(p) : 1;
                out.ascii(p, k);
                p += k;
                continue;
            }
            const sequence s = utf8_sequence_at(p, size_t(end - p));
            out.codepoint(s.cp);
            p += s.length;
        }
        output = out;
        pos = p;
    }
};

template <bool BigEndian>
struct utf16_transcoder {
    const uint8_t *pos;
    const uint8_t *end;

    template <class Out>
    [[gnu::always_inline]] void run(const uint8_t *stop, Out &output)
    {
        Out out = output;
        const uint8_t *p = pos;
        while (p < stop) {
            const sequence s = utf16_sequence_at<BigEndian>(p, size_t(end - p));
            if (s.cp < 0x80) {
                const uint8_t b = uint8_t(s.cp);
                out.ascii(&b, 1);
            } else {
                out.codepoint(s.cp);
            }
            p += s.length;
        }
        output = out;
        pos = p;
    }
};

}  // namespace ky
