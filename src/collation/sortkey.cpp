// The direct interface's sort keys: the weights that collate() compares,
// read from UTF-8 as ky_utf8_coll and ky_utf8_casecoll read it, written as
// key units into the caller's (dst, cap).
#include "encodings/bounded_decoding.hpp"
#include "encodings/bounded_run.hpp"
#include "mappings/mapped_reader.hpp"
#include "sortkey.hpp"

namespace {

template <template <class> class Reader, bool Folded>
size_t sort_key(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    ky::key_writer<Reader<ky::utf8_bounded_decoding>> key(Reader<ky::utf8_bounded_decoding>(src, src + len, {}));
    return ky::run_bounded<ky::key_encoding, ky::key_growth(Folded)>(dst, cap, key);
}

}  // namespace

extern "C" {

size_t ky_utf8_sortkey(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    return sort_key<ky::exact_reader, false>(dst, cap, src, len);
}

size_t ky_utf8_casesortkey(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    return sort_key<ky::fold_reader, true>(dst, cap, src, len);
}

}  // extern "C"
