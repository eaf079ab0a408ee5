/*
 * Checks the UTF-16 reader, writer and validator in little-endian, big-endian and host byte order.
 * Every test loops over one table of function pointers, so a case written once runs in each order.
 * Expected results come from literal tables or from reference_units and put, which build the bytes
 * without calling the library, so an error shared by its encoder and decoder still shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_text.hpp"

using kytest::bytes;

namespace {

struct order {
    const char *name;
    ky_decoder read;
    ky_encoder write;
    ky_validator validate;
    bool big;
};

// The first byte of a 16-bit 1 is 0 only where the high byte is stored first. Must stand before
// orders, whose "he" row copies it during initialization.
const bool host_big = [] {
    uint16_t probe = 1;
    return *reinterpret_cast<uint8_t *>(&probe) == 0;
}();

const order orders[] = {
    {"le", ky_utf16le_read, ky_utf16le_write, ky_utf16le_validread, false},
    {"be", ky_utf16be_read, ky_utf16be_write, ky_utf16be_validread, true},
    {"he", ky_utf16he_read, ky_utf16he_write, ky_utf16he_validread, host_big},
};

// Stores the low 16 bits of unit: 0xD83D becomes D8 3D if big, else 3D D8.
void put(uint8_t *p, uint32_t unit, bool big)
{
    p[big ? 0 : 1] = uint8_t(unit >> 8);
    p[big ? 1 : 0] = uint8_t(unit);
}

// The units of a codepoint by the definition of UTF-16, independent of the
// library's encoder.
std::vector<uint32_t> reference_units(uint32_t cp)
{
    if (cp < 0x10000)
        return {cp};
    // For U+1F600 v is 62976: 62976 / 1024 is 61 and the remainder 512, giving 0xD83D and 0xDE00.
    uint32_t v = cp - 0x10000;
    return {0xD800 + v / 1024, 0xDC00 + v % 1024};
}

}  // namespace

TEST(Utf16, WritesKnownSequences)
{
    struct {
        uint32_t cp;
        bytes le, be;
    } cases[] = {
        {0x00E9, {0xE9, 0x00}, {0x00, 0xE9}},
        {0xD800, {0x00, 0xD8}, {0xD8, 0x00}},
        {0x1F600, {0x3D, 0xD8, 0x00, 0xDE}, {0xD8, 0x3D, 0xDE, 0x00}},
        {0x10FFFF, {0xFF, 0xDB, 0xFF, 0xDF}, {0xDB, 0xFF, 0xDF, 0xFF}},
        {0x0000, {0x00, 0x00}, {0x00, 0x00}},
    };
    for (const auto &c : cases) {
        for (const order &o : orders) {
            const bytes &expected = o.big ? c.be : c.le;
            // The 0xAA filler shows a write past the expected end; even the longest output, four
            // bytes, leaves two of them.
            uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
            uint8_t *end = o.write(c.cp, out);
            EXPECT_EQ(bytes(out, end), expected) << o.name << std::hex << c.cp;
            EXPECT_EQ(out[expected.size()], 0xAA) << o.name;
            // Given a null buffer, the writer must return the encoded length as a pointer value.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(o.write(c.cp, nullptr)), expected.size());
        }
    }
}

TEST(Utf16, ReadsAndValidatesTable)
{
    struct {
        bytes le;
        // Only the validator is told this length. The reader gets no bound, so the second row
        // still yields 0x1F600 where the validator, counting 3 bytes, gives 0.
        size_t avail;
        uint32_t cp;
        int advance;
        int32_t valid;
    } cases[] = {
        {{0x3D, 0xD8, 0x00, 0xDE}, 4, 0x1F600, 4, 4},
        {{0x3D, 0xD8, 0x00, 0xDE}, 3, 0x1F600, 4, 0},
        {{0x3D, 0xD8, 0x41, 0x00}, 4, 0x1F441, 4, 0},  // the second unit is not tested
        {{0x00, 0xDC, 0x00, 0x00}, 4, 0xDC00, 2, 0},
        {{0x00, 0x00}, 2, 0, 2, 2},
        {{0x41, 0x00}, 1, 0x41, 2, 0},
        {{0x3D, 0xD8, 0x00, 0x00}, 4, 0xD83D, 2, 0},  // the zero unit ends the text
    };
    for (const auto &c : cases) {
        for (const order &o : orders) {
            bytes in = c.le;
            if (o.big)
                for (size_t i = 0; i + 1 < in.size(); i += 2)
                    std::swap(in[i], in[i + 1]);
            kytest::heap_text t(in);
            uint32_t cp = 0;
            EXPECT_EQ(o.read(t.data(), &cp) - t.data(), c.advance) << o.name;
            EXPECT_EQ(o.read(t.data(), nullptr) - t.data(), c.advance) << o.name;
            EXPECT_EQ(o.validate(t.data(), c.avail), c.valid) << o.name;
            EXPECT_EQ(cp, c.cp) << o.name;
        }
    }
}

TEST(Utf16, EveryCodepointRoundTrips)
{
    for (const order &o : orders) {
        for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
            uint8_t buf[6] = {};
            uint8_t *end = o.write(cp, buf);
            std::vector<uint32_t> units = reference_units(cp);
            uint8_t ref[4];
            for (size_t i = 0; i < units.size(); i++)
                put(ref + 2 * i, units[i], o.big);
            ASSERT_EQ(bytes(buf, end), bytes(ref, ref + 2 * units.size())) << o.name << std::hex << cp;
            bool lone_high = cp >= 0xD800 && cp <= 0xDBFF;
            if (lone_high)
                continue;  // a lone high surrogate joins the unit after it
            // No codepoint has this value, so a reader that leaves back unset cannot pass by
            // chance.
            uint32_t back = 0xFFFFFFFF;
            ASSERT_EQ(o.read(buf, &back), end) << o.name << std::hex << cp;
            ASSERT_EQ(back, cp) << o.name;
        }
    }
}

// Every unit, and every pair that starts with a high surrogate, is accepted
// exactly when it is the encoding of a scalar value.
TEST(Utf16, ValidatorMatchesDefinitionExhaustively)
{
    // A pair's index is 10 bits of high surrogate above the 16 bits of the unit after it, hence 1
    // << 26 entries; U+1F600 sets 0x3DDE00.
    std::vector<bool> single(1 << 16), pair(1 << 26);
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::vector<uint32_t> u = reference_units(cp);
        if (u.size() == 1)
            single[u[0]] = true;
        else
            pair[(u[0] - 0xD800) << 16 | u[1]] = true;
    }
    for (const order &o : orders) {
        uint8_t s[4];
        for (uint32_t u = 0; u < 0x10000; u++) {
            put(s, u, o.big);
            // If u is a high surrogate, this unit would complete a pair, so a validator that looks
            // past its two bytes fails here.
            put(s + 2, 0xDC00, o.big);
            ASSERT_EQ(o.validate(s, 2), single[u] ? 2 : 0) << o.name << std::hex << u;
            ASSERT_EQ(o.validate(s, 1), 0);
        }
        for (uint32_t hi = 0xD800; hi < 0xDC00; hi++) {
            put(s, hi, o.big);
            ASSERT_EQ(o.validate(s, 3), 0);
            for (uint32_t lo = 0; lo < 0x10000; lo++) {
                put(s + 2, lo, o.big);
                ASSERT_EQ(o.validate(s, 4), pair[(hi - 0xD800) << 16 | lo] ? 4 : 0) << o.name << std::hex << hi << lo;
            }
        }
    }
}
