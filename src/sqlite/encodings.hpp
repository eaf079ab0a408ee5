// SQLite's four text encodings, each with its accessor, codec and result
// routine, so that every handler and collation is one template instantiated
// per encoding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.hpp"
#include "encodings/encoders.hpp"
#include "kytext.h"
#include "mappings/mapped_reader.hpp"

namespace ky::sqlite {

struct utf8 {
    static constexpr int encoding = SQLITE_UTF8;
    static constexpr size_t terminator = 1;
    static constexpr size_t unit_bytes = 1;
    // The unit at p, which is a whole codepoint when below 0x80.
    static uint32_t ascii_candidate(const uint8_t *p) { return p[0]; }
    static uint8_t *put_ascii(uint8_t b, uint8_t *o)
    {
        *o = b;
        return o + 1;
    }
    static uint8_t *put(uint32_t cp, uint8_t *o) { return ky::utf8_put(cp, o); }
    static unsigned length(uint32_t cp) { return ky::utf8_length(cp); }
    static const uint8_t *read(const uint8_t *p, uint32_t *cp) { return ky_utf8_read(p, cp); }
    static uint8_t *write(uint32_t cp, uint8_t *p) { return ky_utf8_write(cp, p); }
    static const uint8_t *text(sqlite3_value *v) { return static_cast<const uint8_t *>(sqlite3_value_text(v)); }
    static int bytes(sqlite3_value *v) { return sqlite3_value_bytes(v); }
    // The length is known, so the host need not measure the result.
    static void result(sqlite3_context *c, uint8_t *z, int bytes)
    {
        sqlite3_result_text(c, reinterpret_cast<const char *>(z), bytes, sqlite3_free);
    }
    // The bytes the sequence at p wants, from its lead byte (avail >= 1).
    static size_t wanted(const uint8_t *p, size_t)
    {
        return p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    }
};

template <bool BigEndian>
struct utf16_base {
    static constexpr size_t terminator = 2;
    static constexpr size_t unit_bytes = 2;
    static uint32_t ascii_candidate(const uint8_t *p)
    {
        return BigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
    }
    static uint8_t *put_ascii(uint8_t b, uint8_t *o)
    {
        ky::utf16_put_unit<BigEndian>(o, b);
        return o + 2;
    }
    static uint8_t *put(uint32_t cp, uint8_t *o) { return ky::utf16_put<BigEndian>(cp, o); }
    static unsigned length(uint32_t cp) { return ky::utf16_length(cp); }
    // A lone byte at the end wants a whole unit; a high surrogate, a pair.
    static size_t wanted(const uint8_t *p, size_t avail)
    {
        if (avail < 2)
            return 2;
        uint8_t high = BigEndian ? p[0] : p[1];
        return high >= 0xD8 && high <= 0xDB ? 4 : 2;
    }
};

struct utf16le : utf16_base<false> {
    static constexpr int encoding = SQLITE_UTF16LE;
    static const uint8_t *read(const uint8_t *p, uint32_t *cp) { return ky_utf16le_read(p, cp); }
    static uint8_t *write(uint32_t cp, uint8_t *p) { return ky_utf16le_write(cp, p); }
    static const uint8_t *text(sqlite3_value *v) { return static_cast<const uint8_t *>(sqlite3_value_text16le(v)); }
    static int bytes(sqlite3_value *v) { return sqlite3_value_bytes16(v); }
    static void result(sqlite3_context *c, uint8_t *z, int bytes) { sqlite3_result_text16le(c, z, bytes, sqlite3_free); }
};

struct utf16be : utf16_base<true> {
    static constexpr int encoding = SQLITE_UTF16BE;
    static const uint8_t *read(const uint8_t *p, uint32_t *cp) { return ky_utf16be_read(p, cp); }
    static uint8_t *write(uint32_t cp, uint8_t *p) { return ky_utf16be_write(cp, p); }
    static const uint8_t *text(sqlite3_value *v) { return static_cast<const uint8_t *>(sqlite3_value_text16be(v)); }
    static int bytes(sqlite3_value *v) { return sqlite3_value_bytes16(v); }
    static void result(sqlite3_context *c, uint8_t *z, int bytes) { sqlite3_result_text16be(c, z, bytes, sqlite3_free); }
};

struct utf16he : utf16_base<ky::host_big_endian> {
    static constexpr int encoding = SQLITE_UTF16;
    static const uint8_t *read(const uint8_t *p, uint32_t *cp) { return ky_utf16he_read(p, cp); }
    static uint8_t *write(uint32_t cp, uint8_t *p) { return ky_utf16he_write(cp, p); }
    static const uint8_t *text(sqlite3_value *v) { return static_cast<const uint8_t *>(sqlite3_value_text16(v)); }
    static int bytes(sqlite3_value *v) { return sqlite3_value_bytes16(v); }
    static void result(sqlite3_context *c, uint8_t *z, int bytes) { sqlite3_result_text16(c, z, bytes, sqlite3_free); }
};

// Zero-terminated text from the host, read with the encoding's decoder,
// which never reads past the terminator.
template <class Enc>
struct terminated_decoding {
    // UTF-8 read by the library's own decoder up to its 0, which LIKE's
    // skip may read byte by byte.
    static constexpr bool terminated_utf8 = Enc::unit_bytes == 1;
    const uint8_t *operator()(const uint8_t *p, const uint8_t *, uint32_t *cp) const { return Enc::read(p, cp); }
};

// Text bounded by a byte count and not terminated (collation keys): a
// sequence cut short by the end reads as U+FFFD and ends the text.
template <class Enc>
struct bounded_decoding {
    const uint8_t *operator()(const uint8_t *p, const uint8_t *limit, uint32_t *cp) const
    {
        size_t avail = size_t(limit - p);
        if (avail < Enc::wanted(p, avail)) {
            if (cp)
                *cp = 0xFFFD;
            return limit;
        }
        return Enc::read(p, cp);
    }
};

}  // namespace ky::sqlite
