// Output into a caller's buffer of cap bytes, as the direct interface
// writes it: the full result's length is counted whatever fits; only the
// longest prefix of whole characters that fits is written; then a
// terminating 0 (one code unit) when room for it remains. dst may be null
// when cap is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encoders.hpp"
#include "kytext.h"
#include "sequence.hpp"

namespace ky {

// Encoding is a type with put(cp, dst) -> dst after, length(cp) and
// unit_bytes (the terminator's length).
template <class Encoding>
struct bounded_output {
    uint8_t *dst;
    size_t cap;
    size_t length = 0;   // of the complete result
    size_t written = 0;  // bytes written: length until the first character that did not fit

    bounded_output(uint8_t *d, size_t c) : dst(d), cap(c) {}

    void codepoint(uint32_t cp)
    {
        const size_t n = Encoding::length(cp);
        if (written == length && cap - written >= n) {
            Encoding::put(cp, dst + written);
            written += n;
        }
        length += n;
    }
    // Bytes that are whole characters of this encoding already.
    void bytes(const uint8_t *s, size_t n)
    {
        if (written == length && cap - written >= n) {
            std::memcpy(dst + written, s, n);
            written += n;
        }
        length += n;
    }
    // n ASCII codepoints.
    void ascii(const uint8_t *s, size_t n)
    {
        if (written == length && cap - written >= n * Encoding::unit_bytes) {
            if constexpr (Encoding::unit_bytes == 1) {
                std::memcpy(dst + written, s, n);
            } else {
                for (size_t i = 0; i < n; i++)
                    Encoding::put(s[i], dst + written + i * Encoding::unit_bytes);
            }
            written += n * Encoding::unit_bytes;
            length += n * Encoding::unit_bytes;
            return;
        }
        for (size_t i = 0; i < n; i++)
            codepoint(s[i]);
    }
    // A NUL-terminated UTF-8 string of whole characters, one at a time: a
    // replacement of several characters may fit in part.
    void utf8_string(const uint8_t *z)
    {
        if constexpr (Encoding::unit_bytes == 1) {
            for (size_t n; *z != 0; z += n) {
                n = utf8_lead_of(*z).length;
                bytes(z, n);
            }
        } else {
            for (uint32_t c; (z = ky_utf8_read(z, &c)), c != 0;)
                codepoint(c);
        }
    }
    // Writes the terminator if it fits; returns the complete length.
    size_t finish()
    {
        if (cap - written >= Encoding::unit_bytes)
            std::memset(dst + written, 0, Encoding::unit_bytes);
        return length;
    }
};

struct utf8_encoding {
    static constexpr size_t unit_bytes = 1;
    static unsigned length(uint32_t cp) { return utf8_length(cp); }
    static uint8_t *put(uint32_t cp, uint8_t *d) { return utf8_put(cp, d); }
};

template <bool BigEndian>
struct utf16_encoding {
    static constexpr size_t unit_bytes = 2;
    static unsigned length(uint32_t cp) { return utf16_length(cp); }
    static uint8_t *put(uint32_t cp, uint8_t *d) { return utf16_put<BigEndian>(cp, d); }
};

}  // namespace ky
