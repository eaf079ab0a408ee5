// The direct interface's mappings: UTF-8 to UTF-8 through map_text, each
// ill-formed subpart read as U+FFFD, into the caller's (dst, cap).
//
// The loop's fastest paths store whole blocks and keep what they need of
// them, so they write up to block_scratch bytes past what they keep; in a
// caller's buffer those bytes must stay as they were. So a text that has
// room for its most mapped form, and that is long, is mapped by them up to
// its last block_scratch characters, and those, which give at least a
// byte each, without them, over whatever they left past the result.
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

// Where the last block_scratch characters of the text begin, at least (or
// its start): every byte that is not a continuation byte begins one.
inline const uint8_t *last_characters(const uint8_t *src, size_t len)
{
    const uint8_t *p = src + len;
    for (size_t starts = 0; starts < ky::block_scratch && p > src;)
        starts += !ky::utf8_continuation(*--p);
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
    ky::plain_output<ky::utf8_encoding> rest{blocks.out};
    ky::map_text<text, Mapping>(split, src + len, src + len, rest);
    *rest.out = 0;
    return size_t(rest.out - dst);
}

template <class Mapping>
size_t map_utf8(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    constexpr size_t growth = ky::utf8_growth<Mapping>;
    ky::text_mapper<text, Mapping> mapper{src, src + len};
    if constexpr (never_deletes<Mapping>())
        if (__builtin_expect(len >= long_text, 0) && cap > ky::block_scratch && len < (cap - ky::block_scratch) / growth)
            return map_long<Mapping>(dst, src, len);
    return ky::run_bounded<ky::utf8_encoding, growth>(dst, cap, mapper);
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
