// Case mapping and unaccent on single codepoints and whole texts.
#include <gtest/gtest.h>

#include "mappings/unaccent.hpp"
#include "test_text.hpp"

namespace {

// A replacement as codepoints; "-" for null.
std::u32string as_codepoints(const uint8_t *replacement)
{
    // Null says that a codepoint has no mapping, and it must stay distinct from an empty
    // replacement: U+0041 unaccents to "-" here, while U+0345 unaccents to an empty string.
    if (replacement == nullptr)
        return U"-";
    return kytest::decode_all(replacement, ky_utf8_read);
}

}  // namespace

TEST(CaseMap, TellingRows)
{
    // An expected "-" stands for a null result, not for a hyphen. Other entries are whole
    // replacements, so U+00DF expects two codepoints in upper and fold, and U+01C5, which is
    // neither capital nor small, maps in both directions.
    struct {
        uint32_t cp;
        std::u32string upper, lower, fold, unaccent;
    } rows[] = {
        {0x0041, U"-", U"a", U"a", U"-"},
        {0x0061, U"A", U"-", U"-", U"-"},
        {0x00C0, U"-", U"\u00E0", U"\u00E0", U"A"},
        {0x00DF, U"SS", U"-", U"ss", U"-"},
        {0x0130, U"-", U"i\u0307", U"i\u0307", U"I"},
        {0x0131, U"I", U"-", U"-", U"-"},
        {0x0149, U"\u02BCN", U"-", U"\u02BCn", U"-"},
        {0x01C5, U"\u01C4", U"\u01C6", U"\u01C6", U"-"},
        {0x0345, U"\u0399", U"-", U"\u03B9", U""},
        {0x0390, U"\u0399\u0308\u0301", U"-", U"\u03B9\u0308\u0301", U"\u03B9"},
        {0x03A3, U"-", U"\u03C3", U"\u03C3", U"-"},
        {0x03C2, U"\u03A3", U"-", U"\u03C3", U"-"},
        {0x10D0, U"\u1C90", U"-", U"-", U"-"},
        {0x1E9E, U"-", U"\u00DF", U"ss", U"-"},
        {0x1F88, U"\u1F08\u0399", U"\u1F80", U"\u1F00\u03B9", U"\u0391"},
        {0x212A, U"-", U"k", U"k", U"-"},
        {0x212B, U"-", U"\u00E5", U"\u00E5", U"A"},
        {0xFB03, U"FFI", U"-", U"ffi", U"-"},
        {0x00C6, U"-", U"\u00E6", U"\u00E6", U"-"},
        {0x01FE, U"-", U"\u01FF", U"\u01FF", U"O"},
        // Beyond the rows: stroke letters, symbols as bases, and the BMP limit.
        {0x0141, U"-", U"\u0142", U"\u0142", U"L"},
        {0x00F8, U"\u00D8", U"-", U"-", U"o"},
        {0x226E, U"-", U"-", U"-", U"<"},
        {0x1FEE, U"-", U"-", U"-", U"\u00A8"},
        {0x01E2, U"-", U"\u01E3", U"\u01E3", U"-"},
        {0x0301, U"-", U"-", U"-", U""},
        // Above U+FFFF, from the supplementary table: Deseret, Osage, Adlam.
        {0x10428, U"\U00010400", U"-", U"-", U"-"},
        {0x10400, U"-", U"\U00010428", U"\U00010428", U"-"},
        {0x104B0, U"-", U"\U000104D8", U"\U000104D8", U"-"},
        {0x1E943, U"\U0001E921", U"-", U"-", U"-"},
        {0x1E921, U"-", U"\U0001E943", U"\U0001E943", U"-"},
        {0x1E944, U"-", U"-", U"-", U"-"},
        {0x1F600, U"-", U"-", U"-", U"-"},
        {0, U"-", U"-", U"-", U"-"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(as_codepoints(ky_toupper(r.cp)), r.upper) << std::hex << r.cp;
        EXPECT_EQ(as_codepoints(ky_tolower(r.cp)), r.lower) << std::hex << r.cp;
        EXPECT_EQ(as_codepoints(ky_tofold(r.cp)), r.fold) << std::hex << r.cp;
        EXPECT_EQ(as_codepoints(ky_tounaccent(r.cp)), r.unaccent) << std::hex << r.cp;
    }
}

// Swept over the whole Basic Multilingual Plane: no mapping returns a copy
// of its codepoint, the read-and-map forms agree with the plain forms, and
// replacements are short.
TEST(CaseMap, InvariantsOverEveryCodepoint)
{
    using reader = const uint8_t *(*)(const uint8_t *, const uint8_t *, ky_decoder, uint32_t *,
                                      const uint8_t **, void *);
    struct {
        ky_mapping map;
        reader read_map;
    } forms[] = {{ky_toupper, _ky_toupper}, {ky_tolower, _ky_tolower}, {ky_tofold, _ky_tofold},
                 {ky_tounaccent, _ky_tounaccent}};
    for (uint32_t cp = 1; cp <= 0x10FFFF; cp++) {
        // The reads below run with KY_NO_LIMIT, so only the zero fill ends the text: at most four
        // bytes of codepoint and one of 'x' leave at least three zeros.
        uint8_t text[8] = {};
        uint8_t *end = ky_utf8_write(cp, text);
        end = ky_utf8_write('x', end);  // not at the end, so no final sigma
        for (const auto &f : forms) {
            const uint8_t *r = f.map(cp);
            if (r != nullptr) {
                ASSERT_NE(as_codepoints(r), std::u32string(1, char32_t(cp))) << std::hex << cp;
                // The limit is in bytes without the terminator. The uppercase of U+0390 reaches it
                // exactly, with three codepoints of two bytes each.
                ASSERT_LE(std::strlen(reinterpret_cast<const char *>(r)), 6u);
                // Unaccenting has no replacements above U+FFFF, while the three case mappings may
                // have them.
                ASSERT_TRUE(cp <= 0xFFFF || f.map != ky_tounaccent) << std::hex << cp;
            }
            // A non-null start value makes the read form store null itself when there is no
            // mapping; leaving the pointer untouched would fail the comparison below.
            const uint8_t *rr = reinterpret_cast<const uint8_t *>(1);
            uint32_t read_cp = 0;
            ASSERT_EQ(f.read_map(text, KY_NO_LIMIT, ky_utf8_read, &read_cp, &rr, nullptr),
                      ky_utf8_read(text, nullptr));
            // This compares addresses, not contents, so both forms have to hand out the same
            // stored replacement. For U+03A3 that holds only because 'x' follows: at the end of a
            // text the read form gives the final sigma instead.
            ASSERT_EQ(rr, r) << std::hex << cp;
            ASSERT_EQ(read_cp, cp);
        }
    }
}

// The letters above U+FFFF that Unicode 12.0 maps: 225 capitals and their
// 225 small letters, in six scripts, each pair mapped one to one both ways
// and the capital folded to the small letter.
TEST(CaseMap, SupplementaryLetters)
{
    // The ranges are inclusive and may contain codepoints without a mapping. The loop checks only
    // that a mapped codepoint lies in one of them; the totals at the end catch letters that are
    // missing.
    const struct {
        uint32_t first, last;
    } scripts[] = {{0x10400, 0x1044F}, {0x104B0, 0x104FB}, {0x10C80, 0x10CF2},
                   {0x118A0, 0x118DF}, {0x16E40, 0x16E7F}, {0x1E900, 0x1E943}};
    auto in_scripts = [&](uint32_t cp) {
        for (const auto &s : scripts)
            if (cp >= s.first && cp <= s.last)
                return true;
        return false;
    };
    // Null arrives here as "-" and so yields 0x2D, while an empty or longer replacement yields 0.
    // Neither value can equal a codepoint of this loop, so the round trips below fail on a missing
    // or multi-codepoint mapping.
    auto single = [](const uint8_t *r) {
        std::u32string cps = as_codepoints(r);
        return cps.size() == 1 ? uint32_t(cps[0]) : 0;
    };
    int capitals = 0, smalls = 0;
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; cp++) {
        const uint8_t *upper = ky_toupper(cp), *lower = ky_tolower(cp), *fold = ky_tofold(cp);
        if (upper == nullptr && lower == nullptr && fold == nullptr)
            continue;
        ASSERT_TRUE(in_scripts(cp)) << std::hex << cp;
        // A lowercase mapping marks a capital. In the other branch lower is null and fold is
        // asserted null, so upper must be the mapping that got the codepoint past the check above.
        if (lower != nullptr) {
            capitals++;
            ASSERT_EQ(upper, nullptr) << std::hex << cp;
            ASSERT_EQ(single(fold), single(lower)) << std::hex << cp;
            ASSERT_EQ(single(ky_toupper(single(lower))), cp) << std::hex << cp;
        } else {
            smalls++;
            ASSERT_EQ(fold, nullptr) << std::hex << cp;
            ASSERT_EQ(single(ky_tolower(single(upper))), cp) << std::hex << cp;
        }
    }
    EXPECT_EQ(capitals, 225);
    EXPECT_EQ(smalls, 225);
    // And through what is built on the folds: collation and search.
    kytest::heap_text capital(kytest::utf8_z("x\U00010400\U0001E900")), small(kytest::utf8_z("\U0001E922"));
    kytest::heap_text both(kytest::utf8_z("X\U00010428\U0001E922"));
    EXPECT_EQ(ky_strcasecoll(capital.data(), both.data(), ky_utf8_read, ky_utf8_read), 0);
    // The exact comparison must still tell the two texts apart, which shows that the tie above
    // comes from folding.
    EXPECT_NE(ky_strcoll(capital.data(), both.data(), ky_utf8_read, ky_utf8_read), 0);
    // The match starts at U+1E900, after one byte for 'x' and four for U+10400.
    EXPECT_EQ(ky_strcasestr(capital.data(), small.data(), ky_utf8_read, ky_utf8_read), capital.data() + 5);
    EXPECT_EQ(ky_strcasechr(capital.data(), 0x10428, ky_utf8_read), capital.data() + 1);
}

// Only what follows the sigma within the bound decides its lowercase form: nothing gives U+03C2,
// anything else, even a space, gives U+03C3. A sigma standing alone therefore counts as final too.
TEST(CaseMap, FinalSigma)
{
    const std::u32string sigma = U"\u03C3", final_sigma = U"\u03C2";
    struct {
        const char *text;
        size_t len;      // bytes of the bound; 0 for zero-terminated
        size_t at;       // byte offset of the capital sigma
        std::u32string expected;
    } cases[] = {
        {"\u03A3", 0, 0, final_sigma},
        {"\u03A3\u0391", 0, 0, sigma},
        {"\u03A3 ", 0, 0, sigma},
        {"\u0391\u03A3", 0, 2, final_sigma},
        {"\u03A3", 2, 0, final_sigma},          // the bound ends the text
        {"\u03A3\u0391", 2, 0, final_sigma},    // bounded inside a longer text
        {"\u03A3\u0391", 4, 0, sigma},
    };
    for (const auto &c : cases) {
        // Bounded texts carry no terminator: the sanitizer sees any read past them.
        kytest::heap_text t(c.len ? kytest::utf8(std::string_view(c.text, c.len)) : kytest::utf8_z(c.text));
        // A len of 0 selects the zero-terminated form, so this table cannot express an empty
        // bounded text.
        const uint8_t *limit = c.len ? t.data() + c.len : KY_NO_LIMIT;
        const uint8_t *replacement = nullptr;
        uint32_t cp = 0;
        const uint8_t *next = _ky_tolower(t.data() + c.at, limit, ky_utf8_read, &cp, &replacement, nullptr);
        // The look at the following codepoint must not move the result: reading goes on right
        // after the sigma's two bytes.
        EXPECT_EQ(next, t.data() + c.at + 2);
        EXPECT_EQ(cp, 0x03A3u);
        EXPECT_EQ(as_codepoints(replacement), c.expected) << c.text << " " << c.len;
    }
    // The plain form gets no text to look at, so it returns the non-final sigma.
    EXPECT_EQ(as_codepoints(ky_tolower(0x03A3)), sigma);
    // A null codepoint pointer still maps and advances.
    kytest::heap_text ss(kytest::utf8_z("\u00DF"));
    const uint8_t *r = nullptr;
    EXPECT_EQ(_ky_tofold(ss.data(), KY_NO_LIMIT, ky_utf8_read, nullptr, &r, nullptr), ss.data() + 2);
    EXPECT_EQ(as_codepoints(r), U"ss");
}

// The counts are codepoints after mapping, not bytes: "Straße" has 6 and grows to 7 when ß becomes
// two letters, and U+FB03 with U+0390 gives 3 + 3 = 6 in uppercase. An empty replacement adds
// nothing, so "e" with U+0301 unaccents to 1.
TEST(CaseMap, CountingWholeTexts)
{
    struct {
        const char *text;
        ky_mapping mapping;
        int32_t expected;
    } cases[] = {
        {"Stra\u00DFe", ky_toupper, 7},
        {"Stra\u00DFe", ky_tofold, 7},
        {"Stra\u00DFe", ky_tolower, 6},
        {"e\u0301", ky_tounaccent, 1},
        {"e\u0301e", ky_tounaccent, 2},
        {"\uFB03\u0390", ky_toupper, 6},
        {"", ky_toupper, 0},
    };
    for (const auto &c : cases) {
        // Each text is encoded anew per codec, since the count must not depend on the source
        // encoding. Replacements stay UTF-8 throughout, hence the fixed ky_utf8_read as last
        // argument.
        for (const auto &codec : kytest::codecs) {
            std::u32string cps = kytest::decode_all(reinterpret_cast<const uint8_t *>(c.text), ky_utf8_read);
            kytest::heap_text t(kytest::encode_z(cps, codec.write));
            EXPECT_EQ(ky_strtransformlen(t.data(), codec.read, c.mapping, ky_utf8_read), c.expected)
                << c.text << " " << codec.name;
            // The bound is in bytes and leaves out the terminator, which takes one code unit of
            // the encoding.
            EXPECT_EQ(ky_strtransformnlen(t.data(), t.size() - codec.unit, codec.read, c.mapping, ky_utf8_read),
                      c.expected);
        }
    }
    kytest::heap_text sigmas(kytest::utf8_z("\u03A3\u03A3"));
    // The first sigma maps to U+03C3 and the last to U+03C2; each is one codepoint.
    EXPECT_EQ(_ky_strtransformlen(sigmas.data(), ky_utf8_read, _ky_tolower, ky_utf8_read, nullptr), 2);
    // Two bytes hold just the first sigma, which has no uppercase mapping and counts as itself.
    EXPECT_EQ(_ky_strtransformnlen(sigmas.data(), 2, ky_utf8_read, _ky_toupper, ky_utf8_read, nullptr), 1);
}
