// Collation weights of single codepoints.
#include <gtest/gtest.h>

#include "test_text.hpp"

namespace {

int32_t w(uint32_t cp) { return ky_ducet_weight(cp, nullptr, nullptr); }

}  // namespace

TEST(Weight, TellingRows)
{
    struct {
        uint32_t cp;
        int32_t weight;
    } rows[] = {
        {0, 0}, {0x005F, 28}, {0x002D, 33}, {0x002C, 61}, {0x003B, 88}, {0x037E, 88}, {0x0021, 140},
        {0x002E, 170}, {0x0030, 1699}, {0x0660, 1699}, {0x06F0, 1699}, {0xFF10, 1700}, {0x0039, 1836},
        {0x0061, 1843}, {0x00E1, 1844}, {0x00E4, 1859}, {0xFF41, 1873}, {0x0041, 1885}, {0x00C5, 1899},
        {0x212B, 1899}, {0x00C4, 1901}, {0x0062, 1945}, {0x0042, 1950}, {0x0065, 2053}, {0x00E9, 2054},
        {0x0045, 2081}, {0x0073, 2695}, {0x00DF, 2708}, {0x0053, 2713}, {0x1E9E, 2726}, {0x004B, 2327},
        {0x212A, 2327}, {0x03A9, 3392}, {0x2126, 3392}, {0x007A, 2992}, {0x005A, 3001},
        // Completely ignorable keys weigh 1.
        {0x180A, 1}, {0x1CD3, 1}, {0xFE73, 1},
        // Codepoints without an entry weigh their value plus 12238.
        {0x0020, 12270}, {0xFA05, 12270}, {0x0009, 12247}, {0xF929, 12247}, {0xFA92, 12247},
        {0x4E00, 32206}, {0xAC00, 56270}, {0x0301, 13007}, {0x1F600, 140750}, {0x005E, 0x5E + 12238},
        {0x00A9, 0xA9 + 12238}, {0x1FFFFF, 0x1FFFFF + 12238},
        // Values where that sum would overflow weigh the most.
        {0x7FFFFFFFu - 12238, INT32_MAX}, {0x7FFFFFFFu - 12237, INT32_MAX}, {0xFFFFFFFFu, INT32_MAX},
    };
    for (const auto &r : rows)
        EXPECT_EQ(w(r.cp), r.weight) << std::hex << r.cp;
    int32_t state = -5;
    EXPECT_EQ(ky_ducet_weight('a', &state, &state), 1843);
    EXPECT_EQ(state, -5) << "the weight state is never written";
}

TEST(Weight, LettersOrderAndTies)
{
    const uint32_t ordered[] = {'a', 0x00E1, 0x00E4, 0xFF41, 0x00E6, 'A', 0x00C1, 0x00C4, 'b'};
    for (size_t i = 1; i < std::size(ordered); i++)
        EXPECT_LT(w(ordered[i - 1]), w(ordered[i])) << std::hex << ordered[i];
    EXPECT_EQ(w('3'), w(0x0663));
}

// Where an uppercase key's lowercase form is a single key, the lowercase
// form never weighs more.
TEST(Weight, LowercaseNeverWeighsMoreThanItsUppercase)
{
    int compared = 0;
    for (uint32_t i = 0; i < ky_lower_table.size; i++) {
        uint32_t upper = ky_lower_table.keys[i];
        std::u32string lower = kytest::decode_all(ky_lower_table.pool + ky_lower_table.values[i], ky_utf8_read);
        if (lower.size() != 1 || w(upper) > 12556 || w(uint32_t(lower[0])) > 12556)
            continue;
        // Weights above the table's range are fallbacks, not keys.
        EXPECT_LE(w(uint32_t(lower[0])), w(upper)) << std::hex << upper;
        compared++;
    }
    EXPECT_GT(compared, 900);
}

TEST(Weight, EveryCodepointWeighsPositively)
{
    for (uint32_t cp = 1; cp <= 0x1FFFFF; cp++)
        ASSERT_GT(w(cp), 0) << std::hex << cp;
    // And every value a caller's decoder may give, never below the one before.
    int32_t before = w(0x1FFFFF);
    for (uint64_t cp = 0x200000; cp <= 0xFFFFFFFFu; cp += 0xFFFF) {
        ASSERT_GE(w(uint32_t(cp)), before) << std::hex << cp;
        before = w(uint32_t(cp));
    }
    EXPECT_EQ(w(0xFFFFFFFFu), INT32_MAX);
}
