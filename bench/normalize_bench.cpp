// Normalization against ICU's normalizer (UTF-8 straight through
// Normalizer2, and UTF-16 through unorm2 with the conversions) and
// utf8proc, on the corpus lines and words; and the quick check's pass over
// text already normalized against a copy and a validation of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <utf8proc.h>

#include "corpus.hpp"
#include "kytext.h"

namespace {

// Times normalization and the test for normalized text in kytext, ICU and utf8proc. Each
// registration at the end names a function, a form and a corpus number; texts_of turns the number
// into a list of texts, and over runs a lambda on each text with a shared output buffer. Corpora
// are built in function statics before timing starts. Conversions to and from UTF-16 happen inside
// the timed lambdas, since text held in UTF-8 would have to pay for them.
const uint8_t *u8(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

const std::vector<std::string> &ascii_text()
{
    static const std::vector<std::string> text = [] {
        // Lead and continuation bytes of multi-byte characters are all 0x80 or above, so such
        // characters vanish whole and the rest remains valid ASCII.
        std::string all;
        for (const auto &l : bench::lines())
            for (char c : l)
                if (uint8_t(c) < 0x80)
                    all.push_back(c);
        // A list with a single long text, so it fits the same interface as the other corpora while
        // the cost per call nearly disappears.
        return std::vector<std::string>{all};
    }();
    return text;
}

// The corpus in NFD: the composing half of NFC has work to do on it.
const std::vector<std::string> &decomposed_lines()
{
    static const std::vector<std::string> text = [] {
        std::vector<std::string> out;
        for (const auto &l : bench::lines()) {
            // The first call, with no buffer, only asks for the length. The second writes the
            // text, and must be given the same input and form for that length to fit.
            std::string d(ky_utf8_normalize(nullptr, 0, u8(l), l.size(), KY_NFD), '\0');
            ky_utf8_normalize(reinterpret_cast<uint8_t *>(d.data()), d.size(), u8(l), l.size(), KY_NFD);
            out.push_back(d);
        }
        return out;
    }();
    return text;
}

// Gives 0 for an empty list; the callers add a constant, so their buffers still have room.
size_t longest(const std::vector<std::string> &texts)
{
    size_t n = 0;
    for (const auto &t : texts)
        n = std::max(n, t.size());
    return n;
}

// Runs fn(text, out, cap) over every text; out holds any result.
template <class Fn>
void over(benchmark::State &state, const std::vector<std::string> &texts, Fn fn)
{
    // Sized from the longest text, so one buffer serves them all: a longest text of 100 bytes
    // gives 1816. The added 16 keeps the buffer from being empty when every text is.
    const size_t cap = 18 * longest(texts) + 16;
    std::vector<uint8_t> out(cap);
    for (auto _ : state)
        for (const auto &t : texts)
            benchmark::DoNotOptimize(fn(t, out.data(), cap));
    // Counts the bytes of the input, not of the normalized output.
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(texts)));
}

// The numbers must match the order of the enum near the end: 0, 1 and 2 are tested, and any other
// value selects the decomposed lines.
const std::vector<std::string> &texts_of(int which)
{
    return which == 0 ? bench::lines() : which == 1 ? bench::words() : which == 2 ? ascii_text() : decomposed_lines();
}

// ---- kytext --------------------------------------------------------------

void Kytext(benchmark::State &state, int form, int which)
{
    over(state, texts_of(which), [form](const std::string &t, uint8_t *out, size_t cap) {
        return ky_utf8_normalize(out, cap, u8(t), t.size(), form);
    });
}

// Produces only an answer and no text, so the output buffer goes unused.
void KytextIsNormalized(benchmark::State &state, int form, int which)
{
    over(state, texts_of(which), [form](const std::string &t, uint8_t *, size_t) {
        return ky_utf8_is_normalized(u8(t), t.size(), form);
    });
}

// ---- ICU -----------------------------------------------------------------

const icu::Normalizer2 *icu_normalizer(int form)
{
    // ICU owns these shared instances, so callers must not delete them. A form other than the
    // three tested gets the NFKD instance.
    UErrorCode status = U_ZERO_ERROR;
    return form == KY_NFC ? icu::Normalizer2::getNFCInstance(status)
           : form == KY_NFD ? icu::Normalizer2::getNFDInstance(status)
           : form == KY_NFKC ? icu::Normalizer2::getNFKCInstance(status)
                             : icu::Normalizer2::getNFKDInstance(status);
}

void IcuUtf8(benchmark::State &state, int form, int which)
{
    const icu::Normalizer2 *n = icu_normalizer(form);
    over(state, texts_of(which), [n](const std::string &t, uint8_t *out, size_t cap) {
        UErrorCode status = U_ZERO_ERROR;
        // A new sink for each text starts again at the beginning of out, and it does not write
        // beyond cap.
        icu::CheckedArrayByteSink sink(reinterpret_cast<char *>(out), int32_t(cap));
        n->normalizeUTF8(0, icu::StringPiece(t.data(), int32_t(t.size())), sink, nullptr, status);
        return sink.NumberOfBytesAppended();
    });
}

// UTF-8 to UTF-16, unorm2_normalize, back to UTF-8.
void IcuUtf16(benchmark::State &state, int form, int which)
{
    // UNormalizer2 is the C interface's opaque name for the same object, so the cast lets the C
    // functions use the instance from the C++ interface.
    const UNormalizer2 *n = reinterpret_cast<const UNormalizer2 *>(icu_normalizer(form));
    const size_t cap = 18 * longest(texts_of(which)) + 16;
    // Holds the UTF-16 input and its normalized form. Both are allocated once, and all three steps
    // of the lambda are timed.
    std::vector<UChar> in(cap), normalized(cap);
    over(state, texts_of(which), [&](const std::string &t, uint8_t *out, size_t out_cap) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t len16 = 0, len8 = 0;
        // The three calls share one status. If one fails, the later ones see the failure and
        // return without doing anything.
        u_strFromUTF8(in.data(), int32_t(cap), &len16, t.data(), int32_t(t.size()), &status);
        int32_t n16 = unorm2_normalize(n, in.data(), len16, normalized.data(), int32_t(cap), &status);
        u_strToUTF8(reinterpret_cast<char *>(out), int32_t(out_cap), &len8, normalized.data(), n16, &status);
        return len8;
    });
}

void IcuUtf8IsNormalized(benchmark::State &state, int form, int which)
{
    const icu::Normalizer2 *n = icu_normalizer(form);
    over(state, texts_of(which), [n](const std::string &t, uint8_t *, size_t) {
        UErrorCode status = U_ZERO_ERROR;
        return n->isNormalizedUTF8(icu::StringPiece(t.data(), int32_t(t.size())), status);
    });
}

void IcuUtf16IsNormalized(benchmark::State &state, int form, int which)
{
    const UNormalizer2 *n = reinterpret_cast<const UNormalizer2 *>(icu_normalizer(form));
    // A text never has more UTF-16 units than UTF-8 bytes, so twice the longest is ample; no
    // normalized form is written here.
    std::vector<UChar> in(2 * longest(texts_of(which)) + 16);
    over(state, texts_of(which), [&](const std::string &t, uint8_t *, size_t) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t len16 = 0;
        u_strFromUTF8(in.data(), int32_t(in.size()), &len16, t.data(), int32_t(t.size()), &status);
        // The rate includes the conversion above as well as the test itself.
        return unorm2_isNormalized(n, in.data(), len16, &status);
    });
}

// ---- utf8proc, without its allocation: decompose into a buffer, then
// compose and encode in place ----------------------------------------------

void Utf8proc(benchmark::State &state, int form, int which)
{
    // Builds the flags from the form: KY_NFC gives STABLE and COMPOSE, while KY_NFKD gives STABLE,
    // DECOMPOSE and COMPAT.
    const utf8proc_option_t options = utf8proc_option_t(
        UTF8PROC_STABLE | (form == KY_NFC || form == KY_NFKC ? UTF8PROC_COMPOSE : UTF8PROC_DECOMPOSE) |
        (form == KY_NFKC || form == KY_NFKD ? UTF8PROC_COMPAT : 0));
    // Holds one 32-bit entry per code point. The added 16 leaves space behind the last one for the
    // terminator that re-encoding writes.
    std::vector<utf8proc_int32_t> buffer(18 * longest(texts_of(which)) + 16);
    over(state, texts_of(which), [&](const std::string &t, uint8_t *, size_t) {
        utf8proc_ssize_t n = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t *>(t.data()),
                                                utf8proc_ssize_t(t.size()), buffer.data(),
                                                utf8proc_ssize_t(buffer.size()), options);
        // A negative n is an error code and is returned as it is. Otherwise the code points are
        // composed if asked for and overwritten in place by their UTF-8 form.
        return n < 0 ? n : utf8proc_reencode(buffer.data(), n, options);
    });
}

// ---- the floor of a pass over normalized text: a copy and the library's
// own validation (ky_utf8_valid, with AVX2 where there is) -----------------

void Floor_MemcpyValidate(benchmark::State &state, int which)
{
    // Validates the copy and not the source, so the second step reads bytes that have just been
    // written.
    over(state, texts_of(which), [](const std::string &t, uint8_t *out, size_t) {
        std::memcpy(out, t.data(), t.size());
        return ky_utf8_valid(out, t.size());
    });
}

// The walk over the texts alone: each text's bytes touched and a call
// through a pointer, what every function measured here pays per text.
size_t (*volatile opaque_length)(const uint8_t *, size_t) = [](const uint8_t *p, size_t n) -> size_t {
    // The check for zero keeps an empty text from having its first byte read. Otherwise using p[0]
    // makes the call touch the text.
    return n == 0 ? 0 : n + p[0];
};

void Floor_Walk(benchmark::State &state, int which)
{
    over(state, texts_of(which), [](const std::string &t, uint8_t *, size_t) { return opaque_length(u8(t), t.size()); });
}

void Floor_Memcpy(benchmark::State &state, int which)
{
    over(state, texts_of(which), [](const std::string &t, uint8_t *out, size_t) {
        std::memcpy(out, t.data(), t.size());
        // Returning a byte of the copy gives the loop a result to keep. The byte exists even for
        // an empty text, as the buffer has at least 16.
        return out[0];
    });
}

// These names serve as the last argument of the registrations below. Their values, 0 to 3, are
// what texts_of tests, so a new corpus needs a change in both places.
enum { lines, words, ascii, nfd_lines };

}  // namespace

// The second argument only forms the name, here Kytext/Nfc_Lines; the rest are passed to the
// function after the state.
BENCHMARK_CAPTURE(Kytext, Nfc_Lines, KY_NFC, lines);
BENCHMARK_CAPTURE(IcuUtf8, Nfc_Lines, KY_NFC, lines);
BENCHMARK_CAPTURE(IcuUtf16, Nfc_Lines, KY_NFC, lines);
BENCHMARK_CAPTURE(Utf8proc, Nfc_Lines, KY_NFC, lines);
BENCHMARK_CAPTURE(Kytext, Nfd_Lines, KY_NFD, lines);
BENCHMARK_CAPTURE(IcuUtf8, Nfd_Lines, KY_NFD, lines);
BENCHMARK_CAPTURE(IcuUtf16, Nfd_Lines, KY_NFD, lines);
BENCHMARK_CAPTURE(Utf8proc, Nfd_Lines, KY_NFD, lines);
BENCHMARK_CAPTURE(Kytext, Nfc_Words, KY_NFC, words);
BENCHMARK_CAPTURE(IcuUtf8, Nfc_Words, KY_NFC, words);
BENCHMARK_CAPTURE(IcuUtf16, Nfc_Words, KY_NFC, words);
BENCHMARK_CAPTURE(Utf8proc, Nfc_Words, KY_NFC, words);
BENCHMARK_CAPTURE(Kytext, Nfd_Words, KY_NFD, words);
BENCHMARK_CAPTURE(IcuUtf8, Nfd_Words, KY_NFD, words);
BENCHMARK_CAPTURE(IcuUtf16, Nfd_Words, KY_NFD, words);
BENCHMARK_CAPTURE(Utf8proc, Nfd_Words, KY_NFD, words);
// Decomposed input makes NFC join letters and marks again, work that text already composed does
// not need.
BENCHMARK_CAPTURE(Kytext, Nfc_NfdLines, KY_NFC, nfd_lines);
BENCHMARK_CAPTURE(IcuUtf8, Nfc_NfdLines, KY_NFC, nfd_lines);
BENCHMARK_CAPTURE(IcuUtf16, Nfc_NfdLines, KY_NFC, nfd_lines);
BENCHMARK_CAPTURE(Kytext, Nfkc_Lines, KY_NFKC, lines);
BENCHMARK_CAPTURE(IcuUtf8, Nfkc_Lines, KY_NFKC, lines);
BENCHMARK_CAPTURE(Kytext, Nfkd_Lines, KY_NFKD, lines);
BENCHMARK_CAPTURE(IcuUtf8, Nfkd_Lines, KY_NFKD, lines);

BENCHMARK_CAPTURE(KytextIsNormalized, Nfc_Lines, KY_NFC, lines);
BENCHMARK_CAPTURE(IcuUtf8IsNormalized, Nfc_Lines, KY_NFC, lines);
BENCHMARK_CAPTURE(IcuUtf16IsNormalized, Nfc_Lines, KY_NFC, lines);
BENCHMARK_CAPTURE(KytextIsNormalized, Nfc_Words, KY_NFC, words);
BENCHMARK_CAPTURE(IcuUtf8IsNormalized, Nfc_Words, KY_NFC, words);
BENCHMARK_CAPTURE(IcuUtf16IsNormalized, Nfc_Words, KY_NFC, words);
// Decomposed text can be rejected for NFC before the end of a line, yet the rate still counts the
// whole line, so it is not a scanning speed.
BENCHMARK_CAPTURE(KytextIsNormalized, Nfc_NfdLines, KY_NFC, nfd_lines);
BENCHMARK_CAPTURE(IcuUtf8IsNormalized, Nfc_NfdLines, KY_NFC, nfd_lines);
// The text was produced by normalizing to this same form, so the test has to go through each line
// to confirm it.
BENCHMARK_CAPTURE(KytextIsNormalized, Nfd_NfdLines, KY_NFD, nfd_lines);
BENCHMARK_CAPTURE(IcuUtf8IsNormalized, Nfd_NfdLines, KY_NFD, nfd_lines);

// Set beside the plain copy of the same ASCII text on the next line, this shows what normalizing
// costs when nothing has to change.
BENCHMARK_CAPTURE(Kytext, Nfc_Ascii, KY_NFC, ascii);
BENCHMARK_CAPTURE(Floor_Memcpy, Ascii, ascii);
BENCHMARK_CAPTURE(Floor_MemcpyValidate, Lines, lines);
BENCHMARK_CAPTURE(Floor_Memcpy, Lines, lines);
BENCHMARK_CAPTURE(Floor_Walk, Words, words);

BENCHMARK_MAIN();
