// The encoders as inline functions, for the library's own loops; the
// exported encoders are these.
#pragma once

#include <cstdint>

namespace ky {

// Returns the position after the one to four bytes written, so calls chain; dst needs the room
// that utf8_length gives. Surrogates are not rejected: U+D800 comes out as ED A0 80.
constexpr uint8_t *utf8_put(uint32_t cp, uint8_t *dst)
{
    if (cp < 0x80) {
        dst[0] = uint8_t(cp);
        return dst + 1;
    }
    if (cp < 0x800) {
        dst[0] = uint8_t(0xC0 | (cp >> 6));
        dst[1] = uint8_t(0x80 | (cp & 0x3F));
        return dst + 2;
    }
    if (cp < 0x10000) {
        dst[0] = uint8_t(0xE0 | (cp >> 12));
        dst[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
        dst[2] = uint8_t(0x80 | (cp & 0x3F));
        return dst + 3;
    }
    // Bits above 20 are dropped.
    dst[0] = uint8_t(0xF0 | ((cp >> 18) & 0x07));
    dst[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    dst[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    dst[3] = uint8_t(0x80 | (cp & 0x3F));
    return dst + 4;
}

// The thresholds must match the branches of utf8_put, since bounded_output checks room by this
// length before it writes.
constexpr unsigned utf8_length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

template <bool BigEndian>
inline void utf16_put_unit(uint8_t *dst, uint32_t unit)
{
    uint8_t high = uint8_t(unit >> 8), low = uint8_t(unit);
    dst[0] = BigEndian ? high : low;
    dst[1] = BigEndian ? low : high;
}

// Surrogate codepoints are written as the units they are.
template <bool BigEndian>
inline uint8_t *utf16_put(uint32_t cp, uint8_t *dst)
{
    if (cp < 0x10000) {
        utf16_put_unit<BigEndian>(dst, cp);
        return dst + 2;
    }
    // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten, 0x200, give
    // DE00. The second unit needs no subtraction, because 0x10000 has no low bits set.
    utf16_put_unit<BigEndian>(dst, 0xD800 | (((cp - 0x10000) >> 10) & 0x3FF));
    utf16_put_unit<BigEndian>(dst + 2, 0xDC00 | (cp & 0x3FF));
    return dst + 4;
}

// Counted in bytes, not in units.
constexpr unsigned utf16_length(uint32_t cp) { return cp < 0x10000 ? 2 : 4; }

constexpr bool host_big_endian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

}  // namespace ky
