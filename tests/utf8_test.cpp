/*
 * Checks a UTF-8 writer, reader and validator against byte sequences listed by hand and against a
 * second encoder kept here. The writer and the reader are lenient: surrogates pass through both,
 * and the reader advances by the length its lead byte announces unless a zero byte cuts the
 * sequence short. The validator is strict and answers 0 when the bytes do not start with a
 * well-formed sequence inside the given length. Small tables pin the edge cases, then two
 * exhaustive tests hold the functions to reference_encoding and is_scalar.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_text.hpp"

using kytest::bytes;

namespace {

// A naive encoder written from the definition of UTF-8, independent of the
// library's, that yields the shortest form of a scalar value.
bytes reference_encoding(uint32_t cp)
{
    if (cp < 0x80)
        return {uint8_t(cp)};
    if (cp < 0x800)
        return {uint8_t(0xC0 + cp / 64), uint8_t(0x80 + cp % 64)};
    // Division and remainder by 64 peel off six bits at a time: 0x20AC is 8364, which gives 2, 2
    // and 44, so E2 82 AC. Surrogates are not refused here, so callers that need scalar values
    // must ask is_scalar first.
    if (cp < 0x10000)
        return {uint8_t(0xE0 + cp / 4096), uint8_t(0x80 + cp / 64 % 64), uint8_t(0x80 + cp % 64)};
    // The lead byte is right only up to 0x1FFFFF; the callers stop at 0x10FFFF, where it is F4.
    return {uint8_t(0xF0 + cp / 262144), uint8_t(0x80 + cp / 4096 % 64), uint8_t(0x80 + cp / 64 % 64),
            uint8_t(0x80 + cp % 64)};
}

bool is_scalar(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace

TEST(Utf8, WritesKnownSequences)
{
    struct {
        uint32_t cp;
        bytes expected;
    } cases[] = {
        {0x00, {0x00}},
        {0x41, {0x41}},
        {0xE9, {0xC3, 0xA9}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xD800, {0xED, 0xA0, 0x80}},  // surrogates are written, not refused
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000 | 0x1F600, {0xF4, 0x9F, 0x98, 0x80}},  // only bits 0 to 20 are kept
    };
    for (const auto &c : cases) {
        // The filler shows an overrun: six bytes leave at least two untouched after the longest
        // sequence, so the byte just behind it can be compared.
        uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        uint8_t *end = ky_utf8_write(c.cp, out);
        // The length has to be right before end is used as the limit of a byte range, hence the
        // assertion that stops the test.
        ASSERT_EQ(end - out, ptrdiff_t(c.expected.size())) << std::hex << c.cp;
        EXPECT_EQ(bytes(out, end), c.expected) << std::hex << c.cp;
        EXPECT_EQ(out[c.expected.size()], 0xAA) << "wrote past its sequence";
        // With a null output the writer returns the length itself in the form of a pointer, which
        // lets a caller measure before it allocates.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ky_utf8_write(c.cp, nullptr)), c.expected.size());
    }
}

TEST(Utf8, ValidatorTable)
{
    struct {
        bytes in;
        // Kept apart from the size of in, so that a good sequence can be offered with too few
        // bytes: E2 82 AC gives 3 with three available and 0 with two.
        size_t avail;
        int32_t expected;
    } cases[] = {
        {{0x00}, 1, 1},
        {{0x41}, 0, 0},
        {{0xC0, 0x80}, 2, 0},
        {{0xC2, 0x80}, 2, 2},
        {{0xE0, 0x9F, 0xBF}, 3, 0},
        {{0xED, 0xA0, 0x80}, 3, 0},
        {{0xED, 0x9F, 0xBF}, 3, 3},
        {{0xF0, 0x8F, 0xBF, 0xBF}, 4, 0},
        {{0xF4, 0x90, 0x80, 0x80}, 4, 0},
        {{0xF5, 0x80, 0x80, 0x80}, 4, 0},
        {{0x80}, 1, 0},
        {{0xE2, 0x82}, 2, 0},
        {{0xE2, 0x82, 0xAC}, 3, 3},
        {{0xE2, 0x82, 0xAC}, 2, 0},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 4},
    };
    for (const auto &c : cases) {
        kytest::heap_text t(c.in);
        EXPECT_EQ(ky_utf8_validread(t.data(), c.avail), c.expected);
    }
}

TEST(Utf8, ReadAdvancesByLeadByteAlone)
{
    // With a null codepoint pointer the lead byte decides the advance; the
    // continuation bytes here are arbitrary non-zero bytes.
    struct {
        uint8_t lead;
        int advance;
    } cases[] = {{0x41, 1}, {0x80, 2}, {0xC3, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xFF, 4}};
    for (const auto &c : cases) {
        // Four non-zero bytes cover the longest advance, so the closing zero never shortens a
        // sequence. A stray 0x80 counts as a two-byte lead here.
        uint8_t text[5] = {c.lead, 0x41, 0x41, 0x41, 0};
        EXPECT_EQ(ky_utf8_read(text, nullptr) - text, c.advance) << int(c.lead);
    }
    // The reader decodes a surrogate that the validator table above refuses.
    const uint8_t surrogate[] = {0xED, 0xA0, 0x80, 0};
    uint32_t cp = 0;
    EXPECT_EQ(ky_utf8_read(surrogate, &cp), surrogate + 3);
    EXPECT_EQ(cp, 0xD800u);
}

// If the reader trusted the lead byte here, it would step over the terminator and a loop over the
// text would run on behind it. The bytes before the zero count as one damaged character, read as
// U+FFFD.
TEST(Utf8, SequenceCutShortByZeroByteEndsBeforeIt)
{
    struct {
        bytes in;
        int advance;
    } cases[] = {
        {{0xE2, 0x00}, 1}, {{0xC3, 0x00}, 1}, {{0x80, 0x00}, 1},
        {{0xE2, 0x82, 0x00}, 2}, {{0xF0, 0x00}, 1}, {{0xF0, 0x9F, 0x00}, 2}, {{0xF0, 0x9F, 0x98, 0x00}, 3},
    };
    for (const auto &c : cases) {
        kytest::heap_text t(c.in);
        uint32_t cp = 0;
        EXPECT_EQ(ky_utf8_read(t.data(), &cp) - t.data(), c.advance);
        EXPECT_EQ(cp, 0xFFFDu);
        // Without a codepoint pointer the advance must be the same, or measuring and decoding
        // would disagree about where the text ends.
        EXPECT_EQ(ky_utf8_read(t.data(), nullptr) - t.data(), c.advance);
        // Every zero-terminated operation stays inside the buffer.
        EXPECT_EQ(ky_strlen(t.data(), ky_utf8_read), 1);
        EXPECT_EQ(ky_strbytelen(t.data(), ky_utf8_read), c.advance);
    }
}

TEST(Utf8, EveryCodepointRoundTrips)
{
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        // The fifth byte stays zero and terminates even a four-byte sequence for the reader. For
        // cp 0 the buffer is all zeros, and the reader must still advance by one byte.
        uint8_t buf[5] = {0, 0, 0, 0, 0};
        uint8_t *end = ky_utf8_write(cp, buf);
        bytes ref = reference_encoding(cp);
        ASSERT_EQ(bytes(buf, end), ref) << std::hex << cp;
        // No codepoint of the loop has this value, so a reader that leaves it unwritten is
        // noticed.
        uint32_t back = 0xFFFFFFFF;
        ASSERT_EQ(ky_utf8_read(buf, &back), end) << std::hex << cp;
        ASSERT_EQ(back, cp);
        // Surrogates went through writer and reader just before, yet the validator must give 0 for
        // them.
        ASSERT_EQ(ky_utf8_validread(buf, size_t(end - buf)), is_scalar(cp) ? end - buf : 0) << std::hex << cp;
    }
}

// Every 1-, 2- and 3-byte sequence, and every 4-byte sequence with lead byte
// F0 to F4, is accepted exactly when a prefix of it is the shortest
// encoding of a scalar value, and then with that prefix's length.
TEST(Utf8, ValidatorMatchesDefinitionExhaustively)
{
    // One flag for each possible sequence, indexed by its bytes read as a big-endian number. The
    // four-byte set has room for the lead bytes F0 to F4 only.
    std::vector<bool> valid2(1 << 16), valid3(1 << 24), valid4(5u << 24);
    bool valid1[256] = {};
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        if (!is_scalar(cp))
            continue;
        bytes e = reference_encoding(cp);
        switch (e.size()) {
        case 1: valid1[e[0]] = true; break;
        case 2: valid2[e[0] << 8 | e[1]] = true; break;
        case 3: valid3[e[0] << 16 | e[1] << 8 | e[2]] = true; break;
        // Taking 0xF0 off the lead byte keeps the index inside the set: F0 9F 98 80 becomes
        // 0x009F9880.
        default: valid4[uint32_t(e[0] - 0xF0) << 24 | e[1] << 16 | e[2] << 8 | e[3]] = true; break;
        }
    }
    // At most one of the four tests can succeed, because the lead byte of a shortest encoding
    // fixes its length. Each checks n before it touches the bytes, so nothing behind s[n - 1] is
    // read.
    auto expected = [&](const uint8_t *s, size_t n) -> int32_t {
        if (n >= 1 && valid1[s[0]])
            return 1;
        if (n >= 2 && valid2[s[0] << 8 | s[1]])
            return 2;
        if (n >= 3 && valid3[s[0] << 16 | s[1] << 8 | s[2]])
            return 3;
        // The range check on the lead byte must precede the lookup, since F5 and above would index
        // past the end of valid4.
        if (n >= 4 && s[0] >= 0xF0 && s[0] <= 0xF4 && valid4[uint32_t(s[0] - 0xF0) << 24 | s[1] << 16 | s[2] << 8 | s[3]])
            return 4;
        return 0;
    };
    uint8_t s[4];
    for (uint32_t v = 0; v < (1u << 24); v++) {
        s[0] = uint8_t(v >> 16), s[1] = uint8_t(v >> 8), s[2] = uint8_t(v);
        ASSERT_EQ(ky_utf8_validread(s, 3), expected(s, 3)) << std::hex << v;
        // The shorter lengths do not depend on s[2], so they are checked once for each pair of
        // first bytes instead of 256 times.
        if ((v & 0xFF) == 0) {
            ASSERT_EQ(ky_utf8_validread(s, 2), expected(s, 2)) << std::hex << v;
            ASSERT_EQ(ky_utf8_validread(s, 1), expected(s, 1)) << std::hex << v;
        }
    }
    for (uint32_t v = 0; v < (5u << 24); v++) {
        s[0] = uint8_t(0xF0 + (v >> 24)), s[1] = uint8_t(v >> 16), s[2] = uint8_t(v >> 8), s[3] = uint8_t(v);
        ASSERT_EQ(ky_utf8_validread(s, 4), expected(s, 4)) << std::hex << v;
    }
}
