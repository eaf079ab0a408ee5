// Outputs without a capacity, in the interface the text loops write
// through (bounded_output has the same): ascii(s, n) takes n ASCII
// codepoints, bytes(s, n) one character already in the output's encoding,
// codepoint(c) one codepoint, utf8_string(z) a NUL-terminated UTF-8 string
// of whole characters (a mapping's replacement).
//
// measured_output counts what would be written; plain_output writes into
// memory that the caller knows to be large enough (by its scratch bytes
// more than it writes). The loops give ascii()
// at most sixteen codepoints at a time.
#pragma once

#include <cassert>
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

// Scratch is how many bytes past the end of what it writes the output may
// overwrite (and leave as they are): a fast path may then store a whole
// block and keep what it needs of it.
template <class Encoding, size_t Scratch = 0>
struct plain_output {
    static constexpr size_t scratch = Scratch;
    uint8_t *out;

    // Exactly n bytes (at most 16), in at most two overlapping moves of a
    // fixed size: the runs the loops give are short, and a call to memcpy
    // would cost more than the copy.
    void copy(const uint8_t *s, size_t n)
    {
        assert(n <= 16);
        if (n >= 8) {
            uint64_t a, b;
            std::memcpy(&a, s, 8), std::memcpy(&b, s + n - 8, 8);
            std::memcpy(out, &a, 8), std::memcpy(out + n - 8, &b, 8);
        } else if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, s, 4), std::memcpy(&b, s + n - 4, 4);
            std::memcpy(out, &a, 4), std::memcpy(out + n - 4, &b, 4);
        } else {
            for (size_t i = 0; i < n; i++)
                out[i] = s[i];
        }
    }

    void ascii(const uint8_t *s, size_t n)
    {
        if constexpr (Encoding::unit_bytes == 1) {
            copy(s, n);
            out += n;
        } else {
            for (size_t i = 0; i < n; i++)
                out = Encoding::put(s[i], out);
        }
    }
    void bytes(const uint8_t *s, size_t n)
    {
        // One move where the loop knows n (a two-byte character's form),
        // else a byte at a time: a call to memcpy would cost more.
        if (__builtin_constant_p(n)) {
            std::memcpy(out, s, n);
        } else {
            for (size_t i = 0; i < n; i++)
                out[i] = s[i];
        }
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
