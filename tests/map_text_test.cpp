// The whole-text mapping loop and the direct interface's mappings, against
// a plain model (decode by the model, map each codepoint with the
// per-codepoint functions, encode) on arbitrary bytes at every cut and
// every capacity; the loop's other forms (ill-formed bytes kept, UTF-16)
// that the SQL functions are to run on; and the ASCII arithmetic.
#include <gtest/gtest.h>

#include <algorithm>

#include "bounded_check.hpp"
#include "encodings/plain_output.hpp"
#include "mappings/map_text.hpp"
#include "mappings/mapping_kinds.hpp"
#include "mappings/unaccent.hpp"

using kytest::bytes;
using kytest::heap_text;
using kytest::model_map;
using kytest::model_output;

namespace {

using direct_fn = size_t (*)(uint8_t *, size_t, const uint8_t *, size_t);

struct mapping_case {
    const char *name;
    direct_fn direct;
    const uint8_t *(*per_codepoint)(uint32_t);
};

const mapping_case mappings[] = {
    {"ky_utf8_upper", ky_utf8_upper, ky_toupper},
    {"ky_utf8_lower", ky_utf8_lower, ky_tolower},
    {"ky_utf8_fold", ky_utf8_fold, ky_tofold},
    {"ky_utf8_unaccent", ky_utf8_unaccent, ky_tounaccent},
};

// Every character from U+0080 to U+FFFF but the surrogates, each put into
// the text by put(c, text) with what it wants around it.
template <class Put>
std::u32string every_bmp_character(Put put)
{
    std::u32string text;
    for (uint32_t c = 0x80; c < 0x10000; c++)
        if (c < 0xD800 || c > 0xDFFF)
            put(c, text);
    return text;
}

size_t call(direct_fn fn, const bytes &text, uint8_t *dst, size_t cap)
{
    heap_text t(text);
    return fn(dst, cap, t.data(), t.size());
}

bytes full(direct_fn fn, const bytes &text)
{
    const size_t n = call(fn, text, nullptr, 0);
    bytes out(n + 1);
    EXPECT_EQ(call(fn, text, out.data(), out.size()), n);
    EXPECT_EQ(out[n], 0);
    out.resize(n);
    return out;
}

void expect_mapped(const bytes &text, bool every_capacity)
{
    const auto chars = kytest::model_utf8(text.data(), text.size());
    for (const auto &m : mappings) {
        const model_output want = model_map(chars, text.data(), m.per_codepoint, ky_utf8_write);
        ASSERT_EQ(full(m.direct, text), want.data) << m.name;
        if (every_capacity)
            kytest::expect_bounded([&](uint8_t *d, size_t cap) { return call(m.direct, text, d, cap); }, want, 1,
                                   m.name, text.size() * 4 + 64);
    }
}

void expect_every_cut(const bytes &text)
{
    for (size_t cut = 0; cut <= text.size(); cut++)
        expect_mapped(bytes(text.begin(), text.begin() + cut), cut == text.size());
}

}  // namespace

TEST(MapText, Cases)
{
    struct {
        const char *what;
        direct_fn fn;
        std::string text, expected;
    } cases[] = {
        {"sharp s upper-cases to two letters", ky_utf8_upper, "stra\u00DFe", "STRASSE"},
        {"every capital sigma lower-cases to the small one", ky_utf8_lower, "\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C3"},
        {"dotted capital I lower-cases to i and a dot", ky_utf8_lower, "\u0130", "i\u0307"},
        {"the long s folds to s", ky_utf8_fold, "\u017F\u1E9E", "sss"},
        {"unaccent drops combining marks", ky_utf8_unaccent, "e\u0301 \u00C5", "e A"},
        {"a 0 is a character", ky_utf8_upper, std::string("a\0b", 3), std::string("A\0B", 3)},
        {"an ill-formed byte is U+FFFD", ky_utf8_upper, "a\xFF" "b", "A\uFFFDB"},
        {"a cut sequence is one U+FFFD", ky_utf8_upper, "\xE2\x82", "\uFFFD"},
        {"a surrogate is three", ky_utf8_lower, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"above U+FFFF", ky_utf8_upper, "\U0001F600x", "\U0001F600X"},
        {"empty", ky_utf8_fold, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(full(c.fn, kytest::utf8(c.text)), kytest::utf8(c.expected)) << c.what;
    EXPECT_EQ(ky_utf8_upper(nullptr, 0, nullptr, 0), 0u);
    uint8_t one = 0xAA;
    EXPECT_EQ(ky_utf8_upper(&one, 1, nullptr, 0), 0u);
    EXPECT_EQ(one, 0) << "an empty result is terminated";
}

TEST(MapText, RandomBytesAtEveryCutAndCapacity)
{
    std::mt19937 rng(1311);
    for (int i = 0; i < 60; i++) {
        expect_every_cut(kytest::random_bytes(rng, 24));
        expect_every_cut(kytest::random_pieces(rng, 14));
        expect_every_cut(kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 14), ky_utf8_write));
    }
}

TEST(MapText, LongTextsAcrossTheUncheckedStretches)
{
    // Long enough that most of the output is written without room checks,
    // and every capacity also where the checked writing takes over.
    // Bytes of any value too: where a block store reaches past what the
    // loop keeps, what it stored there is not what comes next.
    std::mt19937 rng(1312);
    for (int i = 0; i < 9; i++) {
        bytes text;
        for (int k = 0; k < 12; k++) {
            bytes piece = i % 3 == 2 ? kytest::random_bytes(rng, 30)
                          : i % 3 == 1 ? kytest::random_pieces(rng, 30)
                                       : kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 30), ky_utf8_write);
            text.insert(text.end(), piece.begin(), piece.end());
            text.insert(text.end(), size_t(rng() % 40), 'q');  // ASCII runs for the blocks
        }
        expect_mapped(text, true);
    }
}

TEST(MapText, EveryCodepointBelowU10000InBlocksAtEveryPlace)
{
    // Each two- and three-byte character at every place of a block, among
    // others of its kind and ASCII, in runs that the blocks take whole and
    // runs that a length-changing character sends a character at a time.
    for (unsigned offset = 0; offset < 3; offset++) {
        const std::u32string text = every_bmp_character([&](uint32_t c, std::u32string &t) {
            if ((c + offset) % 5 == 0)
                t += U'a';
            if ((c + offset) % 7 == 0)
                t += U"Zz";
            t += char32_t(c);
        });
        expect_mapped(kytest::encode(text, ky_utf8_write), false);
    }
}

TEST(MapText, ShortTextsAtEveryLengthAsTheModelMapsThem)
{
    // Texts of up to two wide blocks, the commonest calls: mapped in one
    // register where every character keeps its length, else by the kinds
    // of characters or by blocks, into room of their own, then put into
    // the caller's buffer. Each character below U+10000 (and some above)
    // at some place of a text of each length from 1 to 70 bytes, among
    // characters that keep their length (ASCII, Latin, Greek, Cyrillic,
    // Hangul, of either case): the result as the model's, and at every
    // capacity for some of them.
    static constexpr std::u32string_view keeping = U"azAZ \u00E9\u00C9\u0436\u0416\u03C3\u03A3\u0101\u0100\uAC00";
    std::mt19937 rng(1316);
    std::u32string others;
    for (uint32_t c = 0x80; c < 0x10000; c++)
        if (c < 0xD800 || c > 0xDFFF)
            others += char32_t(c);
    others += U"\U0001F600\U00010400\U00010428";
    size_t length = 0;
    for (size_t i = 0; i < others.size(); i++) {
        length = length % 70 + 1;
        bytes text = kytest::encode(std::u32string(1, others[i]), ky_utf8_write);
        while (text.size() < length) {
            const bytes k = kytest::encode(std::u32string(1, keeping[rng() % keeping.size()]), ky_utf8_write);
            text.insert(rng() % 2 ? text.end() : text.begin(), k.begin(), k.end());
        }
        expect_mapped(text, i % 53 == 0);
    }
    // Ill-formed bytes, 0s and characters that change their length among
    // them, and texts that end inside a sequence, at every capacity.
    for (int i = 0; i < 2000; i++) {
        bytes text;
        for (size_t want = 1 + rng() % 70; text.size() < want;) {
            const bytes piece = rng() % 3 ? kytest::encode(std::u32string(1, keeping[rng() % keeping.size()]), ky_utf8_write)
                                          : kytest::random_pieces(rng, 2);
            text.insert(text.end(), piece.begin(), piece.end());
        }
        expect_mapped(text, true);
        expect_mapped(bytes(text.begin(), text.end() - 1), false);
    }
}

TEST(MapText, AGenerousBufferHoldsTheResultAndNothingElse)
{
    // Given room for the most mapped form, the mappings take their fastest
    // paths, whose block stores reach past what they keep: what they leave
    // there must be overwritten by the rest of the result or never stored.
    // The result is the one a buffer of its exact size gets.
    std::mt19937 rng(1314);
    constexpr uint8_t canary = 0xA5;
    std::vector<uint8_t> out(2048), exact;
    for (int i = 0; i < 30000; i++) {
        bytes text(128 + rng() % 200);
        for (auto &b : text) {
            const unsigned r = rng() % 10;
            b = uint8_t(r < 4 ? 'a' + rng() % 26 : r < 7 ? 0xC2 + rng() % 30 : r < 9 ? 0x80 + rng() % 64 : rng());
        }
        for (const auto &m : mappings) {
            std::fill(out.begin(), out.end(), canary);
            const size_t n = call(m.direct, text, out.data(), out.size());
            exact.assign(n + 1, canary);
            ASSERT_EQ(call(m.direct, text, exact.data(), exact.size()), n) << m.name;
            ASSERT_TRUE(std::equal(exact.begin(), exact.end(), out.begin())) << m.name << " " << i;
            ASSERT_EQ(size_t(std::count(out.begin() + n + 1, out.end(), canary)), out.size() - n - 1)
                << m.name << " " << i << ": written past the result";
        }
    }
}

TEST(MapText, CorpusLinesAsThePerCodepointFunctionsMapThem)
{
    auto lines = kytest::corpus_lines("lines-mixed.txt", 3000);
    if (lines.empty())
        GTEST_SKIP() << "no corpus at " KYTEXT_CORPUS_DIR;
    for (const auto &l : lines)
        expect_mapped(kytest::utf8(l), false);
    expect_mapped(kytest::utf8(lines[1]), true);
}

TEST(MapText, AsciiArithmeticEqualsTheTables)
{
    auto check = [](auto mapping, const char *name) {
        using M = decltype(mapping);
        uint8_t in[128 + 16], out[16];
        for (int c = 0; c < 128 + 16; c++)
            in[c] = uint8_t(c < 128 ? c : 0x80 + c);
        constexpr auto shift = ky::ascii_shift_of<M>();
        if (!shift.second)
            return;
        for (int at = 0; at < 128; at += 16) {
            ky::shift16(in + at, out, shift.first);
            for (int k = 0; k < 16; k++)
                EXPECT_EQ(out[k], M::ascii[at + k]) << name << " " << at + k;
        }
        ky::shift16(in + 128, out, shift.first);
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(out[k], in[128 + k]) << name << ": bytes that are not ASCII stay";
    };
    check(ky::upper_mapping{}, "upper");
    check(ky::lower_mapping{}, "lower");
    check(ky::fold_mapping{}, "fold");
    check(ky::unaccent_mapping{}, "unaccent");
    EXPECT_TRUE(ky::ascii_shift_of<ky::upper_mapping>().second);
    EXPECT_TRUE(ky::ascii_shift_of<ky::fold_mapping>().second);
}

namespace {

// The loop in its other forms, measured and written plainly.
template <class Text, class Mapping>
bytes run_loop(const bytes &text)
{
    heap_text t(text);
    ky::measured_output<typename Text::encoding> m;
    ky::map_text<Text, Mapping>(t.data(), t.end(), t.end(), m);
    bytes out(m.length + 4, 0xEE);
    ky::plain_output<typename Text::encoding> w{out.data()};
    EXPECT_EQ((ky::map_text<Text, Mapping>(t.data(), t.end(), t.end(), w)), t.end());
    EXPECT_EQ(size_t(w.out - out.data()), m.length);
    EXPECT_EQ(out[m.length], 0xEE) << "nothing past the measured length";
    out.resize(m.length);
    return out;
}

}  // namespace

TEST(MapText, IllFormedKeptAndUtf16)
{
    using kept8 = ky::utf8_text<ky::ill_formed::kept>;
    using kept16le = ky::utf16_text<false, ky::ill_formed::kept>;
    using replaced16be = ky::utf16_text<true, ky::ill_formed::replaced>;
    std::mt19937 rng(1313);
    for (int i = 0; i < 400; i++) {
        const bytes b = i % 2 ? kytest::random_bytes(rng, 40) : kytest::random_pieces(rng, 20);
        const auto chars8 = kytest::model_utf8(b.data(), b.size());
        ASSERT_EQ((run_loop<kept8, ky::upper_mapping>(b)), model_map(chars8, b.data(), ky_toupper, ky_utf8_write, true).data);
        ASSERT_EQ((run_loop<kept8, ky::unaccent_mapping>(b)),
                  model_map(chars8, b.data(), ky_tounaccent, ky_utf8_write, true).data);
        // The same bytes as UTF-16 (units of random bytes hold unpaired
        // surrogates and, at odd lengths, a last odd byte).
        const auto le = kytest::model_utf16(b.data(), b.size(), false);
        const auto be = kytest::model_utf16(b.data(), b.size(), true);
        ASSERT_EQ((run_loop<kept16le, ky::lower_mapping>(b)),
                  model_map(le, b.data(), ky_tolower, ky_utf16le_write, true).data);
        ASSERT_EQ((run_loop<replaced16be, ky::fold_mapping>(b)), model_map(be, b.data(), ky_tofold, ky_utf16be_write).data);
    }
}

namespace {

// The block paths (AVX2 where the processor has it, the baseline's
// sixteen bytes) against the loop without them, on the output the SQL
// functions give them, with the text's end inside a block and a stop
// before it, as the direct mappings use them.
template <class Mapping>
void expect_paths_agree(const bytes &text, const char *name)
{
    using kept8 = ky::utf8_text<ky::ill_formed::kept>;
    const bytes plain = run_loop<kept8, Mapping>(text);
    heap_text t(text);
    for (const size_t split : {text.size(), text.size() / 2}) {
        bytes wide(plain.size() + ky::block_scratch), narrow(wide.size());
        ky::plain_output<ky::utf8_encoding, ky::block_scratch> w{wide.data()}, n{narrow.data()};
        const uint8_t *stop = t.data() + split;
        const uint8_t *w_at = ky::map_text<kept8, Mapping>(t.data(), stop, t.end(), w);
        const uint8_t *n_at = ky::map_text<kept8, Mapping, ky::block_paths::baseline>(t.data(), stop, t.end(), n);
        ASSERT_EQ(w_at, n_at) << name << ", split at " << split;
        ASSERT_GE(w_at, stop) << name;
        ky::plain_output<ky::utf8_encoding> w_rest{w.out}, n_rest{n.out};
        ky::map_text<kept8, Mapping>(w_at, t.end(), t.end(), w_rest);
        ky::map_text<kept8, Mapping>(n_at, t.end(), t.end(), n_rest);
        ASSERT_EQ(bytes(wide.data(), w_rest.out), plain) << name << ", all paths, split at " << split;
        ASSERT_EQ(bytes(narrow.data(), n_rest.out), plain) << name << ", sixteen bytes, split at " << split;
    }
}

void expect_paths_agree(const bytes &text)
{
    expect_paths_agree<ky::upper_mapping>(text, "upper");
    expect_paths_agree<ky::lower_mapping>(text, "lower");
    expect_paths_agree<ky::fold_mapping>(text, "fold");
    expect_paths_agree<ky::unaccent_mapping>(text, "unaccent");
}

}  // namespace

TEST(MapText, BlockPathsAgreeWithTheLoop)
{
    // Every character below U+10000 at every place of a block, beside
    // ASCII and beside others of its eighth (which the wide blocks pass
    // without a lookup) and of the next.
    for (unsigned offset = 0; offset < 4; offset++) {
        const std::u32string text = every_bmp_character([&](uint32_t c, std::u32string &t) {
            if ((c + offset) % 11 == 0)
                t += U" ";
            if ((c + offset) % 13 == 0)
                t += U"aZ";
            t += char32_t(c);
            if ((c + offset) % 3 == 0)
                t += char32_t(c ^ 1);
        });
        expect_paths_agree(kytest::encode(text, ky_utf8_write));
    }
    // Ill-formed bytes among well-formed ones, every byte value at every
    // place of a block.
    std::mt19937 rng(1315);
    for (int i = 0; i < 300; i++) {
        bytes text;
        for (int k = 0; k < 6; k++) {
            bytes piece = k % 3 == 0 ? kytest::random_bytes(rng, 12)
                                     : kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 40), ky_utf8_write);
            text.insert(text.end(), piece.begin(), piece.end());
        }
        expect_paths_agree(text);
    }
    // Pieces of ill-formed sequences beside letters that the blocks move
    // (Cyrillic, Greek, Latin-1 capitals and small letters), and leads of
    // them alone: the blocks copy what is ill-formed and map the rest.
    static const std::vector<bytes> moved = {
        {0xD0, 0x90}, {0xD0, 0xB0}, {0xD1, 0x8F}, {0xCE, 0x91}, {0xCF, 0x80}, {0xC3, 0x89}, {0xC3, 0xA9},
        {0xD0}, {0xCE}, {0xC3}, {'a'}, {'Q'},
    };
    std::uniform_int_distribution<size_t> pick(0, moved.size() - 1);
    std::bernoulli_distribution ill(0.3);
    for (int i = 0; i < 300; i++) {
        bytes text;
        while (text.size() < 100) {
            const bytes piece = ill(rng) ? kytest::random_pieces(rng, 3) : moved[pick(rng)];
            text.insert(text.end(), piece.begin(), piece.end());
        }
        expect_paths_agree(text);
        // Each length of the last block, cut anywhere in a sequence.
        if (i < 4)
            for (size_t n = ky::block_scratch + 1; n <= 3 * ky::block_scratch && n <= text.size(); n++)
                expect_paths_agree(bytes(text.begin(), text.begin() + std::ptrdiff_t(n)));
    }
    auto lines = kytest::corpus_lines("lines-mixed.txt", 2000);
    for (const auto &l : lines)
        expect_paths_agree(kytest::utf8(l));
    if (!ky::cpu_avx2)
        std::printf("no AVX2 here: the wide blocks were not run\n");
}

// A text whose end is a long run of ill-formed subparts (Windows-1252 read
// as UTF-8 ends so: 0x97, an em dash, is a stray continuation byte), each
// a character that maps to U+FFFD, three bytes from one or two. The long
// texts' path maps the last characters of a text into room of its own:
// however many of them the run makes, they must fit there. Every length up
// to 300 bytes, the run alone and after other text, at every capacity up
// to that path's and past it.
struct ill_formed_kind {
    const char *what;
    std::string subpart;
};

void PrintTo(const ill_formed_kind &kind, std::ostream *os) { *os << kind.what; }

class IllFormedTail : public ::testing::TestWithParam<ill_formed_kind> {};

TEST_P(IllFormedTail, EveryLengthAndCapacity)
{
    const bytes subpart = kytest::utf8(GetParam().subpart);
    const bytes before = kytest::encode(U"Stra\u00DFe \u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2 \uD55C\uAE00 \U0001F600 x", ky_utf8_write);
    for (size_t len = 0; len <= 300; len++) {
        for (size_t lead : {size_t(0), std::min(len / 4, before.size())}) {
            bytes text(before.begin(), before.begin() + lead);
            while (text.size() < len)
                text.push_back(subpart[(text.size() - lead) % subpart.size()]);
            const auto chars = kytest::model_utf8(text.data(), text.size());
            for (const auto &m : mappings) {
                const model_output want = model_map(chars, text.data(), m.per_codepoint, ky_utf8_write);
                const std::string what = std::string(m.name) + " of " + std::to_string(len) + " bytes, " +
                                         std::to_string(lead) + " before the run";
                for (size_t cap = 0; cap <= 4 * len + 64; cap++) {
                    kytest::expect_bounded_at([&](uint8_t *d, size_t c) { return call(m.direct, text, d, c); }, want,
                                              1, what, cap);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MapText, IllFormedTail,
                         ::testing::Values(ill_formed_kind{"StrayContinuation80", "\x80"},
                                           ill_formed_kind{"StrayContinuationEmDash", "\x97"},
                                           ill_formed_kind{"StrayContinuationBF", "\xBF"},
                                           ill_formed_kind{"LeadWithoutContinuation", "\xC3"},
                                           ill_formed_kind{"CutThreeByteSequence", "\xE2\x82"},
                                           ill_formed_kind{"CutFourByteSequence", "\xF0\x9F\x98"},
                                           ill_formed_kind{"NeverValidBytes", "\xC0\xC1\xF5\xFF"},
                                           ill_formed_kind{"Surrogate", "\xED\xA0\x80"},
                                           ill_formed_kind{"OverlongThreeBytes", "\xE0\x80\xAF"},
                                           ill_formed_kind{"AboveU10FFFF", "\xF4\x90\x80\x80"}),
                         [](const ::testing::TestParamInfo<ill_formed_kind> &kind) { return std::string(kind.param.what); });
