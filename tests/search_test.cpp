// Character and substring search: edge cases, agreement with the engines,
// and a differential test against a brute-force model over folded arrays.
#include <gtest/gtest.h>

#include <optional>

#include "search_model.hpp"
#include "test_text.hpp"

using kytest::bytes;
using kytest::heap_text;

namespace {

// The numeric order carries meaning: odd values are the forms that take a length, and values from
// casechr_ on compare folded text. strrnchr_ is 3, so it is bounded and exact; rcasechr_ is 6, so
// it is unbounded and folded. The values also index chr_names, and the differential test casts 0
// to 7 back to this type, so a new form has to keep the pattern in all these places.
enum chr_form { strchr_, strnchr_, strrchr_, strrnchr_, casechr_, casenchr_, rcasechr_, rcasenchr_ };
const char *const chr_names[] = {"ky_strchr",      "ky_strnchr",      "ky_strrchr",     "ky_strrnchr",
                                 "ky_strcasechr", "ky_strcasenchr", "ky_strrcasechr", "ky_strrcasenchr"};
bool bounded(chr_form f) { return f % 2 == 1; }
// Listed by name because neither parity nor a single threshold separates these forms: 2, 3, 6 and
// 7 search from the end.
bool backward(chr_form f) { return f == strrchr_ || f == strrnchr_ || f == rcasechr_ || f == rcasenchr_; }
bool folded(chr_form f) { return f >= casechr_; }

// The unbounded forms ignore len and depend on a terminator in t. The default label stands for
// rcasenchr_, so each form returns a value.
const uint8_t *exported_chr(chr_form f, const uint8_t *t, uint32_t len, uint32_t c, ky_decoder read)
{
    switch (f) {
    case strchr_: return ky_strchr(t, c, read);
    case strnchr_: return ky_strnchr(t, len, c, read);
    case strrchr_: return ky_strrchr(t, c, read);
    case strrnchr_: return ky_strrnchr(t, len, c, read);
    case casechr_: return ky_strcasechr(t, c, read);
    case casenchr_: return ky_strcasenchr(t, len, c, read);
    case rcasechr_: return ky_strrcasechr(t, c, read);
    default: return ky_strrcasenchr(t, len, c, read);
    }
}

// Makes the same search by calling the engine directly. The mapped reader and the mapping have to
// change together: folded forms pair the casefold reader with ky_tofold, exact forms pair the
// exact reader with a null mapping. The limit is a pointer, not a length, and is KY_NO_LIMIT for
// the unbounded forms.
const uint8_t *engine_chr(chr_form f, const uint8_t *t, const uint8_t *limit, uint32_t c, ky_decoder read)
{
    ky_mapped_read m = folded(f) ? ky_casefold_mapped_read : ky_exact_mapped_read;
    ky_mapping map = folded(f) ? ky_tofold : nullptr;
    return backward(f) ? _ky_strrchr(t, limit, c, read, m, map, ky_utf8_read)
                       : _ky_strchr(t, limit, c, read, m, map, ky_utf8_read);
}

// Runs a character search on the codepoints encoded with codec, in an
// exactly-sized buffer (no terminator for the bounded forms unless the text
// holds one), and returns the match as a byte offset, or -1. Checks that the
// engine agrees.
ptrdiff_t find_chr(chr_form f, const std::u32string &text, uint32_t c, const kytest::codec &codec)
{
    heap_text t(bounded(f) ? kytest::encode(text, codec.write) : kytest::encode_z(text, codec.write));
    const uint8_t *limit = bounded(f) ? t.end() : KY_NO_LIMIT;
    const uint8_t *got = exported_chr(f, t.data(), uint32_t(t.size()), c, codec.read);
    EXPECT_EQ(got, engine_chr(f, t.data(), limit, c, codec.read)) << chr_names[f];
    // The offset counts bytes in the codec's encoding, so one match gives different numbers in
    // UTF-8 and UTF-16.
    return got ? got - t.data() : -1;
}

}  // namespace

TEST(CharSearch, EdgeCases)
{
    struct {
        chr_form f;
        std::u32string text;
        uint32_t c;
        ptrdiff_t expected;  // in UTF-8 bytes
    } cases[] = {
        {strchr_, U"abc", 0, -1},
        {strnchr_, U"abc", 0, -1},
        {strrchr_, U"abc", 0, -1},
        {strchr_, U"", 'a', -1},
        {strnchr_, U"", 'a', -1},
        {strnchr_, std::u32string(U"a\0b", 3), 'b', -1},  // the 0 ends the bounded text
        {strrnchr_, std::u32string(U"a\0b", 3), 'b', -1},
        {strnchr_, U"x\u20AC", 0x20AC, 1},
        {strrchr_, U"abcabc", 'b', 4},
        {strchr_, U"abcabc", 'b', 1},
        {casechr_, U"xSSy", 0xDF, 1},
        {casechr_, U"Stra\u00DFe", 0xDF, 4},
        {casechr_, U"s\u00DF", 0xDF, 0},
        {casechr_, U"\u00DF", 's', 0},
        {casechr_, U"\u0130", 0x0307, 2},  // inside the fold: just after 'İ'
        {casechr_, U"ii\u0307", 0x0130, 1},  // found once the failed candidate is left behind
        {casechr_, U"i\u0307", 0x0130, 0},
        {casechr_, U"fffi", 0xFB03, 1},
        {casenchr_, U"Fu\u00DF", 0xDF, 2},  // the second 's' is examined at the bound
        {rcasechr_, U"sss", 0xDF, 1},
        {rcasechr_, U"\u0130", 0x0307, 2},
        {casechr_, U"x\u212A", 'k', 1},
        {casechr_, U"xK", 0x212A, 1},
        {casechr_, U"xk", 0x212A, 1},
        {rcasenchr_, U"aAa", 'A', 2},
    };
    for (const auto &c : cases) {
        // The expected offsets are UTF-8 bytes, so this relies on codecs[0] being the UTF-8 codec.
        EXPECT_EQ(find_chr(c.f, c.text, c.c, kytest::codecs[0]), c.expected)
            << chr_names[c.f] << " case " << (&c - cases);
        // Offsets differ between encodings, so here the check is just whether a match exists.
        for (const auto &codec : kytest::codecs)
            EXPECT_EQ(find_chr(c.f, c.text, c.c, codec) < 0, c.expected < 0) << codec.name;
    }
    heap_text abc(kytest::utf8("abc"));
    // A bound of zero finds nothing, although the first byte in the buffer is the wanted
    // character.
    EXPECT_EQ(ky_strnchr(abc.data(), 0, 'a', ky_utf8_read), nullptr);
    EXPECT_EQ(ky_strrcasenchr(abc.data(), 0, 'a', ky_utf8_read), nullptr);
    // A character that begins one byte before the bound is read whole.
    heap_text euro(kytest::utf8("a\u20AC"));
    // The euro sign takes bytes 1 to 3, so the bound of 2 falls inside it.
    EXPECT_EQ(ky_strnchr(euro.data(), 2, 0x20AC, ky_utf8_read), euro.data() + 1);
}

namespace {

// The folded forms come last, because find_str and the differential test use f >= casestr_ to
// choose folding. The values also index str_names.
enum str_form { strstr_, strnstr_, casestr_, casenstr_ };
const char *const str_names[] = {"ky_strstr", "ky_strnstr", "ky_strcasestr", "ky_strcasenstr"};

// Haystack and needle have separate codecs, but a bounded form bounds both. The result is a byte
// offset in the haystack's encoding, or -1.
ptrdiff_t find_str(str_form f, const std::u32string &hay, const std::u32string &needle, const kytest::codec &ch,
                   const kytest::codec &cn)
{
    bool n = f == strnstr_ || f == casenstr_, fold = f >= casestr_;
    heap_text h(n ? kytest::encode(hay, ch.write) : kytest::encode_z(hay, ch.write));
    heap_text nd(n ? kytest::encode(needle, cn.write) : kytest::encode_z(needle, cn.write));
    const uint8_t *got;
    switch (f) {
    case strstr_: got = ky_strstr(h.data(), nd.data(), ch.read, cn.read); break;
    case strnstr_: got = ky_strnstr(h.data(), uint32_t(h.size()), nd.data(), uint32_t(nd.size()), ch.read, cn.read); break;
    case casestr_: got = ky_strcasestr(h.data(), nd.data(), ch.read, cn.read); break;
    default: got = ky_strcasenstr(h.data(), uint32_t(h.size()), nd.data(), uint32_t(nd.size()), ch.read, cn.read); break;
    }
    ky_mapped_read m = fold ? ky_casefold_mapped_read : ky_exact_mapped_read;
    // Both sides get the same mapped reader, so haystack and needle are folded alike. The weight
    // function is passed for the exact forms too, which is why "x;" can match x followed by
    // U+037E.
    const uint8_t *eng = _ky_strstr(h.data(), n ? h.end() : KY_NO_LIMIT, nd.data(), n ? nd.end() : KY_NO_LIMIT,
                                    ch.read, cn.read, m, m, fold ? ky_tofold : nullptr, ky_utf8_read,
                                    ky_ducet_weight, nullptr);
    EXPECT_EQ(got, eng) << str_names[f] << " and the engine";
    return got ? got - h.data() : -1;
}

}  // namespace

TEST(SubstringSearch, EdgeCases)
{
    struct {
        str_form f;
        std::u32string hay, needle;
        ptrdiff_t expected;
    } cases[] = {
        {strstr_, U"abc", U"", 0},
        {strstr_, U"", U"", 0},
        {strnstr_, U"", U"", 0},
        {strstr_, U"", U"a", -1},
        {strstr_, U"abcabd", U"abd", 3},
        {strstr_, U"aab", U"ab", 1},
        {strstr_, U"x\u037E", U"x;", 0},   // equal weights after the first codepoint
        {strstr_, U"\u037Ex", U";x", -1},  // the first is matched exactly
        {strstr_, U"x\u0660", U"x0", 0},
        {strstr_, U"aB", U"ab", -1},
        {casestr_, U"aB", U"ab", 0},
        {casestr_, U"Stra\u00DFe", U"SS", 4},
        {casestr_, U"s\u00DF", U"\u00DF", 0},
        {casestr_, U"\u00DFa", U"sa", -1},  // would begin inside the fold of 'ß'
        {casestr_, U"\u00DFa", U"ssa", 0},
        {casenstr_, U"as", U"a\u00DF", -1},
        {casenstr_, U"a\uFB04", U"a\uFB03", -1},  // 'fl' and 'fi' still compared at the bounds
        {casenstr_, U"Fu\u00DF", U"\u00DF", 2},
        {casestr_, U"xii\u0307", U"\u0130", 2},  // the scan leaves a failed candidate behind
        {casestr_, U"fffi!", U"\uFB03!", 1},
        {casestr_, U"sst", U"\uFB05", 1},  // the fold "st" of the first character found past a failed start
        {strstr_, U"abc", U"abc", 0},
        {strstr_, U"ab", U"abc", -1},
        {strnstr_, U"abc", std::u32string(U"a\0", 2), -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(find_str(c.f, c.hay, c.needle, kytest::codecs[0], kytest::codecs[0]), c.expected)
            << str_names[c.f] << " case " << (&c - cases);
        // Pairs each haystack encoding with each needle encoding, comparing just found or not
        // found.
        for (const auto &ch : kytest::codecs)
            for (const auto &cn : kytest::codecs)
                EXPECT_EQ(find_str(c.f, c.hay, c.needle, ch, cn) < 0, c.expected < 0)
                    << str_names[c.f] << " case " << (&c - cases) << " " << ch.name << "/" << cn.name;
    }
    // A bounded needle counts only its bytes: 'bcd' bounded to 2 is 'bc'.
    heap_text h(kytest::utf8("abc")), n(kytest::utf8("bcd"));
    EXPECT_EQ(ky_strnstr(h.data(), 3, n.data(), 2, ky_utf8_read, ky_utf8_read), h.data() + 1);
    // A needle bounded to zero bytes is empty and matches at the start.
    EXPECT_EQ(ky_strnstr(h.data(), 3, n.data(), 0, ky_utf8_read, ky_utf8_read), h.data());
    // A UTF-16LE haystack and a UTF-8 needle, which the needle's own bytes measure.
    heap_text h16(kytest::encode_z(U"Gro\u00DFe STRASSE", ky_utf16le_write)), n8(kytest::utf8_z("stra\u00DFe"));
    EXPECT_EQ(ky_strcasestr(h16.data(), n8.data(), ky_utf16le_read, ky_utf8_read), h16.data() + 12);
}

TEST(Search, DifferentialAgainstBruteForceModel)
{
    // A fixed seed makes a failing case number repeatable with the same standard library.
    std::mt19937 rng(2024);
    // The characters are chosen to collide: several share whole or partial folds, such as 's' with
    // U+00DF or 'f' with the ligatures, and ';' and U+037E have equal weights. Short texts over
    // them often produce candidates that fail midway.
    const std::u32string_view alphabet = U"s\u00DFS\u1E9Ef\uFB00\uFB01\uFB03i\u0130\u0307k\u212Aa;\u037E";
    std::vector<std::u32string> texts;
    for (int i = 0; i < 300; i++)
        texts.push_back(kytest::random_text(rng, alphabet, 10));
    for (const std::string &line : kytest::corpus_lines("lines-mixed.txt", 60))
        texts.push_back(kytest::codepoints_of(line));
    // enc indexes kytest::codecs, so that table needs at least four entries.
    std::uniform_int_distribution<size_t> pick_text(0, texts.size() - 1), pick_cp(0, alphabet.size() - 1), enc(0, 3);
    for (int n = 0; n < 6000; n++) {
        const std::u32string &text = texts[pick_text(rng)];
        const kytest::codec &codec = kytest::codecs[enc(rng)];
        // Each seventh case takes the middle character of a non-empty text, so the search has
        // something to find and corpus characters outside the alphabet are tried as well.
        uint32_t c = n % 7 == 0 && !text.empty() ? uint32_t(text[text.size() / 2]) : uint32_t(alphabet[pick_cp(rng)]);
        for (int f = 0; f < 8; f++) {
            chr_form form = chr_form(f);
            heap_text t(bounded(form) ? kytest::encode(text, codec.write) : kytest::encode_z(text, codec.write));
            const uint8_t *limit = bounded(form) ? t.end() : KY_NO_LIMIT;
            const uint8_t *got = exported_chr(form, t.data(), uint32_t(t.size()), c, codec.read);
            const uint8_t *want = backward(form) ? kytest::model_backward(t.data(), limit, codec.read, c, folded(form))
                                                 : kytest::model_forward(t.data(), limit, codec.read, c, folded(form));
            // Model and function run on the same buffer, so the pointers themselves are compared,
            // null included.
            ASSERT_EQ(got, want) << chr_names[f] << " " << codec.name << " case " << n;
            ASSERT_EQ(got, engine_chr(form, t.data(), limit, c, codec.read)) << chr_names[f];
        }
        // A needle: a piece of the text, or a random short text.
        std::u32string needle;
        if (n % 2 == 0 && !text.empty()) {
            size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(rng);
            // substr clips at the end of the text: a start at 4 in a text of 5 yields one
            // character whatever length was drawn.
            needle = text.substr(at, std::uniform_int_distribution<size_t>(1, 4)(rng));
        } else {
            needle = kytest::random_text(rng, alphabet, 3);
        }
        const kytest::codec &ncodec = kytest::codecs[enc(rng)];
        for (int f = 0; f < 4; f++) {
            bool nf = f == strnstr_ || f == casenstr_, fold = f >= casestr_;
            heap_text h(nf ? kytest::encode(text, codec.write) : kytest::encode_z(text, codec.write));
            heap_text nd(nf ? kytest::encode(needle, ncodec.write) : kytest::encode_z(needle, ncodec.write));
            // find_str encodes into buffers of its own and also checks the engine. The model runs
            // on h and nd, so the two results can be compared just as offsets, with -1 for no
            // match.
            ptrdiff_t got = find_str(str_form(f), text, needle, codec, ncodec);
            const uint8_t *want = kytest::model_substring(h.data(), nf ? h.end() : KY_NO_LIMIT, codec.read, nd.data(),
                                                  nf ? nd.end() : KY_NO_LIMIT, ncodec.read, fold);
            ASSERT_EQ(got, want ? want - h.data() : -1) << str_names[f] << " " << codec.name << "/" << ncodec.name
                                                         << " case " << n;
        }
    }
}
