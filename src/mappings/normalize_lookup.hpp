// What the normalization table says of a codepoint: its value through the
// trie, and from the value its combining class, its quick-check answer in
// each form, its full decomposition and what it composes with. The value
// layout is described in tools/tablegen/normalize.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mappings/generated/normalize_table.hpp"

namespace ky::normalization {

using table = generated::normalize_table;

// Numbered as KY_NFC .. KY_NFKD.
enum class form : int { nfc = 0, nfd = 1, nfkc = 2, nfkd = 3 };
constexpr bool composed(form f) { return f == form::nfc || f == form::nfkc; }
constexpr bool compatibility(form f) { return f == form::nfkc || f == form::nfkd; }

constexpr uint32_t block_size = uint32_t(1) << table::block_shift;
constexpr uint32_t chunk_size = uint32_t(1) << (table::stage1_shift - table::block_shift);
static_assert(sizeof table::stage1 == table::limit >> table::stage1_shift, "stage 1 covers the codepoints below the limit");
static_assert(sizeof table::stage2 / sizeof table::stage2[0] % chunk_size == 0, "stage 2 is made of whole chunks");
static_assert(table::decompositions_start + sizeof table::pool / sizeof table::pool[0] <= 0x10000,
              "every pool offset has its value");
static_assert(table::seconds_start == 256 && table::hangul_second + 1 == table::decompositions_start &&
                  sizeof table::second_ccc == table::decompositions_start - table::seconds_start,
              "the values below 256 are combining classes, then one per second codepoint");
static_assert(table::canonical_start <= table::nfkc_yes_start && table::nfkc_yes_start <= table::excluded_start,
              "the kinds of decompositions in their order");

// Where to begin looking for the group of a pool offset: the group of
// offset (i << group_hint_shift), made from the group starts.
constexpr unsigned group_hint_shift = 4;
constexpr size_t pool_units = sizeof table::pool / sizeof table::pool[0];
constexpr size_t groups = sizeof table::group_canonical;
constexpr std::array<uint8_t, (pool_units >> group_hint_shift) + 1> group_hint = [] {
    std::array<uint8_t, (pool_units >> group_hint_shift) + 1> hint{};
    size_t g = 0;
    for (size_t i = 0; i < hint.size(); i++) {
        while (g + 1 < groups && table::group_start[g + 1] <= i << group_hint_shift)
            g++;
        hint[i] = uint8_t(g);
    }
    return hint;
}();
static_assert(groups < 256 && table::group_start[groups] == pool_units, "the groups cover the pool");

// Every table the four forms read.
constexpr size_t table_bytes = sizeof table::stage1 + sizeof table::stage2 + sizeof table::leaf +
                               sizeof table::second_ccc + sizeof table::second_pairs + sizeof table::pair_first +
                               sizeof table::pair_composite + sizeof table::pool + sizeof table::group_start +
                               sizeof table::group_canonical + sizeof table::group_compatibility + sizeof group_hint;
static_assert(table_bytes < 40 * 1024, "the normalization tables stay under 40 KB");

constexpr uint16_t value_of(uint32_t cp)
{
    if (cp >= table::limit)
        return 0;
    const uint32_t chunk = table::stage1[cp >> table::stage1_shift];
    const uint32_t block = table::stage2[chunk * chunk_size + (cp >> table::block_shift & (chunk_size - 1))];
    return table::leaf[block + (cp & (block_size - 1))];
}

// A codepoint that decomposes canonically has class 0 here: its class is
// only ever asked of its decomposition (the four marks that decompose,
// U+0340, U+0341, U+0343 and U+0344, answer no to every quick check).
constexpr uint8_t combining_class(uint16_t v)
{
    return v < table::seconds_start         ? uint8_t(v)
           : v < table::decompositions_start ? table::second_ccc[v - table::seconds_start]
                                             : 0;
}

// Whether the codepoint composes with one before it.
constexpr bool second(uint16_t v) { return v >= table::seconds_start && v < table::decompositions_start; }

enum class answer { yes, maybe, no };

// The quick-check answer of the form (UAX #15, section 9).
template <form F>
constexpr answer quick_check(uint16_t v)
{
    if constexpr (F == form::nfd)
        return v < table::canonical_start ? answer::yes : answer::no;
    if constexpr (F == form::nfkd)
        return v < table::decompositions_start ? answer::yes : answer::no;
    if (v < table::seconds_start)
        return answer::yes;
    if (v < table::decompositions_start)
        return answer::maybe;
    if constexpr (F == form::nfc)
        return v < table::excluded_start ? answer::yes : answer::no;
    return v >= table::nfkc_yes_start && v < table::excluded_start ? answer::yes : answer::no;
}

// A starter the form keeps as it is: the text before it is final whatever
// follows.
template <form F>
constexpr bool kept_starter(uint16_t v)
{
    return combining_class(v) == 0 && quick_check<F>(v) == answer::yes;
}

template <form F>
constexpr uint32_t quick_yes_below = table::quick_yes_below[int(F)];

// Hangul syllables (Unicode 12.0, section 3.12).
namespace hangul {
constexpr uint32_t s_base = 0xAC00, l_base = 0x1100, v_base = 0x1161, t_base = 0x11A7;
constexpr uint32_t l_count = 19, v_count = 21, t_count = 28, n_count = v_count * t_count, s_count = l_count * n_count;
}  // namespace hangul

// The value of a codepoint, the Hangul syllables told by their range (a
// whole script, frequent in text) without the trie.
inline uint16_t fast_value_of(uint32_t cp)
{
    return cp - hangul::s_base < hangul::s_count ? table::hangul_syllable : value_of(cp);
}

// A full decomposition as UTF-16 units of the pool.
struct expansion {
    const uint16_t *units;
    uint32_t count;  // 0: the codepoint stands for itself
};

// For a value at or above decompositions_start, other than the Hangul
// syllables'.
template <form F>
inline expansion decomposition(uint16_t v)
{
    const uint32_t offset = uint32_t(v - table::decompositions_start);
    size_t g = group_hint[offset >> group_hint_shift];  // then the last group that begins at or before the offset
    while (table::group_start[g + 1] <= offset)
        g++;
    const uint32_t canonical = table::group_canonical[g], compatible = table::group_compatibility[g];
    if (compatibility(F) && compatible != 0)
        return {table::pool + offset + canonical, compatible};
    return {table::pool + offset, canonical};
}

// The primary composite of first and second (whose value is v, a second),
// or 0.
inline uint32_t compose(uint32_t first, uint32_t second, uint16_t v)
{
    using namespace hangul;
    if (v == table::hangul_second) {
        if (second < t_base && first - l_base < l_count)
            return s_base + ((first - l_base) * v_count + (second - v_base)) * t_count;
        if (second > t_base && first - s_base < s_count && (first - s_base) % t_count == 0)
            return first + (second - t_base);
        return 0;
    }
    if (first >> 16 != second >> 16)
        return 0;
    const uint16_t *begin = table::pair_first + table::second_pairs[v - table::seconds_start];
    const uint16_t *end = table::pair_first + table::second_pairs[v - table::seconds_start + 1];
    const uint16_t key = uint16_t(first);
    while (begin < end) {  // the firsts ascend
        const uint16_t *mid = begin + (end - begin) / 2;
        if (*mid < key)
            begin = mid + 1;
        else
            end = mid;
    }
    if (begin == table::pair_first + table::second_pairs[v - table::seconds_start + 1] || *begin != key)
        return 0;
    return (second & 0xFFFF0000u) | table::pair_composite[begin - table::pair_first];
}

}  // namespace ky::normalization
