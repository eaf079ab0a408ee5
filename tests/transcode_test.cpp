// The conversions between UTF-8 and UTF-16 against the plain model on
// arbitrary bytes at every cut and capacity, against ky_transformnstr on
// well-formed text, and round trips over the corpus.
#include <gtest/gtest.h>

#include "bounded_check.hpp"

using kytest::bytes;
using kytest::heap_text;
using kytest::model_output;

namespace {

using direct_fn = size_t (*)(uint8_t *, size_t, const uint8_t *, size_t);

// One direction of conversion with what the model needs to imitate it: how to decode the source,
// and how to write the result.
struct conversion {
    const char *name;
    direct_fn fn;
    bool from_utf8;
    bool big_endian;   // of the UTF-16 side
    ky_encoder write;  // of the result
    size_t unit;       // of the result
};

// The order matters: later tests pick entries by index, 0 and 1 for UTF-8 to UTF-16 in little and
// big endian, 2 for UTF-16LE back to UTF-8.
const conversion conversions[] = {
    {"ky_utf8_to_utf16le", ky_utf8_to_utf16le, true, false, ky_utf16le_write, 2},
    {"ky_utf8_to_utf16be", ky_utf8_to_utf16be, true, true, ky_utf16be_write, 2},
    {"ky_utf16le_to_utf8", ky_utf16le_to_utf8, false, false, ky_utf8_write, 1},
    {"ky_utf16be_to_utf8", ky_utf16be_to_utf8, false, true, ky_utf8_write, 1},
};

model_output model_convert(const conversion &c, const bytes &text)
{
    const auto chars = c.from_utf8 ? kytest::model_utf8(text.data(), text.size())
                                   : kytest::model_utf16(text.data(), text.size(), c.big_endian);
    model_output out;
    for (const auto &ch : chars)
        out.add(ch.cp, c.write);
    return out;
}

// Copies the text into a block of its exact size on each call, so a read past a cut leaves the
// block.
size_t call(const conversion &c, const bytes &text, uint8_t *dst, size_t cap)
{
    heap_text t(text);
    return c.fn(dst, cap, t.data(), t.size());
}

// The first call, with no destination, measures; the second converts with room for one unit more.
// Its return value then trims that spare unit off, so the result compares directly with the model,
// which adds no terminator.
bytes full(const conversion &c, const bytes &text)
{
    bytes out(call(c, text, nullptr, 0) + c.unit);
    out.resize(call(c, text, out.data(), out.size()));
    return out;
}

void expect_converted(const bytes &text)
{
    // Runs from the empty text to the whole one, so sequences and pairs are also cut in the
    // middle. The bounded check is left to the whole text.
    for (size_t cut = 0; cut <= text.size(); cut++) {
        const bytes piece(text.begin(), text.begin() + cut);
        for (const auto &c : conversions) {
            const model_output want = model_convert(c, piece);
            ASSERT_EQ(full(c, piece), want.data) << c.name << ", cut " << cut;
            if (cut == text.size())
                kytest::expect_bounded([&](uint8_t *d, size_t cap) { return call(c, piece, d, cap); }, want, c.unit,
                                       c.name);
        }
    }
}

}  // namespace

TEST(Transcode, Cases)
{
    // For U+1F600, subtracting 0x10000 leaves 0xF600; its top ten bits give D83D and its low ten
    // DE00, stored low byte first. The three bytes of the cut sequence become a single U+FFFD, and
    // so does a lone last byte.
    struct {
        const char *what;
        direct_fn fn;
        bytes text, expected;
    } cases[] = {
        {"a pair", ky_utf8_to_utf16le, {0xF0, 0x9F, 0x98, 0x80}, {0x3D, 0xD8, 0x00, 0xDE}},
        {"a 0 is a character", ky_utf8_to_utf16be, {'a', 0, 'b'}, {0, 'a', 0, 0, 0, 'b'}},
        {"a cut sequence", ky_utf8_to_utf16le, {0xF0, 0x9F, 0x98}, {0xFD, 0xFF}},
        {"an unpaired high surrogate", ky_utf16le_to_utf8, {0x00, 0xD8, 0x41, 0x00}, {0xEF, 0xBF, 0xBD, 'A'}},
        {"a last odd byte", ky_utf16be_to_utf8, {0x00, 0x41, 0x42}, {'A', 0xEF, 0xBF, 0xBD}},
        {"a byte-order mark stays a character", ky_utf16le_to_utf8, {0xFF, 0xFE}, {0xEF, 0xBB, 0xBF}},
    };
    for (const auto &c : cases) {
        heap_text t(c.text);
        bytes out(16);
        out.resize(c.fn(out.data(), out.size(), t.data(), t.size()));
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(Transcode, RandomBytesAtEveryCutAndCapacity)
{
    // A fixed seed, so that a failing text comes up again on the next run.
    std::mt19937 rng(1321);
    for (int i = 0; i < 150; i++) {
        expect_converted(kytest::random_bytes(rng, 30));
        expect_converted(kytest::random_pieces(rng, 14));
    }
}

TEST(Transcode, WellFormedAsTheCallbackConverterAndBack)
{
    std::mt19937 rng(1322);
    std::vector<bytes> texts;
    for (const auto &l : kytest::corpus_lines("lines-mixed.txt", 1500))
        texts.push_back(kytest::utf8(l));
    // These keep the test meaningful when the corpus is absent and adds no lines.
    for (int i = 0; i < 500; i++)
        texts.push_back(kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 60), ky_utf8_write));
    for (const bytes &t : texts) {
        bytes z = t;
        z.push_back(0);
        // UTF-16 takes at most twice the bytes of UTF-8: one byte becomes two, and four stay four.
        // The other 2 bytes are spare.
        bytes want(t.size() * 2 + 2);
        ky_transformnstr(z.data(), t.size(), want.data(), ky_utf8_read, ky_utf16le_write);
        want.resize(t.size() * 2 + 2);
        const conversion &to16 = conversions[0], &from16 = conversions[2];
        const bytes got = full(to16, t);
        // The callback converter's output length isn't taken from it, so want is cut to the length
        // of got before comparing.
        ASSERT_EQ(bytes(want.begin(), want.begin() + got.size()), got);
        ASSERT_EQ(full(from16, got), t);
        // The validator returns the length of the well-formed start, so equality means the whole
        // result is valid.
        ASSERT_EQ(ky_utf16le_valid(got.data(), got.size()), got.size());
    }
    // Long texts, past the stretch written without room checks.
    bytes all;
    // Stops after the text that reaches 20000 bytes, so none is cut in the middle.
    for (size_t i = 0; i < texts.size() && all.size() < 20000; i++)
        all.insert(all.end(), texts[i].begin(), texts[i].end());
    for (const auto &c : conversions) {
        // The UTF-16 sources are made from the same text by the forward conversion of matching
        // byte order, so a fault there would show in its own comparison with the model.
        const bytes in = c.from_utf8 ? all : full(conversions[c.big_endian ? 1 : 0], all);
        ASSERT_EQ(full(c, in), model_convert(c, in).data) << c.name;
    }
}
