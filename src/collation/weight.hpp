// Collation weights from the compiled-in table.
#pragma once

#include <cstdint>

#include "mappings/lookup.hpp"

namespace ky {

// Codepoints without an entry weigh their value plus the slot count, after
// the table's letters from U+013F on, in codepoint order.
constexpr uint32_t unweighed_offset = ducet_table::size;

constexpr int32_t table_weight(uint32_t cp)
{
    if (cp == 0)
        return 0;
    uint16_t weight = find_value<ducet_table>(cp);
    return weight != 0 ? int32_t(weight) : int32_t(cp + unweighed_offset);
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
