// The direct interface on arbitrary bytes (a piece of the input repeated,
// up to 64 KB): every output well-formed and the same at every capacity (a prefix of whole characters, the full length
// returned, nothing past the capacity: the block is exactly that size); the
// validators' forms agree; conversions round-trip; the comparators are
// antisymmetric, the case forms exact on the folds, and sort keys order and
// tie as they do; the mappings and the searches agree with the plain
// models.
#include "collation/sortkey.hpp"
#include "direct_model.hpp"
#include "encodings/cpu_features.hpp"
#include "encodings/valid.hpp"
#include "fuzz_input.hpp"
#include "mappings/unaccent.hpp"

namespace {

using direct_fn = size_t (*)(uint8_t *, size_t, const uint8_t *, size_t);

kytest::bytes full(direct_fn fn, const kytest::bytes &text)
{
    kytest::heap_text t(text);
    kytest::bytes out(fn(nullptr, 0, t.data(), t.size()));
    fuzz::check(fn(out.data(), out.size(), t.data(), t.size()) == out.size(), "the length does not depend on room");
    return out;
}

// Where the whole characters of a well-formed UTF-8 (unit 1) or UTF-16
// (unit 2) output end; sort keys (key) end their units by the first byte.
std::vector<size_t> ends_of(const kytest::bytes &out, size_t unit, bool big_endian)
{
    std::vector<size_t> ends;
    const auto chars = unit == 1 ? kytest::model_utf8(out.data(), out.size())
                                 : kytest::model_utf16(out.data(), out.size(), big_endian);
    for (const auto &c : chars)
        ends.push_back(c.at + c.length);
    return ends;
}

// The output in a block of exactly cap bytes.
void check_capacity(direct_fn fn, const kytest::bytes &text, size_t cap, const kytest::bytes &whole,
                    const std::vector<size_t> &ends, size_t unit)
{
    kytest::heap_text t(text);
    std::unique_ptr<uint8_t[]> block(cap ? new uint8_t[cap] : nullptr);
    if (cap)
        std::memset(block.get(), 0xA5, cap);
    fuzz::check(fn(block.get(), cap, t.data(), t.size()) == whole.size(), "the full length at any capacity");
    size_t prefix = 0;
    for (size_t e : ends)
        if (e <= cap)
            prefix = e;
    fuzz::check(prefix == 0 || std::memcmp(block.get(), whole.data(), prefix) == 0,
                "the longest prefix of whole characters");
    size_t k = prefix;
    if (cap - prefix >= unit)
        for (; k < prefix + unit; k++)
            fuzz::check(block[k] == 0, "the terminator where room remains");
    for (; k < cap; k++)
        fuzz::check(block[k] == 0xA5, "nothing else written");
}

// The capacities that choose the mappings' paths: none (measuring), exactly
// the result's, one more (the usual call after measuring), room for the
// most any text of its length could map to (the long texts' path) and
// more, or a small one that the input gives.
size_t capacity_of(uint8_t choice, size_t result, size_t text)
{
    switch (choice % 6) {
    case 0: return 0;
    case 1: return result;
    case 2: return result + 1;
    case 3: return 3 * text + 32;
    case 4: return 4 * text + 64;
    default: return choice / 6u;
    }
}

int sign(int x) { return (x > 0) - (x < 0); }

int key_order(const kytest::bytes &a, const kytest::bytes &b)
{
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c != 0 ? sign(c) : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::input in{data, size};
    const uint8_t cap_choice = in.byte();
    // The first text repeated, up to 64 KB: a short input reaches the
    // paths of long texts, and long runs of one ill-formed subpart.
    const size_t repeats = 1 + in.byte() % 128;
    const kytest::bytes piece = in.piece(), b = in.piece();
    kytest::bytes a;
    for (size_t i = 0; i < repeats && a.size() + piece.size() <= 65536; i++)
        a.insert(a.end(), piece.begin(), piece.end());
    kytest::heap_text ta(a), tb(b);

    const size_t valid = ky_utf8_valid(ta.data(), ta.size());
    fuzz::check(valid == ky::utf8_valid_words(ta.data(), ta.size()), "the validator's forms agree");
    static const bool avx2 = ky::cpu_has_avx2();
    fuzz::check(!avx2 || valid == ky::utf8_valid_avx2(ta.data(), ta.size()), "the AVX2 validator agrees");
    size_t model_valid = a.size();
    for (const auto &c : kytest::model_utf8(a.data(), a.size()))
        if (!c.well_formed) {
            model_valid = c.at;
            break;
        }
    fuzz::check(valid == model_valid, "the longest well-formed prefix");

    const struct {
        direct_fn fn;
        size_t unit;
        bool big_endian;
    } outputs[] = {
        {ky_utf8_upper, 1, false},      {ky_utf8_lower, 1, false},      {ky_utf8_fold, 1, false},
        {ky_utf8_unaccent, 1, false},   {ky_utf8_to_utf16le, 2, false}, {ky_utf8_to_utf16be, 2, true},
        {ky_utf16le_to_utf8, 1, false}, {ky_utf16be_to_utf8, 1, false},
    };
    // The mappings as the model maps each character alone, whichever of
    // their paths the text's length, kinds and the capacity choose.
    const auto chars = kytest::model_utf8(a.data(), a.size());
    const struct {
        direct_fn fn;
        const uint8_t *(*per_codepoint)(uint32_t);
    } mappings[] = {{ky_utf8_upper, ky_toupper}, {ky_utf8_lower, ky_tolower}, {ky_utf8_fold, ky_tofold},
                    {ky_utf8_unaccent, ky_tounaccent}};
    for (const auto &m : mappings)
        fuzz::check(full(m.fn, a) == kytest::model_map(chars, a.data(), m.per_codepoint, ky_utf8_write).data,
                    "the mappings map as the model");
    for (const auto &o : outputs) {
        const kytest::bytes whole = full(o.fn, a);
        const size_t well_formed = o.unit == 1   ? ky_utf8_valid(whole.data(), whole.size())
                                   : o.big_endian ? ky_utf16be_valid(whole.data(), whole.size())
                                                  : ky_utf16le_valid(whole.data(), whole.size());
        fuzz::check(well_formed == whole.size(), "every output is well-formed");
        check_capacity(o.fn, a, capacity_of(cap_choice, whole.size(), a.size()), whole,
                       ends_of(whole, o.unit, o.big_endian), o.unit);
    }
    // U+FFFD in place of each ill-formed subpart: what a round trip gives.
    const kytest::bytes clean = full(ky_utf16le_to_utf8, full(ky_utf8_to_utf16le, a));
    fuzz::check(full(ky_utf16be_to_utf8, full(ky_utf8_to_utf16be, a)) == clean, "both byte orders round-trip alike");
    fuzz::check(full(ky_utf16le_to_utf8, full(ky_utf8_to_utf16le, clean)) == clean, "a clean text round-trips");
    fuzz::check(valid != a.size() || clean == a, "a well-formed text round-trips unchanged");
    fuzz::check(full(ky_utf8_fold, full(ky_utf8_fold, a)) == full(ky_utf8_fold, a), "folding is idempotent");

    for (bool folded : {false, true}) {
        auto coll = folded ? ky_utf8_casecoll : ky_utf8_coll;
        auto key = folded ? ky_utf8_casesortkey : ky_utf8_sortkey;
        const int c = coll(ta.data(), ta.size(), tb.data(), tb.size());
        fuzz::check(c == -coll(tb.data(), tb.size(), ta.data(), ta.size()), "the comparators are antisymmetric");
        const kytest::bytes ka = full(key, a), kb = full(key, b);
        fuzz::check(key_order(ka, kb) == c, "sort keys order as the comparator");
        fuzz::check((ka == kb) == (c == 0), "sort keys are equal exactly when the texts are");
        fuzz::check(ka.size() % 2 == 0, "sort keys have even lengths");
        std::vector<size_t> units;
        for (size_t k = 0; k < ka.size(); k = units.back())
            units.push_back(k + (ka[k] < ky::two_byte_limit >> 8 ? 2 : 4));
        fuzz::check(units.empty() || units.back() == ka.size(), "a key is whole units");
        check_capacity(key, a, capacity_of(cap_choice, ka.size(), a.size()), ka, units, 1);
        if (folded) {
            const kytest::bytes fa = full(ky_utf8_fold, a), fb = full(ky_utf8_fold, b);
            fuzz::check(c == ky_utf8_coll(fa.data(), fa.size(), fb.data(), fb.size()), "casecoll is coll on folds");
        }

        // The search's model folds the rest of the text again at every
        // candidate: over the piece, and over the whole text where it is
        // short.
        auto find = folded ? ky_utf8_casefind : ky_utf8_find;
        for (const kytest::bytes *h : {&piece, static_cast<const kytest::bytes *>(&a)}) {
            if (h == &a && (a.size() == piece.size() || a.size() > 2048))
                continue;
            kytest::heap_text th(*h);
            const ptrdiff_t q = find(th.data(), th.size(), tb.data(), tb.size());
            fuzz::check(q == kytest::model_find(*h, b, folded), "the search finds what the model finds");
        }
    }
    return 0;
}
