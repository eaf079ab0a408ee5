// The library's mappings as types, for code instantiated per mapping: the
// lookup, the ASCII answers known at compile time, and how much longer a
// character's replacement may be than the character. replacement_at gives
// the lookup for compile-time code, as an offset into the table's pool (-1:
// the codepoint maps to itself): some compilers cannot compare pointers
// into constant data in constant expressions.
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

template <class Table>
constexpr int32_t replacement_in(uint32_t c)
{
    const uint16_t v = find_value<Table>(c);
    return v != 0 ? int32_t(v) : -1;
}

struct upper_mapping {
    using table = upper_table;
    static constexpr int32_t replacement_at(uint32_t c) { return replacement_in<upper_table>(c); }
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<upper_table>();
    static constexpr size_t growth = growth_of<upper_table>();
    static const uint8_t *map(uint32_t c) { return find_case_replacement<upper_table, supplementary_upper_table>(c); }
};

struct lower_mapping {
    using table = lower_table;
    static constexpr int32_t replacement_at(uint32_t c) { return replacement_in<lower_table>(c); }
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<lower_table>();
    static constexpr size_t growth = growth_of<lower_table>();
    static const uint8_t *map(uint32_t c) { return find_case_replacement<lower_table, supplementary_lower_table>(c); }
};

struct fold_mapping {
    using table = fold_table;
    static constexpr int32_t replacement_at(uint32_t c) { return replacement_in<fold_table>(c); }
    static constexpr std::array<uint8_t, 128> ascii = ascii_fold;
    static constexpr size_t growth = growth_of<fold_table>();
    static const uint8_t *map(uint32_t c) { return fold_of(c); }
};

// Combining marks lie above ASCII, so ASCII unaccents by the table alone;
// a deleted mark gives nothing: the empty string at the pool's start.
static_assert(unaccent_table::pool[0] == 0);
struct unaccent_mapping {
    using table = unaccent_table;
    // What the mapping deletes beside its table.
    static constexpr bool deleted(uint32_t c) { return combining_mark(c); }
    static constexpr int32_t replacement_at(uint32_t c) { return deleted(c) ? 0 : replacement_in<unaccent_table>(c); }
    static constexpr std::array<uint8_t, 128> ascii = ascii_map_of<unaccent_table>();
    static constexpr size_t growth = growth_of<unaccent_table>();
    static const uint8_t *map(uint32_t c) { return unaccent_of(c); }
};

}  // namespace ky
