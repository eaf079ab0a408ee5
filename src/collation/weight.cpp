/*
 * Exports ky::ducet_weight with C linkage; both pointer arguments are ignored.
 */
#include "weight.hpp"

extern "C" int32_t ky_ducet_weight(uint32_t cp, int32_t *, void *) { return ky::ducet_weight(cp); }
