// The library's mappings as types, for code instantiated per mapping: the
// lookup, the ASCII answers known at compile time, and how much longer a
// character's replacement may be than the character.
#pragma once

#include <cstddef>

#include "encodings/encoders.hpp"
#include "lookup.hpp"
#include "unaccent.hpp"

namespace ky {

// The least g such that no replacement in the table takes more than g
// times the UTF-8 bytes of its codepoint.
template <class Table>
constexpr size_t growth_of()
{
    size_t g = 1;
    for (uint32_t i = 0; i < Table::size; i++) {
        if (Table::values[i] == 0)
            continue;
        size_t n = 0;
        while (Table::pool[Table::values[i] + n] != 0)
            n++;
        const size_t k = utf8_length(Table::keys[i]);
        if ((n + k - 1) / k > g)
            g = (n + k - 1) / k;
    }
    return g;
}

struct upper_mapping {
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<upper_table>();
    static constexpr size_t growth = growth_of<upper_table>();
    static constexpr const uint8_t *map(uint32_t c) { return find_replacement<upper_table>(c); }
};

struct lower_mapping {
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<lower_table>();
    static constexpr size_t growth = growth_of<lower_table>();
    static constexpr const uint8_t *map(uint32_t c) { return find_replacement<lower_table>(c); }
};

struct fold_mapping {
    static constexpr std::array<uint8_t, 128> ascii = ascii_fold;
    static constexpr size_t growth = growth_of<fold_table>();
    static constexpr const uint8_t *map(uint32_t c) { return fold_of(c); }
};

// Combining marks lie above ASCII, so ASCII unaccents by the table alone;
// a deleted mark gives nothing.
struct unaccent_mapping {
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<unaccent_table>();
    static constexpr size_t growth = growth_of<unaccent_table>();
    static constexpr const uint8_t *map(uint32_t c) { return unaccent_of(c); }
};

}  // namespace ky
