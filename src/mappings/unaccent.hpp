// Accent stripping, internal to the library (the SQL function "unaccent").
#pragma once

#include "kytext.h"

extern "C" {

// The base character of an accented codepoint, the empty string for a
// combining mark (the codepoint is deleted), or null.
const uint8_t *ky_tounaccent(uint32_t cp);
const uint8_t *_ky_tounaccent(const uint8_t *src, const uint8_t *limit, ky_decoder read, uint32_t *cp,
                              const uint8_t **replacement, void *context);
}
