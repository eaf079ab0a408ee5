// Reading texts through the case folding, and unchanged.
#include <gtest/gtest.h>

#include "test_text.hpp"

namespace {

// One delivered codepoint with the place it left the reader at. Two steps in a row with the same
// position mean that the second came from a pending fold and used no bytes of text.
struct step {
    uint32_t cp;
    ptrdiff_t position;  // bytes from the start after the read
};

// Reads until a 0 and returns every codepoint with the position after it.
std::vector<step> read_all(const uint8_t *text, const uint8_t *limit, ky_mapped_read mapped_read)
{
    std::vector<step> out;
    const uint8_t *pos = text, *pending = nullptr;
    // The count bounds the loop, so a reader that never delivers 0 ends in a failed comparison and
    // not in a hang.
    for (int guard = 0; guard < 100; guard++) {
        // The preset is neither 0 nor a value the cases expect, so a read that leaves cp unwritten
        // shows up as a mismatch and cannot pass for the end.
        uint32_t cp = 0xDEAD;
        pos = mapped_read(pos, limit, ky_utf8_read, &cp, &pending);
        out.push_back({cp, pos - text});
        if (cp == 0)
            break;
    }
    EXPECT_EQ(pending, nullptr) << "the end of the text leaves nothing pending";
    return out;
}

}  // namespace

TEST(MappedRead, CaseFoldedReading)
{
    // In the first case the sharp s fills bytes 4 and 5, so both of its s reads report 6. Without
    // a limit the closing 0 is a byte that is read, hence 8 after 7; at a limit the 0 uses nothing
    // and the position stays.
    struct {
        const char *text;
        size_t len;  // 0: zero-terminated
        std::vector<step> expected;
    } cases[] = {
        {"Stra\u00DFe", 0, {{'s', 1}, {'t', 2}, {'r', 3}, {'a', 4}, {'s', 6}, {'s', 6}, {'e', 7}, {0, 8}}},
        {"\u00DF", 2, {{'s', 2}, {'s', 2}, {0, 2}}},  // pending codepoints are delivered at the limit
        {"\u0130", 0, {{'i', 2}, {0x0307, 2}, {0, 3}}},
        {"\u212A", 0, {{'k', 3}, {0, 4}}},
        {"ab", 1, {{'a', 1}, {0, 1}}},
        {"", 0, {{0, 1}}},
    };
    for (const auto &c : cases) {
        // With a length the text gets no terminator, so the limit alone has to stop the reading.
        kytest::heap_text t(c.len ? kytest::utf8(std::string_view(c.text, c.len)) : kytest::utf8_z(c.text));
        const uint8_t *limit = c.len ? t.data() + c.len : KY_NO_LIMIT;
        std::vector<step> got = read_all(t.data(), limit, ky_casefold_mapped_read);
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].cp, c.expected[i].cp) << c.text << " read " << i;
            EXPECT_EQ(got[i].position, c.expected[i].position) << c.text << " read " << i;
        }
    }
}

// A null codepoint pointer moves the position and the pending state exactly
// as a real one does.
TEST(MappedRead, SkippingMovesLikeReading)
{
    kytest::heap_text t(kytest::utf8_z("\u00DFa\uFB03\u0130K"));
    const uint8_t *p1 = t.data(), *p2 = t.data(), *pend1 = nullptr, *pend2 = nullptr;
    // Ten reads are enough: two for the sharp s, one for a, three for the ffi ligature, two for
    // the dotted I, one for K and one for the 0.
    for (int i = 0; i < 12; i++) {
        uint32_t cp = 0xDEAD;
        p1 = ky_casefold_mapped_read(p1, KY_NO_LIMIT, ky_utf8_read, &cp, &pend1);
        p2 = ky_casefold_mapped_read(p2, KY_NO_LIMIT, ky_utf8_read, nullptr, &pend2);
        ASSERT_EQ(p1, p2) << i;
        ASSERT_EQ(pend1, pend2) << i;
        if (cp == 0)
            break;
    }
    // Shows that the loop ended by consuming the terminator and not by running out of turns.
    EXPECT_EQ(p1, t.end());
}

TEST(MappedRead, TextWithoutFoldsReadsAsExactReading)
{
    kytest::heap_text t(kytest::utf8_z("abc \u00E9\u20AC\U0001F600 xyz"));
    const uint8_t *a = t.data(), *b = t.data(), *pa = nullptr, *pb = nullptr;
    for (;;) {
        // Different presets, so that two readers which both fail to write a codepoint do not
        // compare equal.
        uint32_t ca = 1, cb = 2;
        a = ky_casefold_mapped_read(a, KY_NO_LIMIT, ky_utf8_read, &ca, &pa);
        b = ky_exact_mapped_read(b, KY_NO_LIMIT, ky_utf8_read, &cb, &pb);
        ASSERT_EQ(ca, cb);
        ASSERT_EQ(a, b);
        ASSERT_EQ(pa, nullptr);
        if (ca == 0)
            break;
    }
}

TEST(MappedRead, ExactReadingNeverPends)
{
    kytest::heap_text t(kytest::utf8_z("\u00DF"));
    const uint8_t *pending = nullptr;
    uint32_t cp = 0;
    // The folding of this character has two codepoints and would leave one pending; here it comes
    // back whole, two bytes on.
    EXPECT_EQ(ky_exact_mapped_read(t.data(), KY_NO_LIMIT, ky_utf8_read, &cp, &pending), t.data() + 2);
    EXPECT_EQ(cp, 0xDFu);
    EXPECT_EQ(pending, nullptr);
}
