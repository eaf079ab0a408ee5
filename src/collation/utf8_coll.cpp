// The direct interface's comparators: bounded_coll() over UTF-8 read in
// place.
#include "bounded_coll.hpp"
#include "encodings/bounded_decoding.hpp"

extern "C" {

int ky_utf8_coll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    return ky::bounded_coll<ky::utf8_bounded_decoding, ky::exact_reader>(lhs, lhs_len, rhs, rhs_len);
}

int ky_utf8_casecoll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len)
{
    return ky::bounded_coll<ky::utf8_bounded_decoding, ky::fold_reader>(lhs, lhs_len, rhs, rhs_len);
}

}  // extern "C"
