// The text functions. One routine, instantiated per encoding and mapping,
// maps the text codepoint by codepoint and encodes the result: into a
// buffer on the stack when it is short, then copied into a result sized
// exactly; otherwise in two passes, one measuring and one writing into the
// result. ASCII, which every mapping maps to ASCII, is mapped by table;
// what maps to itself is copied, ill-formed bytes included.
#include <cstring>

#include "encodings.hpp"
#include "encodings/encoders.hpp"
#include "handlers.hpp"
#include "mappings/mapping_kinds.hpp"

namespace {

using namespace ky::sqlite;

// Feeds the mapped text (bytes long, whole units, every one of them, 0s
// included) to out, which takes ASCII bytes, bytes to copy and
// replacements. A sequence that maps to itself, well-formed or not, is
// copied as it is; so the bytes of a maximal ill-formed subpart (an
// unpaired surrogate too) come out unchanged, as from the host's own
// functions. The sink is held by value: as a local its position stays in a
// register, which the byte stores it makes could otherwise alias.
template <class Enc, class Mapping, class Out>
Out map_text(const uint8_t *text, size_t bytes, Out out)
{
    const uint8_t *end = text + bytes;
    for (const uint8_t *p = text; p < end;) {
        uint32_t unit = Enc::ascii_candidate(p);
        if (unit < 0x80) {
            out.ascii(Mapping::ascii[unit]);
            p += Enc::unit_bytes;
            continue;
        }
        const ky::sequence s = Enc::decoding::at(p, end);
        const uint8_t *replacement = s.well_formed ? Mapping::map(s.cp) : nullptr;
        if (replacement == nullptr)
            out.copy(p, s.length);
        else
            out.replacement(replacement);
        p += s.length;
    }
    return out;
}

// Replacements are UTF-8: copied as they are into UTF-8, re-encoded into
// UTF-16.
template <class Enc>
struct measure {
    uint64_t bytes = 0;
    void ascii(uint8_t) { bytes += Enc::unit_bytes; }
    void copy(const uint8_t *, size_t n) { bytes += n; }
    void replacement(const uint8_t *s)
    {
        if constexpr (Enc::unit_bytes == 1) {
            while (*s++)
                bytes++;
        } else {
            for (uint32_t r; (s = ky_utf8_read(s, &r)), r != 0;)
                bytes += Enc::length(r);
        }
    }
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
    void replacement(const uint8_t *s)
    {
        if constexpr (Enc::unit_bytes == 1) {
            while (*s)
                *out++ = *s++;
        } else {
            for (uint32_t r; (s = ky_utf8_read(s, &r)), r != 0;)
                out = Enc::put(r, out);
        }
    }
};

// A result never takes more than three times the bytes of its text: no
// replacement is longer than three times its codepoint, in UTF-8 or UTF-16
// (what is copied keeps its length).
constexpr size_t stack_bytes = 16384;
constexpr uint64_t growth = 3;

template <class Table>
constexpr bool replacements_within_growth()
{
    for (uint32_t i = 0; i < Table::size; i++) {
        uint64_t utf8_bytes = 0, utf16_bytes = 0;
        for (uint32_t v = Table::values[i]; Table::pool[v] != 0; v++) {
            const uint8_t b = Table::pool[v];
            utf8_bytes++;
            if (!ky::utf8_continuation(b))
                utf16_bytes += b >= 0xF0 ? 4 : 2;
        }
        if (utf8_bytes > growth * ky::utf8_length(Table::keys[i]) ||
            utf16_bytes > growth * ky::utf16_length(Table::keys[i]))
            return false;
    }
    return true;
}

static_assert(replacements_within_growth<ky::upper_table>() && replacements_within_growth<ky::lower_table>() &&
              replacements_within_growth<ky::unaccent_table>() &&
              replacements_within_growth<ky::supplementary_upper_table>() &&
              replacements_within_growth<ky::supplementary_lower_table>());

static_assert(ky::upper_mapping::ascii[0] == 0 && ky::lower_mapping::ascii[0] == 0 &&
                  ky::unaccent_mapping::ascii[0] == 0,
              "a 0 in the text maps to itself");

template <class Enc, class Mapping>
void transform(sqlite3_context *ctx, const uint8_t *text, size_t text_bytes)
{
    uint8_t stack[stack_bytes];
    uint64_t bytes;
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
    // A short result is looked at before it is placed; a long one is
    // written after room for the mark, and moved down when it needs none.
    const bool short_marked = short_text && Enc::reads_as_mark(stack, size_t(bytes));
    const size_t room = short_text ? (short_marked ? Enc::mark_bytes : 0) : Enc::mark_bytes;
    auto *result = static_cast<uint8_t *>(sqlite3_malloc64(bytes + room + Enc::terminator));
    if (result == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (short_text)
        std::memcpy(result + room, stack, size_t(bytes));
    else
        map_text<Enc, Mapping>(text, text_bytes, write<Enc>{result + room});
    size_t mark = 0;
    if (room != 0 && Enc::reads_as_mark(result + room, size_t(bytes))) {
        Enc::put_mark(result);
        mark = room;
    } else if (room != 0) {
        std::memmove(result, result + room, size_t(bytes));
    }
    std::memset(result + mark + bytes, 0, Enc::terminator);
    // Within the length limit, which is an int (a mark may take the result
    // past it, which the host reports).
    Enc::result(ctx, result, int(mark + bytes));
}

// upper(X), lower(X), unaccent(X): X as the text the host makes of it (a
// number's digits, a blob's bytes as text), as the host's own upper() and
// lower() take it; NULL for NULL. Linear in X.
template <class Enc, class Mapping>
void handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const uint8_t *text = argc >= 1 ? Enc::text(argv[0]) : nullptr;
    if (text == nullptr) {
        // Only a NULL has no text; anything else lacks it for want of memory.
        if (argc >= 1 && sqlite3_value_type(argv[0]) != SQLITE_NULL)
            sqlite3_result_error_nomem(ctx);
        else
            sqlite3_result_null(ctx);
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
