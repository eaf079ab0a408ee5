// UTF-8 encoder and validator (RFC 3629); the decoder is inline in kytext.h.
#include <cstdint>

#include "encoders.hpp"
#include "sequence.hpp"
#include "kytext.h"

extern "C" uint8_t *ky_utf8_write(uint32_t cp, uint8_t *dst)
{
    if (dst == nullptr)
        return reinterpret_cast<uint8_t *>(uintptr_t(ky::utf8_length(cp)));
    return ky::utf8_put(cp, dst);
}

extern "C" int32_t ky_utf8_validread(const uint8_t *src, size_t avail)
{
    if (avail == 0)
        return 0;
    const ky::sequence s = ky::utf8_sequence_at(src, avail);
    return s.well_formed ? int32_t(s.length) : 0;
}
