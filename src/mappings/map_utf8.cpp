// The direct interface's mappings: UTF-8 to UTF-8 through map_text, each
// ill-formed subpart read as U+FFFD, into the caller's (dst, cap).
#include "encodings/bounded_run.hpp"
#include "map_text.hpp"
#include "mapping_kinds.hpp"

namespace {

template <class Mapping>
size_t map_utf8(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    using text = ky::utf8_text<ky::ill_formed::replaced>;
    ky::text_mapper<text, Mapping> mapper{src, src + len};
    // The loop stores blocks of sixteen bytes where it keeps fewer.
    return ky::run_bounded<ky::utf8_encoding, ky::utf8_growth<Mapping>, decltype(mapper), ky::ascii_block>(dst, cap,
                                                                                                         mapper);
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
