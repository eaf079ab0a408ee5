// Normalization: the conformance file, every codepoint, the stability
// relations, the plain model, bounded output and ill-formed input.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "conformance_file.hpp"
#include "mappings/normalize.hpp"
#include "mappings/normalize_wide.hpp"
#include "normalize_model.hpp"
#include "test_text.hpp"

namespace {

const int forms[] = {KY_NFC, KY_NFD, KY_NFKC, KY_NFKD};
const char *const form_names[] = {"NFC", "NFD", "NFKC", "NFKD"};

// Through an exactly sized input and an output of exactly the result and
// its terminator, measured first.
std::string normalize(const std::string &text, int form)
{
    kytest::heap_text in(kytest::utf8(text));
    const size_t n = ky_utf8_normalize(nullptr, 0, in.data(), in.size(), form);
    std::unique_ptr<uint8_t[]> out(new uint8_t[n + 1]);
    EXPECT_EQ(ky_utf8_normalize(out.get(), n + 1, in.data(), in.size(), form), n);
    EXPECT_EQ(out[n], 0) << "the terminator";
    return std::string(reinterpret_cast<const char *>(out.get()), n);
}

bool is_normalized(const std::string &text, int form)
{
    kytest::heap_text in(kytest::utf8(text));
    return ky_utf8_is_normalized(in.data(), in.size(), form) == 1;
}

std::string utf8_of(std::u32string_view cps) { return kytest::normalize_model::encode(cps); }

std::string hex_of(const std::string &s)
{
    std::ostringstream os;
    for (char32_t c : kytest::normalize_model::decode(s))
        os << std::hex << std::uppercase << uint32_t(c) << ' ';
    return os.str();
}

// ---- The conformance file -----------------------------------------------

using kytest::conformance;
using kytest::conformance_line;
using kytest::normalizes_to;

#define SKIP_WITHOUT_CONFORMANCE_FILE()                                                                         \
    if (conformance().empty())                                                                                  \
    GTEST_SKIP() << "no NormalizationTest.txt in " KYTEXT_UNICODE_DATA_DIR " (it is not copied into the repository)"

TEST(Normalize, ConformanceFileEveryLineEveryRelation)
{
    SKIP_WITHOUT_CONFORMANCE_FILE();
    size_t checked = 0;
    for (const conformance_line &l : conformance())
        for (int f = 0; f < 4; f++)
            for (int c = 0; c < 5; c++) {
                const std::string &expected = l.column[normalizes_to[f][c]];
                EXPECT_EQ(normalize(l.column[c], forms[f]), expected)
                    << "line " << l.number << ": " << form_names[f] << "(c" << c + 1 << ") of " << hex_of(l.column[c]);
                EXPECT_EQ(is_normalized(l.column[c], forms[f]), l.column[c] == expected)
                    << "line " << l.number << ": is " << form_names[f] << " c" << c + 1;
                checked++;
            }
    EXPECT_GT(checked, 18000u * 20);
}

// The same bytes through the UTF-16 forms the SQL functions use.
TEST(Normalize, ConformanceFileInUtf16)
{
    SKIP_WITHOUT_CONFORMANCE_FILE();
    for (const conformance_line &l : conformance())
        for (int f = 0; f < 4; f++)
            for (int c = 0; c < 5; c++)
                for (bool big_endian : {false, true}) {
                    const ky_encoder write = big_endian ? ky_utf16be_write : ky_utf16le_write;
                    kytest::bytes in = kytest::encode(kytest::normalize_model::decode(l.column[c]), write);
                    kytest::bytes expected =
                        kytest::encode(kytest::normalize_model::decode(l.column[normalizes_to[f][c]]), write);
                    auto normalize16 = big_endian ? ky::utf16be_normalize : ky::utf16le_normalize;
                    auto is_normalized16 = big_endian ? ky::utf16be_is_normalized : ky::utf16le_is_normalized;
                    kytest::bytes out(expected.size() + 2, 0xAA);
                    EXPECT_EQ(normalize16(out.data(), out.size(), in.data(), in.size(), forms[f]), expected.size());
                    out.resize(expected.size());
                    EXPECT_EQ(out, expected) << "line " << l.number << ": " << form_names[f] << " c" << c + 1;
                    EXPECT_EQ(is_normalized16(in.data(), in.size(), forms[f]) == 1, in == expected);
                }
}

// Every codepoint that part 1 does not list is left as it is by all four
// forms, alone and after a starter; the listed ones are checked above.
TEST(Normalize, EveryCodepointNotInPartOneStaysAsItIs)
{
    SKIP_WITHOUT_CONFORMANCE_FILE();
    std::set<char32_t> listed;
    for (const conformance_line &l : conformance())
        if (l.part == 1)
            listed.insert(kytest::normalize_model::decode(l.column[0])[0]);
    ASSERT_GT(listed.size(), 10000u);
    for (uint32_t cp = 0; cp < 0x110000; cp++) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || listed.count(char32_t(cp)))
            continue;
        const std::string text = utf8_of(std::u32string(1, char32_t(cp)));
        for (int f = 0; f < 4; f++) {
            ASSERT_EQ(normalize(text, forms[f]), text) << form_names[f] << " of U+" << std::hex << cp;
            ASSERT_TRUE(is_normalized(text, forms[f])) << form_names[f] << " of U+" << std::hex << cp;
        }
    }
}

// The table's classes and decompositions are UnicodeData.txt's, codepoint
// by codepoint.
TEST(Normalize, TableAgreesWithUnicodeData)
{
    std::ifstream in(std::string(KYTEXT_UNICODE_DATA_DIR) + "/UnicodeData.txt");
    if (!in)
        GTEST_SKIP() << "no UnicodeData.txt in " KYTEXT_UNICODE_DATA_DIR;
    std::vector<uint8_t> ccc(0x110000, 0);
    std::map<uint32_t, std::pair<bool, std::u32string>> mapping;  // compatibility?, one level
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ';');)
            f.push_back(field);
        const uint32_t cp = uint32_t(std::stoul(f[0], nullptr, 16));
        ccc[cp] = uint8_t(std::stoi(f[3]));
        if (f[5].empty())
            continue;
        std::istringstream cps(f[5]);
        std::u32string d;
        bool tagged = f[5][0] == '<';
        for (std::string hex; cps >> hex;)
            if (hex[0] != '<')
                d.push_back(char32_t(std::stoul(hex, nullptr, 16)));
        mapping[cp] = {tagged, d};
    }
    std::function<void(uint32_t, bool, std::u32string &)> full = [&](uint32_t cp, bool compat, std::u32string &out) {
        auto it = mapping.find(cp);
        if (it == mapping.end() || (it->second.first && !compat)) {
            out.push_back(char32_t(cp));
            return;
        }
        for (char32_t c : it->second.second)
            full(uint32_t(c), compat, out);
    };
    const auto &model = kytest::normalize_model::get();
    for (uint32_t cp = 0; cp < 0x110000; cp++) {
        if (cp >= 0xAC00 && cp < 0xAC00 + 11172)
            continue;  // by arithmetic, checked by the conformance file
        // A codepoint that decomposes is only ever classed through its decomposition.
        auto decomposes = mapping.find(cp);
        if (decomposes == mapping.end() || decomposes->second.first) {
            ASSERT_EQ(kytest::normalize_model::ccc(cp), ccc[cp]) << std::hex << cp;
        }
        for (bool compat : {false, true}) {
            std::u32string expected;
            full(cp, compat, expected);
            ASSERT_EQ(model.decompose(std::u32string(1, char32_t(cp)), compat),
                      model.decompose(expected, compat))
                << std::hex << cp << (compat ? " compatibility" : " canonical");
        }
    }
}

// ---- Properties on random and corpus text --------------------------------

// Marks of many classes (some composing, some blocking), starters that
// compose with what is before them, Hangul, singletons, exclusions and
// compatibility characters, and ASCII.
constexpr std::u32string_view mark_alphabet =
    U"aeiouAOUnN \u00E9\u00C5\u212B\u0301\u0300\u0302\u0308\u0304\u0316\u0323\u0327\u031B\u0345\u0334\u05B0"
    U"\u05B4\u0591\u0F71\u0F72\u0F73\u0F80\u0344\u0958\u093C\u0915\u1100\u1161\u11A8\uAC00\uAC01\uD7A3\u0BC6"
    U"\u0BBE\u0BD7\u0B47\u0B3E\u1FEE\u00A8\u1E9B\u017F\u0307\u0323\u304B\u3099\uFF9E\uFF76\uFDFA\u2126\u03A9"
    U"\u1F71\u03AC\u0390\u1D15E\U0001D15F\U0001D165\U000110BA\U00011099\U0001109A\u00C7\u1E08\u01D5\u01D6";

std::string random_text(std::mt19937 &rng, size_t max_len)
{
    return utf8_of(kytest::random_text(rng, mark_alphabet, max_len));
}

// As the forms relate in UAX #15 (section 1.2 and the stability of the
// forms): each is idempotent, each canonical form of the other canonical
// form is itself, and compatibility forms absorb canonical ones.
void check_stability(const std::string &x)
{
    const std::string nfc = normalize(x, KY_NFC), nfd = normalize(x, KY_NFD), nfkc = normalize(x, KY_NFKC),
                      nfkd = normalize(x, KY_NFKD);
    struct {
        std::string got, expected;
        const char *relation;
    } relations[] = {
        {normalize(nfc, KY_NFC), nfc, "NFC(NFC(x)) = NFC(x)"},
        {normalize(nfd, KY_NFD), nfd, "NFD(NFD(x)) = NFD(x)"},
        {normalize(nfkc, KY_NFKC), nfkc, "NFKC(NFKC(x)) = NFKC(x)"},
        {normalize(nfkd, KY_NFKD), nfkd, "NFKD(NFKD(x)) = NFKD(x)"},
        {normalize(nfd, KY_NFC), nfc, "NFC(NFD(x)) = NFC(x)"},
        {normalize(nfc, KY_NFD), nfd, "NFD(NFC(x)) = NFD(x)"},
        {normalize(nfkd, KY_NFKC), nfkc, "NFKC(NFKD(x)) = NFKC(x)"},
        {normalize(nfkc, KY_NFKD), nfkd, "NFKD(NFKC(x)) = NFKD(x)"},
        {normalize(nfc, KY_NFKC), nfkc, "NFKC(NFC(x)) = NFKC(x)"},
        {normalize(nfd, KY_NFKD), nfkd, "NFKD(NFD(x)) = NFKD(x)"},
        {normalize(nfkc, KY_NFC), nfkc, "NFC(NFKC(x)) = NFKC(x)"},
        {normalize(nfkd, KY_NFD), nfkd, "NFD(NFKD(x)) = NFKD(x)"},
    };
    for (const auto &r : relations)
        ASSERT_EQ(r.got, r.expected) << r.relation << " for " << hex_of(x);
    for (int f = 0; f < 4; f++) {
        const std::string &n = f == 0 ? nfc : f == 1 ? nfd : f == 2 ? nfkc : nfkd;
        ASSERT_TRUE(is_normalized(n, forms[f])) << form_names[f] << " of " << hex_of(x);
        ASSERT_EQ(is_normalized(x, forms[f]), n == x) << form_names[f] << " of " << hex_of(x);
    }
}

TEST(Normalize, StabilityOnRandomText)
{
    std::mt19937 rng(16);
    for (int i = 0; i < 20000; i++)
        check_stability(random_text(rng, 12));
    for (int i = 0; i < 200; i++)
        check_stability(random_text(rng, 200));
}

TEST(Normalize, StabilityOnTheCorpus)
{
    size_t lines = 0;
    for (const char *file : {"lines-mixed.txt", "words-el.txt", "words-ko.txt", "words-fr.txt"})
        for (const std::string &line : kytest::corpus_lines(file, 3000)) {
            check_stability(line);
            // Decomposed, the corpus exercises the composing half too.
            check_stability(normalize(line, KY_NFD));
            lines++;
        }
    if (lines == 0)
        GTEST_SKIP() << "no corpus in " KYTEXT_CORPUS_DIR;
    // The corpus is in NFC.
    for (const std::string &line : kytest::corpus_lines("lines-mixed.txt"))
        ASSERT_TRUE(is_normalized(line, KY_NFC)) << line;
}

TEST(Normalize, AgreesWithThePlainModel)
{
    const auto &model = kytest::normalize_model::get();
    std::mt19937 rng(1612);
    for (int i = 0; i < 20000; i++) {
        std::string x = random_text(rng, 16);
        if (i % 3 == 0)  // and ill-formed pieces
            x.insert(std::uniform_int_distribution<size_t>(0, x.size())(rng), i % 2 ? "\xCC" : "\xE0\x80");
        for (int f = 0; f < 4; f++)
            ASSERT_EQ(normalize(x, forms[f]), model.normalize_bytes(x, forms[f])) << form_names[f] << " of " << hex_of(x);
    }
}

// Bytes of every kind at every alignment, longer than the blocks the quick
// check reads at once: well-formed sequences of each length that the forms
// keep or not, the edges of E0 and ED, and ill-formed pieces.
TEST(Normalize, ArbitraryBytesAgreeWithThePlainModel)
{
    const auto &model = kytest::normalize_model::get();
    const std::string pieces[] = {
        "a", "Z", " ", "0", "\x7F", std::string("\0", 1),               // ASCII
        "\u00E9", "\u0436", "\u03AC", "\u0387", "\u0483", "\u05C1",      // kept or not, by form
        "\u0301", "\u0316", "\u00A0", "\u017F", "\u01C4", "\u0345",      // marks, compatibility
        "\uAC00", "\uAC01", "\uD7A3", "\u4E00", "\u1161", "\u11A8",      // three bytes
        "\u0800", "\uD7FF", "\uE000", "\uFFFD", "\uFB01", "\u3099",      // E0 and ED edges
        "\U0001D15E", "\U00010000", "\U0010FFFF",                       // four bytes
        "\x80", "\xBF", "\xC0\x80", "\xC1", "\xC2", "\xDF", "\xE0\x80", // ill-formed
        "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF", "\xEF\xBF", "\xF0\x8F", "\xF4\x90", "\xF5", "\xFF",
    };
    std::mt19937 rng(18);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 120);
    for (int i = 0; i < 50000; i++) {
        std::string x;
        for (size_t n = length(rng); x.size() < n;)
            x += pieces[pick(rng)];
        for (int f = 0; f < 4; f++) {
            const std::string expected = model.normalize_bytes(x, forms[f]);
            ASSERT_EQ(normalize(x, forms[f]), expected) << form_names[f] << " of " << hex_of(x);
            ASSERT_EQ(is_normalized(x, forms[f]), expected == x) << form_names[f] << " of " << hex_of(x);
        }
    }
}

// A sequence at every offset from a text's start, in texts short and long:
// the quick check reads sixteen bytes at a time, and a sequence cut by a
// block, or by the text's end, must come out as the ill-formed subpart it
// is.
TEST(Normalize, SequencesAtEveryOffset)
{
    const auto &model = kytest::normalize_model::get();
    const std::string endings[] = {"\xC3", "\xE0\xA0", "\xED\x9F", "\xF0\x9F\x98", "\xC3\xA9", "\xCE\x87",
                                   "e\xCC\x81", "\xEA\xB0\x80", "\xED\x9E\xA3", "\xE1\x85\xA1", "\xE2\x80\x80"};
    for (const std::string &filler : {std::string("a"), std::string("\xD0\xB6")})
        for (size_t before = 0; before < 70; before++)
            for (const std::string &ending : endings)
                for (const std::string &after : {std::string(), std::string("z"), std::string("\xCC\x81")}) {
                    std::string x;
                    while (x.size() < before)
                        x += filler;
                    x += ending + after;
                    for (int f = 0; f < 4; f++) {
                        const std::string expected = model.normalize_bytes(x, forms[f]);
                        ASSERT_EQ(normalize(x, forms[f]), expected) << form_names[f] << " of " << hex_of(x);
                        ASSERT_EQ(is_normalized(x, forms[f]), expected == x) << form_names[f] << " of " << hex_of(x);
                    }
                }
}

// Every codepoint of the first plane (and the first of each later one)
// after a letter and before a letter or a mark of the lowest class (which
// any other mark before it puts out of order), at the places in a block
// and at a block's end where the quick check's block classes and its
// guards of partial lead bytes decide, in texts that end in a block of
// their own or not: the answers of the plain model for the same three.
TEST(Normalize, EveryCodepointAtTheEdgesOfBlocks)
{
    const auto &model = kytest::normalize_model::get();
    for (uint32_t cp = 0x80; cp < 0x110000; cp += cp < 0x10000 ? 1 : 0x10000) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::string c = utf8_of(std::u32string(1, char32_t(cp)));
        for (const char *next : {"a", "\u0334"})
            for (int f = 0; f < 4; f++) {
                const std::string three = "a" + c + next, expected = model.normalize_bytes(three, forms[f]);
                for (size_t before : {0, 13, 14, 15})
                    for (size_t after : {0, 16}) {
                        const std::string x = std::string(before, 'b') + three + std::string(after, 'b');
                        const std::string y = std::string(before, 'b') + expected + std::string(after, 'b');
                        ASSERT_EQ(normalize(x, forms[f]), y) << form_names[f] << " of " << hex_of(x);
                        ASSERT_EQ(is_normalized(x, forms[f]), expected == three) << form_names[f] << " of " << hex_of(x);
                    }
            }
    }
}

// ---- The blocks of 32 bytes (AVX2) against the narrower passes -------------

namespace nz = ky::normalization;

// The quick check with or without the blocks of 32 bytes, for the scope.
struct wide_blocks_set {
    const bool before = nz::wide_blocks;
    explicit wide_blocks_set(bool on) { nz::wide_blocks = on; }
    ~wide_blocks_set() { nz::wide_blocks = before; }
};

#define SKIP_WITHOUT_AVX2()                                                                                     \
    if (!ky::cpu_has_avx2()) {                                                                                  \
        GTEST_SKIP() << "no AVX2 here (this processor, or this build): the blocks of 32 bytes are never taken"; \
    }                                                                                                           \
    static_assert(true)

// Both results of a text in the form, the blocks of 32 bytes on and off.
struct both_ways {
    std::string normalized;
    bool normal;
};
both_ways results(const std::string &x, int form, bool wide)
{
    const wide_blocks_set set(wide);
    return {normalize(x, form), is_normalized(x, form)};
}

void expect_same_both_ways(const std::string &x)
{
    for (int f = 0; f < 4; f++) {
        const both_ways wide = results(x, forms[f], true), narrow = results(x, forms[f], false);
        ASSERT_EQ(wide.normalized, narrow.normalized) << form_names[f] << " of " << hex_of(x);
        ASSERT_EQ(wide.normal, narrow.normal) << form_names[f] << " of " << hex_of(x);
    }
}

// What the nibble tables say of a lead and the byte after it, as the
// block test reads them: whether the pair passes.
template <nz::form F>
bool wide_passes(uint8_t b1, uint8_t b2)
{
    const nz::wide_plan &w = nz::wide<F>;
    if ((w.accepted[b1 & 15] & nz::lead_high[b1 >> 4]) == 0)
        return false;
    for (size_t t = 0; t < w.tables; t++)
        if (w.guard_low[t][b1 & 15] & w.guard_high[t][b1 >> 4] & w.seconds[t][b2 & 15] & nz::quarter[b2 >> 4])
            return false;
    return true;
}

template <nz::form F>
void check_wide_plan(const char *name)
{
    size_t passed = 0;
    for (uint32_t cp = 0x80; cp < 0x110000; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::string c = utf8_of(std::u32string(1, char32_t(cp)));
        if (wide_passes<F>(uint8_t(c[0]), uint8_t(c[1]))) {
            passed++;
            ASSERT_TRUE(nz::kept_starter<F>(nz::value_of(cp))) << name << " passes U+" << std::hex << cp;
        }
    }
    // Nor may a lead pass before a byte that does not continue it.
    for (uint32_t b1 = 0xC0; b1 < 0x100; b1++)
        for (uint32_t b2 = 0x80; b2 < 0xC0; b2++) {
            const ky::utf8_lead l = ky::utf8_lead_of(uint8_t(b1));
            const bool continues = l.length >= 2 && b2 >= l.second_low && b2 <= l.second_high;
            ASSERT_TRUE(continues || !wide_passes<F>(uint8_t(b1), uint8_t(b2)))
                << name << std::hex << " passes " << b1 << ' ' << b2;
        }
    EXPECT_GT(passed, 0x10000u) << name << ": the blocks pass the letters of most scripts";
}

TEST(Normalize, WideTablesPassOnlyKeptStarters)
{
    check_wide_plan<nz::form::nfc>("NFC");
    check_wide_plan<nz::form::nfd>("NFD");
    check_wide_plan<nz::form::nfkc>("NFKC");
    check_wide_plan<nz::form::nfkd>("NFKD");
}

// Text the blocks of 32 bytes mostly pass (the scripts of the corpus, the
// guarded leads' seconds on both sides of what they look up), with what
// stops them: marks, characters the forms change, four-byte sequences and
// ill-formed bytes, at every place, and cut sequences at the end.
TEST(Normalize, WideBlocksAgreeWithNarrowOnes)
{
    SKIP_WITHOUT_AVX2();
    const auto &model = kytest::normalize_model::get();
    const std::string kept[] = {
        "a", "Z", " ", "\u00E9", "\u00FF", "\u0101", "\u017E", "\u0386", "\u0388", "\u03AC", "\u03C9", "\u0436",
        "\u0451", "\u0439", "\u04D0", "\uAC00", "\uAC01", "\uB098", "\uD7A3", "\uD7FF", "\uA000", "\u2013", "\u20AC",
        "\u2713", "\u3131", "\u4E00", "\U0001F600", "\U0001F44D", "\U00020000",
    };
    const std::string stops[] = {
        "\u0301", "\u0387", "\u0374", "\u0483", "\u2000", "\u2126", "\u1100", "\u11A8", "\uA69C", "\uF900",
        "\U0001D15E", "\U0002F800", "\U00010000", "\x80", "\xC0\x80", "\xC2", "\xE0\x80", "\xED\xA0\x80", "\xF0\x8F",
        "\xF4\x90", "\xF5", "\xFF", "\xEA", "\xF0\x9F", "\xF0\x9F\x98",
    };
    std::mt19937 rng(32);
    std::uniform_int_distribution<size_t> pick_kept(0, std::size(kept) - 1), pick_stop(0, std::size(stops) - 1),
        length(0, 300), how_many(0, 3);
    for (int i = 0; i < 20000; i++) {
        std::string x;
        for (size_t n = length(rng); x.size() < n;)
            x += kept[pick_kept(rng)];
        for (size_t k = how_many(rng); k > 0; k--) {
            // At a character's start, or anywhere (cutting a sequence).
            size_t at = std::uniform_int_distribution<size_t>(0, x.size())(rng);
            while (i % 2 == 0 && at < x.size() && (uint8_t(x[at]) & 0xC0) == 0x80)
                at++;
            x.insert(at, stops[pick_stop(rng)]);
        }
        if (i % 7 == 0 && !x.empty())
            x.pop_back();
        expect_same_both_ways(x);
        for (int f = 0; f < 4 && i % 10 == 0; f++)
            ASSERT_EQ(normalize(x, forms[f]), model.normalize_bytes(x, forms[f]))
                << form_names[f] << " of " << hex_of(x);
    }
}

// Every codepoint (four-byte ones at each second and third byte) at the
// edges of the blocks of 32 bytes, after letters of one, two and three
// bytes, and at the text's end.
TEST(Normalize, EveryCodepointAtTheEdgesOfWideBlocks)
{
    SKIP_WITHOUT_AVX2();
    for (uint32_t cp = 0x80; cp < 0x110000; cp += cp < 0x10000 ? 1 : 0x40) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::string c = utf8_of(std::u32string(1, char32_t(cp)));
        for (const std::string letter : {"b", "\u0436", "\uB098"})
            for (size_t length : {31, 62}) {
                std::string before;
                while (before.size() + letter.size() <= length)
                    before += letter;
                before.insert(0, length - before.size(), 'b');
                for (const char *after : {"", "b", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"})
                    expect_same_both_ways(before + c + after);
            }
    }
}

// ---- Short texts, told in one block of 32 bytes ---------------------------

// The one-block test exists where the blocks of 32 bytes do (x86).
#if defined(KY_X86)

// The codepoints at the edges of what the one-block test tells by a lead
// and its second byte: for every lead and every second byte that may follow
// it, the first and the last codepoint the two begin; and the edges of
// ASCII.
std::vector<uint32_t> codepoints_at_the_edges_of_second_bytes()
{
    std::vector<uint32_t> cps = {0x00, 0x01, 0x7E, 0x7F};
    for (uint32_t b0 = 0xC2; b0 <= 0xF4; b0++) {
        const ky::utf8_lead l = ky::utf8_lead_of(uint8_t(b0));
        const uint32_t shift = 6 * (l.length - 2u);
        for (uint32_t b1 = l.second_low; b1 <= l.second_high; b1++) {
            const uint32_t first = ((b0 & (0x7Fu >> l.length)) << 6 | (b1 & 0x3F)) << shift;
            cps.push_back(first);
            if (shift != 0)
                cps.push_back(first + (uint32_t(1) << shift) - 1);
        }
    }
    return cps;
}

// x, and x without its last byte, both ways.
void expect_same_both_ways_and_cut(const std::string &x)
{
    expect_same_both_ways(x);
    if (!x.empty() && uint8_t(x.back()) >= 0x80)
        expect_same_both_ways(x.substr(0, x.size() - 1));
}

// Every codepoint at the edges of the second bytes, at the end and at the
// start of texts of every length up to two bytes past the block (so at
// every place of the groups of four bytes that the block is loaded by,
// and cut short by the text's end), after and before ASCII and two-byte
// letters; every codepoint at the end and the start of a text of a whole
// block and one byte more; every byte at every place of texts of every
// length: the same answers with the one-block test as without it.
TEST(Normalize, ShortTextsAgreeWithTheNarrowPass)
{
    SKIP_WITHOUT_AVX2();
    const size_t longest = nz::short_max + 2;
    for (size_t length = 1; length <= longest; length++)
        for (size_t at = 0; at < length; at++)
            for (uint32_t b = 0; b < 0x100; b++) {
                std::string x(length, 'b');
                x[at] = char(b);
                expect_same_both_ways(x);
            }
    for (const uint32_t cp : codepoints_at_the_edges_of_second_bytes()) {
        const std::string c = utf8_of(std::u32string(1, char32_t(cp)));
        for (const std::string filler : {"b", "\u0436"})
            for (size_t length = c.size(); length <= longest; length++) {
                std::string around;
                while (around.size() + filler.size() <= length - c.size())
                    around += filler;
                around.append(length - c.size() - around.size(), 'b');
                expect_same_both_ways_and_cut(around + c);
                expect_same_both_ways_and_cut(c + around);
            }
    }
    for (uint32_t cp = 0x80; cp < 0x110000; cp += cp < 0x10000 ? 1 : 0x40) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::string c = utf8_of(std::u32string(1, char32_t(cp)));
        for (size_t length : {nz::short_max, nz::short_max + 1}) {
            expect_same_both_ways_and_cut(std::string(length - c.size(), 'b') + c);
            expect_same_both_ways(c + std::string(length - c.size(), 'b'));
        }
    }
}

// Random texts of every short length, of letters the one-block test passes,
// what stops it and ill-formed pieces, and random bytes: the same answers
// with the one-block test as without it, and the plain model's.
TEST(Normalize, ShortRandomTextsAgreeWithTheNarrowPassAndTheModel)
{
    SKIP_WITHOUT_AVX2();
    const auto &model = kytest::normalize_model::get();
    const std::string pieces[] = {
        "a", "Z", std::string("\0", 1), "\u00E9", "\u0101", "\u0386", "\u03AC", "\u0436", "\u0439", "\u0491",
        "\uAC00", "\uB098", "\uD7A3", "\u4E00", "\U0001F600", "\u0301", "\u0387", "\u0483", "\u2126", "\u1100",
        "\u11A8", "\U0001D15E", "\x80", "\xC0\x80", "\xC2", "\xE0\x80", "\xED\xA0\x80", "\xF0\x9F", "\xF4\x90", "\xFF",
    };
    std::mt19937 rng(33);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, nz::short_max + 2);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 30000; i++) {
        std::string x;
        const size_t n = length(rng);
        while (x.size() < n)
            x += i % 4 == 0 ? std::string(1, char(byte(rng))) : pieces[pick(rng)];
        if (x.size() > n && i % 2 == 0)
            x.resize(n);  // every length, sequences cut at the end
        expect_same_both_ways(x);
        for (int f = 0; f < 4 && i % 5 == 0; f++) {
            const std::string expected = model.normalize_bytes(x, forms[f]);
            ASSERT_EQ(normalize(x, forms[f]), expected) << form_names[f] << " of " << hex_of(x);
            ASSERT_EQ(is_normalized(x, forms[f]), expected == x) << form_names[f] << " of " << hex_of(x);
        }
    }
}
#endif

// ---- Runs of non-starters longer than the normalizer holds ---------------

TEST(Normalize, LongRunsOfMarksAreExact)
{
    const auto &model = kytest::normalize_model::get();
    // Classes 220, 230, 202, 1 and 240 with composing ones among them.
    const std::u32string marks = U"\u0301\u0316\u0327\u0334\u0345\u0308\u0323\u0300\u05B0";
    std::mt19937 rng(30);
    for (size_t n : {1u, 30u, 31u, 32u, 33u, 34u, 64u, 65u, 200u, 2000u})
        for (std::u32string base : {U"", U"a", U"A\u0301", U"\u1100\u1161", U"\u00C5", U"e", U"\u0B47"}) {
            std::u32string text = base;
            for (size_t i = 0; i < n; i++)
                text.push_back(marks[std::uniform_int_distribution<size_t>(0, marks.size() - 1)(rng)]);
            text += U"\u0B3E\u11A8b\u0301";  // the next starter may compose, or not
            const std::string x = utf8_of(text);
            for (int f = 0; f < 4; f++)
                ASSERT_EQ(normalize(x, forms[f]), model.normalize_bytes(x, forms[f]))
                    << form_names[f] << " of " << n << " marks after " << utf8_of(base);
            check_stability(x);
        }
}

// Every mark of a run composes into its starter, which then composes with
// the starter after the run.
TEST(Normalize, LongRunThatComposesAway)
{
    const auto &model = kytest::normalize_model::get();
    std::string x = utf8_of(U"\u1100");
    for (int i = 0; i < 40; i++)
        x += utf8_of(U"\u0334");  // class 1, composes with nothing: left
    x += utf8_of(U"\u1161");
    EXPECT_EQ(normalize(x, KY_NFC), model.normalize_bytes(x, KY_NFC));
    std::string y = utf8_of(U"e");
    for (int i = 0; i < 40; i++)
        y += utf8_of(U"\u0301\u0316");
    EXPECT_EQ(normalize(y, KY_NFC), model.normalize_bytes(y, KY_NFC));
    EXPECT_EQ(normalize(y, KY_NFD), model.normalize_bytes(y, KY_NFD));
}

// ---- Cases ----------------------------------------------------------------

TEST(Normalize, TellingCases)
{
    struct {
        const char *what;
        std::string text;
        std::string nfc, nfd, nfkc, nfkd;
    } cases[] = {
        {"empty", "", "", "", "", ""},
        {"ASCII", "plain text", "plain text", "plain text", "plain text", "plain text"},
        {"a 0 is a character", std::string("a\0e\xCC\x81", 5), std::string("a\0\xC3\xA9", 4),
         std::string("a\0e\xCC\x81", 5), std::string("a\0\xC3\xA9", 4), std::string("a\0e\xCC\x81", 5)},
        {"precomposed", "\u00E9", "\u00E9", "e\u0301", "\u00E9", "e\u0301"},
        {"marks reordered", "a\u0301\u0316", "\u00E1\u0316", "a\u0316\u0301", "\u00E1\u0316", "a\u0316\u0301"},
        {"blocked by an equal class", "a\u0301\u0301", "\u00E1\u0301", "a\u0301\u0301", "\u00E1\u0301", "a\u0301\u0301"},
        {"singleton", "\u212B", "\u00C5", "A\u030A", "\u00C5", "A\u030A"},
        {"exclusion", "\u0958", "\u0915\u093C", "\u0915\u093C", "\u0915\u093C", "\u0915\u093C"},
        {"non-starter decomposition", "\u0344", "\u0308\u0301", "\u0308\u0301", "\u0308\u0301", "\u0308\u0301"},
        {"Hangul LV + T", "\uAC00\u11A8", "\uAC01", "\u1100\u1161\u11A8", "\uAC01", "\u1100\u1161\u11A8"},
        {"Hangul jamo", "\u1100\u1161", "\uAC00", "\u1100\u1161", "\uAC00", "\u1100\u1161"},
        {"starter that composes", "\u0B47\u0B3E", "\u0B4B", "\u0B47\u0B3E", "\u0B4B", "\u0B47\u0B3E"},
        {"compatibility", "\uFB01", "\uFB01", "\uFB01", "fi", "fi"},
        {"compatibility then composition", "\u304B\uFF9E", "\u304B\uFF9E", "\u304B\uFF9E", "\u304C", "\u304B\u3099"},
        {"canonical unlike compatibility", "\u1E9B\u0323", "\u1E9B\u0323", "\u017F\u0323\u0307", "\u1E69",
         "s\u0323\u0307"},
        {"longest decomposition", "\uFDFA", "\uFDFA", "\uFDFA",
         "\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645",
         "\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"},
        {"above the BMP", "\U0001D15E", "\U0001D157\U0001D165", "\U0001D157\U0001D165", "\U0001D157\U0001D165",
         "\U0001D157\U0001D165"},
        {"composition above the BMP", "\U00011099\U000110BA", "\U0001109A", "\U00011099\U000110BA", "\U0001109A",
         "\U00011099\U000110BA"},
        {"a mark first", "\u0301a", "\u0301a", "\u0301a", "\u0301a", "\u0301a"},
        {"ill-formed lead", "e\xCC", "e\uFFFD", "e\uFFFD", "e\uFFFD", "e\uFFFD"},
        {"ill-formed between base and mark", "e\xFF\u0301", "e\uFFFD\u0301", "e\uFFFD\u0301", "e\uFFFD\u0301",
         "e\uFFFD\u0301"},
        {"overlong form, one per subpart", "\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD",
         "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},
        {"surrogate in UTF-8", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD",
         "\uFFFD\uFFFD\uFFFD"},
        {"truncated four bytes", "\xF0\x9F\x98", "\uFFFD", "\uFFFD", "\uFFFD", "\uFFFD"},
    };
    for (const auto &c : cases) {
        const std::string *expected[] = {&c.nfc, &c.nfd, &c.nfkc, &c.nfkd};
        for (int f = 0; f < 4; f++) {
            EXPECT_EQ(normalize(c.text, forms[f]), *expected[f]) << c.what << ": " << form_names[f];
            EXPECT_EQ(is_normalized(c.text, forms[f]), c.text == *expected[f]) << c.what << ": " << form_names[f];
        }
    }
}

TEST(Normalize, NullTextAndUnknownForm)
{
    EXPECT_EQ(ky_utf8_normalize(nullptr, 0, nullptr, 0, KY_NFC), 0u);
    EXPECT_EQ(ky_utf8_is_normalized(nullptr, 0, KY_NFD), 1);
    uint8_t out[4] = {1, 1, 1, 1};
    const uint8_t text[] = "abc";
    for (int form : {-1, 4, 1000}) {
        EXPECT_EQ(ky_utf8_normalize(out, sizeof out, text, 3, form), 0u);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 1) << "only the terminator";
        EXPECT_EQ(ky_utf8_is_normalized(text, 3, form), 0);
    }
}

// At every capacity the output is the longest prefix of whole characters
// that fits, then the terminator if it fits, and nothing past cap is
// written.
void check_every_capacity(const std::string &x)
{
    kytest::heap_text in(kytest::utf8(x));
    for (int f : forms) {
        const std::string full = normalize(x, f);
        for (size_t cap = 0; cap <= full.size() + 1; cap++) {
            std::unique_ptr<uint8_t[]> out(new uint8_t[cap ? cap : 1]);
            std::memset(out.get(), 0xAA, cap ? cap : 1);
            ASSERT_EQ(ky_utf8_normalize(cap ? out.get() : nullptr, cap, in.data(), in.size(), f), full.size());
            size_t whole = std::min(cap, full.size());
            while (whole < full.size() && whole > 0 && (uint8_t(full[whole]) & 0xC0) == 0x80)
                whole--;
            ASSERT_EQ(std::string(reinterpret_cast<char *>(out.get()), whole), full.substr(0, whole))
                << "cap " << cap << " of " << hex_of(x);
            if (cap > whole) {
                ASSERT_EQ(out[whole], 0) << "the terminator, cap " << cap;
            }
            for (size_t i = whole + 1; i < cap; i++)
                ASSERT_EQ(out[i], 0xAA) << "written past the result, cap " << cap;
        }
    }
}

TEST(Normalize, EveryCapacity)
{
    std::mt19937 rng(7);
    std::vector<std::string> texts = {"caf\u00E9 \uAC00\u11A8 \uFDFA", "e\u0301\u0316\U0001D15E\xCC" "abc",
                                      "\u1E9B\u0323 \uFB01 \u0958"};
    for (int i = 0; i < 30; i++)
        texts.push_back(random_text(rng, 20));
    for (const std::string &x : texts)
        check_every_capacity(x);
}

// Runs of Hangul syllables (with and without a trailing consonant), which
// the decomposed forms write a run at a time, at every place of the blocks
// and running past them, before what lets the last be written so or not (a
// mark, which NFC and NFD order with its jamo), and cut short: the model's
// results, at every capacity.
TEST(Normalize, RunsOfSyllablesAtEveryOffset)
{
    const auto &model = kytest::normalize_model::get();
    const std::string syllables[] = {"\uAC00", "\uAC01", "\uB098", "\uD7A3", "\uD7A2"};
    const std::string afters[] = {"", "a", "\u0301", "\u0334", "\u11A8", "\u1161", "\xE0\x80", "\xEA\xB0",
                                  "\u0439", "\uAC00\u0301", "\xEA\xB0\x80\x80"};
    std::mt19937 rng(44);
    std::uniform_int_distribution<size_t> pick(0, std::size(syllables) - 1);
    for (const std::string filler : {"a", "\u0436"})
        for (size_t before = 0; before < 40; before++)
            for (size_t run = 1; run <= 12; run++)
                for (const std::string &after : afters) {
                    std::string x;
                    while (x.size() < before)
                        x += filler;
                    for (size_t i = 0; i < run; i++)
                        x += syllables[pick(rng)];
                    x += after;
                    for (int f = 0; f < 4; f++) {
                        const std::string expected = model.normalize_bytes(x, forms[f]);
                        ASSERT_EQ(normalize(x, forms[f]), expected) << form_names[f] << " of " << hex_of(x);
                        ASSERT_EQ(is_normalized(x, forms[f]), expected == x) << form_names[f] << " of " << hex_of(x);
                    }
                    if (before % 7 == 0 && run % 5 == 1)
                        check_every_capacity(x);
                }
}

}  // namespace
