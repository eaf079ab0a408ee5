// The text functions. One routine, instantiated per encoding and mapping:
// count the mapped codepoints, build them in a working array (on the stack
// for short texts), measure, allocate the result exactly, write it.
// Costs two passes over the text and one allocation for short texts.
#include "handlers.hpp"

#include "encodings.hpp"
#include "encodings/mapped_count.hpp"
#include "mappings/unaccent.hpp"

namespace {

using namespace ky::sqlite;

constexpr uint64_t stack_codepoints = 4096;

// Returns the new text, or null with the error already set on the context.
template <class Enc, ky_mapping Map>
uint8_t *transform(sqlite3_context *ctx, const uint8_t *text)
{
    uint64_t count = ky::count_mapped<uint64_t>(text, KY_NO_LIMIT, ky::decode_and_map(Enc::read, Map), ky_utf8_read);
    uint32_t stack[stack_codepoints];
    uint32_t *work = stack;
    if (count > stack_codepoints - 2) {
        work = static_cast<uint32_t *>(sqlite3_malloc64((count + 1) * sizeof(uint32_t)));
        if (work == nullptr) {
            sqlite3_result_error_nomem(ctx);
            return nullptr;
        }
    }
    uint32_t *out = work;
    for (const uint8_t *p = text;;) {
        uint32_t c = 0;
        p = Enc::read(p, &c);
        const uint8_t *replacement = c != 0 ? Map(c) : nullptr;
        if (replacement == nullptr) {
            *out++ = c;
            if (c == 0)
                break;
            continue;
        }
        for (uint32_t r; (replacement = ky_utf8_read(replacement, &r)), r != 0;)
            *out++ = r;
    }
    uint64_t bytes = 0;
    for (const uint32_t *c = work; *c != 0; c++)
        bytes += reinterpret_cast<uintptr_t>(Enc::write(*c, nullptr));

    uint8_t *result = nullptr;
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    if (bytes > uint64_t(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1))) {
        sqlite3_result_error_toobig(ctx);
    } else if ((result = static_cast<uint8_t *>(sqlite3_malloc64(bytes + Enc::terminator))) == nullptr) {
        sqlite3_result_error_nomem(ctx);
    } else {
        ky_writestr(work, result, Enc::write);
    }
    if (work != stack)
        sqlite3_free(work);
    return result;
}

// Non-text arguments give NULL; they are not converted to text.
template <class Enc, ky_mapping Map>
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
    if (uint8_t *result = transform<Enc, Map>(ctx, text))
        Enc::result(ctx, result);
}

}  // namespace

#define KY_TEXT_HANDLER(name, map, enc) \
    void ky_sqlite3_##name##_##enc(sqlite3_context *c, int n, sqlite3_value **v) { handler<enc, map>(c, n, v); }
#define KY_TEXT_HANDLERS(name, map) \
    KY_TEXT_HANDLER(name, map, utf8) \
    KY_TEXT_HANDLER(name, map, utf16le) \
    KY_TEXT_HANDLER(name, map, utf16be) \
    KY_TEXT_HANDLER(name, map, utf16he)

extern "C" {
KY_TEXT_HANDLERS(upper, ky_toupper)
KY_TEXT_HANDLERS(lower, ky_tolower)
KY_TEXT_HANDLERS(unaccent, ky_tounaccent)
}
