// The C interface against ICU, libunistring, glibc and the floor of a
// callback-driven interface: a decoder called through a pointer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include <unicode/ucasemap.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>
#include <unicase.h>

#include "corpus.hpp"
#include "needles.hpp"
#include "kytext.h"

namespace {

// Times kytext's pointer-taking C functions over NUL-terminated text and runs peer libraries over
// the same corpus. Each benchmark fetches its data from function statics before the timed loop, so
// loading and preparation stay out of the measurement. Shared templates hold the loop and take a
// lambda with the call under test, which keeps the peers of a group comparable. Rates count UTF-8
// input bytes or words, whatever encoding a peer works in. The cast uses c_str() because the C
// functions find the end of a string by its terminator.
const uint8_t *u8(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.c_str()); }

// ---- the floor: one decoder call per codepoint, through a pointer --------

ky_decoder volatile opaque_utf8 = ky_utf8_read;

// Decodes each line up to and including its terminator, so a line "ab" costs three calls and adds
// 2 to n. The comma expression moves p first and then tests the code point just read.
void Floor_DecoderCalls(benchmark::State &state)
{
    const auto &lines = bench::lines();
    for (auto _ : state) {
        // The volatile pointer is loaded once per pass. The compiler cannot know what it points
        // to, so every read stays an indirect call and is never inlined.
        ky_decoder read = opaque_utf8;
        size_t n = 0;
        for (const auto &l : lines) {
            uint32_t cp;
            for (const uint8_t *p = u8(l); (p = read(p, &cp)), cp != 0;)
                n++;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(lines)));
}
BENCHMARK(Floor_DecoderCalls);

// Volatile for the same reason as opaque_utf8: the encoder's target stays unknown to the compiler.
ky_encoder volatile opaque_utf16 = ky_utf16le_write;

void Floor_DecoderEncoderCalls(benchmark::State &state)
{
    const auto &lines = bench::lines();
    // One buffer serves all lines, and o returns to its start for each of them. Nothing checks the
    // bound, so a line's UTF-16 form with its terminator has to fit: 2047 ASCII characters and the
    // terminator take exactly 4096 bytes.
    std::vector<uint8_t> out(4096);
    for (auto _ : state) {
        ky_decoder read = opaque_utf8;
        ky_encoder write = opaque_utf16;
        for (const auto &l : lines) {
            uint32_t cp;
            uint8_t *o = out.data();
            for (const uint8_t *p = u8(l);;) {
                p = read(p, &cp);
                o = write(cp, o);
                // The test follows the write, so the terminator is encoded too, as a finished C
                // string needs.
                if (cp == 0)
                    break;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(lines)));
}
BENCHMARK(Floor_DecoderEncoderCalls);

// Calls fn once per line and hands the result to DoNotOptimize, without which the compiler could
// drop a call whose result goes unused. The byte rate leaves out the terminators.
template <class Fn>
void over_lines(benchmark::State &state, Fn fn)
{
    const auto &lines = bench::lines();
    for (auto _ : state)
        for (const auto &l : lines)
            benchmark::DoNotOptimize(fn(l));
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(lines)));
}

// The lambda reads the volatile pointer anew for every line, so the library function gets a
// decoder unknown at compile time, as in the floor benchmarks.
void Kytext_Strlen(benchmark::State &state)
{
    over_lines(state, [](const std::string &l) { return ky_strlen(u8(l), opaque_utf8); });
}
BENCHMARK(Kytext_Strlen);

void Kytext_Strchr(benchmark::State &state)
{
    // A codepoint that no line holds: the whole line is scanned.
    over_lines(state, [](const std::string &l) { return ky_strchr(u8(l), 0x10FFFF, opaque_utf8); });
}
BENCHMARK(Kytext_Strchr);

void Kytext_Transformstr(benchmark::State &state)
{
    // Captured by reference and overwritten by each line, so the allocation is not timed. The
    // 4096-byte limit of the decoder and encoder floor applies here as well.
    std::vector<uint8_t> out(4096);
    over_lines(state, [&](const std::string &l) { return ky_transformstr(u8(l), out.data(), opaque_utf8, opaque_utf16); });
}
BENCHMARK(Kytext_Transformstr);

// Walks a line by the byte counts the function returns, passing it the bytes that remain each
// time. A return of 0 has to end the walk, since i would otherwise stay in place forever. The
// result is the number of bytes passed.
void Kytext_Utf8Validread(benchmark::State &state)
{
    over_lines(state, [](const std::string &l) {
        size_t i = 0, n = l.size();
        while (i < n) {
            int32_t k = ky_utf8_validread(u8(l) + i, n - i);
            if (k == 0)
                break;
            i += size_t(k);
        }
        return i;
    });
}
BENCHMARK(Kytext_Utf8Validread);

// ---- sorting the word lists ----------------------------------------------

template <class Less>
void sort_words(benchmark::State &state, Less less)
{
    // Holds pointers into the strings that bench::words() keeps in a static, so they stay valid
    // throughout. Only pointers are sorted; the text never moves.
    std::vector<const char *> base;
    for (const auto &w : bench::words())
        base.push_back(w.c_str());
    for (auto _ : state) {
        // Every pass needs a fresh unsorted copy, or all passes after the first would sort sorted
        // input. The copy is part of the measured time.
        std::vector<const char *> v = base;
        std::sort(v.begin(), v.end(), less);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * base.size()));
}

const uint8_t *b(const char *s) { return reinterpret_cast<const uint8_t *>(s); }

// The byte-order baseline. strcmp compares as unsigned bytes and stops at the terminator, and for
// UTF-8 that order equals code point order.
void Sort_Memcmp(benchmark::State &state)
{
    sort_words(state, [](const char *x, const char *y) { return std::strcmp(x, y) < 0; });
}
BENCHMARK(Sort_Memcmp)->Unit(benchmark::kMillisecond);

// Passes ky_utf8_read by name and not through the volatile pointer. Testing for < 0 gives
// std::sort the strict ordering it requires: equal words yield 0, and neither comes before the
// other.
void Sort_KyStrcoll(benchmark::State &state)
{
    sort_words(state, [](const char *x, const char *y) { return ky_strcoll(b(x), b(y), ky_utf8_read, ky_utf8_read) < 0; });
}
BENCHMARK(Sort_KyStrcoll)->Unit(benchmark::kMillisecond);

void Sort_KyStrcasecoll(benchmark::State &state)
{
    sort_words(state,
               [](const char *x, const char *y) { return ky_strcasecoll(b(x), b(y), ky_utf8_read, ky_utf8_read) < 0; });
}
BENCHMARK(Sort_KyStrcasecoll)->Unit(benchmark::kMillisecond);

// Opens the collator on the first call and keeps it for the life of the process, so callers must
// not close it or change its attributes.
UCollator *root_collator()
{
    static UCollator *c = [] {
        UErrorCode e = U_ZERO_ERROR;
        return ucol_open("", &e);
    }();
    return c;
}

void Sort_IcuCollator(benchmark::State &state)
{
    // Fetched ahead of sort_words, so opening the collator is not timed.
    UCollator *c = root_collator();
    sort_words(state, [c](const char *x, const char *y) {
        // ICU functions return at once when the status passed in already holds a failure, so each
        // comparison starts with a fresh one. The lengths of -1 tell ICU that both strings are
        // NUL-terminated.
        UErrorCode e = U_ZERO_ERROR;
        return ucol_strcollUTF8(c, x, -1, y, -1, &e) == UCOL_LESS;
    });
}
BENCHMARK(Sort_IcuCollator)->Unit(benchmark::kMillisecond);

// ---- case-insensitive comparison of a word and its upper case ------------

struct word_pairs {
    // Index i names the same word in all four vectors. The UTF-8 pair serves kytext and
    // libunistring, the UTF-16 pair ICU.
    std::vector<std::string> lower, upper;
    std::vector<std::u16string> lower16, upper16;
};

// Builds the pairs once, on the first call. The benchmarks call it before their loops, so neither
// case mapping nor conversion is timed.
const word_pairs &pairs()
{
    static word_pairs p = [] {
        word_pairs w;
        UErrorCode e = U_ZERO_ERROR;
        UCaseMap *map = ucasemap_open("", 0, &e);
        for (const auto &s : bench::words()) {
            // The upper-case form of each word has to fit here, since n is then used as the number
            // of bytes to copy out.
            char buf[512];
            int32_t n = ucasemap_utf8ToUpper(map, buf, sizeof buf, s.data(), int32_t(s.size()), &e);
            w.lower.push_back(s);
            w.upper.emplace_back(buf, size_t(n));
            // Both vectors have already grown for this word, so the two addresses hold through the
            // loop. Comparing t with the address of the lower-case string decides which UTF-16
            // vector receives the result.
            for (const std::string *t : {&w.lower.back(), &w.upper.back()}) {
                char16_t b16[512];
                int32_t m = 0;
                u_strFromUTF8(reinterpret_cast<UChar *>(b16), 512, &m, t->data(), int32_t(t->size()), &e);
                (t == &w.lower.back() ? w.lower16 : w.upper16).emplace_back(b16, size_t(m));
            }
        }
        ucasemap_close(map);
        return w;
    }();
    return p;
}

void CaseCompare_KyStrcasecoll(benchmark::State &state)
{
    const word_pairs &p = pairs();
    for (auto _ : state)
        for (size_t i = 0; i < p.lower.size(); i++)
            benchmark::DoNotOptimize(ky_strcasecoll(u8(p.lower[i]), u8(p.upper[i]), ky_utf8_read, ky_utf8_read));
    state.SetItemsProcessed(int64_t(state.iterations() * p.lower.size()));
}
BENCHMARK(CaseCompare_KyStrcasecoll)->Unit(benchmark::kMillisecond);

// Compares the UTF-16 copies. The lengths are -1, so c_str() is needed for its terminator.
void CaseCompare_IcuStrCaseCompare(benchmark::State &state)
{
    const word_pairs &p = pairs();
    for (auto _ : state)
        for (size_t i = 0; i < p.lower.size(); i++) {
            UErrorCode e = U_ZERO_ERROR;
            benchmark::DoNotOptimize(u_strCaseCompare(reinterpret_cast<const UChar *>(p.lower16[i].c_str()), -1,
                                                      reinterpret_cast<const UChar *>(p.upper16[i].c_str()), -1,
                                                      U_FOLD_CASE_DEFAULT, &e));
        }
    state.SetItemsProcessed(int64_t(state.iterations() * p.lower.size()));
}
BENCHMARK(CaseCompare_IcuStrCaseCompare)->Unit(benchmark::kMillisecond);

void CaseCompare_Libunistring(benchmark::State &state)
{
    const word_pairs &p = pairs();
    for (auto _ : state)
        for (size_t i = 0; i < p.lower.size(); i++) {
            // u8_casecmp delivers the order through this variable, its return value being only a
            // success code. The two null arguments ask for no language-specific rules and no
            // normalization.
            int result = 0;
            u8_casecmp(u8(p.lower[i]), p.lower[i].size(), u8(p.upper[i]), p.upper[i].size(), nullptr, nullptr,
                       &result);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(int64_t(state.iterations() * p.lower.size()));
}
BENCHMARK(CaseCompare_Libunistring)->Unit(benchmark::kMillisecond);

// ---- substring search over the lines ---------------------------------------

const std::vector<std::string> &needles() { return bench::needles(); }

template <class Find>
void search_lines(benchmark::State &state, Find find)
{
    const auto &lines = bench::lines();
    const auto &ns = needles();
    for (auto _ : state)
        for (size_t i = 0; i < lines.size(); i++)
            benchmark::DoNotOptimize(find(lines[i], ns[i % ns.size()]));
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(lines)));
}

void Search_KyStrcasestr(benchmark::State &state)
{
    search_lines(state, [](const std::string &h, const std::string &n) {
        return ky_strcasestr(u8(h), u8(n), ky_utf8_read, ky_utf8_read);
    });
}
BENCHMARK(Search_KyStrcasestr);

// The needles are in upper case, so over lower-case text this exact search finds no early match
// and measures the scan itself.
void Search_KyStrstr(benchmark::State &state)
{
    search_lines(state, [](const std::string &h, const std::string &n) {
        return ky_strstr(u8(h), u8(n), ky_utf8_read, ky_utf8_read);
    });
}
BENCHMARK(Search_KyStrstr);

// Folds the needles once before timing but folds each line inside the loop, because a caller with
// new text would pay that cost for every search.
void Search_IcuFoldThenMemmem(benchmark::State &state)
{
    UErrorCode e = U_ZERO_ERROR;
    UCaseMap *map = ucasemap_open("", 0, &e);
    std::vector<std::string> folded_needles;
    for (const auto &n : needles()) {
        // Needles have at most six bytes, so their folded forms fit with much room to spare.
        char buf[256];
        int32_t k = ucasemap_utf8FoldCase(map, buf, sizeof buf, n.data(), int32_t(n.size()), &e);
        folded_needles.emplace_back(buf, size_t(k));
    }
    const auto &lines = bench::lines();
    // Each folded line has to fit in these 8192 bytes, because k goes on to memmem as the length
    // to search.
    std::vector<char> buf(8192);
    for (auto _ : state)
        for (size_t i = 0; i < lines.size(); i++) {
            UErrorCode err = U_ZERO_ERROR;
            int32_t k = ucasemap_utf8FoldCase(map, buf.data(), int32_t(buf.size()), lines[i].data(),
                                              int32_t(lines[i].size()), &err);
            const std::string &n = folded_needles[i % folded_needles.size()];
            // memmem works by length and needs no terminator. A match points into the folded copy,
            // whose offsets can differ from those of the original line.
            benchmark::DoNotOptimize(memmem(buf.data(), size_t(k), n.data(), n.size()));
        }
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(lines)));
    ucasemap_close(map);
}
BENCHMARK(Search_IcuFoldThenMemmem);

// Converts lines and needles to UTF-16 before the loop, as usearch accepts nothing else. Opening
// and closing a search object for each line is timed.
void usearch_lines(benchmark::State &state, UColAttributeValue strength)
{
    UErrorCode e = U_ZERO_ERROR;
    const auto &lines = bench::lines();
    std::vector<std::u16string> lines16, needles16;
    auto to16 = [&](const std::string &s) {
        // UTF-16 never needs more units than UTF-8 needs bytes: a two-byte letter becomes one
        // unit, a four-byte character two. The string is then cut to the m units written.
        std::u16string out(s.size() + 1, u'\0');
        int32_t m = 0;
        u_strFromUTF8(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), &m, s.data(), int32_t(s.size()), &e);
        out.resize(size_t(m));
        return out;
    };
    for (const auto &l : lines)
        lines16.push_back(to16(l));
    for (const auto &n : needles())
        needles16.push_back(to16(n));
    // A separate collator, since setting the strength on the one from root_collator would also
    // change Sort_IcuCollator. The strength is set before the searches that use it are opened.
    UCollator *c = ucol_open("", &e);
    ucol_setStrength(c, strength);
    for (auto _ : state)
        for (size_t i = 0; i < lines16.size(); i++) {
            const std::u16string &n = needles16[i % needles16.size()];
            UErrorCode err = U_ZERO_ERROR;
            UStringSearch *s = usearch_openFromCollator(reinterpret_cast<const UChar *>(n.data()), int32_t(n.size()),
                                                        reinterpret_cast<const UChar *>(lines16[i].data()),
                                                        int32_t(lines16[i].size()), c, nullptr, &err);
            benchmark::DoNotOptimize(usearch_first(s, &err));
            // Closes only the search. The collator was lent to it and is closed after the loop.
            usearch_close(s);
        }
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(lines)));
    ucol_close(c);
}

// At secondary strength ICU ignores differences of case but still tells accents apart.
void Search_IcuUsearch(benchmark::State &state) { usearch_lines(state, UCOL_SECONDARY); }
BENCHMARK(Search_IcuUsearch);

// A needle that almost matches everywhere: at most haystack length times
// needle length.
void Scale_StrcasestrAdversarial(benchmark::State &state)
{
    // The first seven needle letters match at every start, ignoring case, and the eighth fails.
    // With 1024 letters, a plain search would make eight comparisons at each of 1017 starts.
    std::string haystack(size_t(state.range(0)), 'a'), needle = "AAAAAAAB";
    for (auto _ : state)
        benchmark::DoNotOptimize(ky_strcasestr(u8(haystack), u8(needle), ky_utf8_read, ky_utf8_read));
    state.SetComplexityN(state.range(0));
}
// Runs sizes 1024, 4096, 16384, 65536 and 262144. Complexity() fits a growth curve to the times,
// using the N that SetComplexityN reports.
BENCHMARK(Scale_StrcasestrAdversarial)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

void Scale_Strcoll(benchmark::State &state)
{
    std::string a(size_t(state.range(0)), 'x'), b = a;
    // The strings differ only in the last letter, so their order cannot be known before both have
    // been read to the end.
    b.back() = 'y';
    for (auto _ : state)
        benchmark::DoNotOptimize(ky_strcasecoll(u8(a), u8(b), ky_utf8_read, ky_utf8_read));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(Scale_Strcoll)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

}  // namespace

// Runs every benchmark registered in the program, including those in direct_bench.cpp, which
// defines no main of its own.
BENCHMARK_MAIN();
