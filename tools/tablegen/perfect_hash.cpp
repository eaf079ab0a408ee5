/*
 * Builds a hash table with exactly as many slots as keys and no collisions. Keys are grouped by
 * home slot, and each group gets one salt there. A positive salt d puts a key in slot (key ^ d) %
 * n; a negative one names the slot directly. Shared groups are placed first, while many slots are
 * free, and single keys fill what remains. Keys must be distinct, as equal ones collide under
 * every salt.
 */
#include "perfect_hash.hpp"

#include <algorithm>
#include <string>

#include "ucd.hpp"

namespace tablegen {

hashed_table build_perfect_hash(const std::vector<std::pair<uint16_t, uint16_t>> &pairs)
{
    const uint32_t n = uint32_t(pairs.size());
    // With 32768 keys the last slot is stored as -32768, the lowest value of a 16-bit salt.
    if (n == 0 || n > 32768)
        fail("a table must have 1 to 32768 keys, not " + std::to_string(n));
    std::vector<std::vector<uint32_t>> groups(n);  // pair indexes by home slot
    for (uint32_t i = 0; i < n; i++)
        groups[home_slot(pairs[i].first, n)].push_back(i);

    hashed_table t;
    t.salts.assign(n, 0);
    t.keys.assign(n, 0);
    t.values.assign(n, 0);
    std::vector<bool> taken(n);
    auto place = [&](uint32_t slot, uint32_t i) {
        taken[slot] = true;
        t.keys[slot] = pairs[i].first;
        t.values[slot] = pairs[i].second;
    };

    // Groups of two or more: largest first, then by home slot.
    std::vector<uint32_t> order;
    for (uint32_t h = 0; h < n; h++)
        if (groups[h].size() >= 2)
            order.push_back(h);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return groups[a].size() > groups[b].size(); });
    std::vector<uint32_t> slots;
    for (uint32_t h : order) {
        for (uint32_t d = 1;; d++) {
            if (d > 32767)
                fail("no salt up to 32767 places the keys of home slot " + std::to_string(h));
            slots.clear();
            bool fits = true;
            for (uint32_t i : groups[h]) {
                uint32_t s = (pairs[i].first ^ d) % n;
                // Slots chosen for this group are not marked taken until all its keys fit, so they
                // are compared separately.
                if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
                    fits = false;
                    break;
                }
                slots.push_back(s);
            }
            if (!fits)
                continue;
            for (size_t k = 0; k < slots.size(); k++)
                place(slots[k], groups[h][k]);
            t.salts[h] = int16_t(d);
            t.max_salt = std::max(t.max_salt, int(d));
            break;
        }
    }
    // Single keys take the highest free slots, by ascending home slot.
    uint32_t free_slot = n;
    for (uint32_t h = 0; h < n; h++) {
        if (groups[h].size() != 1)
            continue;
        // Ends before slot 0 is passed, because n distinct keys leave one free slot for each
        // single key.
        while (taken[--free_slot]) {
        }
        place(free_slot, groups[h][0]);
        // Slot 5 is stored as -6 and slot 0 as -1, so a direct slot is always negative and 0 means
        // an empty home slot.
        t.salts[h] = int16_t(-int32_t(free_slot) - 1);
    }
    return t;
}

}  // namespace tablegen
