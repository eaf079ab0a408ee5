#include "unaccent.hpp"

#include "lookup.hpp"
#include "read_and_map.hpp"

namespace {

const uint8_t deleted[] = "";

bool combining_mark(uint32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF)
           || (cp >= 0x20D0 && cp <= 0x20FF);
}

}  // namespace

extern "C" {

const uint8_t *ky_tounaccent(uint32_t cp)
{
    return combining_mark(cp) ? deleted : ky::find_replacement<ky::unaccent_table>(cp);
}

const uint8_t *_ky_tounaccent(const uint8_t *src, const uint8_t *, ky_decoder read, uint32_t *cp,
                              const uint8_t **replacement, void *)
{
    return ky::read_and_map<ky_tounaccent>(src, read, cp, replacement);
}

}  // extern "C"
