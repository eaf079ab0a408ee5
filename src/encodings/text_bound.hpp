// Positions and bounds of encoded texts.
//
// Bounds are compared as unsigned integers of pointer width: KY_NO_LIMIT is
// not a pointer into any text, and a start plus count may wrap around.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kytext.h"

namespace ky {

inline bool below(const uint8_t *pos, const uint8_t *limit)
{
    return reinterpret_cast<uintptr_t>(pos) < reinterpret_cast<uintptr_t>(limit);
}

// The bound of a text of len bytes at text. A sum that does not lie above
// the start (a count of 0, or one that wraps) gives the start itself: an
// empty text.
inline const uint8_t *bound_of(const uint8_t *text, size_t len)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(text);
    uintptr_t end = start + len;
    return end > start ? reinterpret_cast<const uint8_t *>(end) : text;
}

}  // namespace ky
