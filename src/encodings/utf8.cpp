// UTF-8 encoder and validator (RFC 3629); the decoder is inline in kytext.h.
#include <cstdint>

#include "kytext.h"

namespace {

// Writes the bytes of cp at dst, which may be null for measuring only.
inline uint8_t *put(uint8_t *dst, unsigned n, const uint8_t *bytes)
{
    if (dst == nullptr)
        return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(n));
    for (unsigned i = 0; i < n; i++)
        dst[i] = bytes[i];
    return dst + n;
}

inline bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

extern "C" uint8_t *ky_utf8_write(uint32_t cp, uint8_t *dst)
{
    uint8_t b[4];
    if (cp < 0x80) {
        b[0] = static_cast<uint8_t>(cp);
        return put(dst, 1, b);
    }
    if (cp < 0x800) {
        b[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        b[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return put(dst, 2, b);
    }
    if (cp < 0x10000) {
        b[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        b[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        b[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return put(dst, 3, b);
    }
    // Bits above 20 are dropped.
    b[0] = static_cast<uint8_t>(0xF0 | ((cp >> 18) & 0x07));
    b[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return put(dst, 4, b);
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
