// The direct interface's comparators: collate() over UTF-8 read in place
// (each ill-formed subpart a U+FFFD, a 0 a character), after the common
// prefix of the two texts, which compares equal in any collation and is
// passed over a word at a time.
#include "collate.hpp"
#include "encodings/bounded_decoding.hpp"
#include "encodings/common_prefix.hpp"
#include "mappings/mapped_reader.hpp"

namespace {

template <template <class> class Reader>
int compare(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    const size_t same = ky::common_utf8_prefix(lhs, lhs_len, rhs, rhs_len);
    Reader<ky::utf8_bounded_decoding> left(lhs + same, lhs + lhs_len, {});
    Reader<ky::utf8_bounded_decoding> right(rhs + same, rhs + rhs_len, {});
    return ky::collate(left, right, ky::ducet_weigher{});
}

}  // namespace

extern "C" {

int ky_utf8_coll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    return compare<ky::exact_reader>(lhs, lhs_len, rhs, rhs_len);
}

int ky_utf8_casecoll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    return compare<ky::fold_reader>(lhs, lhs_len, rhs, rhs_len);
}

}  // extern "C"
