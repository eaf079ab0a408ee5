/*
 * Exports the accent lookup with C linkage in two forms, one taking a codepoint and one decoding
 * it first.
 */
#include "unaccent.hpp"

#include "read_and_map.hpp"

extern "C" {

const uint8_t *ky_tounaccent(uint32_t cp) { return ky::unaccent_of(cp); }

const uint8_t *_ky_tounaccent(const uint8_t *src, const uint8_t *, ky_decoder read, uint32_t *cp,
                              const uint8_t **replacement, void *)
{
    return ky::read_and_map<ky_tounaccent>(src, read, cp, replacement);
}

}  // extern "C"
