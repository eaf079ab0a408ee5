// The direct interface's validators: the longest well-formed prefix of a
// text. The answer always comes from the one classification (sequence.hpp)
// walked sequence by sequence; fast paths only pass over bytes known to be
// well-formed: ASCII in words, and in UTF-8 with AVX2 whole blocks checked
// by byte-pair tables (below, proved against the classification at compile
// time); UTF-16 blocks of units without surrogates.
#include <cassert>
#include <cstring>
#include <utility>

#include "cpu_features.hpp"
#include "encoders.hpp"
#include "sequence.hpp"
#include "valid.hpp"
#include "kytext.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(KY_X86)
#include <immintrin.h>
#endif

namespace {

using ky::sequence;

// From the sequence boundary p on.
size_t utf8_walk(const uint8_t *src, size_t len, size_t p)
{
    while (p < len) {
        if (src[p] < 0x80) {
            for (uint64_t w; len - p >= 8 && (std::memcpy(&w, src + p, 8), (w & 0x8080808080808080) == 0);)
                p += 8;
            while (p < len && src[p] < 0x80)
                p++;
            continue;
        }
        const sequence s = ky::utf8_sequence_at(src + p, len - p);
        if (!s.well_formed)
            return p;
        p += s.length;
    }
    return len;
}

// ---- Blocks of 32 bytes checked at once ------------------------------------
//
// Every adjacent pair of bytes (b1, b2) gets the AND of three table entries,
// by b1's high and low half and b2's high half; a bit left standing is a
// kind of error. The one exception is two continuation bytes (bit 7), which
// must occur exactly where a byte is the third or fourth of a sequence, as
// told by the leads two and three bytes back. A sequence that the end cuts
// leaves a lead that the next bytes (or the zeros after the text) do not
// continue.

constexpr uint8_t too_short = 1 << 0;   // a lead not followed by a continuation
constexpr uint8_t too_long = 1 << 1;    // a continuation after ASCII
constexpr uint8_t overlong3 = 1 << 2;   // E0 80..9F
constexpr uint8_t too_large = 1 << 3;   // F4 90..BF, and F5..FF 90..BF
constexpr uint8_t surrogate = 1 << 4;   // ED A0..BF
constexpr uint8_t overlong2 = 1 << 5;   // C0 or C1, then a continuation
constexpr uint8_t overlong4 = 1 << 6;   // F0 80..8F; and F5..FF 80..8F
constexpr uint8_t two_conts = 1 << 7;   // a continuation after a continuation
constexpr uint8_t carry = too_short | too_long | two_conts;

constexpr uint8_t first_high[16] = {
    too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long,
    two_conts, two_conts, two_conts, two_conts,
    too_short | overlong2, too_short, too_short | overlong3 | surrogate,
    too_short | too_large | overlong4,
};
constexpr uint8_t first_low[16] = {
    carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry,
    carry | too_large, carry | too_large | overlong4, carry | too_large | overlong4, carry | too_large | overlong4,
    carry | too_large | overlong4, carry | too_large | overlong4, carry | too_large | overlong4,
    carry | too_large | overlong4, carry | too_large | overlong4, carry | too_large | overlong4 | surrogate,
    carry | too_large | overlong4, carry | too_large | overlong4,
};
constexpr uint8_t second_high[16] = {
    too_short, too_short, too_short, too_short, too_short, too_short, too_short, too_short,
    too_long | overlong2 | two_conts | overlong3 | overlong4, too_long | overlong2 | two_conts | overlong3 | too_large,
    too_long | overlong2 | two_conts | surrogate | too_large, too_long | overlong2 | two_conts | surrogate | too_large,
    too_short, too_short, too_short, too_short,
};

constexpr uint8_t pair_errors(uint8_t b1, uint8_t b2)
{
    return first_high[b1 >> 4] & first_low[b1 & 15] & second_high[b2 >> 4];
}

// What the classification says of the pair: whether b2 can follow b1 in
// well-formed text, leaving aside whether a continuation after a
// continuation is the third or fourth byte of its sequence.
constexpr bool pair_allowed(uint8_t b1, uint8_t b2)
{
    const ky::utf8_lead l = ky::utf8_lead_of(b1);
    if (b1 < 0x80 || ky::utf8_continuation(b1))
        return !ky::utf8_continuation(b2) || ky::utf8_continuation(b1);
    return l.length >= 2 && b2 >= l.second_low && b2 <= l.second_high;
}

// Every pair whose first byte's high half is high, then the bytes that
// make third and fourth bytes: one evaluation each, within what compilers
// allow a constant expression.
constexpr bool pairs_agree_with_the_classification(uint32_t high)
{
    for (uint32_t b1 = high << 4; b1 < (high + 1) << 4; b1++)
        for (uint32_t b2 = 0; b2 < 256; b2++) {
            const uint8_t e = pair_errors(uint8_t(b1), uint8_t(b2));
            const bool both_continuations = ky::utf8_continuation(uint8_t(b1)) && ky::utf8_continuation(uint8_t(b2));
            if (both_continuations ? e != two_conts : (e != 0) == pair_allowed(uint8_t(b1), uint8_t(b2)))
                return false;
        }
    return true;
}

template <uint32_t High>
struct pairs_checked {
    static_assert(pairs_agree_with_the_classification(High));
    static constexpr bool value = true;
};

template <uint32_t... High>
constexpr bool all_pairs_checked(std::integer_sequence<uint32_t, High...>)
{
    return (pairs_checked<High>::value && ...);
}
static_assert(all_pairs_checked(std::make_integer_sequence<uint32_t, 16>{}));

// A byte two back at or above E0 (three back: F0) makes a third (fourth)
// byte; the leads of four or more bytes that are not leads (F5..FF) have
// failed the pair test already.
static_assert([] {
    for (uint32_t b = 0; b < 256; b++) {
        const ky::utf8_lead l = ky::utf8_lead_of(uint8_t(b));
        if ((b >= 0xE0 && b < 0xF5) != (l.length >= 3) || (b >= 0xF0 && b < 0xF5) != (l.length == 4))
            return false;
    }
    return true;
}());

#if defined(KY_X86)

// The bytes N back from each byte of in, prev being the block before.
template <int N>
KY_AVX2 inline __m256i back(__m256i in, __m256i prev)
{
    return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(prev, in, 0x21), 16 - N);
}

struct block_checker {
    __m256i first_high, first_low, second_high, nibble, third, fourth, bit7, incomplete_max;

    KY_AVX2 block_checker()
        : first_high(ky::table32(::first_high)), first_low(ky::table32(::first_low)), second_high(ky::table32(::second_high)),
          nibble(_mm256_set1_epi8(0x0F)), third(_mm256_set1_epi8(char(0xE0 - 0x80))),
          fourth(_mm256_set1_epi8(char(0xF0 - 0x80))), bit7(_mm256_set1_epi8(char(0x80))),
          incomplete_max(_mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1),
                                          char(0xE0 - 1), char(0xC0 - 1)))
    {
    }

    // Nonzero where the block, after prev, holds an error.
    KY_AVX2 __m256i errors(__m256i in, __m256i prev) const
    {
        const __m256i prev1 = back<1>(in, prev);
        const __m256i sc = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(first_high, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(first_low, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(second_high, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble)));
        const __m256i must23 = _mm256_or_si256(_mm256_subs_epu8(back<2>(in, prev), third),
                                               _mm256_subs_epu8(back<3>(in, prev), fourth));
        return _mm256_xor_si256(_mm256_and_si256(must23, bit7), sc);
    }
    // Nonzero where a sequence begun in the block's last three bytes wants
    // more bytes than the block has.
    KY_AVX2 __m256i incomplete(__m256i in) const
    {
        return _mm256_subs_epu8(in, incomplete_max);
    }
};

KY_AVX2 inline bool any(__m256i v) { return !_mm256_testz_si256(v, v); }

KY_AVX2 size_t valid_avx2(const uint8_t *src, size_t len)
{
    const block_checker check;
    __m256i prev = _mm256_setzero_si256(), prev_incomplete = prev;
    size_t i = 0;
    bool failed = false;
    for (; i + 32 <= len; i += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        if (_mm256_movemask_epi8(in) == 0) {
            if (any(prev_incomplete)) {
                failed = true;
                break;
            }
        } else {
            if (any(check.errors(in, prev))) {
                failed = true;
                break;
            }
            prev_incomplete = check.incomplete(in);
        }
        prev = in;
    }
    if (!failed) {
        if (i == len && !any(prev_incomplete))
            return len;
        // The last bytes, followed by zeros, which end any sequence.
        alignas(32) uint8_t last[32] = {};
        assert(len - i < sizeof last);  // the loop above took every whole block
        std::memcpy(last, src + i, len - i);
        const __m256i in = _mm256_load_si256(reinterpret_cast<const __m256i *>(last));
        if (!any(check.errors(in, prev)))
            return len;
    }
    // Everything before i is well-formed, but perhaps for what begins at
    // the last byte in its last three that is not a continuation byte (a
    // lead, or a byte that is never UTF-8 and that only the bytes after it
    // show to be wrong): the walk starts there.
    size_t from = i;
    for (size_t k = 1; k <= 3 && k <= i; k++)
        if (!ky::utf8_continuation(src[i - k])) {
            if (src[i - k] >= 0x80)
                from = i - k;
            break;
        }
    return utf8_walk(src, len, from);
}

#else
size_t valid_avx2(const uint8_t *src, size_t len) { return utf8_walk(src, len, 0); }
#endif

size_t valid_words(const uint8_t *src, size_t len) { return utf8_walk(src, len, 0); }

using validator = size_t (*)(const uint8_t *, size_t);
const validator utf8_valid_best = ky::cpu_has_avx2() ? valid_avx2 : valid_words;

// UTF-16: blocks of eight units without a surrogate are well-formed.
template <bool BigEndian>
bool no_surrogate16(const uint8_t *p)
{
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if constexpr (BigEndian)
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const __m128i s = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xF800))), _mm_set1_epi16(short(0xD800)));
    return _mm_movemask_epi8(s) == 0;
#else
    for (size_t k = 0; k < 16; k += 2)
        if (((ky::utf16_unit_at<BigEndian>(p + k)) & 0xF800) == 0xD800)
            return false;
    return true;
#endif
}

template <bool BigEndian>
size_t utf16_valid(const uint8_t *src, size_t len)
{
    size_t p = 0;
    while (p < len) {
        while (len - p >= 16 && no_surrogate16<BigEndian>(src + p))
            p += 16;
        // Sequence by sequence past the block that holds a surrogate.
        for (const size_t past = p + 16; p < len && p < past;) {
            const sequence s = ky::utf16_sequence_at<BigEndian>(src + p, len - p);
            if (!s.well_formed)
                return p;
            p += s.length;
        }
    }
    return len;
}

}  // namespace

size_t ky::utf8_valid_words(const uint8_t *src, size_t len) { return valid_words(src, len); }
size_t ky::utf8_valid_avx2(const uint8_t *src, size_t len) { return valid_avx2(src, len); }

extern "C" {

size_t ky_utf8_valid(const uint8_t *src, size_t len) { return utf8_valid_best(src, len); }
size_t ky_utf16le_valid(const uint8_t *src, size_t len) { return utf16_valid<false>(src, len); }
size_t ky_utf16be_valid(const uint8_t *src, size_t len) { return utf16_valid<true>(src, len); }

}  // extern "C"
