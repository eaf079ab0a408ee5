// The comparators: the generic engine over callbacks, and the exported
// exact and case-insensitive forms, which run the same algorithm with the
// caller's decoders, the weight table and the fold lookup in place.
#include "collate.hpp"
#include "mappings/mapped_reader.hpp"

namespace {

using ky::caller_decoding;

// One reader template serves both sides, so both texts are folded or neither is, while each side
// keeps its own decoder and may differ in encoding.
template <template <class> class Reader>
int compare(const uint8_t *lhs, const uint8_t *lhs_limit, const uint8_t *rhs, const uint8_t *rhs_limit,
            ky_decoder lhs_read, ky_decoder rhs_read)
{
    Reader<caller_decoding> left(lhs, lhs_limit, caller_decoding{lhs_read});
    Reader<caller_decoding> right(rhs, rhs_limit, caller_decoding{rhs_read});
    // ducet_weigher never contracts, so two differing codepoints are settled by their own weights
    // alone.
    return ky::collate(left, right, ky::ducet_weigher{});
}

}  // namespace

extern "C" {

// A negative weight makes the comparison read further in that text alone. The callback gets a null
// state for an element's first codepoint and a non-null one after it. When a pair decides, each
// count is one less than the distance read: "abc" against "abd", one byte per codepoint and c
// weighing less than d, returns -1 with both counts 2.
int _ky_strcoll(const uint8_t *lhs, const uint8_t *lhs_limit, const uint8_t *rhs, const uint8_t *rhs_limit,
                ky_decoder lhs_read, ky_decoder rhs_read, ky_mapped_read lhs_mapped_read,
                ky_mapped_read rhs_mapped_read, ky_weight_callback weight, void *context,
                ptrdiff_t *collated_left, ptrdiff_t *collated_right)
{
    ky::callback_reader left(lhs, lhs_limit, lhs_read, lhs_mapped_read);
    ky::callback_reader right(rhs, rhs_limit, rhs_read, rhs_mapped_read);
    return ky::collate(left, right, ky::callback_weigher{weight, context}, collated_left, collated_right);
}

int ky_strcoll(const uint8_t *lhs, const uint8_t *rhs, ky_decoder lhs_read, ky_decoder rhs_read)
{
    // No length bounds either side, so the end has to come from the texts themselves.
    return compare<ky::exact_reader>(lhs, KY_NO_LIMIT, rhs, KY_NO_LIMIT, lhs_read, rhs_read);
}

int ky_strncoll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len, ky_decoder lhs_read,
                ky_decoder rhs_read)
{
    // Each side gets its own limit, so lengths may differ: "ab" against "abc" returns -1, as the
    // right text still holds a codepoint.
    return compare<ky::exact_reader>(lhs, ky::bound_of(lhs, lhs_len), rhs, ky::bound_of(rhs, rhs_len),
                                     lhs_read, rhs_read);
}

int ky_strcasecoll(const uint8_t *lhs, const uint8_t *rhs, ky_decoder lhs_read, ky_decoder rhs_read)
{
    // Folding happens in the reader as codepoints are drawn, so no folded copy is built.
    return compare<ky::fold_reader>(lhs, KY_NO_LIMIT, rhs, KY_NO_LIMIT, lhs_read, rhs_read);
}

int ky_strcasencoll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len,
                    ky_decoder lhs_read, ky_decoder rhs_read)
{
    return compare<ky::fold_reader>(lhs, ky::bound_of(lhs, lhs_len), rhs, ky::bound_of(rhs, rhs_len),
                                    lhs_read, rhs_read);
}

}  // extern "C"
