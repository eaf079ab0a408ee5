// The LIKE matcher (src/like/) against the reference matcher, on random
// patterns and texts rich in folds of several codepoints, in every
// encoding and through the UTF-8 block skip; the compiled pattern's room;
// and the text read once, however the pattern is made.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "direct_model.hpp"
#include "like/match.hpp"
#include "like/pattern.hpp"
#include "like_model.hpp"
#include "mappings/mapped_reader.hpp"
#include "sqlite/encodings.hpp"
#include "test_text.hpp"

namespace {

using ky::like::compile_status;
using ky::like::room_unit;

// The SQL layer's reading of UTF-8 values: the matcher's skip then passes
// over the bytes itself, as in the SQL function; in no other reading.
using value_utf8 = ky::sqlite::value_decoding<ky::sqlite::utf8>;
static_assert(ky::like::reads_terminated_utf8<ky::fold_reader<value_utf8>>);
static_assert(!ky::like::reads_terminated_utf8<ky::fold_reader<ky::sqlite::value_decoding<ky::sqlite::utf16le>>>);
static_assert(!ky::like::reads_terminated_utf8<ky::fold_reader<ky::sqlite::bounded_decoding<ky::sqlite::utf8>>>);
static_assert(!ky::like::reads_terminated_utf8<ky::fold_reader<ky::caller_decoding>>);

// The pattern compiled into a heap block of exactly the size it asks for
// (so that the address sanitizer sees any write past it), then matched;
// the text read with its own decoding.
template <class Decoding, class TextDecoding>
int like_in_exact_room(const kytest::bytes &pattern, const uint8_t *text, const uint8_t *text_limit, uint32_t escape,
                       Decoding decoding, TextDecoding text_decoding)
{
    ky::like::compiled measured = ky::like::compile(pattern.data(), escape, decoding, nullptr, 0);
    if (measured.status == compile_status::never_matches)
        return 0;
    EXPECT_EQ(measured.status, compile_status::needs_room);
    auto room = std::make_unique<room_unit[]>(measured.bytes / sizeof(room_unit));
    ky::like::compiled c =
        ky::like::compile(pattern.data(), escape, decoding, reinterpret_cast<std::byte *>(room.get()), measured.bytes);
    EXPECT_EQ(c.status, compile_status::ready);
    EXPECT_EQ(c.bytes, measured.bytes);
    ky::fold_reader<TextDecoding> reader(text, text_limit, text_decoding);
    return ky::like::matches(c.pattern, reader);
}

// The matcher in every encoding, and through the block skip, against the
// reference.
void expect_like(const std::u32string &pattern, const std::u32string &text, char32_t escape, const std::string &what)
{
    const int expected = kytest::reference_like(pattern, text, escape);
    for (const auto &codec : kytest::codecs) {
        kytest::bytes p = kytest::encode_z(pattern, codec.write);
        kytest::heap_text t(kytest::encode_z(text, codec.write));
        ASSERT_EQ(like_in_exact_room(p, t.data(), KY_NO_LIMIT, uint32_t(escape), ky::caller_decoding{codec.read},
                                     ky::caller_decoding{codec.read}),
                  expected)
            << what << " in " << codec.name;
    }
    kytest::bytes p = kytest::encode_z(pattern, ky_utf8_write);
    kytest::heap_text t(kytest::encode_z(text, ky_utf8_write));
    // Each value's end lies at its terminator, as the SQL function reads them.
    ASSERT_EQ(like_in_exact_room(p, t.data(), t.end() - 1, uint32_t(escape), value_utf8{p.data() + p.size() - 1},
                                 value_utf8{t.end() - 1}),
              expected)
        << what << " through the block skip";
}

std::string describe(int n, const std::u32string &pattern, const std::u32string &text)
{
    kytest::bytes p = kytest::encode(pattern, ky_utf8_write), t = kytest::encode(text, ky_utf8_write);
    return "case " + std::to_string(n) + ": '" + std::string(t.begin(), t.end()) + "' LIKE '" +
           std::string(p.begin(), p.end()) + "'";
}

// Folds that begin, end or lie inside others' ('ß' and 'ẞ' fold to "ss",
// 'İ' to "i̇", 'ﬃ' to "ffi"), the three sigmas, the three k's, escapes
// that fold and that do not.
constexpr std::u32string_view pattern_alphabet = U"%%%___sS\u00DFfi\u0130\u0307\uFB03\u03C3\u03C2\u03A3kK\u212A!a";
constexpr std::u32string_view text_alphabet =
    U"sS\u00DF\u1E9Ef\uFB00\uFB01\uFB03iI\u0130\u0307\u03C3\u03C2\u03A3kK\u212Aa!%_\u00E4\U0001F600";
constexpr char32_t escapes[] = {0, U'!', U'\u00DF', U'%'};


// A pattern made from the text (so that it often matches, and otherwise
// nearly does): a few pieces of it, '_' in place of some characters, '%'
// between pieces and maybe at either end, and now and then one codepoint
// changed. Pieces run up to longest codepoints; blanks_percent of their
// characters become '_'.
std::u32string pattern_from(std::mt19937 &rng, const std::u32string &text, size_t longest, int blanks_percent = 30)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::u32string pattern;
    if (percent(rng) < 70)
        pattern += U'%';
    size_t at = 0;
    for (int pieces = 1 + percent(rng) % 3; pieces > 0 && at < text.size(); pieces--) {
        size_t left = text.size() - at;
        size_t skip = percent(rng) < 50 ? 0 : std::uniform_int_distribution<size_t>(0, left / 4)(rng);
        at += skip;
        size_t len = std::uniform_int_distribution<size_t>(0, std::min<size_t>(text.size() - at, longest))(rng);
        // A '_' for each codepoint of a character's fold.
        for (size_t i = at; i < at + len; i++)
            pattern += percent(rng) < blanks_percent ? std::u32string(kytest::fold_of(text[i]).size(), U'_') : text.substr(i, 1);
        at += len;
        pattern += U'%';
    }
    if (!pattern.empty() && percent(rng) < 50)
        pattern.pop_back();
    if (!pattern.empty() && percent(rng) < 20)
        pattern[std::uniform_int_distribution<size_t>(0, pattern.size() - 1)(rng)] = U'b';
    return pattern;
}

// Random patterns, and patterns made from the text.
TEST(Like, MatchesTheReferenceOnRandomPatterns)
{
    std::mt19937 rng(1414);
    for (int n = 0; n < 20000; n++) {
        std::u32string text = kytest::random_text(rng, text_alphabet, 16);
        std::u32string pattern =
            n % 2 ? kytest::random_text(rng, pattern_alphabet, 10) : pattern_from(rng, text, text.size());
        char32_t escape = escapes[n % std::size(escapes)];
        expect_like(pattern, text, escape, describe(n, pattern, text));
    }
}

// Segments of up to three words of bits.
TEST(Like, LongSegmentsWithUnderscoresMatchTheReference)
{
    std::mt19937 rng(64);
    // Few letters, so that near matches abound.
    const std::u32string_view alphabet = U"aaab\u00DFs\uFB03f\u212Ak";
    for (int n = 0; n < 1500; n++) {
        std::u32string text = kytest::random_text(rng, alphabet, 260);
        std::u32string pattern = pattern_from(rng, text, 200);
        expect_like(pattern, text, 0, describe(n, pattern, text));
    }
}

// Segments with '_' of up to twenty words of bits: over two letters, so
// that their few distinct literals have masks and a step passes over many
// words at once; and over a hundred letters, whose segments' positions
// are looked up by letter instead.
TEST(Like, SegmentsOfManyWordsWithFewAndManyLettersMatchTheReference)
{
    std::mt19937 rng(65);
    std::u32string many;
    for (char32_t c = 0x4E00; c < 0x4E64; c++)
        many += c;
    for (const std::u32string_view alphabet : {std::u32string_view(U"aaab"), std::u32string_view(many)})
        for (int n = 0; n < 150; n++) {
            std::u32string text = kytest::random_text(rng, alphabet, 1400);
            std::u32string pattern = pattern_from(rng, text, 1300);
            expect_like(pattern, text, 0, describe(n, pattern, text));
        }
}

// Segments of literals alone over two letters (and their other cases and
// folds), where a search's state falls back along the segment's borders
// again and again.
TEST(Like, RepetitiveLiteralsMatchTheReference)
{
    std::mt19937 rng(2);
    const std::u32string_view alphabet = U"aaaaaaabbbA\u00DF";
    for (int n = 0; n < 4000; n++) {
        std::u32string text = kytest::random_text(rng, alphabet, 120);
        std::u32string pattern = pattern_from(rng, text, 40, 0);
        expect_like(pattern, text, 0, describe(n, pattern, text));
    }
}

// A segment of exactly 64 k - 1, 64 k and 64 k + 1 codepoints with '_' in
// it, against texts that hold it or miss it at its first, last or a
// middle codepoint, with the miss just across a word of bits.
TEST(Like, SegmentsAtWordBoundariesMatchTheReference)
{
    for (size_t len : {1, 2, 63, 64, 65, 127, 128, 129, 191, 192, 193}) {
        std::u32string segment;
        for (size_t i = 0; i < len; i++)
            segment += i % 5 == 3 ? U'_' : i % 2 ? U'a' : U'\u00DF';
        std::u32string sought;
        for (char32_t c : segment)
            sought += c == U'_' ? U'\u212A' : c;
        for (size_t miss : {size_t(0), len / 2, len - 1, size_t(63), size_t(64), size_t(65)}) {
            if (miss >= len)
                continue;
            std::u32string missed = sought;
            missed[miss] = segment[miss] == U'_' ? U'_' : U'b';
            for (const std::u32string &body : {sought, missed})
                for (const std::u32string &text : {body, U"xy" + body, body + U"z", U"a" + body + body + U"a"})
                    for (const std::u32string &pattern :
                         {U"%" + segment + U"%", U"%" + segment, segment + U"%", U"_%" + segment + U"%_", segment})
                        expect_like(pattern, text, 0,
                                    "segment of " + std::to_string(len) + " missed at " + std::to_string(miss));
        }
    }
}

// Segments begin and end at every codepoint of the folded text, inside a
// character's fold as well as between characters: a prefix and a suffix
// of the folded text, with '%' or '_' between them.
TEST(Like, SegmentsBeginAndEndAtEverySplitPoint)
{
    const std::u32string text = U"x\u00DF\uFB03\u0130\u1E9E\u03A3y";
    std::u32string folded;
    for (char32_t c : text)
        folded += kytest::fold_of(c);
    for (size_t i = 0; i <= folded.size(); i++)
        for (size_t j = i; j <= folded.size(); j++) {
            const std::u32string head = folded.substr(0, i), middle = folded.substr(i, j - i),
                                 tail = folded.substr(j);
            const std::u32string blanks(j - i, U'_');
            for (const std::u32string &pattern :
                 {head + U"%" + tail, U"%" + middle + U"%", head + blanks + tail, head + U"%" + blanks + tail,
                  U"%" + middle, middle + U"%", head + U"_%" + tail})
                expect_like(pattern, text, 0, "split at " + std::to_string(i) + ", " + std::to_string(j));
        }
}

// The first segment is compared in place while the text is ASCII, where
// the matcher may read the reader's bytes (the SQL layer's reading), and
// through the reader elsewhere: prefix patterns ('abc%', a search through
// an index leaves those to LIKE) and whole ones made from the text's own
// bytes (its ASCII in the other case, '_' for some characters), on texts
// of ASCII, folds to ASCII (the Kelvin sign, 'ß', 'ﬃ'), other characters,
// ill-formed and cut sequences and 0s, every cut of the text: the same as
// through a reader of the same bytes whose bytes the matcher does not read
// (the direct interface's decoding), and as the reference over the
// model's codepoints (up to the first 0).
TEST(Like, PrefixesInPlaceAsThroughTheReader)
{
    const kytest::bytes pieces[] = {
        kytest::utf8("a"),      kytest::utf8("B"),      kytest::utf8("k"),      kytest::utf8("s"),
        kytest::utf8("S"),      kytest::utf8("_"),      kytest::utf8("%"),      kytest::utf8("\u212A"),
        kytest::utf8("\u00DF"), kytest::utf8("\uFB03"), kytest::utf8("\u00E4"), kytest::utf8("\u0436"),
        {0xC3},                 {0x80},                {0xE2, 0x84},          {0xFF},
        {0x00},
    };
    std::mt19937 rng(1415);
    auto codepoints_to_zero = [](const kytest::bytes &b) {
        std::u32string t;
        for (const auto &c : kytest::model_utf8(b.data(), b.size())) {
            if (c.cp == 0)
                break;
            t += char32_t(c.cp);
        }
        return t;
    };
    for (int n = 0; n < 4000; n++) {
        kytest::bytes text;
        for (size_t k = rng() % 7; k > 0; k--) {
            const kytest::bytes &p = pieces[rng() % std::size(pieces)];
            text.insert(text.end(), p.begin(), p.end());
        }
        // The pattern: the text's first bytes, ASCII letters in either
        // case and some bytes '_', then '%' or the end or more.
        kytest::bytes pattern(text.begin(), text.begin() + rng() % (text.size() + 1));
        for (auto &b : pattern) {
            if (b < 0x80 && std::isalpha(b) && rng() % 2)
                b ^= 0x20;
            else if (rng() % 8 == 0)
                b = '_';
        }
        pattern.erase(std::find(pattern.begin(), pattern.end(), 0), pattern.end());
        const int end = int(rng() % 3);
        if (end == 0)
            pattern.push_back('%');
        else if (end == 1)
            pattern.insert(pattern.end(), {'%', 's'});
        const std::u32string want_pattern = codepoints_to_zero(pattern);
        pattern.push_back(0);
        for (size_t cut = 0; cut <= text.size(); cut++) {
            kytest::bytes t(text.begin(), text.begin() + cut);
            const int expected = kytest::reference_like(want_pattern, codepoints_to_zero(t), 0);
            t.push_back(0);
            kytest::heap_text h(t);
            const std::string what = "case " + std::to_string(n) + ", cut " + std::to_string(cut);
            ASSERT_EQ(like_in_exact_room(pattern, h.data(), h.end() - 1, 0, value_utf8{pattern.data() + pattern.size() - 1},
                                         value_utf8{h.end() - 1}),
                      expected)
                << what << " in place";
            ASSERT_EQ(like_in_exact_room(pattern, h.data(), h.end() - 1, 0, value_utf8{pattern.data() + pattern.size() - 1},
                                         ky::utf8_bounded_decoding{}),
                      expected)
                << what << " through the reader";
        }
    }
}

// The compiled form takes what compile asked for, and not a byte more.
TEST(Like, CompiledPatternStaysInItsRoom)
{
    struct {
        const char *description, *pattern;
    } cases[] = {
        {"empty", ""},
        {"plain", "abc"},
        {"one literal", "%ab%"},
        {"with '_'", "%a_b%c"},
        {"folds", "%\u00DF_\uFB03%\u0130%"},
        {"runs of '%'", "%%a%%%b%%"},
        {"'_' alone", "%___%"},
    };
    for (const auto &c : cases) {
        kytest::bytes p = kytest::utf8_z(c.pattern);
        ky::caller_decoding d{ky_utf8_read};
        ky::like::compiled measured = ky::like::compile(p.data(), 0, d, nullptr, 0);
        ASSERT_EQ(measured.status, compile_status::needs_room) << c.description;
        ASSERT_EQ(measured.bytes % sizeof(room_unit), 0u) << c.description;
        std::vector<room_unit> room(measured.bytes / sizeof(room_unit) + 8);
        auto *base = reinterpret_cast<std::byte *>(room.data());
        std::fill(base, base + room.size() * sizeof(room_unit), std::byte(0xA5));
        // One byte short: still too little, with the same answer.
        ky::like::compiled short_one = ky::like::compile(p.data(), 0, d, base, measured.bytes - 1);
        EXPECT_EQ(short_one.status, compile_status::needs_room) << c.description;
        EXPECT_EQ(short_one.bytes, measured.bytes) << c.description;
        ky::like::compiled ready = ky::like::compile(p.data(), 0, d, base, room.size() * sizeof(room_unit));
        ASSERT_EQ(ready.status, compile_status::ready) << c.description;
        EXPECT_EQ(ready.bytes, measured.bytes) << c.description;
        kytest::bytes t = kytest::utf8_z("xab\u00DFc");
        ky::fold_reader<ky::caller_decoding> reader(t.data(), KY_NO_LIMIT, d);
        ky::like::matches(ready.pattern, reader);
        for (size_t i = measured.bytes; i < room.size() * sizeof(room_unit); i++)
            EXPECT_EQ(base[i], std::byte(0xA5)) << c.description << ": byte " << i << " written";
    }
    // An escape that ends the pattern matches nothing, whatever the room.
    kytest::bytes p = kytest::utf8_z("%a!");
    EXPECT_EQ(ky::like::compile(p.data(), '!', ky::caller_decoding{ky_utf8_read}, nullptr, 0).status,
              compile_status::never_matches);
}

// A decoder that counts its calls.
size_t decoder_calls = 0;
const uint8_t *counting_read(const uint8_t *p, uint32_t *cp)
{
    decoder_calls++;
    return ky_utf8_read(p, cp);
}

// Patterns that make a matcher which goes back in the text read it many
// times over: this one reads each codepoint once, and the terminator.
TEST(Like, ReadsTheTextOnce)
{
    auto repeat = [](const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; i++)
            out += s;
        return out;
    };
    struct {
        const char *description;
        std::string pattern;
    } cases[] = {
        {"long literal after '%'", "%" + repeat("a", 999) + "b"},
        {"long literal between '%'", "%" + repeat("a", 999) + "b%"},
        {"many '%'", repeat("%a", 300) + "%aab"},
        {"many '_'", "%" + repeat("a_", 300) + "b"},
        {"many '_' between '%'", "%" + repeat("a_", 300) + "b%"},
        {"'_' first", "%" + repeat("_a", 300) + "b"},
        {"folds", "%" + repeat("\u00DF", 300) + "t"},
    };
    const kytest::bytes text = kytest::utf8_z(repeat("a", 2000) + repeat("\u00DF", 1000));
    for (const auto &c : cases) {
        kytest::bytes p = kytest::utf8_z(c.pattern);
        ky::caller_decoding d{counting_read};
        ky::like::compiled measured = ky::like::compile(p.data(), 0, d, nullptr, 0);
        auto room = std::make_unique<room_unit[]>(measured.bytes / sizeof(room_unit));
        ky::like::compiled ready =
            ky::like::compile(p.data(), 0, d, reinterpret_cast<std::byte *>(room.get()), measured.bytes);
        ASSERT_EQ(ready.status, compile_status::ready) << c.description;
        decoder_calls = 0;
        ky::fold_reader<ky::caller_decoding> reader(text.data(), KY_NO_LIMIT, d);
        EXPECT_FALSE(ky::like::matches(ready.pattern, reader)) << c.description;
        EXPECT_EQ(decoder_calls, 3000u + 1) << c.description;
    }
}

}  // namespace
