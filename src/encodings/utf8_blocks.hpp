// Sixteen bytes of UTF-8 classified at once (SSE2): where its two- and
// three-byte sequences begin, and how many of its first bytes are whole
// well-formed sequences of one to three bytes. A loop over such a block
// then works at fixed places, with no branch on which kind of character
// comes next. Four-byte sequences and anything ill-formed are left to the
// character-by-character paths (sequence.hpp), which the classification
// agrees with: tests/sequence_test.cpp holds it to utf8_sequence_at.
#pragma once

#include <array>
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

KY_AVX2 inline uint32_t byte_mask(__m256i m) { return uint32_t(_mm256_movemask_epi8(m)); }

// A value the compiler must keep as it is, in a register or on the stack:
// GCC otherwise makes each constant vector anew from an integer register
// in every pass of a loop, in three instructions.
[[gnu::always_inline]] KY_AVX2 inline __m256i held(__m256i x)
{
    __asm__("" : "+x"(x));
    return x;
}

// x held, or (for one block, where nothing is gained by it) as it is: the
// compiler may then take it from memory.
template <bool Held>
[[gnu::always_inline]] KY_AVX2 inline __m256i held_if(__m256i x)
{
    if constexpr (Held)
        return held(x);
    else
        return x;
}

template <bool Held = true>
[[gnu::always_inline]] KY_AVX2 inline __m256i bytes_of(uint8_t b)
{
    return held_if<Held>(_mm256_set1_epi8(char(b)));
}

// The 32 bytes of x moved down by k places (k <= 32), zeros after them:
// a text's last bytes as a block, made in registers from the 32 bytes
// that end the text, with no store and load of them (a load of bytes
// just stored waits for the stores). Within each half, the bytes of x
// and those of the half above are picked by shuffles whose controls are
// a window slid by k over these tables. (A text shorter than a block,
// where nothing before its start may be read either, is loaded by
// text_block.)
inline constexpr auto down_from_this_half = [] {
    std::array<uint8_t, 48> t{};
    for (unsigned j = 0; j < t.size(); j++)
        t[j] = j < 16 ? uint8_t(j) : 0x80;
    return t;
}();
inline constexpr auto down_from_the_next_half = [] {
    std::array<uint8_t, 48> t{};
    for (unsigned j = 0; j < t.size(); j++)
        t[j] = j >= 16 && j < 32 ? uint8_t(j - 16) : 0x80;
    return t;
}();

[[gnu::always_inline]] KY_AVX2 inline __m256i bytes_down(__m256i x, __m256i halves_above, unsigned k)
{
    return _mm256_or_si256(_mm256_shuffle_epi8(x, table32(down_from_this_half.data() + k)),
                           _mm256_shuffle_epi8(halves_above, table32(down_from_the_next_half.data() + k)));
}

// The n bytes at p (1 <= n <= 32), then zeros, in a register, with no
// byte outside them read: the whole groups of
// four bytes through a masked load (which reads none of the groups it
// leaves), the last n % 4 from the four bytes that end the text, or below
// four bytes from the first, the middle and the last.
[[gnu::always_inline]] KY_AVX2 inline __m256i text_block(const uint8_t *p, size_t n)
{
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i whole_groups = _mm256_set1_epi32(int(n / 4));
    uint32_t tail;
    if (n >= 4) {
        uint32_t last;
        std::memcpy(&last, p + n - 4, 4);
        tail = uint32_t(uint64_t(last) >> (8 * (4 - n % 4)));
    } else {
        tail = uint32_t(p[0]) | uint32_t(p[n / 2]) << (8 * (n / 2)) | uint32_t(p[n - 1]) << (8 * (n - 1));
    }
    const __m256i whole =
        _mm256_maskload_epi32(reinterpret_cast<const int *>(p), _mm256_cmpgt_epi32(whole_groups, index));
    const __m256i last = _mm256_and_si256(_mm256_set1_epi32(int(tail)), _mm256_cmpeq_epi32(whole_groups, index));
    return _mm256_or_si256(whole, last);
}

// The bounds between the kinds of UTF-8 bytes, for classify_utf8: made
// once, before a loop (held), or for one block.
struct utf8_bounds {
    __m256i c0, c1, df, e0, ef, f0, fe, a0, ed;
};

template <bool Held = true>
[[gnu::always_inline]] KY_AVX2 inline utf8_bounds utf8_bounds_of()
{
    return {bytes_of<Held>(0xC0), bytes_of<Held>(0xC1), bytes_of<Held>(0xDF), bytes_of<Held>(0xE0),
            bytes_of<Held>(0xEF), bytes_of<Held>(0xF0), bytes_of<Held>(0xFE), bytes_of<Held>(0xA0),
            bytes_of<Held>(0xED)};
}

[[gnu::always_inline]] KY_AVX2 inline utf8_bounds held_utf8_bounds() { return utf8_bounds_of<true>(); }

// What classify_utf8 says of thirty-two bytes, and the leads of two-byte
// sequences as lanes (all of them, whole or not).
struct wide_utf8_block : utf8_block {
    __m256i lead2_lanes;
};

// classify_utf8 on thirty-two bytes (AVX2), next being the thirty-two
// that begin at v's second byte. Each kind of byte is a range that signed
// comparisons find (the bytes that are not ASCII are negative, those
// that are are not), and the forbidden second bytes are found at their
// leads, with no shift across the register's halves.
[[gnu::always_inline]] KY_AVX2 inline wide_utf8_block classify_utf8(__m256i v, __m256i next, const utf8_bounds &k)
{
    const __m256i lead2_lanes = _mm256_and_si256(_mm256_cmpgt_epi8(v, k.c1), _mm256_cmpgt_epi8(k.e0, v));
    const uint32_t continuation = byte_mask(_mm256_cmpgt_epi8(k.c0, v));
    const uint32_t lead2 = byte_mask(lead2_lanes);
    const uint32_t lead3 = byte_mask(_mm256_and_si256(_mm256_cmpgt_epi8(v, k.df), _mm256_cmpgt_epi8(k.f0, v)));
    // C0, C1 and F0 to FF begin no sequence of one to three bytes; after
    // E0 and ED, whose second bytes the check of continuations below
    // holds to 80 to BF, those below A0 and those from it are forbidden.
    // (v > EF holds for ASCII too, as a signed comparison: those lanes
    // are taken out.)
    const __m256i low_second = _mm256_cmpgt_epi8(k.a0, next);
    const __m256i foreign =
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_and_si256(v, k.fe), k.c0), _mm256_cmpgt_epi8(v, k.ef));
    const __m256i forbidden = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(v, k.e0), low_second),
                                              _mm256_andnot_si256(low_second, _mm256_cmpeq_epi8(v, k.ed)));
    const uint32_t wrong = byte_mask(_mm256_and_si256(_mm256_or_si256(foreign, forbidden), v));
    // Without a branch on whether a sequence is cut, which a branch
    // predictor cannot tell from block to block.
    const uint64_t cut = (lead2 & 0x80000000u) | (lead3 & 0xC0000000u) | uint64_t(1) << wide_block;
    const unsigned whole = unsigned(__builtin_ctzll(cut));
    const uint32_t kept = uint32_t((uint64_t(1) << whole) - 1);
    const uint32_t kept2 = lead2 & kept, kept3 = lead3 & kept;
    const uint32_t expected = kept2 << 1 | kept3 << 1 | kept3 << 2;
    if ((wrong & kept) != 0 || (continuation & kept) != expected)
        return {{0, 0, 0}, lead2_lanes};
    return {{kept2, kept3, whole}, lead2_lanes};
}

// classify_utf8 for text whose ill-formed bytes are copied as they are.
// Every such byte then maps to itself, and a lead with the continuation
// bytes its sequence asks for begins a well-formed character wherever it
// stands (a continuation byte never begins one, and a lead never
// continues one), so each character is mapped without knowing what came
// before it, and nothing needs checking but the bytes after each lead:
// lead2 holds the leads of two-byte sequences whose second byte follows
// (the others are copied), lead3 every lead of three bytes (a caller
// that changes one looks at its sequence), and whole is 0 only where a
// byte from F0 on (a four-byte lead, or one that begins nothing) asks for
// the character-by-character paths.
[[gnu::always_inline]] KY_AVX2 inline wide_utf8_block classify_utf8_copied(__m256i v, __m256i next,
                                                                           const utf8_bounds &k)
{
    const __m256i second = _mm256_cmpgt_epi8(k.c0, next);
    const __m256i lead2_lanes =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi8(v, k.c1), _mm256_cmpgt_epi8(k.e0, v)), second);
    const uint32_t lead2 = byte_mask(lead2_lanes);
    const uint32_t lead3 = byte_mask(_mm256_and_si256(_mm256_cmpgt_epi8(v, k.df), _mm256_cmpgt_epi8(k.f0, v)));
    if (byte_mask(_mm256_and_si256(_mm256_cmpgt_epi8(v, k.ef), v)) != 0)
        return {{0, 0, 0}, lead2_lanes};
    const uint64_t cut = (lead2 & 0x80000000u) | (lead3 & 0xC0000000u) | uint64_t(1) << wide_block;
    const unsigned whole = unsigned(__builtin_ctzll(cut));
    const uint32_t kept = uint32_t((uint64_t(1) << whole) - 1);
    return {{lead2 & kept, lead3 & kept, whole}, lead2_lanes};
}
#endif

}  // namespace ky
