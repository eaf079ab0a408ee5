// Sixteen bytes of UTF-8 classified at once (SSE2): where its two- and
// three-byte sequences begin, and how many of its first bytes are whole
// well-formed sequences of one to three bytes. A loop over such a block
// then works at fixed places, with no branch on which kind of character
// comes next. Four-byte sequences and anything ill-formed are left to the
// character-by-character paths (sequence.hpp), which the classification
// agrees with: tests/sequence_test.cpp holds it to utf8_sequence_at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu_features.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(KY_X86)
#include <immintrin.h>
#endif

namespace ky {

#if defined(__SSE2__)
// The n bytes at p (at most 16), then zeros, made in a register: nothing
// past them is read, and no bytes just stored are loaded at once (which
// would wait for the stores). The halves are loaded into vector registers
// and shifted there: a half moved through the stack, as the compiler makes
// one out of two general registers, waits for its store.
inline __m128i short_block(const uint8_t *p, size_t n)
{
    if (n >= 8) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
        if (n == 8)
            return low;
        const __m128i high = _mm_srl_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + n - 8)),
                                           _mm_cvtsi32_si128(int(8 * (16 - n))));
        return _mm_unpacklo_epi64(low, high);
    }
    uint64_t low = 0;
    if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        low = first | uint64_t(last) << 8 * (n - 4);
    } else {
        for (size_t i = 0; i < n; i++)
            low |= uint64_t(p[i]) << 8 * i;
    }
    return _mm_cvtsi64_si128(int64_t(low));
}

struct utf8_block {
    uint32_t lead2, lead3;  // bit i: byte i begins a two-, a three-byte sequence
    unsigned whole;         // the first bytes that are whole sequences; 0: see below
};

inline uint32_t byte_mask(__m128i m) { return uint32_t(_mm_movemask_epi8(m)); }

// The bytes of v from first to last, as lanes: moved to the bottom of the
// signed range, one comparison.
inline __m128i lanes_in(__m128i v, uint8_t first, uint8_t last)
{
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(char(0x80 - first)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(char(0x80 + (last - first) + 1 - 0x100)));
}

// The first n bytes of v (n <= 16; the rest are not the text's). whole
// is where the first sequence that n cuts begins (the block after takes
// it), else n; it is 0 where any of the n bytes is a four-byte or an
// ill-formed sequence, which the caller reads character by character.
[[gnu::always_inline]] inline utf8_block classify_utf8(__m128i v, unsigned n)
{
    // The bytes that begin no sequence of one to three bytes (C0, C1, F0
    // to FF), and the second bytes that E0 and ED forbid (overlong forms,
    // surrogates), in the lanes: one mask for them all.
    const __m128i before = _mm_slli_si128(v, 1);
    const __m128i foreign = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xFE))),
                                                        _mm_set1_epi8(char(0xC0))),
                                         lanes_in(v, 0xF0, 0xFF));
    const __m128i forbidden =
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8(char(0xE0))), lanes_in(v, 0x80, 0x9F)),
                     _mm_and_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8(char(0xED))), lanes_in(v, 0xA0, 0xBF)));
    const uint32_t wrong = byte_mask(_mm_or_si128(foreign, forbidden));
    const uint32_t in = (uint32_t(1) << n) - 1;
    const uint32_t continuation = byte_mask(lanes_in(v, 0x80, 0xBF));
    const uint32_t lead2 = byte_mask(lanes_in(v, 0xC2, 0xDF)) & in;
    const uint32_t lead3 = byte_mask(lanes_in(v, 0xE0, 0xEF)) & in;
    // A sequence is cut where its last byte would lie at n or after.
    const uint32_t cut = (lead2 & ~(in >> 1)) | (lead3 & ~(in >> 2));
    const unsigned whole = cut != 0 ? unsigned(__builtin_ctz(cut)) : n;
    const uint32_t kept = (uint32_t(1) << whole) - 1;
    const uint32_t kept2 = lead2 & kept, kept3 = lead3 & kept;
    // Before whole, the continuation bytes are exactly those that its
    // leads ask for (which must then lie before it too).
    const uint32_t expected = kept2 << 1 | kept3 << 1 | kept3 << 2;
    if ((wrong & kept) != 0 || (continuation & kept) != expected)
        return {0, 0, 0};
    return {kept2, kept3, whole};
}
#endif

#if defined(KY_X86)
inline constexpr unsigned wide_block = 32;

KY_AVX2 inline __m256i lanes_in(__m256i v, uint8_t first, uint8_t last)
{
    const __m256i moved = _mm256_add_epi8(v, _mm256_set1_epi8(char(0x80 - first)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0x80 + (last - first) + 1 - 0x100)), moved);
}

KY_AVX2 inline uint32_t byte_mask(__m256i m) { return uint32_t(_mm256_movemask_epi8(m)); }

// classify_utf8 on thirty-two bytes (AVX2), next being the thirty-two
// that begin at v's second byte: the forbidden second bytes are found at
// their leads, with no shift across the register's halves.
[[gnu::always_inline]] KY_AVX2 inline utf8_block classify_utf8(__m256i v, __m256i next)
{
    const __m256i foreign = _mm256_or_si256(
        _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(char(0xFE))), _mm256_set1_epi8(char(0xC0))),
        lanes_in(v, 0xF0, 0xFF));
    const __m256i forbidden = _mm256_or_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xE0))), lanes_in(next, 0x80, 0x9F)),
        _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xED))), lanes_in(next, 0xA0, 0xBF)));
    const uint32_t wrong = byte_mask(_mm256_or_si256(foreign, forbidden));
    const uint32_t continuation = byte_mask(lanes_in(v, 0x80, 0xBF));
    const uint32_t lead2 = byte_mask(lanes_in(v, 0xC2, 0xDF));
    const uint32_t lead3 = byte_mask(lanes_in(v, 0xE0, 0xEF));
    const uint32_t cut = (lead2 & 0x80000000u) | (lead3 & 0xC0000000u);
    const unsigned whole = cut != 0 ? unsigned(__builtin_ctz(cut)) : wide_block;
    const uint32_t kept = whole == wide_block ? ~uint32_t(0) : (uint32_t(1) << whole) - 1;
    const uint32_t kept2 = lead2 & kept, kept3 = lead3 & kept;
    const uint32_t expected = kept2 << 1 | kept3 << 1 | kept3 << 2;
    if ((wrong & kept) != 0 || (continuation & kept) != expected)
        return {0, 0, 0};
    return {kept2, kept3, whole};
}
#endif

}  // namespace ky
