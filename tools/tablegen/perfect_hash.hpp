// The minimal perfect hash of the mapping tables: N keys in N slots, found
// through a per-home-slot salt.
#pragma once

#include <cstdint>
#include <vector>

namespace tablegen {

struct hashed_table {
    std::vector<int16_t> salts;
    std::vector<uint16_t> keys, values;
    int max_salt = 0;
};

inline uint32_t home_slot(uint32_t key, uint32_t n) { return (key ^ 0x01000193u) % n; }

// Places the (key, value) pairs, keys ascending; deterministic.
hashed_table build_perfect_hash(const std::vector<std::pair<uint16_t, uint16_t>> &pairs);

}  // namespace tablegen
