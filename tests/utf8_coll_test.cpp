// The direct comparators and the SQL collations (the same algorithm in
// all four encodings): equal to ky_strncoll and ky_strcasencoll on
// well-formed text without 0s, and to a plain model (weights of the model's
// codepoints, or of their folds, compared in turn) on arbitrary bytes,
// every cut of both texts; texts that share long prefixes, where the
// comparison starts after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "direct_model.hpp"
#include "sqlite/collations.hpp"

using kytest::bytes;
using kytest::heap_text;

namespace {

int sign(int x) { return (x > 0) - (x < 0); }

std::vector<int32_t> model_weights(const std::vector<kytest::model_char> &chars, bool folded)
{
    std::vector<int32_t> w;
    for (const auto &c : chars) {
        const uint8_t *f = folded ? ky_tofold(c.cp) : nullptr;
        if (f == nullptr) {
            w.push_back(ky_ducet_weight(c.cp, nullptr, nullptr));
            continue;
        }
        for (uint32_t x; (f = ky_utf8_read(f, &x)), x != 0;)
            w.push_back(ky_ducet_weight(x, nullptr, nullptr));
    }
    return w;
}

std::vector<int32_t> model_weights(const bytes &b, bool folded)
{
    return model_weights(kytest::model_utf8(b.data(), b.size()), folded);
}

int model_coll(const bytes &a, const bytes &b, bool folded)
{
    const auto x = model_weights(a, folded), y = model_weights(b, folded);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The SQL collations of one encoding, as the host calls them, and the
// model's reading of that encoding.
using sql_collation = int (*)(void *, int, const void *, int, const void *);
struct sql_encoding {
    const kytest::codec &codec;
    sql_collation coll, casecoll;
    bool utf16, big_endian;
};

const sql_encoding sql_encodings[] = {
    {kytest::codecs[0], ky_sqlite3_coll_utf8, ky_sqlite3_casecoll_utf8, false, false},
    {kytest::codecs[1], ky_sqlite3_coll_utf16le, ky_sqlite3_casecoll_utf16le, true, false},
    {kytest::codecs[2], ky_sqlite3_coll_utf16be, ky_sqlite3_casecoll_utf16be, true, true},
    {kytest::codecs[3], ky_sqlite3_coll_utf16he, ky_sqlite3_casecoll_utf16he, true,
     std::endian::native == std::endian::big},
};

int sql_coll(const sql_encoding &e, const bytes &a, const bytes &b, bool folded)
{
    heap_text x(a), y(b);
    int r = (folded ? e.casecoll : e.coll)(nullptr, int(x.size()), x.data(), int(y.size()), y.data());
    EXPECT_TRUE(r >= -1 && r <= 1);
    return r;
}

int sql_model(const sql_encoding &e, const bytes &a, const bytes &b, bool folded)
{
    auto read = [&](const bytes &t) {
        return e.utf16 ? kytest::model_utf16(t.data(), t.size(), e.big_endian) : kytest::model_utf8(t.data(), t.size());
    };
    const auto x = model_weights(read(a), folded), y = model_weights(read(b), folded);
    return x < y ? -1 : x > y ? 1 : 0;
}

void expect_sql_model(const sql_encoding &e, const bytes &a, const bytes &b)
{
    for (bool folded : {false, true}) {
        const int r = sql_coll(e, a, b, folded);
        ASSERT_EQ(r, sql_model(e, a, b, folded)) << e.codec.name << (folded ? " casecoll" : " coll");
        ASSERT_EQ(sql_coll(e, b, a, folded), -r) << e.codec.name;
    }
}

int coll(const bytes &a, const bytes &b, bool folded)
{
    heap_text x(a), y(b);
    int r = folded ? ky_utf8_casecoll(x.data(), x.size(), y.data(), y.size())
                   : ky_utf8_coll(x.data(), x.size(), y.data(), y.size());
    EXPECT_TRUE(r >= -1 && r <= 1);
    return r;
}

void expect_model(const bytes &a, const bytes &b)
{
    for (bool folded : {false, true}) {
        const int r = coll(a, b, folded);
        ASSERT_EQ(r, model_coll(a, b, folded)) << (folded ? "casecoll" : "coll");
        ASSERT_EQ(coll(b, a, folded), -r);
    }
}

void expect_callbacks(const bytes &a, const bytes &b)
{
    heap_text x(a), y(b);
    ASSERT_EQ(coll(a, b, false), sign(ky_strncoll(x.data(), x.size(), y.data(), y.size(), ky_utf8_read, ky_utf8_read)));
    ASSERT_EQ(coll(a, b, true),
              sign(ky_strcasencoll(x.data(), x.size(), y.data(), y.size(), ky_utf8_read, ky_utf8_read)));
}

// The model on every cut of both texts, from the first from bytes on.
void expect_model_at_every_cut(const bytes &a, const bytes &b, size_t from = 0)
{
    for (size_t x = from; x <= a.size(); x++)
        for (size_t y = from; y <= b.size(); y++)
            expect_model(bytes(a.begin(), a.begin() + x), bytes(b.begin(), b.begin() + y));
}

// What the callback comparators take: well-formed, with no 0 in it.
bool callback_text(const bytes &t)
{
    return ky_utf8_valid(t.data(), t.size()) == t.size() && std::find(t.begin(), t.end(), 0) == t.end();
}

// prefix, then count pieces drawn at random.
template <size_t N>
bytes text_of_pieces(std::mt19937 &rng, const bytes (&pieces)[N], size_t count, const bytes &prefix = {})
{
    bytes t = prefix;
    for (; count > 0; count--) {
        const bytes &p = pieces[rng() % N];
        t.insert(t.end(), p.begin(), p.end());
    }
    return t;
}

}  // namespace

TEST(Utf8Coll, Cases)
{
    struct {
        const char *what;
        std::string a, b;
        int coll, casecoll;
    } cases[] = {
        {"lower before accented before upper", "a", "\u00E4", -1, -1},
        {"case apart", "apfel", "Apfel", -1, 0},
        {"a space weighs more than a letter", "ab", "a b", -1, -1},
        {"sharp s and SS", "Stra\u00DFe", "STRASSE", -1, 0},
        {"a prefix first", "abc", "abcd", -1, -1},
        {"a 0 weighs least", std::string("a\0", 2), "a\x01", -1, -1},
        {"a 0 is a character", std::string("a\0", 2), "a", 1, 1},
        {"equal weights", "a;", "a\u037E", 0, 0},
        {"an ill-formed byte is U+FFFD", "\xFF", "\uFFFD", 0, 0},
        {"two subparts are two", "\xE2\x82\xFF", "\uFFFD", 1, 1},
        {"empty", "", "", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(coll(kytest::utf8(c.a), kytest::utf8(c.b), false), c.coll) << c.what;
        EXPECT_EQ(coll(kytest::utf8(c.a), kytest::utf8(c.b), true), c.casecoll) << c.what;
        EXPECT_EQ(model_coll(kytest::utf8(c.a), kytest::utf8(c.b), false), c.coll) << c.what << " (model)";
    }
    EXPECT_EQ(ky_utf8_coll(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(ky_utf8_casecoll(nullptr, 0, reinterpret_cast<const uint8_t *>("a"), 1), -1);
}

TEST(Utf8Coll, ArbitraryBytesAtEveryCut)
{
    std::mt19937 rng(1331);
    for (int i = 0; i < 120; i++) {
        bytes a = i % 3 == 0 ? kytest::random_bytes(rng, 14) : kytest::random_pieces(rng, 8);
        bytes b = i % 2 ? a : kytest::random_pieces(rng, 8);
        if (!b.empty() && i % 2)
            b[rng() % b.size()] = uint8_t(rng());  // a near copy
        expect_model_at_every_cut(a, b);
    }
}

TEST(Utf8Coll, LongCommonPrefixes)
{
    // The comparison begins where the texts part, cut back to a sequence
    // boundary: differences at every position after equal text of every
    // kind of sequence.
    const bytes base = kytest::utf8("ab\u00E4\u20AC\U0001F600c\u00DF\u0130xyz\u03A3\u0436 0123456789abcdefgh");
    for (size_t at = 0; at < base.size(); at++)
        for (uint8_t b : {0x00, 0x41, 0x61, 0x80, 0xA4, 0xBF, 0xC3, 0xE2, 0xF0, 0xFF}) {
            bytes other = base;
            other[at] = b;
            expect_model(base, other);
            expect_model(bytes(base.begin(), base.begin() + at), base);
            other.resize(at + 1);
            expect_model(base, other);
        }
}

TEST(Utf8Coll, CharactersThatWeighAlikeThenDiffer)
{
    // The comparison goes on after first characters that differ but weigh
    // the same (case apart, folded; ';' and U+037E): texts made of such
    // pairs and of two- and three-byte characters that differ in their lead
    // or in a later byte, at every cut, with a byte changed after them, and
    // the callback comparators on the well-formed ones.
    const std::u32string pieces[] = {U"A", U"a", U"\u00C4", U"\u00E4", U"\u0416", U"\u0436", U"\u0436",
                                     U"\u0444", U"\u03A3", U"\u03C3", U"\u03C2", U";", U"\u037E", U"K",
                                     U"\u212A", U"\u00DF", U"ss", U"\uAC00", U"\uAC01", U"\uB098", U"\u1E9E", U"z"};
    std::mt19937 rng(1335);
    auto text = [&] {
        std::u32string t;
        for (size_t k = rng() % 6; k > 0; k--)
            t += pieces[rng() % std::size(pieces)];
        return t;
    };
    for (int i = 0; i < 4000; i++) {
        const std::u32string a = text(), b = text();
        const bytes a8 = kytest::encode(a, ky_utf8_write), b8 = kytest::encode(b, ky_utf8_write);
        expect_model(a8, b8);
        expect_callbacks(a8, b8);
        bytes c8(b8.begin(), b8.end());  // not "= b8": GCC 12 warns falsely of a non-heap free
        if (!c8.empty()) {
            c8[rng() % c8.size()] = uint8_t(rng());
            expect_model(a8, c8);
            expect_model(c8, bytes(c8.begin(), c8.begin() + rng() % (c8.size() + 1)));
        }
    }
}

TEST(Utf8Coll, ThreeByteCharactersThatDifferAtEachByte)
{
    // Three-byte characters are weighed in place where both sides hold one
    // at the first difference, which may be at the lead, the second or the
    // third byte: texts of Hangul, ideographs and the other three-byte
    // blocks (with and without weights or folds of their own, at the edges
    // of the ranges that leads E0 and ED allow), beside ASCII, two-byte
    // characters, 0s, cut and ill-formed three-byte sequences; at every
    // cut, with a byte changed, and the callback comparators on the
    // well-formed ones.
    const bytes pieces[] = {
        kytest::utf8("\uAC00"), kytest::utf8("\uAC01"), kytest::utf8("\uAC3F"), kytest::utf8("\uAC40"),
        kytest::utf8("\uB098"), kytest::utf8("\uD7A3"), kytest::utf8("\u4E00"), kytest::utf8("\u9FFF"),
        kytest::utf8("\u0800"), kytest::utf8("\u0FFF"), kytest::utf8("\u1000"), kytest::utf8("\uD7FF"),
        kytest::utf8("\uE000"), kytest::utf8("\uFFFD"), kytest::utf8("\u2019"), kytest::utf8("\u20AC"),
        kytest::utf8("\u2126"), kytest::utf8("\u212A"), kytest::utf8("\uFF21"), kytest::utf8("\uFF41"),
        kytest::utf8("\u1E9E"), kytest::utf8("\uFB00"), kytest::utf8("a"), kytest::utf8("\u0436"),
        {0x00}, {0xEA, 0xB0}, {0xEA}, {0xE0, 0x9F, 0xBF}, {0xED, 0xA0, 0x80}, {0x80}, {0xBF, 0x80},
    };
    std::mt19937 rng(1336);
    for (int i = 0; i < 3000; i++) {
        const bytes a = text_of_pieces(rng, pieces, rng() % 5), b = text_of_pieces(rng, pieces, rng() % 5);
        expect_model(a, b);
        if (callback_text(a) && callback_text(b))
            expect_callbacks(a, b);
        bytes c = a;
        if (!c.empty()) {
            c[rng() % c.size()] = uint8_t(rng());
            expect_model(a, c);
        }
        if (i % 10 == 0)
            expect_model_at_every_cut(a, b);
    }
    // The corpus's Hangul words against one another.
    const auto words = kytest::corpus_lines("words-ko.txt", 300);
    for (size_t i = 0; i + 1 < words.size(); i++) {
        expect_model(kytest::utf8(words[i]), kytest::utf8(words[i + 1]));
        expect_callbacks(kytest::utf8(words[i]), kytest::utf8(words[i + 1]));
    }
}

TEST(Utf8Coll, OneAndTwoByteCharactersAtTheFirstDifference)
{
    // The characters at the first difference decide at once when each is
    // ASCII or of two bytes, both begin at the same place and they weigh
    // differently; anything else goes on elsewhere. Pairs of such
    // characters (sharing a lead or not, ASCII against two bytes, weighing
    // alike, folding to ASCII or to several codepoints) beside leads
    // without their continuation bytes, continuation bytes alone, overlong
    // and three-byte sequences and 0s, after prefixes of every kind (one
    // that ends in a lead, or a continuation byte), at every cut of both
    // texts for some, and the callback comparators on the well-formed ones.
    const bytes pieces[] = {
        kytest::utf8("a"),      kytest::utf8("A"),      kytest::utf8("s"),      kytest::utf8("z"),
        kytest::utf8(";"),      kytest::utf8("0"),      kytest::utf8("\u00E4"), kytest::utf8("\u00C4"),
        kytest::utf8("\u00E5"), kytest::utf8("\u00DF"), kytest::utf8("\u017F"), kytest::utf8("\u0130"),
        kytest::utf8("\u0131"), kytest::utf8("\u037E"), kytest::utf8("\u03C3"), kytest::utf8("\u03C2"),
        kytest::utf8("\u03A3"), kytest::utf8("\u0436"), kytest::utf8("\u0416"), kytest::utf8("\u0444"),
        kytest::utf8("\u0149"), kytest::utf8("\u0080"), kytest::utf8("\u07FF"), kytest::utf8("\u20AC"),
        kytest::utf8("\uAC00"), {0xC3},                {0xC2},                {0xDF},
        {0x80},                 {0xBF},                {0xC0, 0x80},          {0xE0, 0xA0},
        {0x00},
    };
    const bytes prefixes[] = {{}, kytest::utf8("ab"), kytest::utf8("\u00E9"), kytest::utf8("\u0436"),
                              kytest::utf8("\uAC00"), {0xC3}, {0x80}, {0xE2, 0x82}};
    std::mt19937 rng(1338);
    for (int i = 0; i < 6000; i++) {
        const bytes &prefix = prefixes[rng() % std::size(prefixes)];
        const bytes a = text_of_pieces(rng, pieces, 1 + rng() % 3, prefix);
        const bytes b = text_of_pieces(rng, pieces, 1 + rng() % 3, prefix);
        expect_model(a, b);
        if (callback_text(a) && callback_text(b))
            expect_callbacks(a, b);
        if (i % 20 == 0)
            expect_model_at_every_cut(a, b, prefix.size());
    }
}

TEST(Utf8Coll, NeighboursInASortOfWords)
{
    // A sort compares above all texts that share long prefixes, which part
    // at every kind of character: words of every corpus list (and of the
    // mixed alphabet, without the corpus) sorted by each comparator, each
    // against the next few as the model and the callbacks order them, and
    // with a byte changed at or after where they part.
    std::vector<bytes> words;
    for (const char *f : {"words-en.txt", "words-de.txt", "words-fr.txt", "words-pl.txt", "words-uk.txt",
                          "words-ru.txt", "words-el.txt", "words-tr.txt", "words-ko.txt"})
        for (const auto &w : kytest::corpus_lines(f, 300))
            words.push_back(kytest::utf8(w));
    std::mt19937 rng(1339);
    for (int i = 0; i < 1500; i++) {
        const auto t = kytest::random_text(rng, kytest::mixed_alphabet, 8);
        words.push_back(kytest::encode(t, ky_utf8_write));
        // Its neighbours: the same begun, then another end.
        words.push_back(kytest::encode(t.substr(0, rng() % (t.size() + 1)) +
                                           kytest::random_text(rng, kytest::mixed_alphabet, 3),
                                       ky_utf8_write));
    }
    for (bool folded : {false, true}) {
        std::sort(words.begin(), words.end(), [&](const bytes &x, const bytes &y) { return coll(x, y, folded) < 0; });
        for (size_t i = 0; i < words.size(); i++)
            for (size_t k = 1; k <= 3 && i + k < words.size(); k++) {
                const bytes &a = words[i], &b = words[i + k];
                expect_model(a, b);
                expect_callbacks(a, b);
                size_t part = 0;
                while (part < a.size() && part < b.size() && a[part] == b[part])
                    part++;
                bytes c = b;
                if (!c.empty()) {
                    c[std::min(c.size() - 1, part + rng() % 3)] = uint8_t(rng());
                    expect_model(a, c);
                }
            }
    }
}

TEST(Utf8Coll, WellFormedAsTheCallbackComparators)
{
    std::mt19937 rng(1332);
    for (int i = 0; i < 3000; i++) {
        auto a = kytest::random_text(rng, kytest::mixed_alphabet, 10);
        auto b = i % 2 ? a.substr(0, rng() % (a.size() + 1)) + kytest::random_text(rng, kytest::mixed_alphabet, 4)
                       : kytest::random_text(rng, kytest::mixed_alphabet, 10);
        expect_callbacks(kytest::encode(a, ky_utf8_write), kytest::encode(b, ky_utf8_write));
    }
    auto words = kytest::corpus_lines("words-de.txt", 400);
    for (const char *f : {"words-el.txt", "words-tr.txt", "words-ko.txt"})
        for (auto &w : kytest::corpus_lines(f, 200))
            words.push_back(w);
    for (size_t i = 0; i < words.size(); i++)
        for (size_t j = i; j < words.size(); j += 7)
            expect_callbacks(kytest::utf8(words[i]), kytest::utf8(words[j]));
}

TEST(Utf8Coll, SqlCollationsAsTheModelOnArbitraryBytes)
{
    std::mt19937 rng(1333);
    for (const auto &e : sql_encodings)
        for (int i = 0; i < 90; i++) {
            // Bytes at random, pieces of UTF-8, or the encoding's own texts
            // (surrogates among them) with a byte changed.
            bytes a = i % 3 == 0   ? kytest::random_bytes(rng, 14)
                      : i % 3 == 1 ? kytest::random_pieces(rng, 8)
                                   : kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 6), e.codec.write);
            bytes b = i % 2 ? a : kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 6), e.codec.write);
            if (!b.empty() && i % 2)
                b[rng() % b.size()] = uint8_t(rng());  // a near copy
            for (size_t x = 0; x <= a.size(); x++)
                for (size_t y = 0; y <= b.size(); y++)
                    expect_sql_model(e, bytes(a.begin(), a.begin() + x), bytes(b.begin(), b.begin() + y));
        }
}

TEST(Utf8Coll, SqlCollationsAfterLongCommonPrefixes)
{
    // Every kind of character before the first difference, in every
    // encoding: a pair of surrogates that the difference splits, a 0.
    const std::u32string base = std::u32string(U"abä€😀cßİxyz") + char32_t(0) +
                                U"Σж 𐐀 0123456789";
    for (const auto &e : sql_encodings) {
        const bytes text = kytest::encode(base, e.codec.write);
        for (size_t at = 0; at < text.size(); at++)
            for (uint8_t b : {0x00, 0x41, 0x61, 0x80, 0xA4, 0xC3, 0xD8, 0xDC, 0xE2, 0xFF}) {
                bytes other = text;
                other[at] = b;
                expect_sql_model(e, text, other);
                expect_sql_model(e, bytes(text.begin(), text.begin() + at), text);
                other.resize(at + 1);
                expect_sql_model(e, text, other);
            }
    }
}

TEST(Utf8Coll, SqlCollationsAsTheComparatorsOnWellFormedText)
{
    std::mt19937 rng(1334);
    std::vector<std::u32string> texts;
    for (int i = 0; i < 1500; i++)
        texts.push_back(kytest::random_text(rng, kytest::mixed_alphabet, 10));
    for (const char *f : {"words-de.txt", "words-el.txt", "words-ru.txt", "words-tr.txt", "words-ko.txt"})
        for (auto &w : kytest::corpus_lines(f, 150))
            texts.push_back(kytest::codepoints_of(w));
    for (size_t i = 0; i < texts.size(); i++) {
        const std::u32string &a = texts[i];
        const std::u32string b = i % 2 ? a.substr(0, rng() % (a.size() + 1)) + texts[rng() % texts.size()]
                                       : texts[rng() % texts.size()];
        const bytes a8 = kytest::encode(a, ky_utf8_write), b8 = kytest::encode(b, ky_utf8_write);
        for (const auto &e : sql_encodings) {
            const bytes x = kytest::encode(a, e.codec.write), y = kytest::encode(b, e.codec.write);
            heap_text hx(x), hy(y);
            ASSERT_EQ(sql_coll(e, x, y, false), sign(ky_strncoll(hx.data(), hx.size(), hy.data(), hy.size(),
                                                                 e.codec.read, e.codec.read)))
                << e.codec.name;
            ASSERT_EQ(sql_coll(e, x, y, true), sign(ky_strcasencoll(hx.data(), hx.size(), hy.data(), hy.size(),
                                                                    e.codec.read, e.codec.read)))
                << e.codec.name;
            ASSERT_EQ(sql_coll(e, x, y, false), coll(a8, b8, false)) << e.codec.name;
            ASSERT_EQ(sql_coll(e, x, y, true), coll(a8, b8, true)) << e.codec.name;
        }
    }
}

TEST(Utf8Coll, AsciiAgainstOtherCharacters)
{
    // Where the texts part at ASCII on one side and anything else on the
    // other (a character of two, three or four bytes, one that weighs as
    // the ASCII does or folds to it, a sequence cut short or ill-formed, a
    // continuation byte), or at a character of two bytes against another
    // kind: after every prefix, at every cut of both texts.
    const bytes prefixes[] = {{}, kytest::utf8("ab"), kytest::utf8("\u00E9"), kytest::utf8("\u0436\u0436"),
                              kytest::utf8("\uAC00"), kytest::utf8("x\U0001F600")};
    const bytes ascii[] = {kytest::utf8("a"), kytest::utf8("E"), kytest::utf8("e"), kytest::utf8(";"),
                           kytest::utf8("k"), kytest::utf8("s"), kytest::utf8("z"), {0x00}, {0x7F}};
    const bytes others[] = {
        kytest::utf8("\u00E9"), kytest::utf8("\u00C9"), kytest::utf8("\u00DF"), kytest::utf8("\u037E"),
        kytest::utf8("\u0436"), kytest::utf8("\u03C3"), kytest::utf8("\u0130"), kytest::utf8("\u0131"),
        kytest::utf8("\u017F"), kytest::utf8("\u212A"), kytest::utf8("\uAC00"), kytest::utf8("\u4E00"),
        kytest::utf8("\uFB00"), kytest::utf8("\U0001F600"), kytest::utf8("\U00010400"), {0xC3}, {0xE2, 0x82},
        {0xF0, 0x9F, 0x98}, {0x80}, {0xC0, 0xAF}, {0xFF}, {0xED, 0xA0, 0x80},
    };
    const bytes tails[] = {{}, kytest::utf8("a"), kytest::utf8("\u00E9"), kytest::utf8("\u0436")};
    auto join = [](const bytes &x, const bytes &y, const bytes &z) {
        bytes t = x;
        t.insert(t.end(), y.begin(), y.end());
        t.insert(t.end(), z.begin(), z.end());
        return t;
    };
    for (const auto &pre : prefixes)
        for (const auto &a : ascii)
            for (const auto &o : others)
                for (const auto &tail : tails) {
                    const bytes x = join(pre, a, tail), y = join(pre, o, tail);
                    expect_model_at_every_cut(x, y, pre.size());
                    if (ky_utf8_valid(y.data(), y.size()) == y.size() && a[0] != 0)
                        expect_callbacks(x, y);
                    // Two characters of two bytes, or one against another
                    // kind, at the same place.
                    const bytes z = join(pre, others[0], tail);
                    expect_model(z, y);
                    expect_model(y, z);
                }
}
