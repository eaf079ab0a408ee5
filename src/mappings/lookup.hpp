// Lookup in a compiled-in mapping table: one or two hash steps and one key
// comparison, no probing.
#pragma once

#include <cstdint>

#include "kytext.h"

namespace ky {

constexpr uint32_t table_hash_basis = 0x01000193;

// The slot that holds c, or -1. The key is compared with the full 32-bit
// codepoint, so nothing above U+FFFF is ever found.
inline int32_t find_slot(const ky_mapping_table &table, uint32_t c)
{
    uint32_t n = table.size;
    uint32_t home = (c ^ table_hash_basis) % n;
    int32_t salt = table.salts[home];
    uint32_t slot = salt < 0 ? uint32_t(-(salt + 1)) : salt > 0 ? (c ^ uint32_t(salt)) % n : home;
    return table.keys[slot] == c && table.values[slot] != 0 ? int32_t(slot) : -1;
}

// A string table's replacement for c, or null.
inline const uint8_t *find_replacement(const ky_mapping_table &table, uint32_t c)
{
    int32_t slot = find_slot(table, c);
    return slot < 0 ? nullptr : table.pool + table.values[slot];
}

inline const uint8_t *fold_of(uint32_t c) { return find_replacement(ky_fold_table, c); }

}  // namespace ky
