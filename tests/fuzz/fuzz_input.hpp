// Shared by the fuzz targets: carving texts out of the fuzzer's bytes, and
// a failed invariant that stops the run.
#pragma once

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "test_text.hpp"

namespace fuzz {

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// Reads the input front to back: single bytes for choices, and pieces of
// text.
struct input {
    const uint8_t *data;
    size_t size;

    uint8_t byte()
    {
        if (size == 0)
            return 0;
        size--;
        return *data++;
    }
    // Up to the next 0xFF byte (the separator), or the rest.
    kytest::bytes piece()
    {
        kytest::bytes out;
        while (size > 0) {
            uint8_t b = byte();
            if (b == 0xFF)
                break;
            out.push_back(b);
        }
        return out;
    }
    const kytest::codec &codec() { return kytest::codecs[byte() % 4]; }
};

// The bytes as a zero-terminated text of the codec: UTF-16 text is made of
// whole units, so an odd last byte is completed with a zero byte first.
inline kytest::bytes terminated(kytest::bytes b, const kytest::codec &c)
{
    if (b.size() % c.unit)
        b.push_back(0);
    b.resize(b.size() + c.unit, 0);
    return b;
}

// The longest prefix of the bytes that a bounded text may be: it ends on a
// sequence boundary, and no sequence in it wants bytes past its end (the
// bounded forms read a sequence that begins below the bound whole).
inline kytest::bytes aligned(const kytest::bytes &b, const kytest::codec &c)
{
    uint8_t probe[4];
    c.write(0xAB00, probe);  // which byte of a UTF-16 unit is its high byte
    const size_t high_at = probe[0] == 0xAB ? 0 : 1;
    size_t p = 0;
    while (p < b.size()) {
        size_t left = b.size() - p, wanted;
        uint8_t lead = b[p];
        if (c.unit == 1) {
            wanted = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        } else {
            if (left < 2)
                break;
            uint8_t high = b[p + high_at];
            wanted = high >= 0xD8 && high <= 0xDB ? 4 : 2;
        }
        if (wanted > left)
            break;
        p = size_t(c.read(b.data() + p, nullptr) - b.data());
    }
    return kytest::bytes(b.begin(), b.begin() + std::min(p, b.size()));
}

}  // namespace fuzz
