// Collation weights from the compiled-in table.
#pragma once

#include <cstdint>

#include "mappings/lookup.hpp"

namespace ky {

// Codepoints without an entry weigh their value plus the slot count, after
// the table's letters from U+013F on, in codepoint order.
constexpr uint32_t unweighed_offset = ducet_table::size;

// Values too large for that sum (no codepoint is) all weigh the most, so
// that no weight is ever negative.
constexpr uint32_t heaviest_weight = INT32_MAX;

constexpr int32_t table_weight(uint32_t cp)
{
    if (cp == 0)
        return 0;
    uint16_t weight = find_value<ducet_table>(cp);
    if (weight != 0)
        return int32_t(weight);
    return cp > heaviest_weight - unweighed_offset ? int32_t(heaviest_weight) : int32_t(cp + unweighed_offset);
}

// The weights below U+0800 (ASCII and the two-byte range of UTF-8), one
// load each in place of the table's lookup.
inline constexpr uint32_t low_weight_limit = 0x800;
inline constexpr std::array<uint16_t, low_weight_limit> low_weight = [] {
    std::array<uint16_t, low_weight_limit> w{};
    for (uint32_t c = 0; c < low_weight_limit; c++)
        w[c] = uint16_t(table_weight(c));
    return w;
}();
static_assert([] {
    for (uint32_t c = 0; c < low_weight_limit; c++)
        if (low_weight[c] != table_weight(c))
            return false;
    return true;
}(), "every weight below U+0800 fits in 16 bits");

constexpr int32_t ducet_weight(uint32_t cp) { return cp < low_weight_limit ? low_weight[cp] : table_weight(cp); }

}  // namespace ky
