// Outputs without a capacity, in the interface the text loops write
// through (bounded_output has the same): ascii(s, n) takes n ASCII
// codepoints, bytes(s, n) one character already in the output's encoding,
// codepoint(c) one codepoint, utf8_string(z) a NUL-terminated UTF-8 string
// of whole characters (a mapping's replacement).
//
// measured_output counts what would be written; plain_output writes into
// memory that the caller knows to be large enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kytext.h"

namespace ky {

template <class Encoding>
struct measured_output {
    size_t length = 0;

    void ascii(const uint8_t *, size_t n) { length += n * Encoding::unit_bytes; }
    void bytes(const uint8_t *, size_t n) { length += n; }
    void codepoint(uint32_t cp) { length += Encoding::length(cp); }
    void utf8_string(const uint8_t *z)
    {
        if constexpr (Encoding::unit_bytes == 1) {
            while (*z++)
                length++;
        } else {
            for (uint32_t c; (z = ky_utf8_read(z, &c)), c != 0;)
                length += Encoding::length(c);
        }
    }
};

template <class Encoding>
struct plain_output {
    uint8_t *out;

    void ascii(const uint8_t *s, size_t n)
    {
        if constexpr (Encoding::unit_bytes == 1) {
            std::memcpy(out, s, n);
            out += n;
        } else {
            for (size_t i = 0; i < n; i++)
                out = Encoding::put(s[i], out);
        }
    }
    void bytes(const uint8_t *s, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            out[i] = s[i];
        out += n;
    }
    void codepoint(uint32_t cp) { out = Encoding::put(cp, out); }
    void utf8_string(const uint8_t *z)
    {
        if constexpr (Encoding::unit_bytes == 1) {
            while (*z)
                *out++ = *z++;
        } else {
            for (uint32_t c; (z = ky_utf8_read(z, &c)), c != 0;)
                out = Encoding::put(c, out);
        }
    }
};

}  // namespace ky
