// UTF-8 encoder and validator (RFC 3629); the decoder is inline in kytext.h.
#include <cstdint>

#include "encoders.hpp"
#include "kytext.h"

namespace {

inline bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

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
    uint8_t lead = src[0];
    if (lead < 0x80)
        return 1;
    // The range allowed for the second byte excludes overlong forms,
    // surrogates and values above U+10FFFF.
    uint8_t lo = 0x80, hi = 0xBF;
    int32_t n;
    if (lead < 0xC2)
        return 0;
    else if (lead < 0xE0)
        n = 2;
    else if (lead < 0xF0) {
        n = 3;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead < 0xF5) {
        n = 4;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (avail < static_cast<size_t>(n))
        return 0;
    if (src[1] < lo || src[1] > hi)
        return 0;
    for (int32_t i = 2; i < n; i++)
        if (!continuation(src[i]))
            return 0;
    return n;
}
