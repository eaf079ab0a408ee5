/*
 * Checks the zero-terminated and counted text functions for measuring, reading, writing,
 * transforming and counting after a mapping. Sources sit in heap blocks of their exact size, while
 * outputs are filled with a marker byte or sized to the expected result, so that a read or write
 * beyond the end shows up. Counts for encoded text are in bytes, and counts for codepoint arrays
 * are in elements. The toy mapping and reader in the middle give the counting functions
 * replacements that can be added up by hand. The last test feeds ill-formed text through the same
 * functions, each result giving the size of the next buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_text.hpp"

using kytest::bytes;
using kytest::heap_text;

TEST(Strings, Measuring)
{
    // 'aé€😀': 1 + 2 + 3 + 4 bytes.
    heap_text mixed(kytest::utf8_z("a\u00E9\u20AC\U0001F600"));
    heap_text empty(bytes{0});
    heap_text embedded(bytes{'a', 0, 'b'});
    // No terminator here, so this text may only go to the counted functions; a zero-terminated one
    // would run off the block.
    heap_text ae(kytest::utf8("a\u00E9"));

    EXPECT_EQ(ky_strlen(empty.data(), ky_utf8_read), 0);
    EXPECT_EQ(ky_strlen(mixed.data(), ky_utf8_read), 4);
    EXPECT_EQ(ky_strbytelen(mixed.data(), ky_utf8_read), 10);
    EXPECT_EQ(ky_strbytelen(empty.data(), ky_utf8_read), 0);
    // 'é' begins below the bound and is read whole.
    EXPECT_EQ(ky_strnlen(ae.data(), 2, ky_utf8_read), 2);
    EXPECT_EQ(ky_strnlen(ae.data(), 0, ky_utf8_read), 0);
    // The zero at index 1 ends the text before the bound of 3 does, leaving just 'a'.
    EXPECT_EQ(ky_strnlen(embedded.data(), 3, ky_utf8_read), 1);
    // A count that wraps the address space is an empty text.
    EXPECT_EQ(ky_strnlen(ae.data(), SIZE_MAX, ky_utf8_read), 0);
}

TEST(Strings, ByteLengthsUseTheEncoders)
{
    // In UTF-8 the elements before the 0 take 1 + 4 = 5 bytes; in UTF-16 they take 2 + 4 = 6, the
    // second being a surrogate pair. The 0x62 behind the 0 must not be counted.
    const uint32_t cps[] = {0x61, 0x1F600, 0, 0x62};
    EXPECT_EQ(ky_bytelen(cps, ky_utf8_write), 5);
    EXPECT_EQ(ky_bytelen(cps, ky_utf16le_write), 6);
    EXPECT_EQ(ky_bytenlen(cps, 1, ky_utf8_write), 1);
    EXPECT_EQ(ky_bytenlen(cps, 4, ky_utf8_write), 5);  // stops at the 0 element
    EXPECT_EQ(ky_bytenlen(cps, 0, ky_utf16be_write), 0);
}

TEST(Strings, ReadingStoresTheTerminatorOnlyWhenItIsRead)
{
    heap_text ab(kytest::utf8_z("ab"));
    // The source is the three bytes 'a', 'b', 0. A length of 2 stops short of the zero, so no
    // terminator is stored; a length of 3 takes it in, and it is stored like any other codepoint.
    struct {
        size_t len;  // SIZE_MAX: the zero-terminated form
        std::vector<uint32_t> stored;
    } cases[] = {{SIZE_MAX, {0x61, 0x62, 0}}, {2, {0x61, 0x62}}, {3, {0x61, 0x62, 0}}, {0, {}}};
    for (const auto &c : cases) {
        // At most three elements are stored, so at least two of the five keep the filler.
        std::vector<uint32_t> out(5, 0xCCCCCCCC);
        if (c.len == SIZE_MAX)
            ky_readstr(ab.data(), out.data(), ky_utf8_read);
        else
            EXPECT_EQ(ky_readnstr(ab.data(), c.len, out.data(), ky_utf8_read), 0);
        std::vector<uint32_t> expected = c.stored;
        expected.resize(5, 0xCCCCCCCC);  // canaries: nothing written beyond
        EXPECT_EQ(out, expected) << c.len;
    }
}

TEST(Strings, Writing)
{
    const uint32_t a[] = {0x61, 0};
    const uint32_t abc[] = {0x61, 0x62, 0x63, 0};
    // A count is an upper limit: with 9, writing still ends once the 0 element has been written,
    // giving four bytes. With 2 the limit comes first and no terminator is written.
    struct {
        const uint32_t *cps;
        size_t count;  // SIZE_MAX: the zero-terminated form
        ky_encoder write;
        bytes expected;
    } cases[] = {
        {a, SIZE_MAX, ky_utf16le_write, {0x61, 0, 0, 0}},
        {a, SIZE_MAX, ky_utf8_write, {0x61, 0}},
        {abc, 2, ky_utf8_write, {'a', 'b'}},
        {abc, 9, ky_utf8_write, {'a', 'b', 'c', 0}},
        {abc, 0, ky_utf8_write, {}},
    };
    for (const auto &c : cases) {
        bytes out(12, 0xAA);
        if (c.count == SIZE_MAX)
            EXPECT_EQ(ky_writestr(c.cps, out.data(), c.write), 0);
        else
            EXPECT_EQ(ky_writenstr(c.cps, c.count, out.data(), c.write), 0);
        // The case is const, so the padding is added to a copy. Comparing all 12 bytes checks the
        // text and the untouched tail at once.
        bytes expected = c.expected;
        expected.resize(12, 0xAA);
        EXPECT_EQ(out, expected);
    }
}

TEST(Strings, Transforming)
{
    heap_text e_acute(bytes{0xC3, 0xA9, 0x00});
    bytes out(8, 0xAA);
    ky_transformstr(e_acute.data(), out.data(), ky_utf8_read, ky_utf16be_write);
    EXPECT_EQ(out, (bytes{0x00, 0xE9, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}));

    // The count of 2 covers C3 A9 but not the zero, so one UTF-16 unit is written and the other
    // six bytes keep the filler.
    bytes out2(8, 0xAA);
    ky_transformnstr(e_acute.data(), 2, out2.data(), ky_utf8_read, ky_utf16le_write);
    EXPECT_EQ(out2, (bytes{0xE9, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));

    bytes untouched(4, 0xAA);
    // With a count of 0 neither the null source nor the null destination may be touched.
    ky_transformnstr(nullptr, 0, untouched.data(), ky_utf8_read, ky_utf8_write);
    ky_readnstr(nullptr, 0, nullptr, ky_utf8_read);
    EXPECT_EQ(untouched, bytes(4, 0xAA));
}

TEST(Strings, ReencodingRoundTripsBetweenAllEncodings)
{
    std::u32string text = U"Gr\u00FC\u00DFe \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \U0001F600 \uD55C\uAD6D\uC5B4 z";
    for (const auto &from : kytest::codecs) {
        heap_text src(kytest::encode_z(text, from.write));
        // The length is in codepoints, so it is the same in each encoding, whereas the byte length
        // leaves out the terminator's one or two bytes.
        EXPECT_EQ(ky_strlen(src.data(), from.read), int32_t(text.size())) << from.name;
        EXPECT_EQ(ky_strbytelen(src.data(), from.read), int32_t(src.size() - from.unit)) << from.name;
        for (const auto &to : kytest::codecs) {
            bytes expected = kytest::encode_z(text, to.write);
            // Exactly the expected size, terminator included, so there is no slack to hide an
            // extra unit.
            bytes out(expected.size());
            ky_transformstr(src.data(), out.data(), from.read, to.write);
            EXPECT_EQ(out, expected) << from.name << " to " << to.name;
        }
    }
}

namespace {

// A mapping of its own for the counting functions: 'x' is deleted, 'w'
// becomes 'uu', everything else maps to itself.
const uint8_t *toy_mapping(uint32_t cp)
{
    // Static, because the caller reads the replacement after this function has returned. Null
    // already stands for "unchanged", so a deletion has to return a non-null pointer.
    static const uint8_t empty[] = "", uu[] = "uu";
    return cp == 'x' ? empty : cp == 'w' ? uu : nullptr;
}

// Reads one codepoint, hands back its replacement and returns where the next one starts. The
// context is an int that counts the calls, which lets the test see how far the counting function
// read.
const uint8_t *toy_reader(const uint8_t *src, const uint8_t *limit, ky_decoder read, uint32_t *cp,
                          const uint8_t **replacement, void *context)
{
    ++*static_cast<int *>(context);
    // The limit is handed on: here it must be what the caller asked for.
    EXPECT_TRUE(limit == KY_NO_LIMIT || limit > src);
    // Read into a local because the caller may pass a null cp, while the mapping needs the
    // codepoint either way.
    uint32_t c = 0;
    const uint8_t *next = read(src, &c);
    if (cp)
        *cp = c;
    *replacement = toy_mapping(c);
    return next;
}

}  // namespace

TEST(Strings, CountingAfterAMapping)
{
    // 'a' gives 1, 'w' 2, 'x' 0 and 'b' 1, which makes 4. The first two bytes alone give 1 + 2 =
    // 3.
    heap_text text(kytest::utf8_z("awxb"));
    EXPECT_EQ(ky_strtransformlen(text.data(), ky_utf8_read, toy_mapping, ky_utf8_read), 4);
    EXPECT_EQ(ky_strtransformnlen(text.data(), 2, ky_utf8_read, toy_mapping, ky_utf8_read), 3);
    EXPECT_EQ(ky_strtransformnlen(text.data(), 0, ky_utf8_read, toy_mapping, ky_utf8_read), 0);
    int calls = 0;
    EXPECT_EQ(_ky_strtransformlen(text.data(), ky_utf8_read, toy_reader, ky_utf8_read, &calls), 4);
    EXPECT_EQ(calls, 5);  // four codepoints and the terminator
    calls = 0;
    // Three bytes hold "awx", so 1 + 2 + 0 = 3, and the bound ends the count without a call for
    // the terminator.
    EXPECT_EQ(_ky_strtransformnlen(text.data(), 3, ky_utf8_read, toy_reader, ky_utf8_read, &calls), 3);
    EXPECT_EQ(calls, 3);
}

// Ill-formed text in exactly-sized buffers: the zero-terminated operations
// never read past the terminator, whatever precedes it.
TEST(Strings, ZeroTerminatedOperationsStayInsideIllFormedText)
{
    const bytes utf8_cases[] = {{0xE2, 0x00}, {0xF0, 0x9F, 0x98, 0x00}, {'a', 0xFF, 0x00}, {0xC3, 0x00}};
    for (const bytes &b : utf8_cases) {
        heap_text t(b);
        int32_t n = ky_strlen(t.data(), ky_utf8_read);
        // One element more than the measured length, for the terminator. This relies on ky_strlen
        // and ky_readstr splitting ill-formed bytes into the same number of codepoints.
        std::vector<uint32_t> cps(size_t(n) + 1);
        ky_readstr(t.data(), cps.data(), ky_utf8_read);
        EXPECT_EQ(cps.back(), 0u);
        // The extra 2 bytes hold the UTF-16 zero unit, which ky_bytelen leaves out.
        bytes out(size_t(ky_bytelen(cps.data(), ky_utf16le_write)) + 2);
        ky_transformstr(t.data(), out.data(), ky_utf8_read, ky_utf16le_write);
        // The byte length is that of the source as it stands, ill-formed bytes included: E2 00
        // gives 1.
        EXPECT_EQ(ky_strbytelen(t.data(), ky_utf8_read), int32_t(b.size() - 1));
    }
    // A high surrogate just before the zero unit reads as itself.
    for (const auto &c : kytest::codecs) {
        if (c.unit != 2)
            continue;
        uint8_t unit[2];
        // Written with the codec's own encoder, so that the two bytes are in the order its reader
        // expects.
        c.write(0xD83D, unit);
        heap_text t(bytes{unit[0], unit[1], 0, 0});
        std::vector<uint32_t> cps(2, 0xCC);
        ky_readstr(t.data(), cps.data(), c.read);
        EXPECT_EQ(cps, (std::vector<uint32_t>{0xD83D, 0})) << c.name;
        EXPECT_EQ(ky_strbytelen(t.data(), c.read), 2);
    }
}
