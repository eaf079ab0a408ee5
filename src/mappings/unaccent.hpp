// Accent stripping, internal to the library (the SQL function "unaccent").
#pragma once

#include <cstdint>

#include "kytext.h"
#include "lookup.hpp"

namespace ky {

// The combining marks that unaccent deletes.
constexpr bool combining_mark(uint32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF)
           || (cp >= 0x20D0 && cp <= 0x20FF);
}

inline constexpr uint8_t deleted[] = "";

// The base character of an accented codepoint, the empty string for a
// combining mark (the codepoint is deleted), or null.
constexpr const uint8_t *unaccent_of(uint32_t cp)
{
    return combining_mark(cp) ? deleted : find_replacement<unaccent_table>(cp);
}

}  // namespace ky

extern "C" {

const uint8_t *ky_tounaccent(uint32_t cp);
const uint8_t *_ky_tounaccent(const uint8_t *src, const uint8_t *limit, ky_decoder read, uint32_t *cp,
                              const uint8_t **replacement, void *context);
}
