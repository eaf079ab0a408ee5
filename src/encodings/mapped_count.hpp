// Counting the codepoints of a text after a mapping, in the count type the
// caller needs (32 bits for the exported functions, 64 for SQL results).
#pragma once

#include <cstdint>

#include "text_bound.hpp"

namespace ky {

// read_map(pos, limit, &cp, &replacement) reads one codepoint and its
// replacement (null: the codepoint maps to itself; empty: deleted).
template <class Count, class ReadMap>
Count count_mapped(const uint8_t *pos, const uint8_t *limit, ReadMap read_map, ky_decoder mapping_read)
{
    Count n = 0;
    while (below(pos, limit)) {
        uint32_t cp = 0;
        const uint8_t *replacement = nullptr;
        pos = read_map(pos, limit, &cp, &replacement);
        if (cp == 0)
            break;
        if (replacement == nullptr) {
            n++;
            continue;
        }
        for (;;) {
            uint32_t r = 0;
            replacement = mapping_read(replacement, &r);
            if (r == 0)
                break;
            n++;
        }
    }
    return n;
}

// The read-and-map step of a plain mapping.
inline auto decode_and_map(ky_decoder read, ky_mapping mapping)
{
    return [=](const uint8_t *pos, const uint8_t *, uint32_t *cp, const uint8_t **replacement) {
        const uint8_t *next = read(pos, cp);
        *replacement = *cp != 0 ? mapping(*cp) : nullptr;
        return next;
    };
}

}  // namespace ky
