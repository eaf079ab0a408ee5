// Lookup in a compiled-in mapping table: one or two hash steps and one key
// comparison, no probing. The library's own lookups know each table's slot
// count at compile time, so the remainders become multiplications. Case
// mappings above the Basic Multilingual Plane, a few scripts' letters, lie
// in small tables of sorted keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "kytext.h"
#include "mappings/generated/ducet_table.hpp"
#include "mappings/generated/fold_table.hpp"
#include "mappings/generated/lower_table.hpp"
#include "mappings/generated/supplementary_case_table.hpp"
#include "mappings/generated/unaccent_table.hpp"
#include "mappings/generated/upper_table.hpp"

namespace ky {

constexpr uint32_t table_hash_basis = 0x01000193;

// The slot that holds c, or -1. The key is compared with the full 32-bit
// codepoint, so nothing above U+FFFF is ever found.
constexpr int32_t slot_in(uint32_t n, const int16_t *salts, const uint16_t *keys, const uint16_t *values,
                          uint32_t c)
{
    uint32_t home = (c ^ table_hash_basis) % n;
    int32_t salt = salts[home];
    uint32_t slot = salt < 0 ? uint32_t(-(salt + 1)) : salt > 0 ? (c ^ uint32_t(salt)) % n : home;
    return keys[slot] == c && values[slot] != 0 ? int32_t(slot) : -1;
}

// Through the exported description of a table.
inline int32_t find_slot(const ky_mapping_table &t, uint32_t c)
{
    return slot_in(t.size, t.salts, t.keys, t.values, c);
}

// Through a generated table itself.
template <class Table>
constexpr int32_t find_slot(uint32_t c)
{
    return slot_in(Table::size, Table::salts, Table::keys, Table::values, c);
}

// An index made at compile time in front of each table: the values of the
// codepoints below U+0800 (ASCII, Latin, Greek, Cyrillic and the other
// two-byte UTF-8 scripts) by direct indexing, and which 256-codepoint
// blocks hold any key at all, so that whole scripts without entries
// (Hangul, the ideographs) are answered without hashing.
template <class Table>
struct table_index {
    static constexpr uint32_t direct_limit = 0x800;

    static constexpr std::array<uint16_t, direct_limit> direct = [] {
        std::array<uint16_t, direct_limit> v{};
        for (uint32_t c = 0; c < direct_limit; c++) {
            int32_t slot = find_slot<Table>(c);
            v[c] = slot < 0 ? 0 : Table::values[slot];
        }
        return v;
    }();

    static constexpr std::array<bool, 256> block_has_key = [] {
        std::array<bool, 256> b{};
        for (uint32_t i = 0; i < Table::size; i++)
            b[Table::keys[i] >> 8] = true;
        return b;
    }();
};

// The value stored for c, or 0 when c is not in the table: the same answer
// as find_slot, faster.
template <class Table>
constexpr uint16_t find_value(uint32_t c)
{
    using index = table_index<Table>;
    if (c < index::direct_limit)
        return index::direct[c];
    if (c > 0xFFFF || !index::block_has_key[c >> 8])
        return 0;
    int32_t slot = find_slot<Table>(c);
    return slot < 0 ? 0 : Table::values[slot];
}

template <class Table>
constexpr const uint8_t *find_replacement(uint32_t c)
{
    uint16_t value = find_value<Table>(c);
    return value == 0 ? nullptr : Table::pool + value;
}

using generated::ducet_table;
using generated::fold_table;
using generated::lower_table;
using generated::unaccent_table;
using generated::upper_table;
using generated::supplementary_fold_table;
using generated::supplementary_lower_table;
using generated::supplementary_upper_table;

// The value stored for c in a supplementary table, or 0: outside the keys'
// range (emoji, ideographs) at once, else by binary search. Kept out of
// line: the lookups of the Basic Multilingual Plane, inlined in every
// reader's loop, stay small.
template <class Table>
[[gnu::noinline]] constexpr uint16_t find_supplementary_value(uint32_t c)
{
    static_assert(Table::size > 0 && Table::keys[0] > 0xFFFF);
    if (c < Table::keys[0] || c > Table::keys[Table::size - 1])
        return 0;
    const uint32_t *key = std::lower_bound(Table::keys, Table::keys + Table::size, c);
    return *key == c ? Table::values[key - Table::keys] : 0;
}

// A case mapping over every plane: the table of the Basic Multilingual
// Plane below U+10000, the supplementary one above.
template <class Table, class Supplementary>
constexpr const uint8_t *find_case_replacement(uint32_t c)
{
    if (c <= 0xFFFF)
        return find_replacement<Table>(c);
    uint16_t value = find_supplementary_value<Supplementary>(c);
    return value == 0 ? nullptr : Supplementary::pool + value;
}

// What a table maps each ASCII codepoint to; the static_assert below holds
// for every table, so that ASCII text maps byte by byte.
// (Compile-time code here works with pool offsets rather than pointers,
// which some compilers cannot compare in constant expressions.)
template <class Table>
constexpr std::array<uint8_t, 128> ascii_map_of()
{
    std::array<uint8_t, 128> map{};
    for (uint32_t c = 0; c < 128; c++) {
        uint16_t v = find_value<Table>(c);
        map[c] = uint8_t(v ? Table::pool[v] : c);
    }
    return map;
}

template <class Table>
constexpr bool ascii_maps_to_ascii()
{
    for (uint32_t c = 0; c < 128; c++) {
        uint16_t v = find_value<Table>(c);
        if (v && (Table::pool[v] >= 0x80 || Table::pool[v + 1] != 0))
            return false;
    }
    return true;
}

static_assert(ascii_maps_to_ascii<upper_table>() && ascii_maps_to_ascii<lower_table>() &&
                  ascii_maps_to_ascii<fold_table>() && ascii_maps_to_ascii<unaccent_table>(),
              "every ASCII replacement is one ASCII codepoint");

inline constexpr std::array<uint8_t, 128> ascii_fold = ascii_map_of<fold_table>();

constexpr const uint8_t *fold_of(uint32_t c) { return find_case_replacement<fold_table, supplementary_fold_table>(c); }

}  // namespace ky
