// How the SQL layer reads and maps stored text, written plainly, for the
// tests and the SQL fuzzer to hold the fast code to: each maximal
// ill-formed subpart reads as one U+FFFD and is copied through unchanged,
// everything else is mapped codepoint by codepoint.
#pragma once

#include <cstdint>
#include <string>

#include "encodings/sequence.hpp"
#include "kytext.h"

namespace kytest {

// Decoders of zero-terminated text with that reading, for the plain
// matcher ky_sqlite3_like: the terminator ends every subpart.
inline const uint8_t *subpart_utf8_read(const uint8_t *src, uint32_t *cp)
{
    const ky::sequence s = ky::utf8_sequence_at(src, SIZE_MAX);
    if (cp)
        *cp = s.cp;
    return src + s.length;
}

template <bool BigEndian>
const uint8_t *subpart_utf16_read(const uint8_t *src, uint32_t *cp)
{
    const ky::sequence s = ky::utf16_sequence_at<BigEndian>(src, SIZE_MAX);
    if (cp)
        *cp = s.cp;
    return src + s.length;
}

constexpr bool host_big_endian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// In the order of kytest::encodings and kytest::codecs.
inline const ky_decoder subpart_reads[] = {subpart_utf8_read, subpart_utf16_read<false>, subpart_utf16_read<true>,
                                           subpart_utf16_read<host_big_endian>};

// The text function's result for text (whole units of the encoding: 1 for
// UTF-8, 2 for UTF-16) mapped through map.
inline std::string plain_transform(const std::string &text, ky_mapping map, size_t unit, bool big_endian)
{
    const auto *p = reinterpret_cast<const uint8_t *>(text.data());
    const uint8_t *end = p + text.size();
    std::string out;
    auto put = [&](uint32_t c) {
        uint8_t buf[4];
        uint8_t *e = unit == 1 ? ky_utf8_write(c, buf) : big_endian ? ky_utf16be_write(c, buf) : ky_utf16le_write(c, buf);
        out.append(reinterpret_cast<const char *>(buf), size_t(e - buf));
    };
    while (p < end) {
        const ky::sequence s = unit == 1 ? ky::utf8_sequence_at(p, size_t(end - p))
                               : big_endian ? ky::utf16_sequence_at<true>(p, size_t(end - p))
                                            : ky::utf16_sequence_at<false>(p, size_t(end - p));
        const uint8_t *r = s.well_formed ? map(s.cp) : nullptr;
        if (r == nullptr) {
            out.append(reinterpret_cast<const char *>(p), s.length);
        } else {
            for (uint32_t c; (r = ky_utf8_read(r, &c)), c != 0;)
                put(c);
        }
        p += s.length;
    }
    return out;
}

}  // namespace kytest
