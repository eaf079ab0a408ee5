// UTF-16 encoders and validators (RFC 2781) in three byte orders; the
// decoders are inline in kytext.h. Each byte order is one instance of the
// same code.
#include <cstdint>

#include "encoders.hpp"
#include "sequence.hpp"
#include "kytext.h"

namespace {

enum class order { little, big };

// Fixed at compile time, so the he functions use the same instance as le or be.
constexpr order host_order = ky::host_big_endian ? order::big : order::little;

template <order O>
uint8_t *write(uint32_t cp, uint8_t *dst)
{
    // Without a destination the length comes back as the pointer's value, which must not be
    // dereferenced: 2 for U+0041, 4 for U+1F600.
    if (dst == nullptr)
        return reinterpret_cast<uint8_t *>(uintptr_t(ky::utf16_length(cp)));
    return ky::utf16_put<O == order::big>(cp, dst);
}

template <order O>
int32_t validread(const uint8_t *src, size_t avail)
{
    // Returns before src is read; an empty text and an ill-formed sequence both give 0.
    if (avail == 0)
        return 0;
    // An ill-formed sequence has a length too, so well_formed decides: big-endian D8 3D DE 00
    // gives 4, its first two bytes alone 0.
    const ky::sequence s = ky::utf16_sequence_at<O == order::big>(src, avail);
    return s.well_formed ? int32_t(s.length) : 0;
}

}  // namespace

extern "C" uint8_t *ky_utf16le_write(uint32_t cp, uint8_t *dst) { return write<order::little>(cp, dst); }
extern "C" uint8_t *ky_utf16be_write(uint32_t cp, uint8_t *dst) { return write<order::big>(cp, dst); }
extern "C" uint8_t *ky_utf16he_write(uint32_t cp, uint8_t *dst) { return write<host_order>(cp, dst); }

extern "C" int32_t ky_utf16le_validread(const uint8_t *src, size_t avail)
{
    return validread<order::little>(src, avail);
}
extern "C" int32_t ky_utf16be_validread(const uint8_t *src, size_t avail)
{
    return validread<order::big>(src, avail);
}
extern "C" int32_t ky_utf16he_validread(const uint8_t *src, size_t avail)
{
    return validread<host_order>(src, avail);
}
