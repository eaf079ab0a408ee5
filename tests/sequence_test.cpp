// The sequence classification against the header's decoders on every
// well-formed sequence, and against the definition of maximal subparts
// (the longest prefix of some well-formed sequence) on ill-formed bytes;
// the classification of sixteen bytes at once against it.
#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

#include "encodings/sequence.hpp"
#include "encodings/utf8_blocks.hpp"
#include "kytext.h"

namespace {

bool is_scalar(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Every prefix of every well-formed UTF-8 sequence, packed with its length.
const std::unordered_set<uint64_t> &well_formed_prefixes()
{
    static const std::unordered_set<uint64_t> prefixes = [] {
        std::unordered_set<uint64_t> s;
        for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
            if (!is_scalar(cp))
                continue;
            uint8_t b[4];
            size_t n = size_t(ky_utf8_write(cp, b) - b);
            uint64_t key = 0;
            for (size_t k = 0; k < n; k++) {
                key = key << 8 | b[k];
                s.insert(key << 8 | (k + 1));
            }
        }
        return s;
    }();
    return prefixes;
}

// The maximal subpart's length by the definition: the longest prefix of the
// bytes that begins some well-formed sequence, or one byte.
size_t model_subpart(const uint8_t *p, size_t avail)
{
    size_t best = 1;
    uint64_t key = 0;
    for (size_t k = 0; k < avail && k < 4; k++) {
        key = key << 8 | p[k];
        if (well_formed_prefixes().count(key << 8 | (k + 1)))
            best = k + 1;
        else
            break;
    }
    return best;
}

}  // namespace

TEST(Sequence, Utf8AgreesWithTheDecoderOnEveryScalarValue)
{
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        if (!is_scalar(cp))
            continue;
        uint8_t b[5] = {};
        size_t n = size_t(ky_utf8_write(cp, b) - b);
        ky::sequence s = ky::utf8_sequence_at(b, n);
        uint32_t decoded = 0;
        const uint8_t *end = ky_utf8_read(b, &decoded);
        ASSERT_TRUE(s.well_formed) << std::hex << cp;
        ASSERT_EQ(s.cp, cp);
        ASSERT_EQ(s.length, n);
        ASSERT_EQ(size_t(end - b), n);
        ASSERT_EQ(decoded, cp);
        // Cut short, it is ill-formed and its subpart is what is there.
        for (size_t cut = 1; cut < n; cut++) {
            ky::sequence c = ky::utf8_sequence_at(b, cut);
            ASSERT_FALSE(c.well_formed);
            ASSERT_EQ(c.cp, ky::replacement_character);
            ASSERT_EQ(c.length, cut);
        }
    }
}

TEST(Sequence, Utf8IllFormedBytesTakeTheirMaximalSubpart)
{
    // Every pair and every triple led by a multi-byte lead, with a fourth
    // byte from each class.
    const uint8_t fourths[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xE0, 0xF0, 0xFF};
    for (uint32_t lead = 0; lead < 0x100; lead++)
        for (uint32_t second = 0; second < 0x100; second++)
            for (uint32_t third = lead >= 0xE0 ? 0 : 0xFF; third < 0x100; third++)
                for (uint8_t fourth : fourths) {
                    const uint8_t b[4] = {uint8_t(lead), uint8_t(second), uint8_t(third), fourth};
                    ky::sequence s = ky::utf8_sequence_at(b, 4);
                    if (s.well_formed)
                        continue;
                    ASSERT_EQ(s.length, model_subpart(b, 4)) << std::hex << lead << ' ' << second << ' ' << third;
                    ASSERT_EQ(s.cp, ky::replacement_character);
                }
}

TEST(Sequence, Utf8SubstitutionExample)
{
    // Unicode 12.0, section 3.9: each maximal subpart becomes one U+FFFD.
    const uint8_t text[] = {0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64};
    const std::vector<uint32_t> expected = {0x61, 0xFFFD, 0xFFFD, 0xFFFD, 0x62, 0xFFFD, 0x63, 0xFFFD, 0xFFFD, 0x64};
    std::vector<uint32_t> got;
    for (size_t i = 0; i < sizeof text;) {
        ky::sequence s = ky::utf8_sequence_at(text + i, sizeof text - i);
        got.push_back(s.cp);
        i += s.length;
    }
    EXPECT_EQ(got, expected);
}

TEST(Sequence, Utf16AgreesWithTheDecoderAndIsolatesUnpairedSurrogates)
{
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        if (!is_scalar(cp))
            continue;
        uint8_t le[4], be[4];
        size_t n = size_t(ky_utf16le_write(cp, le) - le);
        ky_utf16be_write(cp, be);
        ky::sequence l = ky::utf16_sequence_at<false>(le, n), b = ky::utf16_sequence_at<true>(be, n);
        uint32_t decoded = 0;
        ky_utf16le_read(le, &decoded);
        ASSERT_TRUE(l.well_formed && b.well_formed);
        ASSERT_EQ(l.cp, cp);
        ASSERT_EQ(b.cp, cp);
        ASSERT_EQ(decoded, cp);
        ASSERT_EQ(l.length, n);
    }
    struct {
        const char *what;
        std::vector<uint8_t> units;  // little-endian
        uint32_t cp, length;
    } cases[] = {
        {"a lone low surrogate", {0x00, 0xDC, 0x41, 0x00}, 0xFFFD, 2},
        {"a high surrogate before a unit that is not low", {0x00, 0xD8, 0x41, 0x00}, 0xFFFD, 2},
        {"a high surrogate before another high", {0x00, 0xD8, 0x00, 0xD8}, 0xFFFD, 2},
        {"a high surrogate at the end", {0x00, 0xD8}, 0xFFFD, 2},
        {"a high surrogate before a last odd byte", {0x00, 0xD8, 0x00}, 0xFFFD, 2},
        {"a last odd byte", {0x41}, 0xFFFD, 1},
        {"a 0 unit", {0x00, 0x00}, 0, 2},
    };
    for (const auto &c : cases) {
        ky::sequence s = ky::utf16_sequence_at<false>(c.units.data(), c.units.size());
        EXPECT_EQ(s.cp, c.cp) << c.what;
        EXPECT_EQ(s.length, c.length) << c.what;
        EXPECT_EQ(s.well_formed, c.cp != 0xFFFD) << c.what;
    }
}

#if defined(__SSE2__)
namespace {

// What classify_utf8 must say of the first n bytes, walked a sequence
// at a time: the leads of the two- and three-byte sequences before the
// first that n cuts (whose bytes so far need not be right: the next
// block takes it), where that one begins, or nothing (whole 0) where a
// four-byte or an ill-formed sequence comes first.
ky::utf8_block classified_one_at_a_time(const uint8_t *p, unsigned n)
{
    ky::utf8_block b{0, 0, 0};
    unsigned at = 0;
    while (at < n) {
        const unsigned length = ky::utf8_lead_of(p[at]).length;
        if ((length == 2 || length == 3) && at + length > n)
            break;
        const ky::sequence s = ky::utf8_sequence_at(p + at, n - at);
        if (!s.well_formed || s.length == 4)
            return ky::utf8_block{0, 0, 0};
        if (s.length == 2)
            b.lead2 |= 1u << at;
        if (s.length == 3)
            b.lead3 |= 1u << at;
        at += s.length;
    }
    if (at == 0)
        return ky::utf8_block{0, 0, 0};
    b.whole = at;
    return b;
}

// Blocks of well-formed pieces of every length with now and then a byte of
// any value, so that every structure near a block's end comes.
template <size_t N>
void random_block(std::mt19937 &rng, uint8_t (&block)[N])
{
    const uint32_t samples[] = {'a', 0x7F, 0x80, 0x7FF, 0x800, 0xFFF, 0x1000, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFF};
    std::fill(std::begin(block), std::end(block), 0);
    size_t length = 0;
    while (length < N - 4) {
        if (rng() % 6 == 0) {
            block[length++] = uint8_t(rng());
            continue;
        }
        const uint32_t cp = rng() % 3 == 0 ? samples[rng() % std::size(samples)] : rng() % 0x11000;
        if (!is_scalar(cp))
            continue;
        length = size_t(ky_utf8_write(cp, block + length) - block);
    }
    for (; length < N; length++)
        block[length] = uint8_t(rng());
}

#if defined(KY_X86)
KY_AVX2 ky::utf8_block classified_wide(const uint8_t *p)
{
    return ky::classify_utf8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1)), ky::held_utf8_bounds());
}
#endif

}  // namespace

TEST(Sequence, Utf8BlocksAgreeWithTheClassificationOneSequenceAtATime)
{
    std::mt19937 rng(1717);
    for (int i = 0; i < 400000; i++) {
        uint8_t block[20];
        random_block(rng, block);
        const unsigned n = 1 + rng() % 16;
        const ky::utf8_block want = classified_one_at_a_time(block, n);
        const ky::utf8_block got = ky::classify_utf8(ky::short_block(block, n), n);
        ASSERT_EQ(got.whole, want.whole) << i;
        if (want.whole != 0) {
            ASSERT_EQ(got.lead2, want.lead2) << i;
            ASSERT_EQ(got.lead3, want.lead3) << i;
        }
        if (n == 16) {
            const ky::utf8_block loaded =
                ky::classify_utf8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block)), 16);
            ASSERT_EQ(loaded.whole, got.whole) << "a loaded block and one made in a register agree";
        }
    }
}

#if defined(KY_X86)
TEST(Sequence, WideUtf8BlocksAgreeWithTheClassificationOneSequenceAtATime)
{
    if (!ky::cpu_avx2)
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(1718);
    for (int i = 0; i < 400000; i++) {
        uint8_t block[33 + 4];
        random_block(rng, block);
        const ky::utf8_block want = classified_one_at_a_time(block, ky::wide_block);
        const ky::utf8_block got = classified_wide(block);
        ASSERT_EQ(got.whole, want.whole) << i;
        if (want.whole != 0) {
            ASSERT_EQ(got.lead2, want.lead2) << i;
            ASSERT_EQ(got.lead3, want.lead3) << i;
        }
    }
}
#endif
#endif
