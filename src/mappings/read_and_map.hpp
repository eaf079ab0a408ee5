// The read-and-map form of a mapping: decode one codepoint and map it.
#pragma once

#include "kytext.h"

namespace ky {

template <const uint8_t *(*Map)(uint32_t)>
inline const uint8_t *read_and_map(const uint8_t *src, ky_decoder read, uint32_t *cp,
                                   const uint8_t **replacement)
{
    uint32_t c = 0;
    const uint8_t *next = read(src, &c);
    *replacement = Map(c);
    if (cp)
        *cp = c;
    return next;
}

}  // namespace ky
