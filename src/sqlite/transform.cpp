// The text functions: the library's mapping loop (mappings/map_text.hpp)
// over the host's values, keeping the bytes of every ill-formed subpart as
// the host's own functions do. This file reads the value, holds the result
// to the host's limits and hands it over.
//
// At most one allocation per result. A text whose most mapped form fits
// in a buffer on the stack is mapped there and handed to the host to copy:
// the host copies it into the memory its result register keeps from row
// to row, so a short result costs no allocation (an allocation and a free
// of SQLite's, under its mutex, cost a short value more than its mapping).
// A longer one whose most mapped form is still short gets that much room,
// is mapped into it at once and is handed over as it is: no measuring
// pass, no copy, no shrinking (the host's realloc costs a short result
// more than its mapping). A long one is measured first and given exactly
// its room, so that the result of a text of hundreds of megabytes takes no
// more than its own length.
#include <cassert>
#include <cstring>
#include <type_traits>

#include "encodings.hpp"
#include "encodings/plain_output.hpp"
#include "handlers.hpp"
#include "mappings/map_text.hpp"
#include "mappings/mapping_kinds.hpp"

namespace {

using namespace ky::sqlite;

// The loop's view of a host encoding: the same byte order, ill-formed
// subparts kept.
template <class Enc>
using mapped_text = std::conditional_t<Enc::unit_bytes == 1, ky::utf8_text<ky::ill_formed::kept>,
                                       ky::utf16_text<std::is_base_of_v<utf16_base<true>, Enc>, ky::ill_formed::kept>>;

// The least g such that no replacement in the table takes more than g
// times its codepoint's bytes, in UTF-8 (Utf16 false) or UTF-16. What is
// copied (ASCII, ill-formed bytes, what maps to itself) keeps its length.
template <class Table, bool Utf16>
constexpr uint64_t growth_in()
{
    uint64_t g = 1;
    for (uint32_t i = 0; i < Table::size; i++) {
        uint64_t bytes = 0;
        for (uint32_t v = Table::values[i]; Table::pool[v] != 0; v++) {
            const uint8_t b = Table::pool[v];
            if (!Utf16)
                bytes++;
            else if (!ky::utf8_continuation(b))
                bytes += b >= 0xF0 ? 4 : 2;
        }
        const uint64_t k = Utf16 ? ky::utf16_length(Table::keys[i]) : ky::utf8_length(Table::keys[i]);
        if ((bytes + k - 1) / k > g)
            g = (bytes + k - 1) / k;
    }
    return g;
}

template <bool Utf16>
constexpr uint64_t max_growth()
{
    const uint64_t g[] = {growth_in<ky::upper_table, Utf16>(), growth_in<ky::lower_table, Utf16>(),
                          growth_in<ky::unaccent_table, Utf16>(), growth_in<ky::supplementary_upper_table, Utf16>(),
                          growth_in<ky::supplementary_lower_table, Utf16>()};
    uint64_t m = 1;
    for (uint64_t x : g)
        m = x > m ? x : m;
    return m;
}

// The most bytes of result per byte of text, in each encoding.
template <class Enc>
inline constexpr uint64_t growth = max_growth<Enc::unit_bytes == 2>();

static_assert(growth<utf8> >= ky::upper_mapping::growth && growth<utf8> >= ky::lower_mapping::growth &&
              growth<utf8> >= ky::unaccent_mapping::growth);

static_assert(ky::upper_mapping::ascii[0] == 0 && ky::lower_mapping::ascii[0] == 0 &&
                  ky::unaccent_mapping::ascii[0] == 0,
              "a 0 in the text maps to itself");

// Texts up to this long get their most mapped form's room at once: little
// enough to leave unused for the life of a result.
constexpr size_t bound_bytes = size_t(1) << 16;

// The loop may store a block where it keeps fewer bytes.
constexpr size_t scratch = ky::block_scratch;

template <class Enc, class Mapping, class Out>
[[gnu::always_inline]] inline void map_into(const uint8_t *text, size_t bytes, Out &out)
{
    ky::map_text<mapped_text<Enc>, Mapping>(text, text + bytes, text + bytes, out);
}

// The buffer on the stack for short results.
constexpr size_t stack_bytes = 2048;

// The result mapped into memory of room bytes at result (its most mapped
// form, a mark, the terminator and the scratch), and handed over.
template <class Enc, class Mapping>
[[gnu::always_inline]] inline void map_result(sqlite3_context *ctx, const uint8_t *text, size_t text_bytes,
                                              uint8_t *result, void (*release)(void *))
{
    using encoding = typename mapped_text<Enc>::encoding;
    ky::plain_output<encoding, scratch> out{result};
    map_into<Enc, Mapping>(text, text_bytes, out);
    text_result<Enc>(ctx, result, size_t(out.out - result), release);
}

template <class Enc, class Mapping>
void transform(sqlite3_context *ctx, const uint8_t *text, size_t text_bytes)
{
    using encoding = typename mapped_text<Enc>::encoding;
    constexpr size_t overhead = Enc::mark_bytes + Enc::terminator + scratch;
    if (text_bytes <= (stack_bytes - overhead) / growth<Enc>) {
        // The host's result routine holds the copy to the length limit.
        // Every byte of text takes at most growth bytes of result, the
        // condition above leaves room for those and for the overhead.
        uint8_t buffer[stack_bytes];
        assert(text_bytes * growth<Enc> + overhead <= sizeof buffer);
        map_result<Enc, Mapping>(ctx, text, text_bytes, buffer, SQLITE_TRANSIENT);
        return;
    }
    uint64_t room;
    if (text_bytes <= bound_bytes) {
        // Too short to strain memory: the host's result routine holds it
        // to the length limit.
        room = text_bytes * growth<Enc>;
    } else {
        ky::measured_output<encoding> m;
        map_into<Enc, Mapping>(text, text_bytes, m);
        room = m.length;
        if (room > uint64_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))) {
            sqlite3_result_error_toobig(ctx);
            return;
        }
    }
    // Room too for a mark in front, the terminator and the loop's scratch.
    auto *result = static_cast<uint8_t *>(sqlite3_malloc64(room + overhead));
    if (result == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    map_result<Enc, Mapping>(ctx, text, text_bytes, result, sqlite3_free);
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
