// The validators: the longest well-formed prefix, against the plain model
// and against a walk with the validating readers, on every cut of random,
// piecewise and corpus texts; every sequence of up to four bytes at every
// offset of a block (the AVX2 path checks 32 bytes at once, and looks back
// across blocks); and long texts with one error at every position.
#include <gtest/gtest.h>

#include "direct_model.hpp"
#include "encodings/cpu_features.hpp"
#include "encodings/valid.hpp"

using kytest::bytes;
using kytest::heap_text;

namespace {

size_t model_valid(const bytes &b)
{
    for (const auto &c : kytest::model_utf8(b.data(), b.size()))
        if (!c.well_formed)
            return c.at;
    return b.size();
}

size_t model_valid16(const bytes &b, bool big_endian)
{
    for (const auto &c : kytest::model_utf16(b.data(), b.size(), big_endian))
        if (!c.well_formed)
            return c.at;
    return b.size();
}

// The validating readers of the C interface, sequence after sequence.
size_t walk(const bytes &b, ky_validator validate)
{
    size_t i = 0;
    while (i < b.size()) {
        int32_t n = validate(b.data() + i, b.size() - i);
        if (n == 0)
            break;
        i += size_t(n);
    }
    return i;
}

// ky_utf8_valid, which must agree with each of its forms.
size_t valid8(const bytes &b)
{
    heap_text t(b);
    const size_t n = ky_utf8_valid(t.data(), t.size());
    EXPECT_EQ(ky::utf8_valid_words(t.data(), t.size()), n) << "the form with words";
    static const bool avx2 = ky::cpu_has_avx2();
    if (avx2) {
        EXPECT_EQ(ky::utf8_valid_avx2(t.data(), t.size()), n) << "the AVX2 form";
    }
    return n;
}

void expect_all_cuts(const bytes &b)
{
    for (size_t cut = 0; cut <= b.size(); cut++) {
        bytes piece(b.begin(), b.begin() + cut);
        ASSERT_EQ(valid8(piece), model_valid(piece)) << "cut " << cut << " of " << b.size();
        ASSERT_EQ(valid8(piece), walk(piece, ky_utf8_validread));
    }
}

}  // namespace

TEST(Valid, EmptyAndNull)
{
    if (!ky::cpu_has_avx2())
        std::printf("no AVX2 here: its form of the UTF-8 validator is not tested\n");
    EXPECT_EQ(ky_utf8_valid(nullptr, 0), 0u);
    EXPECT_EQ(ky_utf16le_valid(nullptr, 0), 0u);
    EXPECT_EQ(ky_utf16be_valid(nullptr, 0), 0u);
}

TEST(Valid, Cases)
{
    struct {
        const char *what;
        bytes text;
        size_t valid;
    } cases[] = {
        {"ASCII with zeros", {'a', 0, 'b', 0}, 4},
        {"a cut sequence at the end", {'a', 0xE2, 0x82}, 1},
        {"a stray continuation", {'a', 0x80, 'b'}, 1},
        {"an overlong slash", {0xC0, 0xAF}, 0},
        {"an overlong three-byte form", {'x', 0xE0, 0x80, 0xAF}, 1},
        {"a surrogate", {0xED, 0xA0, 0x80}, 0},
        {"the last scalar value", {0xF4, 0x8F, 0xBF, 0xBF}, 4},
        {"past the last scalar value", {0xF4, 0x90, 0x80, 0x80}, 0},
        {"a byte that is never UTF-8", {'o', 'k', 0xFF}, 2},
        {"the last surrogate's neighbour", {0xEE, 0x80, 0x80}, 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(valid8(c.text), c.valid) << c.what;
        EXPECT_EQ(model_valid(c.text), c.valid) << c.what << " (the model)";
    }
}

TEST(Valid, EverySequenceAtEveryOffsetOfABlock)
{
    // ASCII around the sequence, so that the block checks see it at every
    // place of a 32-byte block and across two blocks; then the same
    // sequence with the text ending right after it. Against the validating
    // reader here (the model's own agreement with it is tested above and in
    // sequence_test), which is quick enough for every case.
    std::vector<bytes> sequences;
    for (uint32_t a = 0x80; a < 0x100; a++) {
        sequences.push_back({uint8_t(a)});
        for (uint32_t b = 0x00; b < 0x100; b += (b >= 0x7F && b < 0xC0 ? 1 : 0x21)) {
            sequences.push_back({uint8_t(a), uint8_t(b)});
            if (a >= 0xE0)
                for (uint8_t c : {0x00, 0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xF0})
                    for (uint8_t d : {0x41, 0x80, 0xBF, 0xE0})
                        sequences.push_back({uint8_t(a), uint8_t(b), c, d});
        }
    }
    for (const bytes &s : sequences)
        for (size_t offset : {0, 1, 13, 28, 29, 30, 31, 32, 33, 60, 63}) {
            bytes text(offset, 'a');
            text.insert(text.end(), s.begin(), s.end());
            ASSERT_EQ(valid8(text), walk(text, ky_utf8_validread)) << std::hex << int(s[0]) << " at " << offset;
            text.insert(text.end(), 40, 'b');
            ASSERT_EQ(valid8(text), walk(text, ky_utf8_validread)) << std::hex << int(s[0]) << " at " << offset;
        }
}

TEST(Valid, OneErrorAtEveryPositionOfALongText)
{
    // Well-formed text of one- to four-byte sequences; each byte in turn
    // replaced by one that breaks the text there or just before.
    const std::string base =
        "Gr\u00FC\u00DFe aus K\u00F6ln \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \uAC00\uB098 \U0001F600 end. "
        "\u0416\u0443\u0440\u043D\u0430\u043B plain ASCII that fills a whole block or two of it.";
    const bytes good = kytest::utf8(base);
    ASSERT_EQ(valid8(good), good.size());
    for (size_t i = 0; i < good.size(); i++)
        for (uint8_t bad : {0x80, 0xFF, 0xC0, 0xE0, 0x41, 0xF4}) {
            bytes t = good;
            t[i] = bad;
            ASSERT_EQ(valid8(t), model_valid(t)) << "byte " << i << " made " << std::hex << int(bad);
        }
}

TEST(Valid, RandomTextsAtEveryCut)
{
    std::mt19937 rng(1301);
    for (int i = 0; i < 300; i++) {
        expect_all_cuts(kytest::random_bytes(rng, 80));
        expect_all_cuts(kytest::random_pieces(rng, 40));
        expect_all_cuts(kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 40), ky_utf8_write));
    }
}

TEST(Valid, CorpusLinesAreWellFormed)
{
    auto lines = kytest::corpus_lines("lines-mixed.txt", 2000);
    if (lines.empty())
        GTEST_SKIP() << "no corpus at " KYTEXT_CORPUS_DIR;
    for (const auto &l : lines) {
        const bytes b = kytest::utf8(l);
        ASSERT_EQ(valid8(b), b.size());
    }
    expect_all_cuts(kytest::utf8(lines[0]));
}

TEST(Valid, Utf16AgainstTheModelAndTheValidatingReaders)
{
    std::mt19937 rng(1302);
    const std::vector<bytes> units = {{0x41, 0x00}, {0x00, 0xD8}, {0x00, 0xDC}, {0xFF, 0xDB}, {0xFF, 0xDF},
                                      {0x00, 0x00}, {0xFF, 0xFF}, {0x3D, 0xD8}, {0x00, 0xDE}, {0xAC, 0x20}};
    for (int i = 0; i < 3000; i++) {
        bytes b;
        for (size_t n = rng() % 40; n > 0; n--) {
            const bytes &u = units[rng() % units.size()];
            b.insert(b.end(), u.begin(), u.end());
        }
        if (rng() % 4 == 0)
            b.push_back(0x41);  // a last odd byte
        heap_text t(b);
        bytes swapped = b;
        for (size_t k = 0; k + 1 < swapped.size(); k += 2)
            std::swap(swapped[k], swapped[k + 1]);
        heap_text s(swapped);
        ASSERT_EQ(ky_utf16le_valid(t.data(), t.size()), model_valid16(b, false));
        ASSERT_EQ(ky_utf16le_valid(t.data(), t.size()), walk(b, ky_utf16le_validread));
        ASSERT_EQ(ky_utf16be_valid(t.data(), t.size()), model_valid16(b, true));
        ASSERT_EQ(ky_utf16be_valid(s.data(), s.size()), ky_utf16le_valid(t.data(), t.size()));
    }
}
