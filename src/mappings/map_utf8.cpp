// The direct interface's mappings: UTF-8 to UTF-8 through map_text, each
// ill-formed subpart read as U+FFFD, into the caller's (dst, cap).
//
// The loop's fastest paths store whole blocks and keep what they need of
// them, so they write up to block_scratch bytes past what they keep; in a
// caller's buffer those bytes must stay as they were. So a text that has
// room for its most mapped form, and that is long, is mapped by them up to
// its last block_scratch characters, which give at least a byte each, so
// that their result overwrites whatever the stores left past it; those are
// mapped by blocks into room of their own and copied. A shorter text (a
// word) is mapped whole into room of its own and as much of it copied as
// fits; with AVX2, one of at most a wide block, with room for its result,
// in registers, when its characters keep their length. A short ASCII text,
// the commonest call, is mapped by arithmetic before anything else.
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encodings/bounded_run.hpp"
#include "map_text.hpp"
#include "mapping_kinds.hpp"

namespace {

// Whether every character's mapped form takes at least one byte: no
// replacement in the table is empty, and the mapping deletes nothing
// beside it.
template <class Table>
constexpr bool empty_replacement_in()
{
    for (uint32_t i = 0; i < Table::size; i++)
        if (Table::values[i] != 0 && Table::pool[Table::values[i]] == 0)
            return true;
    return false;
}

template <class Mapping>
constexpr bool never_deletes()
{
    if constexpr (requires { Mapping::deleted(0u); })
        return false;
    else
        return !empty_replacement_in<typename Mapping::table>();
}

// The case mappings' letters above the Basic Multilingual Plane map to
// letters too.
static_assert(!empty_replacement_in<ky::supplementary_upper_table>() &&
              !empty_replacement_in<ky::supplementary_lower_table>() &&
              !empty_replacement_in<ky::supplementary_fold_table>());
static_assert(never_deletes<ky::upper_mapping>() && never_deletes<ky::lower_mapping>() &&
              never_deletes<ky::fold_mapping>());

// Texts at least this long are mapped by blocks but for their last
// block_scratch characters.
constexpr size_t long_text = 4 * ky::ascii_block;

// The bytes the last block_scratch characters may take: every four bytes
// of any text hold the start of a character (see begins_character), so
// these are enough, and what they map to fits map_long's room.
constexpr size_t most_last_bytes = 4 * ky::block_scratch;

// Whether a character certainly begins at q, as the decoder reads the text
// from src: a byte that is not a continuation byte begins one, and so does
// a continuation byte with none but continuation bytes in the three before
// it, since no lead there could take it into its sequence of at most four
// bytes (a stray continuation byte is an ill-formed subpart of its own).
inline bool begins_character(const uint8_t *src, const uint8_t *q)
{
    if (!ky::utf8_continuation(*q))
        return true;
    for (const uint8_t *b = q; b > src && q - b < 3;)
        if (!ky::utf8_continuation(*--b))
            return false;
    return true;
}

#if defined(__SSE2__)
// The bits set in x (below 1 << 16), in a few steps: the baseline's
// __builtin_popcount is a call.
inline size_t popcount16(uint32_t x)
{
    x -= x >> 1 & 0x5555;
    x = (x & 0x3333) + (x >> 2 & 0x3333);
    x = (x + (x >> 4)) & 0x0F0F;
    return (x + (x >> 8)) & 0x1F;
}
#endif

// Where the last block_scratch characters of the text begin, at least (or
// its start), at most most_last_bytes before its end. Sixteen bytes at a
// time from the end where there is SSE2, counting the bytes that are not
// continuation bytes at once: one step for a line that ends in ASCII,
// where a byte at a time took a twentieth of the line's time. Stray
// continuation bytes are characters that this count misses, so where it
// reaches too far back, the bytes are walked one at a time.
inline const uint8_t *last_characters(const uint8_t *src, size_t len)
{
    const uint8_t *const end = src + len;
#if defined(__SSE2__)
    constexpr size_t block = sizeof(__m128i);
    size_t starts = 0;
    for (const uint8_t *p = end; size_t(p - src) >= block && size_t(end - p) < most_last_bytes; p -= block) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - block));
        // Continuation bytes, 0x80 to 0xBF, are the signed bytes below -64.
        uint32_t begins = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65))));
        const size_t here = popcount16(begins);
        if (starts + here >= ky::block_scratch) {
            // The characters needed are the highest of these: the lowest
            // of the others left out.
            for (size_t extra = starts + here - ky::block_scratch; extra > 0; extra--)
                begins &= begins - 1;
            const uint8_t *split = p - block + __builtin_ctz(begins);
            if (size_t(end - split) <= most_last_bytes)
                return split;
            break;
        }
        starts += here;
    }
#endif
    const uint8_t *p = end;
    for (size_t found = 0; found < ky::block_scratch && p > src;)
        found += begins_character(src, --p);
    assert(size_t(end - p) <= most_last_bytes);
    return p;
}

using text = ky::utf8_text<ky::ill_formed::replaced>;

// A long text into room for its most mapped form. Apart, so that the
// short texts' path stays small.
template <class Mapping>
[[gnu::noinline]] size_t map_long(uint8_t *dst, const uint8_t *src, size_t len)
{
    const uint8_t *split = last_characters(src, len);
    ky::plain_output<ky::utf8_encoding, ky::block_scratch> blocks{dst};
    ky::map_text<text, Mapping>(src, split, src + len, blocks);
    // The last characters by blocks too, into room of their own, then
    // copied: at most most_last_bytes bytes (last_characters' bound), each
    // mapped to at most utf8_growth bytes (a stray byte's U+FFFD included),
    // and the blocks' scratch past them.
    static_assert(ky::utf8_growth<Mapping> >= ky::utf8_length(ky::replacement_character));
    uint8_t last[most_last_bytes * ky::utf8_growth<Mapping> + ky::block_scratch];
    assert(size_t(src + len - split) <= most_last_bytes);
    ky::plain_output<ky::utf8_encoding, ky::block_scratch> rest{last};
    ky::map_text<text, Mapping>(split, src + len, src + len, rest);
    const size_t n = size_t(rest.out - last);
    assert(n + ky::block_scratch <= sizeof last);
    std::memcpy(blocks.out, last, n);
    blocks.out[n] = 0;
    return size_t(blocks.out + n - dst);
}

// A short ASCII text (a word) into room for it and its terminator, the
// commonest call: mapped by arithmetic from two words of the text that
// overlap where it is shorter than both, and stored just as exactly, with
// no branch on its characters. Returns false, having read the text alone
// and written nothing, where a byte is not ASCII or the text is longer.
template <class Mapping>
[[gnu::always_inline]] inline bool map_short_ascii(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    constexpr auto shift = ky::ascii_shift_of<Mapping>();
    static_assert(shift.second, "the mapping moves ASCII by arithmetic");
    constexpr uint64_t high_bits = 0x8080808080808080;
    constexpr size_t word = sizeof(uint64_t);
    if (len > 2 * word || cap <= len)
        return false;
    if (len >= word) {
        uint64_t first, last;
        std::memcpy(&first, src, word);
        std::memcpy(&last, src + len - word, word);
        if (((first | last) & high_bits) != 0)
            return false;
        first = ky::shift8(first, shift.first);
        last = ky::shift8(last, shift.first);
        std::memcpy(dst, &first, word);
        std::memcpy(dst + len - word, &last, word);
    } else if (len >= 4) {
        uint32_t first, last;
        std::memcpy(&first, src, 4);
        std::memcpy(&last, src + len - 4, 4);
        if (((first | last) & uint32_t(high_bits)) != 0)
            return false;
        first = uint32_t(ky::shift8(first, shift.first));
        last = uint32_t(ky::shift8(last, shift.first));
        std::memcpy(dst, &first, 4);
        std::memcpy(dst + len - 4, &last, 4);
    } else {
        for (size_t i = 0; i < len; i++)
            if (src[i] >= 0x80)
                return false;
        for (size_t i = 0; i < len; i++)
            dst[i] = Mapping::ascii[src[i]];
    }
    dst[len] = 0;
    return true;
}

// A text of long_text bytes or more. Apart from the short texts' paths,
// so that the registers this one needs are saved only here; flattened,
// since as a function of its own the compiler left the fold's lookup out
// of line, a call per character of a word of Hangul.
template <class Mapping>
[[gnu::noinline, gnu::flatten]] size_t map_any(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    constexpr size_t growth = ky::utf8_growth<Mapping>;
    ky::text_mapper<text, Mapping> mapper{src, src + len};
    if constexpr (never_deletes<Mapping>())
        if (__builtin_expect(len >= long_text, 0) && cap > ky::block_scratch && len < (cap - ky::block_scratch) / growth)
            return map_long<Mapping>(dst, src, len);
    return ky::run_bounded<ky::utf8_encoding, growth>(dst, cap, mapper);
}

// The n bytes of a result mapped into room of its own (blocks stored past
// them there) to the caller's (dst, cap): all of them or the whole
// characters that fit, then the terminator where room remains. Returns n.
inline size_t put_result(uint8_t *dst, size_t cap, const uint8_t *room, size_t n)
{
    // What fits: all of it, or up to the character that cap cuts.
    size_t k = n;
    if (n > cap)
        for (k = cap; k > 0 && ky::utf8_continuation(room[k]);)
            k--;
    for (size_t i = 0; i + 16 < k; i += 16)
        std::memcpy(dst + i, room + i, 16);
    if (k > 16)
        std::memcpy(dst + k - 16, room + k - 16, 16);
    else
        ky::plain_output<ky::utf8_encoding>{dst}.copy(room, k);
    if (k < cap)
        dst[k] = 0;
    return n;
}

// A text shorter than long_text, at any capacity: mapped by blocks into
// room of its own, then put.
template <class Mapping>
[[gnu::noinline, gnu::flatten]] size_t map_short(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    uint8_t room[long_text * ky::utf8_growth<Mapping> + ky::block_scratch];
    // Fewer than long_text bytes, each mapped to at most utf8_growth bytes,
    // and the blocks' scratch past them.
    assert(len < long_text);
    ky::plain_output<ky::utf8_encoding, ky::block_scratch> out{room};
    ky::map_text<text, Mapping>(src, src + len, src + len, out);
    return put_result(dst, cap, room, size_t(out.out - room));
}

#if defined(KY_X86)
// A text of at most one wide block that is not all well-formed sequences
// of one to three bytes: one kind at a time, as the blocks take them after
// finding the same, into room of its own, then put.
template <class Mapping>
[[gnu::noinline, gnu::flatten]] size_t map_by_kinds(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    uint8_t room[ky::wide_block * ky::utf8_growth<Mapping> + ky::block_scratch];
    // At most a wide block of text, each byte mapped to at most
    // utf8_growth bytes, and the blocks' scratch past them.
    assert(len <= ky::wide_block);
    ky::plain_output<ky::utf8_encoding, ky::block_scratch> out{room};
    const uint8_t *p = ky::map_mixed<Mapping>(src, src + len, src + len, out);
    ky::map_characters<text, Mapping>(p, src + len, src + len, out);
    return put_result(dst, cap, room, size_t(out.out - room));
}

// A text of at most a wide block, mapped in a block at room (as
// map_wide_block maps it, with room for a block more) but for the
// characters at odd (bit i: the one that begins at byte i): those in
// place, between the bytes of the others, then put.
template <class Mapping>
[[gnu::noinline]] size_t map_odd(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, const uint8_t *room,
                                 uint32_t odd)
{
    uint8_t out[ky::wide_block * ky::utf8_growth<Mapping> + ky::wide_block];
    assert(len <= ky::wide_block);
    ky::plain_output<ky::utf8_encoding> o{out};
    size_t at = 0;
    for (; odd != 0; odd &= odd - 1) {
        const size_t i = size_t(__builtin_ctz(odd));
        // The bytes before it, in one move of a block: the at bytes of text
        // before them took at most utf8_growth bytes each, and room holds a
        // block past any of its first wide_block bytes.
        assert(size_t(o.out - out) <= at * ky::utf8_growth<Mapping> && at <= ky::wide_block);
        std::memcpy(o.out, room + at, ky::wide_block);
        o.out += i - at;
        const size_t n = ky::utf8_lead_of(src[i]).length;
        uint32_t c = src[i] & (n == 2 ? 0x1Fu : 0x0Fu);
        for (size_t k = 1; k < n; k++)
            c = c << 6 | (src[i + k] & 0x3Fu);
        ky::map_character<Mapping>(c, src + i, n, o);
        at = i + n;
    }
    assert(size_t(o.out - out) <= at * ky::utf8_growth<Mapping> && at <= ky::wide_block);
    std::memcpy(o.out, room + at, ky::wide_block);
    o.out += len - at;
    return put_result(dst, cap, out, size_t(o.out - out));
}

// A text of at most one wide block with room for it and its terminator
// (AVX2): mapped as one block in registers (a word of Cyrillic, of
// French, of Hangul), and copied; the characters whose forms change their
// length by map_odd; where the block is not all well-formed sequences of
// one to three bytes, by map_by_kinds. The text is read alone, and the
// block is stored into room of its own, so nothing past the result and
// its terminator is written.
template <class Mapping>
[[gnu::noinline]] KY_AVX2 size_t map_short_wide(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    const __m256i v = ky::text_block(src, len);
    // The bytes after each (the last one 0).
    const __m256i next = _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 1);
    const ky::wide_utf8_block b = ky::classify_utf8(v, next, ky::utf8_bounds_of<false>());
    // (The zeros after the text are whole characters: a sequence that the
    // text's end cuts leaves b.whole before it, or 0.)
    if (b.whole < len)
        return map_by_kinds<Mapping>(dst, cap, src, len);
    // map_wide_block stores a block, and a character's two bytes at most
    // one byte past it; map_odd copies a block from any place in the first.
    alignas(ky::wide_block) uint8_t room[2 * ky::wide_block];
    const uint32_t odd =
        ky::map_wide_block<Mapping, ky::wide_block_use::word>(src, v, next, b, ky::wide_mapping_registers_of<Mapping, false>(),
                                                            room)
            .odd;
    if (odd != 0)
        return map_odd<Mapping>(dst, cap, src, len, room, odd);
    ky::copy_short(dst, room, len);
    dst[len] = 0;
    return len;
}
#endif

template <class Mapping>
size_t map_utf8(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    if (map_short_ascii<Mapping>(dst, cap, src, len))
        return len;
#if defined(KY_X86)
    if (len <= ky::wide_block && cap > len && ky::cpu_avx2)
        return map_short_wide<Mapping>(dst, cap, src, len);
#endif
    if (len < long_text)
        return map_short<Mapping>(dst, cap, src, len);
    return map_any<Mapping>(dst, cap, src, len);
}

}  // namespace

extern "C" {

size_t ky_utf8_upper(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    return map_utf8<ky::upper_mapping>(dst, cap, src, len);
}

size_t ky_utf8_lower(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    return map_utf8<ky::lower_mapping>(dst, cap, src, len);
}

size_t ky_utf8_fold(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    return map_utf8<ky::fold_mapping>(dst, cap, src, len);
}

size_t ky_utf8_unaccent(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    return map_utf8<ky::unaccent_mapping>(dst, cap, src, len);
}

}  // extern "C"
