// The compiled-in tables: their figures, the lookup walk-throughs, and every
// codepoint looked up in every table.
#include <gtest/gtest.h>

#include <set>
#include <unordered_map>

#include "mappings/lookup.hpp"

namespace {

// The expected figures of one table; a change to the table's data has to be matched here.
struct table_case {
    const char *name;
    const ky_mapping_table *table;
    uint32_t size, first_key, last_key;
    size_t by_length[4];  // replacements of 1, 2 and 3 codepoints
    int largest_salt;
};

// Where replacements are strings, the counts by length add up to the size: for "upper", 1155 + 86
// + 16 = 1257. The collation table has no string pool, so its counts stay empty and are not
// checked.
const table_case tables[] = {
    {"upper", &ky_upper_table, 1257, 0x0061, 0xFF5A, {0, 1155, 86, 16}, 175},
    {"lower", &ky_lower_table, 1165, 0x0041, 0xFF3A, {0, 1164, 1, 0}, 144},
    {"fold", &ky_fold_table, 1262, 0x0041, 0xFF3A, {0, 1158, 88, 16}, 152},
    {"unaccent", &ky_unaccent_table, 845, 0x00C0, 0x2ADC, {0, 845, 0, 0}, 365},
    {"collation", &ky_ducet_table, 12238, 0x0021, 0xFFEC, {}, 4560},
};

// The comma expression moves s on before cp is tested, so the terminator ends the loop without
// being counted.
size_t codepoints_in(const uint8_t *s)
{
    size_t n = 0;
    for (uint32_t cp = 0; (s = ky_utf8_read(s, &cp)), cp != 0;)
        n++;
    return n;
}

// Finds the pool's size from the furthest string end, so strings that share bytes count once. A
// 3-byte string at offset 10 puts the end at 10 + 3 + 1 = 14. The start value of 1 accounts for
// the byte at offset 0.
size_t pool_bytes(const ky_mapping_table &t)
{
    size_t end = 1;
    for (uint32_t i = 0; i < t.size; i++) {
        const uint8_t *s = t.pool + t.values[i];
        size_t len = 0;
        while (s[len])
            len++;
        end = std::max(end, size_t(t.values[i]) + len + 1);
    }
    return end;
}

}  // namespace

TEST(Tables, VitalFigures)
{
    size_t total = 0;
    for (const auto &c : tables) {
        const ky_mapping_table &t = *c.table;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(t.size, c.size);
        uint32_t lo = 0xFFFF, hi = 0;
        // Starting from 0 leaves negative salts out of the maximum, such as the -647 in the fold
        // table.
        int largest = 0;
        size_t by_length[4] = {};
        std::set<uint16_t> keys;
        for (uint32_t i = 0; i < t.size; i++) {
            lo = std::min<uint32_t>(lo, t.keys[i]);
            hi = std::max<uint32_t>(hi, t.keys[i]);
            largest = std::max<int>(largest, t.salts[i]);
            keys.insert(t.keys[i]);
            // A value of 0 is what ky::find_value returns for a codepoint without an entry, so no
            // entry may hold it.
            EXPECT_NE(t.values[i], 0) << "every slot holds a real entry";
            if (t.pool) {
                size_t n = codepoints_in(t.pool + t.values[i]);
                // Must stop the test rather than just report, since n indexes an array of four on
                // the next line.
                ASSERT_LE(n, 3u);
                by_length[n]++;
            }
        }
        EXPECT_EQ(keys.size(), t.size) << "one key a slot";
        EXPECT_EQ(lo, c.first_key);
        EXPECT_EQ(hi, c.last_key);
        EXPECT_EQ(largest, c.largest_salt);
        if (t.pool) {
            EXPECT_EQ(t.pool[0], 0) << "offset 0 is no string";
            for (int n = 1; n <= 3; n++)
                EXPECT_EQ(by_length[n], c.by_length[n]) << n << " codepoints";
            total += pool_bytes(t);
        }
        // Six bytes a slot come on top of the pools. The five tables have 16767 slots, or 100602
        // bytes, so the bounds below leave roughly 14400 to 16400 bytes for the pools.
        total += 6 * size_t(t.size);
    }
    // About 116 KB of read-only data in all.
    EXPECT_GT(total, 115000u);
    EXPECT_LT(total, 117000u);
}

TEST(Tables, CollationWeightFigures)
{
    std::set<uint16_t> weights;
    for (uint32_t i = 0; i < ky_ducet_table.size; i++)
        weights.insert(ky_ducet_table.values[i]);
    // Fewer than the 12238 entries, so some codepoints share a weight.
    EXPECT_EQ(weights.size(), 11685u);
    EXPECT_EQ(*weights.begin(), 1);
    EXPECT_EQ(*weights.rbegin(), 12556);
    EXPECT_EQ(ky_ducet_table.pool, nullptr);
}

TEST(Tables, LookupWalkThroughs)
{
    // For 0x0061 the xor gives 0x010001F2, or 16777714, and the remainder by 1257 is 535, the
    // home. With a salt of 0 the slot is the home itself; the negative salt -647 goes with slot
    // 646, which is -salt - 1.
    struct {
        const ky_mapping_table *table;
        uint32_t cp, home;
        int salt;
        int32_t slot;    // the slot the lookup lands on
        uint32_t key;    // the key held there
        bool found;
    } cases[] = {
        {&ky_upper_table, 0x0061, 535, 32, 65, 0x0061, true},
        {&ky_fold_table, 0x0041, 654, -647, 646, 0x0041, true},
        {&ky_fold_table, 0x0061, 686, 0, 686, 0x1E88, false},
        {&ky_fold_table, 0x10041, 566, 0, 566, 0x0216, false},
    };
    for (const auto &c : cases) {
        const ky_mapping_table &t = *c.table;
        EXPECT_EQ((c.cp ^ 0x01000193u) % t.size, c.home);
        EXPECT_EQ(t.salts[c.home], c.salt);
        EXPECT_EQ(t.keys[c.slot], c.key);
        // In the last two rows the slot is taken by another key, so the lookup has to compare keys
        // before it reports a match.
        EXPECT_EQ(ky::find_slot(t, c.cp), c.found ? c.slot : -1) << std::hex << c.cp;
    }
    // U+10400 has a lowercase in Unicode, but this table's keys end at U+FF3A.
    EXPECT_EQ(ky::find_slot(ky_lower_table, 0x10400), -1);
}

// The index in front of each table gives the plain lookup's answer for
// every codepoint.
template <class Table>
void check_index(const ky_mapping_table &t, const char *name)
{
    // Runs two values past U+10FFFF, to cover the edge of the index as well.
    for (uint32_t cp = 0; cp <= 0x110001; cp++) {
        int32_t slot = ky::find_slot(t, cp);
        ASSERT_EQ(ky::find_value<Table>(cp), slot < 0 ? 0 : t.values[slot]) << name << std::hex << cp;
    }
    for (uint32_t cp : {0x1FFFFFu, 0x10041u, 0xFFFFFFFFu})
        ASSERT_EQ(ky::find_value<Table>(cp), 0) << name;
}

TEST(Tables, IndexAgreesWithLookupEverywhere)
{
    // The template argument and the table passed must belong together, as nothing else ties them.
    check_index<ky::upper_table>(ky_upper_table, "upper");
    check_index<ky::lower_table>(ky_lower_table, "lower");
    check_index<ky::fold_table>(ky_fold_table, "fold");
    check_index<ky::unaccent_table>(ky_unaccent_table, "unaccent");
    check_index<ky::ducet_table>(ky_ducet_table, "collation");
}

// Every key is found in its slot and nothing else is found, up to U+10FFFF
// and beyond.
TEST(Tables, EveryCodepointInEveryTable)
{
    for (const auto &c : tables) {
        const ky_mapping_table &t = *c.table;
        // An independent answer built straight from the key array, so the hashing is not checked
        // against itself.
        std::unordered_map<uint32_t, int32_t> slot_of;
        for (uint32_t i = 0; i < t.size; i++)
            slot_of[t.keys[i]] = int32_t(i);
        // ASSERT_EQ returns from the lambda only, so after a mismatch the loops go on to the next
        // codepoint.
        auto check = [&](uint32_t cp) {
            auto it = slot_of.find(cp);
            ASSERT_EQ(ky::find_slot(t, cp), it == slot_of.end() ? -1 : it->second) << c.name << std::hex << cp;
        };
        for (uint32_t cp = 0; cp <= 0x10FFFF; cp++)
            check(cp);
        // 0x110041 has the same low 16 bits as the key 0x0041, so a lookup that cut codepoints to
        // 16 bits could wrongly find it.
        for (uint32_t cp : {0x110000u, 0x110041u, 0x1FFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu})
            check(cp);
    }
}
