// The direct substring search: equal to ky_strnstr and ky_strcasenstr on
// well-formed text without 0s, and to a plain model on arbitrary bytes at
// every cut; and the skip's sources: every character whose fold holds a
// codepoint is among that codepoint's sources.
#include <gtest/gtest.h>

#include "direct_model.hpp"
#include "search/source_skip.hpp"

using kytest::bytes;
using kytest::heap_text;
using kytest::model_find;

namespace {

// Gives a byte offset into h, or -1 for no match, the form that callbacks and model_find share, so
// results compare directly.
ptrdiff_t find(const bytes &h, const bytes &n, bool folded)
{
    heap_text x(h), y(n);
    return folded ? ky_utf8_casefind(x.data(), x.size(), y.data(), y.size())
                  : ky_utf8_find(x.data(), x.size(), y.data(), y.size());
}

// Turns the pointer result into find's offset or -1. Pass well-formed text without 0s; on other
// input the two searches need not agree.
ptrdiff_t callbacks(const bytes &h, const bytes &n, bool folded)
{
    heap_text x(h), y(n);
    auto fn = folded ? ky_strcasenstr : ky_strnstr;
    const uint8_t *q = fn(x.data(), uint32_t(x.size()), y.data(), uint32_t(y.size()), ky_utf8_read, ky_utf8_read);
    return q == nullptr ? -1 : q - x.data();
}

}  // namespace

TEST(Utf8Find, Cases)
{
    struct {
        const char *what;
        std::string haystack, needle;
        // Byte offsets, not character counts: "Die " puts the match at 4. The needle's first
        // codepoint must match itself (or its fold), while later ones need only equal weight, so
        // ';' and U+037E match in second place but not in first.
        ptrdiff_t find, casefind;
    } cases[] = {
        {"sharp s in the haystack", "Die Stra\u00DFe", "STRASSE", -1, 4},
        {"sharp s in the needle", "STRASSE", "stra\u00DFe", -1, 0},
        {"an empty needle", "abc", "", 0, 0},
        {"an empty haystack", "", "a", -1, -1},
        {"a 0 is sought like any character", std::string("a\0b\0c", 5), std::string("\0c", 2), 3, 3},
        {"equal weights after the first", "x;y", "x\u037E", 0, 0},
        {"not for the first", "x;y", "\u037Ey", -1, -1},
        {"the Kelvin sign folds to k", "ab\u212Ac", "KC", -1, 2},
        {"the long s folds to s", "\u017Ft", "ST", -1, 0},
        {"an ill-formed byte is U+FFFD", "ab\xFF" "c", "\uFFFDc", 2, 2},
        {"a needle's ill-formed byte too", "ab\uFFFDc", "\xFF", 2, 2},
        {"past U+FFFF", "a\U0001F600b", "\U0001F600B", -1, 1},
        {"dotted capital I in the fold", "\u0130x", "i\u0307X", -1, 0},
        {"a match inside a fold is tried from after its character", "\u0130x", "\u0307x", -1, -1},
        {"even for the fold's last codepoint alone", "\u0130x", "\u0307", -1, -1},
    };
    for (const auto &c : cases) {
        const bytes h = kytest::utf8(c.haystack), n = kytest::utf8(c.needle);
        EXPECT_EQ(find(h, n, false), c.find) << c.what;
        EXPECT_EQ(find(h, n, true), c.casefind) << c.what;
        EXPECT_EQ(model_find(h, n, true), c.casefind) << c.what << " (model)";
    }
    // Null pointers are allowed with length 0: an empty needle matches at 0 even in an empty
    // haystack, a non-empty one gives -1.
    EXPECT_EQ(ky_utf8_find(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(ky_utf8_casefind(nullptr, 0, reinterpret_cast<const uint8_t *>("a"), 1), -1);
}

TEST(Utf8Find, ArbitraryBytesAtEveryCut)
{
    std::mt19937 rng(1351);
    for (int i = 0; i < 400; i++) {
        const bytes h = i % 3 == 0 ? kytest::random_bytes(rng, 40) : kytest::random_pieces(rng, 24);
        bytes n = kytest::random_pieces(rng, 3);
        // On odd rounds the needle is 1 to 6 bytes cut from the haystack at any offset, perhaps
        // inside a sequence. The size check also rules out a modulo by zero.
        if (i % 2 && h.size() > 2) {
            // A piece of the haystack itself, to be found.
            size_t at = rng() % h.size(), len = 1 + rng() % std::min<size_t>(6, h.size() - at);
            n.assign(h.begin() + ptrdiff_t(at), h.begin() + ptrdiff_t(at + len));
        }
        // Growing the haystack a byte at a time ends it inside sequences and inside matches, where
        // a search could run too far.
        for (size_t cut = 0; cut <= h.size(); cut++) {
            const bytes piece(h.begin(), h.begin() + ptrdiff_t(cut));
            for (bool folded : {false, true})
                ASSERT_EQ(find(piece, n, folded), model_find(piece, n, folded)) << (folded ? "casefind" : "find");
        }
    }
}

TEST(Utf8Find, WellFormedAsTheCallbackSearches)
{
    std::mt19937 rng(1352);
    for (int i = 0; i < 3000; i++) {
        auto h = kytest::random_text(rng, kytest::fold_alphabet, 60);
        auto n = kytest::random_text(rng, kytest::fold_alphabet, 3);
        // Cases covers the empty needle; here each needle holds at least one character.
        if (n.empty())
            n.push_back(U's');
        const bytes hb = kytest::encode(h, ky_utf8_write), nb = kytest::encode(n, ky_utf8_write);
        for (bool folded : {false, true})
            ASSERT_EQ(find(hb, nb, folded), callbacks(hb, nb, folded));
    }
    auto lines = kytest::corpus_lines("lines-mixed.txt", 400);
    auto words = kytest::corpus_lines("words-ru.txt", 40);
    for (auto &w : kytest::corpus_lines("words-de.txt", 40))
        words.push_back(w);
    for (size_t i = 0; i < lines.size(); i++) {
        const bytes h = kytest::utf8(lines[i]);
        const bytes w = kytest::utf8(words[i % words.size()]);
        // Six bytes may split a character, as when a two-byte one starts at the sixth. The
        // callbacks are then skipped and only the model is compared.
        const bytes n(w.begin(), w.begin() + ptrdiff_t(std::min<size_t>(w.size(), 6)));
        for (bool folded : {false, true}) {
            if (ky_utf8_valid(n.data(), n.size()) == n.size()) {
                ASSERT_EQ(find(h, n, folded), callbacks(h, n, folded)) << lines[i];
            }
            ASSERT_EQ(find(h, n, folded), model_find(h, n, folded)) << lines[i];
            // A piece of the line, perhaps cut inside a character.
            if (h.size() > 20) {
                // Compared with the model alone, since these four bytes may be ill-formed.
                const bytes piece(h.begin() + 10, h.begin() + 14);
                ASSERT_EQ(find(h, piece, folded), model_find(h, piece, folded)) << lines[i];
            }
        }
    }
}

// Runs over every scalar value, since a missing source could let the skip pass over a character
// where a match begins.
TEST(Utf8Find, EveryCharacterIsASourceOfWhatItFoldsTo)
{
    for (uint32_t c = 0; c <= 0x10FFFF; c++) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        uint8_t b[4];
        const size_t n = size_t(ky_utf8_write(c, b) - b);
        // Unfolded, a character must be its own source; n is its encoded length, 1 to 4 bytes.
        ASSERT_TRUE(ky::source_at(b, n, ky::sources_of(c, false))) << std::hex << c;
        const uint8_t *f = ky_tofold(c);
        if (f == nullptr) {
            ASSERT_TRUE(ky::source_at(b, n, ky::sources_of(c, true))) << std::hex << c;
            continue;
        }
        // The fold is UTF-8 text ended by a 0; the comma expression reads a codepoint, then tests
        // it. U+0130 folds to i and U+0307, so it must be a source of both.
        for (uint32_t x; (f = ky_utf8_read(f, &x)), x != 0;)
            ASSERT_TRUE(ky::source_at(b, n, ky::sources_of(x, true))) << std::hex << c << " for " << x;
    }
}
