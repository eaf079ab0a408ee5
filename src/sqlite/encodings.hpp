// SQLite's four text encodings, each with its accessor, codec and result
// routine, so that every handler and collation is one template instantiated
// per encoding. Values are read as bounded texts: every byte up to the
// value's length, each maximal ill-formed subpart as one U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host.hpp"
#include "encodings/bounded_decoding.hpp"
#include "encodings/encoders.hpp"
#include "encodings/sequence.hpp"
#include "kytext.h"
#include "mappings/mapped_reader.hpp"

namespace ky::sqlite {

struct utf8 {
    static constexpr int encoding = SQLITE_UTF8;
    static constexpr size_t terminator = 1;
    static constexpr size_t unit_bytes = 1;
    // Bytes a result may need in front for the host to read it as it is.
    static constexpr size_t mark_bytes = 0;
    using decoding = ky::utf8_bounded_decoding;
    [[gnu::always_inline]] static ky::sequence sequence_at(const uint8_t *p, size_t avail)
    {
        return ky::utf8_sequence_at(p, avail);
    }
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
    // The length is known, so the host need not measure the result. The
    // result is the host's to free (sqlite3_free), or to copy
    // (SQLITE_TRANSIENT).
    static void result(sqlite3_context *c, uint8_t *z, int bytes, void (*release)(void *) = sqlite3_free)
    {
        sqlite3_result_text(c, reinterpret_cast<const char *>(z), bytes, release);
    }
    static bool reads_as_mark(const uint8_t *, size_t) { return false; }
    static uint8_t *put_mark(uint8_t *o) { return o; }
    // The length in UTF-8 of a text of n bytes, as the host's LIKE counts it.
    static size_t host_utf8_bytes(const uint8_t *, size_t n) { return n; }
};

template <bool BigEndian>
struct utf16_base {
    // A value's whole units: a last odd byte is half of one, which SQLite
    // drops wherever it converts a text, as its own functions do.
    static int whole_units(int bytes) { return bytes & ~1; }
    static constexpr size_t terminator = 2;
    static constexpr size_t unit_bytes = 2;
    static constexpr size_t mark_bytes = 2;
    using decoding = ky::utf16_bounded_decoding<BigEndian>;
    [[gnu::always_inline]] static ky::sequence sequence_at(const uint8_t *p, size_t avail)
    {
        return ky::utf16_sequence_at<BigEndian>(p, avail);
    }
    static uint32_t ascii_candidate(const uint8_t *p) { return ky::utf16_unit_at<BigEndian>(p); }
    static uint8_t *put_ascii(uint8_t b, uint8_t *o)
    {
        ky::utf16_put_unit<BigEndian>(o, b);
        return o + 2;
    }
    static uint8_t *put(uint32_t cp, uint8_t *o) { return ky::utf16_put<BigEndian>(cp, o); }
    static unsigned length(uint32_t cp) { return ky::utf16_length(cp); }
    // The host takes a UTF-16 result that begins with FE FF or FF FE for
    // one that begins with a byte-order mark, which it removes (swapping
    // the rest when it is the other order's): a result that begins with
    // U+FEFF or U+FFFE keeps it when a mark of its own order comes first.
    static bool reads_as_mark(const uint8_t *z, size_t n)
    {
        return n >= 2 && ((z[0] == 0xFE && z[1] == 0xFF) || (z[0] == 0xFF && z[1] == 0xFE));
    }
    static uint8_t *put_mark(uint8_t *o)
    {
        ky::utf16_put_unit<BigEndian>(o, 0xFEFF);
        return o + 2;
    }
    // The host's LIKE counts the pattern's bytes once SQLite has converted
    // it to UTF-8, as SQLite converts: each unit one to three bytes, a
    // surrogate with a unit after it four bytes with that unit, a last odd
    // byte nothing.
    static size_t host_utf8_bytes(const uint8_t *z, size_t n)
    {
        size_t total = 0;
        for (size_t i = 0; i + 1 < n; i += 2) {
            uint32_t u = ky::utf16_unit_at<BigEndian>(z + i);
            if ((ky::high_surrogate(u) || ky::low_surrogate(u)) && i + 3 < n) {
                total += 4;
                i += 2;
            } else {
                total += ky::utf8_length(u);
            }
        }
        return total;
    }
};

struct utf16le : utf16_base<false> {
    static constexpr int encoding = SQLITE_UTF16LE;
    static const uint8_t *read(const uint8_t *p, uint32_t *cp) { return ky_utf16le_read(p, cp); }
    static uint8_t *write(uint32_t cp, uint8_t *p) { return ky_utf16le_write(cp, p); }
    static const uint8_t *text(sqlite3_value *v) { return static_cast<const uint8_t *>(sqlite3_value_text16le(v)); }
    static int bytes(sqlite3_value *v) { return whole_units(sqlite3_value_bytes16(v)); }
    static void result(sqlite3_context *c, uint8_t *z, int bytes, void (*release)(void *) = sqlite3_free)
    {
        sqlite3_result_text16le(c, z, bytes, release);
    }
};

struct utf16be : utf16_base<true> {
    static constexpr int encoding = SQLITE_UTF16BE;
    static const uint8_t *read(const uint8_t *p, uint32_t *cp) { return ky_utf16be_read(p, cp); }
    static uint8_t *write(uint32_t cp, uint8_t *p) { return ky_utf16be_write(cp, p); }
    static const uint8_t *text(sqlite3_value *v) { return static_cast<const uint8_t *>(sqlite3_value_text16be(v)); }
    static int bytes(sqlite3_value *v) { return whole_units(sqlite3_value_bytes16(v)); }
    static void result(sqlite3_context *c, uint8_t *z, int bytes, void (*release)(void *) = sqlite3_free)
    {
        sqlite3_result_text16be(c, z, bytes, release);
    }
};

struct utf16he : utf16_base<ky::host_big_endian> {
    static constexpr int encoding = SQLITE_UTF16;
    static const uint8_t *read(const uint8_t *p, uint32_t *cp) { return ky_utf16he_read(p, cp); }
    static uint8_t *write(uint32_t cp, uint8_t *p) { return ky_utf16he_write(cp, p); }
    static const uint8_t *text(sqlite3_value *v) { return static_cast<const uint8_t *>(sqlite3_value_text16(v)); }
    static int bytes(sqlite3_value *v) { return whole_units(sqlite3_value_bytes16(v)); }
    static void result(sqlite3_context *c, uint8_t *z, int bytes, void (*release)(void *) = sqlite3_free)
    {
        sqlite3_result_text16(c, z, bytes, release);
    }
};

// Hands a text result of n bytes at z to the host, which frees it with
// release, so that the host reads it as it is: one that would read as
// beginning with a byte-order mark (a UTF-16 text beginning with U+FEFF or
// U+FFFE) keeps its first character behind a mark of its own order. z has
// room for Enc::mark_bytes and Enc::terminator more; a result longer than
// the connection's length limit is "string or blob too big" (and z, when
// it is the host's to free, freed).
template <class Enc>
void text_result(sqlite3_context *ctx, uint8_t *z, size_t n, void (*release)(void *))
{
    if (Enc::reads_as_mark(z, n)) {
        std::memmove(z + Enc::mark_bytes, z, n);
        Enc::put_mark(z);
        n += Enc::mark_bytes;
    }
    if (n > size_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))) {
        if (release == sqlite3_free)
            sqlite3_free(z);
        sqlite3_result_error_toobig(ctx);
        return;
    }
    std::memset(z + n, 0, Enc::terminator);
    Enc::result(ctx, z, int(n), release);
}

// Text bounded by a byte count (collation keys, values): nothing at or past
// the bound is read, each maximal ill-formed subpart reads as U+FFFD.
template <class Enc>
using bounded_decoding = typename Enc::decoding;

// A zero-terminated value read up to its end, which lies at its length:
// past the end it yields 0 and reads nothing, wherever it is asked.
template <class Enc>
struct value_decoding {
    // A UTF-8 value ends at the terminator that lies at its end, and is
    // read by ky::utf8_sequence_at: LIKE's skip may read its bytes itself.
    static constexpr bool terminated_utf8 = Enc::unit_bytes == 1;
    const uint8_t *end;
    // Decoded in place: LIKE's matcher reads a codepoint a step, and a call
    // a step costs it more than the decoding (three times as long on a
    // literal that fails late at every place).
    [[gnu::always_inline]] const uint8_t *operator()(const uint8_t *p, const uint8_t *, uint32_t *cp) const
    {
        if (!ky::below(p, end)) {
            if (cp)
                *cp = 0;
            return p;
        }
        const ky::sequence s = Enc::sequence_at(p, size_t(end - p));
        if (cp)
            *cp = s.cp;
        return p + s.length;
    }
};

}  // namespace ky::sqlite
