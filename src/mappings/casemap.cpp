// Full case mapping: upper case, lower case (with the final sigma of the
// read-and-map form) and case folding.
#include "lookup.hpp"
#include "mapping_kinds.hpp"
#include "read_and_map.hpp"
#include "encodings/text_bound.hpp"

namespace {

constexpr uint32_t capital_sigma = 0x03A3;
const uint8_t final_sigma[] = "\u03C2";

}  // namespace

extern "C" {

const uint8_t *ky_toupper(uint32_t cp) { return ky::upper_mapping::map(cp); }
const uint8_t *ky_tolower(uint32_t cp) { return ky::lower_mapping::map(cp); }
const uint8_t *ky_tofold(uint32_t cp) { return ky::fold_of(cp); }

const uint8_t *_ky_toupper(const uint8_t *src, const uint8_t *, ky_decoder read, uint32_t *cp,
                           const uint8_t **replacement, void *)
{
    return ky::read_and_map<ky_toupper>(src, read, cp, replacement);
}

const uint8_t *_ky_tofold(const uint8_t *src, const uint8_t *, ky_decoder read, uint32_t *cp,
                          const uint8_t **replacement, void *)
{
    return ky::read_and_map<ky_tofold>(src, read, cp, replacement);
}

// A capital sigma that ends its text, at the limit or before the 0, takes
// the final form; what precedes it is not looked at.
const uint8_t *_ky_tolower(const uint8_t *src, const uint8_t *limit, ky_decoder read, uint32_t *cp,
                           const uint8_t **replacement, void *)
{
    uint32_t c = 0;
    const uint8_t *next = ky::read_and_map<ky_tolower>(src, read, &c, replacement);
    if (cp)
        *cp = c;
    if (c == capital_sigma) {
        uint32_t after = 0;
        if (!ky::below(next, limit) || (read(next, &after), after == 0))
            *replacement = final_sigma;
    }
    return next;
}

}  // extern "C"
