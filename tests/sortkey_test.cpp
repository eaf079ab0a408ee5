// Sort keys: their order and equality agree with the comparators on every
// pair of random, arbitrary and corpus texts; their bytes are the model's
// weights as units, written whole at every capacity; the bound of a prefix
// search.
#include <gtest/gtest.h>

#include <algorithm>

#include "collation/sortkey.hpp"
#include "bounded_check.hpp"

using kytest::bytes;
using kytest::heap_text;

namespace {

bytes key(const bytes &text, bool folded)
{
    heap_text t(text);
    auto fn = folded ? ky_utf8_casesortkey : ky_utf8_sortkey;
    bytes k(fn(nullptr, 0, t.data(), t.size()));
    EXPECT_EQ(fn(k.data(), k.size(), t.data(), t.size()), k.size());
    return k;
}

// As SQLite orders BLOBs: memcmp over the shorter length, then the shorter.
int key_order(const bytes &a, const bytes &b)
{
    const size_t n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int coll(const bytes &a, const bytes &b, bool folded)
{
    heap_text x(a), y(b);
    return folded ? ky_utf8_casecoll(x.data(), x.size(), y.data(), y.size())
                  : ky_utf8_coll(x.data(), x.size(), y.data(), y.size());
}

void expect_every_pair(const std::vector<bytes> &texts)
{
    for (bool folded : {false, true}) {
        std::vector<bytes> keys;
        for (const bytes &t : texts)
            keys.push_back(key(t, folded));
        for (size_t i = 0; i < texts.size(); i++)
            for (size_t j = 0; j < texts.size(); j++) {
                const int c = coll(texts[i], texts[j], folded);
                ASSERT_EQ(key_order(keys[i], keys[j]), c) << (folded ? "case " : "") << i << " " << j;
                ASSERT_EQ(keys[i] == keys[j], c == 0);
            }
    }
}

// The model's key: the units of the model's weights.
kytest::model_output model_key(const bytes &text, bool folded)
{
    kytest::model_output out;
    auto unit = [&](uint32_t cp) {
        uint8_t b[4];
        out.add(b, size_t(ky::key_encoding::put(uint32_t(ky_ducet_weight(cp, nullptr, nullptr)), b) - b));
    };
    for (const auto &c : kytest::model_utf8(text.data(), text.size())) {
        const uint8_t *f = folded ? ky_tofold(c.cp) : nullptr;
        if (f == nullptr)
            unit(c.cp);
        for (uint32_t x; f && ((f = ky_utf8_read(f, &x)), x != 0);)
            unit(x);
    }
    return out;
}

}  // namespace

TEST(SortKey, UnitsAreAPrefixCodeInWeightOrder)
{
    // Every weight a codepoint can have, in order: units increase, the first
    // byte tells the length, and none begins with 0xFF.
    std::vector<uint32_t> weights;
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++)
        weights.push_back(uint32_t(ky_ducet_weight(cp, nullptr, nullptr)));
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    bytes last;
    for (uint32_t w : weights) {
        uint8_t b[4];
        const bytes u(b, ky::key_encoding::put(w, b));
        ASSERT_EQ(u.size(), ky::key_encoding::length(w));
        ASSERT_EQ(u.size(), u[0] < (ky::two_byte_limit >> 8) ? 2u : 4u) << "the first byte tells the length";
        ASSERT_NE(u[0], 0xFF);
        ASSERT_LT(last, u) << w;
        last = u;
    }
}

TEST(SortKey, ModelBytesAtEveryCapacity)
{
    std::mt19937 rng(1341);
    for (int i = 0; i < 200; i++) {
        const bytes t = i % 2 ? kytest::random_pieces(rng, 10)
                              : kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 10), ky_utf8_write);
        for (bool folded : {false, true}) {
            const auto want = model_key(t, folded);
            ASSERT_EQ(key(t, folded), want.data);
            kytest::expect_bounded(
                [&](uint8_t *d, size_t cap) {
                    heap_text x(t);
                    return (folded ? ky_utf8_casesortkey : ky_utf8_sortkey)(d, cap, x.data(), x.size());
                },
                want, 1, folded ? "ky_utf8_casesortkey" : "ky_utf8_sortkey");
        }
    }
    // Long texts: past the stretch written without room checks.
    bytes longer;
    while (longer.size() < 5000) {
        const bytes p = kytest::random_pieces(rng, 20);
        longer.insert(longer.end(), p.begin(), p.end());
    }
    EXPECT_EQ(key(longer, true), model_key(longer, true).data);
    EXPECT_EQ(key(longer, false), model_key(longer, false).data);
}

TEST(SortKey, OrderAndEqualityOfEveryPair)
{
    std::mt19937 rng(1342);
    std::vector<bytes> texts;
    for (int i = 0; i < 150; i++)
        texts.push_back(kytest::encode(kytest::random_text(rng, kytest::fold_alphabet, 5), ky_utf8_write));
    for (int i = 0; i < 150; i++)
        texts.push_back(i % 2 ? kytest::random_bytes(rng, 6) : kytest::random_pieces(rng, 4));
    texts.push_back({});
    texts.push_back({0});
    texts.push_back({0, 0});
    expect_every_pair(texts);
}

TEST(SortKey, CorpusWordsSortAsByTheComparators)
{
    std::vector<bytes> words;
    for (const char *f : {"words-en.txt", "words-de.txt", "words-el.txt", "words-tr.txt", "words-ko.txt",
                          "words-ru.txt"})
        for (const auto &w : kytest::corpus_lines(f, 120))
            words.push_back(kytest::utf8(w));
    if (words.empty())
        GTEST_SKIP() << "no corpus at " KYTEXT_CORPUS_DIR;
    // Their upper-case forms too, equal to them ignoring case.
    for (size_t i = 0, n = words.size(); i < n; i += 3) {
        bytes up(words[i].size() * 3 + 1);
        up.resize(ky_utf8_upper(up.data(), up.size(), words[i].data(), words[i].size()));
        words.push_back(up);
    }
    expect_every_pair(words);
}

TEST(SortKey, AKeyAndByte0xFFBoundAPrefixSearch)
{
    // Every key that begins with the key of p lies from key(p) up to, not
    // including, key(p) followed by 0xFF; and those are exactly the keys of
    // texts whose weights begin with p's. Keys are of even length, as SQL
    // needs them for UTF-16 databases.
    std::mt19937 rng(1343);
    for (int i = 0; i < 2000; i++) {
        const auto p = kytest::random_text(rng, kytest::mixed_alphabet, 3);
        const auto t = kytest::random_text(rng, kytest::mixed_alphabet, 6);
        for (bool folded : {false, true}) {
            const bytes kp = key(kytest::encode(p, ky_utf8_write), folded);
            const bytes kt = key(kytest::encode(t, ky_utf8_write), folded);
            ASSERT_EQ(kt.size() % 2, 0u);
            bytes upper = kp;
            upper.push_back(0xFF);
            const bool in_range = key_order(kt, kp) >= 0 && key_order(kt, upper) < 0;
            const bool begins = kt.size() >= kp.size() && std::equal(kp.begin(), kp.end(), kt.begin());
            ASSERT_EQ(in_range, begins);
        }
    }
}
