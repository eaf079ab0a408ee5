// ky_sortkey(X) and ky_casesortkey(X): the sort key of X as a BLOB, whose
// order (SQLite compares BLOBs with memcmp, the shorter first when equal)
// is that of COLLATE VE1200 (VE1200_NOCASE), equal exactly when the
// collation says equal: for indexes that compare keys rather than call a
// collation, and for ranges over them. NULL gives NULL; a number gives the
// key of its text, a BLOB that of the text the host makes of it: its bytes
// as text in the database's encoding, converted to UTF-8 (the function is
// registered for UTF-8), as for the host's own upper(). A
// key is at most four times the text's length; a longer result than the
// connection's length limit is "string or blob too big".
#include "sortkey.hpp"

#include <cstdint>

#include "kytext.h"

namespace {

using key_function = size_t (*)(uint8_t *, size_t, const uint8_t *, size_t);

// Keys of short texts are made on the stack and copied by the host.
constexpr size_t stack_bytes = 512;

template <key_function Key>
void handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = static_cast<const uint8_t *>(sqlite3_value_text(argv[0]));
    if (text == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const size_t text_bytes = size_t(sqlite3_value_bytes(argv[0]));
    uint8_t stack[stack_bytes];
    const size_t key_bytes = Key(stack, sizeof stack, text, text_bytes);
    if (key_bytes <= sizeof stack) {
        sqlite3_result_blob64(ctx, stack, key_bytes, SQLITE_TRANSIENT);
        return;
    }
    if (key_bytes > size_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    auto *key = static_cast<uint8_t *>(sqlite3_malloc64(key_bytes));
    if (key == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    Key(key, key_bytes, text, text_bytes);
    sqlite3_result_blob64(ctx, key, key_bytes, sqlite3_free);
}

}  // namespace

extern "C" {
void ky_sqlite3_sortkey(sqlite3_context *c, int n, sqlite3_value **v) { handler<ky_utf8_sortkey>(c, n, v); }
void ky_sqlite3_casesortkey(sqlite3_context *c, int n, sqlite3_value **v) { handler<ky_utf8_casesortkey>(c, n, v); }
}
