// The direct interface against ICU, utf8proc, memcpy and a memcmp sort, in
// the same program (and so the same run) as c_api_bench.cpp's benchmarks,
// whose ICU search peers the goals also use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#if defined(KYTEXT_BENCH_UTF8PROC)
#include <utf8proc.h>
#endif

#include "corpus.hpp"
#include "kytext.h"
#include "needles.hpp"

namespace {

// Times kytext's pointer-and-length functions for sorting, case mapping, search and validation,
// each beside a peer or a related baseline. The corpus strings are viewed through borrowed
// pointer-length pairs, so sorting moves small records and never the text. Loop templates fetch
// data and buffers first, then time one call per item, with the function under test passed as a
// callable or a template argument. Inputs and ICU objects live in function statics and are shared
// by the benchmarks that need them.
struct text {
    const uint8_t *p;
    size_t n;
};

// Uses data() because every caller passes the size along, so no terminator is relied on.
const uint8_t *u8(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// The pairs point into v, which must outlive them. The callers pass bench::words(), which is never
// destroyed during a run.
std::vector<text> texts_of(const std::vector<std::string> &v)
{
    std::vector<text> out;
    for (const auto &s : v)
        out.push_back({u8(s), s.size()});
    return out;
}

// ---- sorting the word lists ------------------------------------------------

bool memcmp_less(const text &a, const text &b)
{
    // Compares the common length first and lets the size break a tie: for "ab" and "abc" the two
    // shared bytes are equal, so 2 < 3 puts "ab" first.
    const int c = std::memcmp(a.p, b.p, std::min(a.n, b.n));
    return c != 0 ? c < 0 : a.n < b.n;
}

template <class Less>
void sort_texts(benchmark::State &state, Less less)
{
    const std::vector<text> base = texts_of(bench::words());
    for (auto _ : state) {
        // A new copy of the unsorted pairs for each pass, because sorting already sorted input
        // would be a different measurement.
        std::vector<text> v = base;
        std::sort(v.begin(), v.end(), less);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * base.size()));
}

// The peer: the same (pointer, length) pairs by memcmp, the shorter first.
void Direct_Sort_Memcmp(benchmark::State &state) { sort_texts(state, memcmp_less); }
BENCHMARK(Direct_Sort_Memcmp)->Unit(benchmark::kMillisecond);

// Equal texts give 0, which counts as not less on either side, as std::sort requires.
void Direct_Sort_Coll(benchmark::State &state)
{
    sort_texts(state, [](const text &a, const text &b) { return ky_utf8_coll(a.p, a.n, b.p, b.n) < 0; });
}
BENCHMARK(Direct_Sort_Coll)->Unit(benchmark::kMillisecond);

void Direct_Sort_Casecoll(benchmark::State &state)
{
    sort_texts(state, [](const text &a, const text &b) { return ky_utf8_casecoll(a.p, a.n, b.p, b.n) < 0; });
}
BENCHMARK(Direct_Sort_Casecoll)->Unit(benchmark::kMillisecond);

// Building every word's key into one block, then sorting the words by their
// keys with memcmp.
template <size_t (*Key)(uint8_t *, size_t, const uint8_t *, size_t)>
void sort_by_keys(benchmark::State &state)
{
    const std::vector<text> words = texts_of(bench::words());
    // Reserves four key bytes for each byte of text, so a word of three bytes adds 12. All keys of
    // one pass together have to fit in this total.
    size_t room = 0;
    for (const text &w : words)
        room += w.n * 4;
    std::vector<uint8_t> block(room);
    // Sorting moves the key's pointer and length together with the index of its word, so the
    // sorted order can be traced back to the words.
    struct keyed {
        text key;
        uint32_t word;
    };
    // Building the keys is timed along with the sort. The block was allocated before the loop and
    // is filled again from its start on each pass.
    for (auto _ : state) {
        std::vector<keyed> v(words.size());
        uint8_t *out = block.data();
        for (size_t i = 0; i < words.size(); i++) {
            // The capacity passed is what remains of the block after the keys already written. The
            // returned length both records the key and moves out to the start of the next one.
            const size_t n = Key(out, size_t(block.data() + room - out), words[i].p, words[i].n);
            v[i] = {{out, n}, uint32_t(i)};
            out += n;
        }
        // Keys are compared as plain bytes, with the shorter first on a tie; the words themselves
        // are not read again.
        std::sort(v.begin(), v.end(), [](const keyed &a, const keyed &b) { return memcmp_less(a.key, b.key); });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * words.size()));
}

void Direct_Sort_SortKeys(benchmark::State &state) { sort_by_keys<ky_utf8_sortkey>(state); }
BENCHMARK(Direct_Sort_SortKeys)->Unit(benchmark::kMillisecond);

void Direct_Sort_CaseSortKeys(benchmark::State &state) { sort_by_keys<ky_utf8_casesortkey>(state); }
BENCHMARK(Direct_Sort_CaseSortKeys)->Unit(benchmark::kMillisecond);

// ---- case mapping ------------------------------------------------------------

template <class Map>
void map_all(benchmark::State &state, const std::vector<std::string> &items, Map map)
{
    // One output buffer for all items. Each result overwrites the one before, and its allocation
    // is not timed.
    std::vector<uint8_t> out(8192);
    for (auto _ : state)
        for (const auto &s : items)
            benchmark::DoNotOptimize(map(s, out.data(), out.size()));
    // The rate is measured over input bytes, so functions whose results differ in length stay
    // comparable.
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(items)));
}

// Opened on the first call and kept until the process ends. Both ICU mappings share it, so no
// caller may close it.
UCaseMap *case_map()
{
    static UCaseMap *m = [] {
        UErrorCode e = U_ZERO_ERROR;
        return ucasemap_open("", 0, &e);
    }();
    return m;
}

// Fn is a template argument, so its address is fixed at compile time and the call is direct,
// unlike the calls through volatile pointers in c_api_bench.cpp.
template <size_t (*Fn)(uint8_t *, size_t, const uint8_t *, size_t)>
void kytext_map(benchmark::State &state, const std::vector<std::string> &items)
{
    map_all(state, items, [](const std::string &s, uint8_t *out, size_t cap) { return Fn(out, cap, u8(s), s.size()); });
}

// Upper is a compile-time constant, so each instantiation has a single mapping to run and no
// choice to make per item.
template <bool Upper>
void icu_map(benchmark::State &state, const std::vector<std::string> &items)
{
    map_all(state, items, [](const std::string &s, uint8_t *out, size_t cap) {
        // A fresh status for each item, because ICU does nothing when handed one that already
        // reports a failure.
        UErrorCode e = U_ZERO_ERROR;
        char *o = reinterpret_cast<char *>(out);
        return Upper ? ucasemap_utf8ToUpper(case_map(), o, int32_t(cap), s.data(), int32_t(s.size()), &e)
                     : ucasemap_utf8FoldCase(case_map(), o, int32_t(cap), s.data(), int32_t(s.size()), &e);
    });
}

void Direct_Upper_Words(benchmark::State &s) { kytext_map<ky_utf8_upper>(s, bench::words()); }
void Direct_Upper_Words_Icu(benchmark::State &s) { icu_map<true>(s, bench::words()); }
void Direct_Upper_Lines(benchmark::State &s) { kytext_map<ky_utf8_upper>(s, bench::lines()); }
void Direct_Upper_Lines_Icu(benchmark::State &s) { icu_map<true>(s, bench::lines()); }
void Direct_Fold_Words(benchmark::State &s) { kytext_map<ky_utf8_fold>(s, bench::words()); }
void Direct_Fold_Words_Icu(benchmark::State &s) { icu_map<false>(s, bench::words()); }
void Direct_Fold_Lines(benchmark::State &s) { kytext_map<ky_utf8_fold>(s, bench::lines()); }
void Direct_Fold_Lines_Icu(benchmark::State &s) { icu_map<false>(s, bench::lines()); }
BENCHMARK(Direct_Upper_Words);
BENCHMARK(Direct_Upper_Words_Icu);
BENCHMARK(Direct_Upper_Lines);
BENCHMARK(Direct_Upper_Lines_Icu);
BENCHMARK(Direct_Fold_Words);
BENCHMARK(Direct_Fold_Words_Icu);
BENCHMARK(Direct_Fold_Lines);
BENCHMARK(Direct_Fold_Lines_Icu);

#if defined(KYTEXT_BENCH_UTF8PROC)
// utf8proc folds into a result it allocates.
void utf8proc_fold(benchmark::State &state, const std::vector<std::string> &items)
{
    // Ignores the shared output buffer. Allocating and freeing the result are therefore part of
    // the time measured for this peer.
    map_all(state, items, [](const std::string &s, uint8_t *, size_t) {
        utf8proc_uint8_t *r = nullptr;
        utf8proc_ssize_t n = utf8proc_map(u8(s), utf8proc_ssize_t(s.size()), &r, UTF8PROC_CASEFOLD);
        // The caller owns the result. If the mapping fails, r is still null and freeing it does
        // nothing, while the negative n is returned as the outcome.
        std::free(r);
        return n;
    });
}
void Direct_Fold_Words_Utf8proc(benchmark::State &s) { utf8proc_fold(s, bench::words()); }
void Direct_Fold_Lines_Utf8proc(benchmark::State &s) { utf8proc_fold(s, bench::lines()); }
BENCHMARK(Direct_Fold_Words_Utf8proc);
BENCHMARK(Direct_Fold_Lines_Utf8proc);
#endif

// ---- substring search over the lines ---------------------------------------

template <ptrdiff_t (*Find)(const uint8_t *, size_t, const uint8_t *, size_t)>
void find_lines(benchmark::State &state)
{
    // Pairs lines with needles by the same modulo rule as search_lines in c_api_bench.cpp, so the
    // searches of both files do the same work and their figures can be compared. The needle list
    // must not be empty.
    const auto &lines = bench::lines();
    const auto &ns = bench::needles();
    for (auto _ : state)
        for (size_t i = 0; i < lines.size(); i++) {
            const std::string &n = ns[i % ns.size()];
            benchmark::DoNotOptimize(Find(u8(lines[i]), lines[i].size(), u8(n), n.size()));
        }
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(lines)));
}

void Direct_Casefind_Lines(benchmark::State &s) { find_lines<ky_utf8_casefind>(s); }
void Direct_Find_Lines(benchmark::State &s) { find_lines<ky_utf8_find>(s); }
BENCHMARK(Direct_Casefind_Lines);
BENCHMARK(Direct_Find_Lines);

// ---- validation --------------------------------------------------------------

template <class Valid>
void valid_all(benchmark::State &state, const std::vector<std::string> &items, Valid valid)
{
    for (auto _ : state)
        for (const auto &s : items)
            benchmark::DoNotOptimize(valid(s));
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(items)));
}

size_t kytext_valid(const std::string &s) { return ky_utf8_valid(u8(s), s.size()); }

// The peer: ICU's U8_NEXT over the text, up to the first ill-formed sequence.
size_t icu_valid(const std::string &s)
{
    const uint8_t *p = u8(s);
    const int32_t n = int32_t(s.size());
    int32_t i = 0;
    while (i < n) {
        // Remembers where the sequence starts, because U8_NEXT moves i forward even over
        // ill-formed bytes. For the bytes 61 62 FF it fails at the third, and the result is 2.
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        // U8_NEXT reports an ill-formed sequence as a negative code point.
        if (c < 0)
            return size_t(at);
    }
    // Text that is well-formed throughout gives its full length, and so does empty text, for which
    // the loop never runs.
    return size_t(n);
}

void Direct_Valid_Lines(benchmark::State &s) { valid_all(s, bench::lines(), kytext_valid); }
void Direct_Valid_Lines_IcuU8Next(benchmark::State &s) { valid_all(s, bench::lines(), icu_valid); }
BENCHMARK(Direct_Valid_Lines);
BENCHMARK(Direct_Valid_Lines_IcuU8Next);

#if defined(KYTEXT_BENCH_UTF8PROC)
size_t utf8proc_valid(const std::string &s)
{
    const uint8_t *p = u8(s);
    utf8proc_ssize_t i = 0, n = utf8proc_ssize_t(s.size());
    while (i < n) {
        utf8proc_int32_t c;
        // Returns the length of one sequence or a negative error, and leaves i alone. On an error
        // i therefore still marks the start of the bad sequence.
        const utf8proc_ssize_t k = utf8proc_iterate(p + i, n - i, &c);
        if (k < 0)
            return size_t(i);
        i += k;
    }
    return size_t(n);
}
void Direct_Valid_Lines_Utf8proc(benchmark::State &s) { valid_all(s, bench::lines(), utf8proc_valid); }
BENCHMARK(Direct_Valid_Lines_Utf8proc);
#endif

// ASCII text far larger than the caches: the English word list, repeated to
// 64 MB. Validation reads it once; memcpy reads and writes it (its figure
// is the memory's speed, the limit beside the validator's).
const std::string &ascii_text()
{
    static const std::string t = [] {
        std::string s;
        for (const auto &w : bench::read_lines("words-en.txt")) {
            // The cast matters where char is signed: the byte C3 would read as -61, pass the test
            // below 0x80 and let a word with accents through.
            bool ascii = std::all_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (ascii)
                s += w + ' ';
        }
        std::string out;
        // Appends whole copies of s until the size reaches 67108864 bytes, so the text overshoots
        // by less than one copy. At least one ASCII word is needed, or out would never grow.
        while (out.size() < (64u << 20))
            out += s;
        return out;
    }();
    return t;
}

void Direct_Valid_Ascii(benchmark::State &state)
{
    // The first benchmark to ask builds the text here, ahead of its timed loop.
    const std::string &t = ascii_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(ky_utf8_valid(u8(t), t.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * t.size()));
}
BENCHMARK(Direct_Valid_Ascii)->Unit(benchmark::kMillisecond);

// Runs the same text through the ICU loop, which decodes one code point at a time.
void Direct_Valid_Ascii_IcuU8Next(benchmark::State &state)
{
    const std::string &t = ascii_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(icu_valid(t));
    state.SetBytesProcessed(int64_t(state.iterations() * t.size()));
}
BENCHMARK(Direct_Valid_Ascii_IcuU8Next)->Unit(benchmark::kMillisecond);

void Direct_Memcpy_Ascii(benchmark::State &state)
{
    const std::string &t = ascii_text();
    // Constructing the vector writes zeros to the whole destination, so its memory is already in
    // place when the copying is timed.
    std::vector<char> out(t.size());
    for (auto _ : state) {
        std::memcpy(out.data(), t.data(), t.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * t.size()));
}
BENCHMARK(Direct_Memcpy_Ascii)->Unit(benchmark::kMillisecond);

}  // namespace
