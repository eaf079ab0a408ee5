// Collation weights from the compiled-in table.
#pragma once

#include <cstdint>

#include "mappings/lookup.hpp"

namespace ky {

// Codepoints without an entry weigh their value plus the slot count, after
// the table's letters from U+013F on, in codepoint order.
constexpr uint32_t unweighed_offset = 12238;

inline int32_t ducet_weight(uint32_t cp)
{
    if (cp == 0)
        return 0;
    int32_t slot = find_slot(ky_ducet_table, cp);
    return slot >= 0 ? int32_t(ky_ducet_table.values[slot]) : int32_t(cp + unweighed_offset);
}

}  // namespace ky
