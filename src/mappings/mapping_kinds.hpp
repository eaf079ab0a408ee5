// The library's mappings as types, for code instantiated per mapping: the
// lookup, and the ASCII answers known at compile time.
#pragma once

#include "lookup.hpp"
#include "unaccent.hpp"

namespace ky {

struct upper_mapping {
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<upper_table>();
    static const uint8_t *map(uint32_t c) { return find_case_replacement<upper_table, supplementary_upper_table>(c); }
};

struct lower_mapping {
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<lower_table>();
    static const uint8_t *map(uint32_t c) { return find_case_replacement<lower_table, supplementary_lower_table>(c); }
};

// Combining marks lie above ASCII, so ASCII unaccents by the table alone.
struct unaccent_mapping {
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<unaccent_table>();
    static const uint8_t *map(uint32_t c) { return ky_tounaccent(c); }
};

}  // namespace ky
