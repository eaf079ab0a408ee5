// Comparison by collation weight: edge cases, the contraction protocol, a
// differential test against the engine and a plain model, and the order's
// consistency.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "collation/contraction.hpp"
#include "encodings/common_prefix.hpp"
#include "test_text.hpp"

using kytest::bytes;
using kytest::heap_text;

namespace {

enum form { exact, exact_n, fold, fold_n };
const char *const form_names[] = {"ky_strcoll", "ky_strncoll", "ky_strcasecoll", "ky_strcasencoll"};

// Texts in exactly-sized buffers: the bounded forms get no terminator.
int compare(form f, const std::u32string &a, const std::u32string &b, const kytest::codec &ca,
            const kytest::codec &cb)
{
    bool bounded = f == exact_n || f == fold_n;
    heap_text ta(bounded ? kytest::encode(a, ca.write) : kytest::encode_z(a, ca.write));
    heap_text tb(bounded ? kytest::encode(b, cb.write) : kytest::encode_z(b, cb.write));
    switch (f) {
    case exact: return ky_strcoll(ta.data(), tb.data(), ca.read, cb.read);
    case exact_n: return ky_strncoll(ta.data(), ta.size(), tb.data(), tb.size(), ca.read, cb.read);
    case fold: return ky_strcasecoll(ta.data(), tb.data(), ca.read, cb.read);
    default: return ky_strcasencoll(ta.data(), ta.size(), tb.data(), tb.size(), ca.read, cb.read);
    }
}

int engine(form f, const bytes &a, const bytes &b, const kytest::codec &ca, const kytest::codec &cb,
           ptrdiff_t *la = nullptr, ptrdiff_t *lb = nullptr)
{
    bool bounded = f == exact_n || f == fold_n;
    ky_mapped_read m = f == fold || f == fold_n ? ky_casefold_mapped_read : ky_exact_mapped_read;
    heap_text ta(a), tb(b);
    return _ky_strcoll(ta.data(), bounded ? ta.end() : KY_NO_LIMIT, tb.data(), bounded ? tb.end() : KY_NO_LIMIT,
                       ca.read, cb.read, m, m, ky_ducet_weight, nullptr, la, lb);
}

// The plain model: fold each text to a codepoint array (up to and including
// a 0), weigh each codepoint, compare the arrays pairwise.
struct model_text {
    std::u32string cps;
    bool more_after_zero;  // bytes remain after a 0 read within the bound
};

model_text model_read(const std::u32string &text, bool folded, bool bounded)
{
    model_text m{{}, !bounded};
    for (size_t i = 0; i < text.size(); i++) {
        char32_t c = text[i];
        if (c == 0) {
            m.cps.push_back(0);
            m.more_after_zero = !bounded || i + 1 < text.size();
            return m;
        }
        const uint8_t *f = folded ? ky_tofold(uint32_t(c)) : nullptr;
        if (f)
            m.cps += kytest::decode_all(f, ky_utf8_read);
        else
            m.cps.push_back(c);
    }
    if (!bounded)
        m.cps.push_back(0);
    return m;
}

int model(form f, const std::u32string &a, const std::u32string &b)
{
    bool folded = f == fold || f == fold_n, bounded = f == exact_n || f == fold_n;
    model_text x = model_read(a, folded, bounded), y = model_read(b, folded, bounded);
    size_t i = 0;
    for (; i < x.cps.size() && i < y.cps.size(); i++) {
        uint32_t u = uint32_t(x.cps[i]), v = uint32_t(y.cps[i]);
        int32_t wu = ky_ducet_weight(u, nullptr, nullptr), wv = ky_ducet_weight(v, nullptr, nullptr);
        if (wu != wv)
            return wu < wv ? -1 : 1;
        if (u == 0 || v == 0) {
            i++;
            break;
        }
    }
    auto holds = [&](const model_text &t) {
        return i < t.cps.size() || (!t.cps.empty() && t.cps.back() == 0 && i == t.cps.size() && t.more_after_zero);
    };
    bool hx = holds(x), hy = holds(y);
    return hx == hy ? 0 : hx ? 1 : -1;
}

const kytest::codec &utf8c = kytest::codecs[0];

}  // namespace

TEST(Collation, EdgeCases)
{
    struct {
        form f;
        std::u32string a, b;
        int expected;
    } cases[] = {
        {exact, U"", U"", 0},
        {exact, U"", U"a", -1},
        {exact, U"a", U"A", -1},
        {exact, U"A", U"\u00E4", 1},
        {exact, U"\u00E4", U"b", -1},
        {exact, U"Z", U"a", 1},
        {exact, U"3", U"\u0663", 0},
        {exact, U"a b", U"ab", 1},
        {exact, U"\u00E9", U"e\u0301", 1},
        {exact, U"\u00C5", U"\u212B", 0},
        {exact, U";x", U"\u037Ex", 0},
        {exact_n, U"ab", U"ab", 0},
        {exact_n, U"ab", U"abc", -1},
        {exact_n, std::u32string(U"a\0b", 3), std::u32string(U"a\0c", 3), 0},
        {exact_n, std::u32string(U"a\0", 2), std::u32string(U"a\0b", 3), -1},
        {exact_n, U"a", std::u32string(U"a\0", 2), -1},
        {exact_n, U"", U"", 0},
        {fold, U"Stra\u00DFe", U"STRASSE", 0},
        {fold, U"\u00DF", U"ss", 0},
        {fold, U"\u00DF", U"s", 1},
        {fold, U"A", U"a", 0},
        {fold, U"\u00C4", U"a", 1},
        {fold, U"\u0130", U"i", 1},
        {fold, U"\u212A", U"k", 0},
        {fold_n, U"\u00DF", U"s", 1},   // the pending second 's' counts at the bound
        {fold_n, U"s", U"\u00DF", -1},
        {fold_n, U"\uFB03", U"\uFB00", 1},  // 'ffi' against 'ff': the pending 'i' decides
        {fold_n, U"\uFB00", U"\uFB00", 0},
        {fold_n, U"STRASSE", U"stra\u00DFe", 0},
    };
    for (const auto &c : cases)
        for (const auto &ca : kytest::codecs)
            for (const auto &cb : kytest::codecs)
                EXPECT_EQ(compare(c.f, c.a, c.b, ca, cb), c.expected)
                    << form_names[c.f] << " " << ca.name << "/" << cb.name << " case " << (&c - cases);
    // The bounded forms' bounds cut a longer text.
    heap_text abc(kytest::utf8("abc"));
    EXPECT_EQ(ky_strncoll(abc.data(), 2, abc.data(), 2, ky_utf8_read, ky_utf8_read), 0);
    EXPECT_EQ(ky_strncoll(abc.data(), 2, abc.data(), 3, ky_utf8_read, ky_utf8_read), -1);
}

TEST(Collation, EngineCollatedLengths)
{
    struct {
        const char *a, *b;
        bool bounded;
        int expected;
        ptrdiff_t la, lb;
    } cases[] = {
        {"abc", "abd", false, -1, 2, 2},
        {"abc", "abc", false, 0, 4, 4},  // the ending 0 is read
        {"abc", "abc", true, 0, 3, 3},
        {"ab", "abc", true, -1, 2, 2},
        {"", "a", false, -1, 0, 0},
    };
    for (const auto &c : cases) {
        bytes a = c.bounded ? kytest::utf8(c.a) : kytest::utf8_z(c.a);
        bytes b = c.bounded ? kytest::utf8(c.b) : kytest::utf8_z(c.b);
        ptrdiff_t la = -7, lb = -7;
        EXPECT_EQ(engine(c.bounded ? exact_n : exact, a, b, utf8c, utf8c, &la, &lb), c.expected) << c.a << c.b;
        EXPECT_EQ(la, c.la) << c.a << " " << c.b;
        EXPECT_EQ(lb, c.lb) << c.a << " " << c.b;
    }
}

namespace {

// A weight callback of the test's own: 'c' asks for more; so does 'h' after
// 'c' when the element is to span three codepoints. The context says what
// to store in the weight state with the final weight.
struct contraction_rule {
    int32_t give_back;   // stored with the final weight
    bool three = false;  // ask again after 'h'
    std::vector<uint32_t> seen;
};

int32_t contraction_weight_cb(uint32_t cp, int32_t *state, void *context)
{
    auto &rule = *static_cast<contraction_rule *>(context);
    if (state != nullptr)
        rule.seen.push_back(cp);
    if (state == nullptr)
        return cp == 'c' ? -1 : ky_ducet_weight(cp, nullptr, nullptr);
    if (cp == 'h' && rule.three && *state == -1)
        return -2;
    *state = rule.give_back;
    return 100000;  // the element's weight
}

// Runs the contraction step over 'c' followed by the text, the way the
// engines do, and returns the element's weight and where reading goes on.
std::pair<int32_t, ptrdiff_t> contract(const char *rest, contraction_rule &rule, bool bounded = false)
{
    heap_text t(bounded ? kytest::utf8(std::string("c") + rest) : kytest::utf8_z(std::string("c") + rest));
    const uint8_t *src = t.data() + 1, *pending = nullptr;
    int32_t w = ky_contraction_weight(-1, &src, bounded ? t.end() : KY_NO_LIMIT, ky_utf8_read,
                                      ky_exact_mapped_read, &pending, contraction_weight_cb, &rule);
    return {w, src - t.data()};
}

}  // namespace

TEST(Collation, ContractionStep)
{
    struct {
        const char *rest;
        bool three;
        int32_t give_back;
        ptrdiff_t resume;  // byte at which reading goes on
    } cases[] = {
        {"h", false, 0, 2},     // 'ch' is one element
        {"x", false, 1, 1},     // 'x' is given back and read again
        {"hx", true, 0, 3},     // k = 3: everything kept
        {"hx", true, 1, 2},     // the third codepoint given back
        {"hx", true, 2, 2},
        {"hx", true, 3, 1},     // 'h' and the third given back
        {"hx", true, 9, 1},
        {"hx", true, -4, 3},    // a negative state reads nothing again
    };
    for (const auto &c : cases) {
        contraction_rule rule{c.give_back, c.three, {}};
        auto [w, resume] = contract(c.rest, rule);
        EXPECT_EQ(w, 100000);
        EXPECT_EQ(resume, c.resume) << c.rest << " " << c.give_back;
    }
    // At the end of a bounded text the callback gets 0 and nothing is read.
    contraction_rule at_end{0, false, {}};
    auto [w, resume] = contract("", at_end, true);
    EXPECT_EQ(w, 100000);
    EXPECT_EQ(resume, 1);
    EXPECT_EQ(at_end.seen, std::vector<uint32_t>{0});
    // Asking for more on the last codepoint of a bounded text: the callback
    // gets 0 and the position stays after 'c'.
    contraction_rule more{0, true, {}};
    auto [w2, resume2] = contract("h", more, true);
    EXPECT_EQ(w2, 100000);
    EXPECT_EQ(resume2, 1);
    EXPECT_EQ(more.seen, (std::vector<uint32_t>{'h', 0}));
}

TEST(Collation, EngineWithContractions)
{
    // 'c' and 'd' differ, so 'c' is weighed and contracts; the collated
    // length shows where the element ended.
    auto run = [](const char *a, int32_t give_back, ptrdiff_t *collated) {
        contraction_rule rule{give_back, false, {}};
        heap_text ta(kytest::utf8_z(a)), tb(kytest::utf8_z("d"));
        return _ky_strcoll(ta.data(), KY_NO_LIMIT, tb.data(), KY_NO_LIMIT, ky_utf8_read, ky_utf8_read,
                           ky_exact_mapped_read, ky_exact_mapped_read, contraction_weight_cb, &rule, collated,
                           nullptr);
    };
    ptrdiff_t collated = -1;
    EXPECT_EQ(run("ch", 0, &collated), 1);  // 'ch' weighs 100000, more than 'd'
    EXPECT_EQ(collated, 1);                 // both codepoints read, less 1 for the decision
    EXPECT_EQ(run("cx", 1, &collated), 1);
    EXPECT_EQ(collated, 0);  // 'x' given back
}

// Every exported comparator gives the engine's result with the matching
// callbacks and the plain model's, on random texts in every encoding pair
// and on corpus words.
TEST(Collation, DifferentialAgainstEngineAndModel)
{
    std::mt19937 rng(12345);
    std::vector<std::u32string> texts;
    for (int i = 0; i < 400; i++)
        texts.push_back(kytest::random_text(rng, kytest::fold_alphabet, 6));
    for (const std::string &w : kytest::corpus_lines("words-de.txt", 150))
        texts.push_back(kytest::codepoints_of(w));
    for (const std::string &w : kytest::corpus_lines("words-el.txt", 150))
        texts.push_back(kytest::codepoints_of(w));
    // Embedded zeros for the bounded forms.
    texts.push_back(std::u32string(U"a\0b", 3));
    texts.push_back(std::u32string(U"\u00DF\0", 2));

    std::uniform_int_distribution<size_t> pick(0, texts.size() - 1), enc(0, 3);
    for (int n = 0; n < 20000; n++) {
        const std::u32string &a = texts[pick(rng)];
        const std::u32string &b = n % 10 == 0 ? a : texts[pick(rng)];
        const kytest::codec &ca = kytest::codecs[enc(rng)], &cb = kytest::codecs[enc(rng)];
        for (form f : {exact, exact_n, fold, fold_n}) {
            bool bounded = f == exact_n || f == fold_n;
            bool has_zero = a.find(char32_t(0)) != a.npos || b.find(char32_t(0)) != b.npos;
            if (has_zero && !bounded)
                continue;
            int got = compare(f, a, b, ca, cb);
            bytes ea = bounded ? kytest::encode(a, ca.write) : kytest::encode_z(a, ca.write);
            bytes eb = bounded ? kytest::encode(b, cb.write) : kytest::encode_z(b, cb.write);
            ASSERT_EQ(got, engine(f, ea, eb, ca, cb)) << form_names[f] << " pair " << n;
            ASSERT_EQ(got, model(f, a, b)) << form_names[f] << " pair " << n;
        }
    }
}

// A database index needs a consistent total order: sorting with each
// comparator leaves every pair in order, and cmp(a, b) == -cmp(b, a).
TEST(Collation, ConsistentTotalOrder)
{
    std::vector<std::u32string> words;
    for (const char *file : {"words-en.txt", "words-tr.txt", "words-ru.txt", "words-fr.txt"})
        for (const std::string &w : kytest::corpus_lines(file, 80)) {
            words.push_back(kytest::codepoints_of(w));
            std::string upper;
            heap_text t(kytest::utf8_z(w));
            // Case variants make ties under the case-insensitive forms.
            std::u32string u;
            for (char32_t c : words.back()) {
                const uint8_t *r = ky_toupper(uint32_t(c));
                u += r ? kytest::decode_all(r, ky_utf8_read) : std::u32string(1, c);
            }
            words.push_back(u);
        }
    if (words.empty())
        GTEST_SKIP() << kytest::no_corpus();
    std::mt19937 rng(7);
    for (int i = 0; i < 100; i++)
        words.push_back(kytest::random_text(rng, kytest::fold_alphabet, 5));
    for (form f : {exact, exact_n, fold, fold_n}) {
        std::vector<bytes> enc;
        bool bounded = f == exact_n || f == fold_n;
        for (const auto &w : words)
            enc.push_back(bounded ? kytest::encode(w, ky_utf8_write) : kytest::encode_z(w, ky_utf8_write));
        auto cmp = [&](size_t i, size_t j) { return engine(f, enc[i], enc[j], utf8c, utf8c); };
        std::vector<size_t> order(words.size());
        for (size_t i = 0; i < order.size(); i++)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return cmp(i, j) < 0; });
        for (size_t i = 0; i < order.size(); i++)
            for (size_t j = i + 1; j < order.size(); j++) {
                int c = cmp(order[i], order[j]);
                ASSERT_LE(c, 0) << form_names[f] << " out of order after sorting";
                ASSERT_EQ(cmp(order[j], order[i]), -c) << form_names[f];
            }
    }
}

// Bounded comparison reads nothing at or beyond a bound, not even a
// sequence that a zero-terminated reading would have decoded.
TEST(Collation, BoundedReadsStayInsideTheBuffers)
{
    heap_text a(kytest::utf8("Stra\u00DFe")), b(kytest::utf8("STRASSE"));
    for (size_t la = 0; la <= a.size(); la++)
        for (size_t lb = 0; lb <= b.size(); lb++) {
            if (la == 5)
                continue;  // inside 'ß'
            ky_strncoll(a.data(), la, b.data(), lb, ky_utf8_read, ky_utf8_read);
            ky_strcasencoll(a.data(), la, b.data(), lb, ky_utf8_read, ky_utf8_read);
        }
    heap_text le(kytest::encode(U"\u00DF\U0001F600", ky_utf16le_write));
    EXPECT_EQ(ky_strcasencoll(le.data(), le.size(), b.data(), 2, ky_utf16le_read, ky_utf8_read), -1);
    EXPECT_EQ(ky_strcasencoll(le.data(), 2, b.data(), 2, ky_utf16le_read, ky_utf8_read), -1);
}

TEST(Collation, FirstDifferenceAsAByteLoop)
{
    // Where the bounded comparison starts, and the bytes there: words read whole
    // or as overlapping halves (every length up to 40, a difference at
    // every place or none), against a byte loop, in buffers of exactly
    // their size, so that a read past either text shows.
    std::mt19937 rng(1337);
    for (size_t n = 0; n <= 40; n++)
        for (size_t at = 0; at <= n; at++)
            for (int round = 0; round < 3; round++) {
                bytes a(n), b;
                for (auto &c : a)
                    c = uint8_t(round == 0 ? 'a' + rng() % 3 : rng());
                b = a;
                if (at < n)
                    b[at] = uint8_t(a[at] ^ (1u << rng() % 8));
                // One text longer than the other, its extra bytes anything.
                for (size_t extra = rng() % 3; extra > 0; extra--)
                    (round == 1 ? a : b).push_back(uint8_t(rng()));
                heap_text x(a), y(b);
                const ky::difference d = ky::first_difference(x.data(), y.data(), n);
                size_t want = 0;
                while (want < n && a[want] == b[want])
                    want++;
                ASSERT_EQ(d.at, want) << "length " << n << ", differing at " << at;
                if (want < n) {
                    ASSERT_EQ(d.a, a[want]) << "length " << n;
                    ASSERT_EQ(d.b, b[want]) << "length " << n;
                }
            }
}
