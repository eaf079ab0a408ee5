// The text functions. One routine, instantiated per encoding and mapping,
// maps the text codepoint by codepoint and encodes the result: into a
// buffer on the stack when it is short, then copied into a result sized
// exactly; otherwise in two passes, one measuring and one writing into the
// result. ASCII, which every mapping maps to ASCII, is mapped by table.
#include <cstring>

#include "encodings.hpp"
#include "encodings/encoders.hpp"
#include "handlers.hpp"
#include "mappings/mapping_kinds.hpp"

namespace {

using namespace ky::sqlite;

// Feeds the mapped codepoints of the text (bytes long, zero-terminated) to
// out, which takes ASCII bytes and codepoints; stops at a 0. The sink is
// held by value: as a local its position stays in a register, which the
// byte stores it makes could otherwise alias.
template <class Enc, class Mapping, class Out>
Out map_text(const uint8_t *text, size_t bytes, Out out)
{
    const uint8_t *end = text + bytes;
    for (const uint8_t *p = text; p < end;) {
        if constexpr (Enc::unit_bytes == 1) {
            // Well-formed two- and three-byte sequences, which re-encode as
            // themselves: copied when they map to themselves, and their
            // replacement (UTF-8 too) copied otherwise.
            uint8_t b = p[0];
            if (b >= 0xC2 && b < 0xF0 && b != 0xE0 && (p[1] & 0xC0) == 0x80 &&
                (b < 0xE0 || (p[2] & 0xC0) == 0x80)) {
                size_t n = b < 0xE0 ? 2 : 3;
                uint32_t c = n == 2 ? (b & 0x1Fu) << 6 | (p[1] & 0x3Fu)
                                    : (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
                const uint8_t *replacement = Mapping::map(c);
                if (replacement == nullptr)
                    out.copy(p, n);
                else
                    out.copy(replacement);
                p += n;
                continue;
            }
        }
        uint32_t unit = Enc::ascii_candidate(p);
        if (unit < 0x80) {
            if (unit == 0)
                return out;
            out.ascii(Mapping::ascii[unit]);
            p += Enc::unit_bytes;
            continue;
        }
        uint32_t c = 0;
        p = Enc::read(p, &c);
        if (c == 0)
            return out;  // an overlong form of 0 ends the text too
        const uint8_t *replacement = Mapping::map(c);
        if (replacement == nullptr) {
            out.codepoint(c);
            continue;
        }
        for (uint32_t r; (replacement = ky_utf8_read(replacement, &r)), r != 0;)
            out.codepoint(r);
    }
    return out;
}

template <class Enc>
struct measure {
    uint64_t bytes = 0;
    void ascii(uint8_t) { bytes += Enc::unit_bytes; }
    void copy(const uint8_t *, size_t n) { bytes += n; }
    void copy(const uint8_t *s)
    {
        while (*s++)
            bytes++;
    }
    void codepoint(uint32_t c) { bytes += Enc::length(c); }
};

template <class Enc>
struct write {
    uint8_t *out;
    void ascii(uint8_t b) { out = Enc::put_ascii(b, out); }
    void copy(const uint8_t *s, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            *out++ = s[i];
    }
    void copy(const uint8_t *s)
    {
        while (*s)
            *out++ = *s++;
    }
    void codepoint(uint32_t c) { out = Enc::put(c, out); }
};

// A result never takes more than three times the bytes of its text: no
// replacement is longer than 6 bytes, nor than three times its codepoint.
constexpr size_t stack_bytes = 16384;
constexpr uint64_t growth = 3;

template <class Enc, class Mapping>
void transform(sqlite3_context *ctx, const uint8_t *text, size_t text_bytes)
{
    uint8_t stack[stack_bytes];
    uint64_t bytes;
    uint8_t *result;
    const bool short_text = text_bytes * growth + Enc::terminator <= stack_bytes;
    if (short_text) {
        // Too short to strain memory: the host's result routine holds it
        // to the length limit.
        bytes = uint64_t(map_text<Enc, Mapping>(text, text_bytes, write<Enc>{stack}).out - stack);
    } else {
        bytes = map_text<Enc, Mapping>(text, text_bytes, measure<Enc>{}).bytes;
        if (bytes > uint64_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))) {
            sqlite3_result_error_toobig(ctx);
            return;
        }
    }
    result = static_cast<uint8_t *>(sqlite3_malloc64(bytes + Enc::terminator));
    if (result == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (short_text) {
        std::memcpy(result, stack, size_t(bytes));
    } else {
        map_text<Enc, Mapping>(text, text_bytes, write<Enc>{result});
    }
    std::memset(result + bytes, 0, Enc::terminator);
    // Within the length limit, which is an int.
    Enc::result(ctx, result, int(bytes));
}

// Non-text arguments give NULL; they are not converted to text.
template <class Enc, class Mapping>
void handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const uint8_t *text = Enc::text(argv[0]);
    if (text == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    transform<Enc, Mapping>(ctx, text, size_t(Enc::bytes(argv[0])));
}

}  // namespace

#define KY_TEXT_HANDLER(name, mapping, enc) \
    void ky_sqlite3_##name##_##enc(sqlite3_context *c, int n, sqlite3_value **v) { handler<enc, mapping>(c, n, v); }
#define KY_TEXT_HANDLERS(name, mapping) \
    KY_TEXT_HANDLER(name, mapping, utf8) \
    KY_TEXT_HANDLER(name, mapping, utf16le) \
    KY_TEXT_HANDLER(name, mapping, utf16be) \
    KY_TEXT_HANDLER(name, mapping, utf16he)

extern "C" {
KY_TEXT_HANDLERS(upper, ky::upper_mapping)
KY_TEXT_HANDLERS(lower, ky::lower_mapping)
KY_TEXT_HANDLERS(unaccent, ky::unaccent_mapping)
}
