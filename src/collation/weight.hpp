// Collation weights from the compiled-in table.
#pragma once

#include <cstdint>

#include "mappings/lookup.hpp"

namespace ky {

// Codepoints without an entry weigh their value plus the slot count, after
// the table's letters from U+013F on, in codepoint order.
constexpr uint32_t unweighed_offset = 12238;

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

inline constexpr std::array<int32_t, 128> ascii_weight = [] {
    std::array<int32_t, 128> w{};
    for (uint32_t c = 0; c < 128; c++)
        w[c] = table_weight(c);
    return w;
}();

constexpr int32_t ducet_weight(uint32_t cp) { return cp < 128 ? ascii_weight[cp] : table_weight(cp); }

}  // namespace ky
