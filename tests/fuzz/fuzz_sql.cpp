// Random bytes as text of any encoding, patterns and collation keys,
// through a real SQLite with the extension registered on every connection.
#include <sqlite3.h>

#include "fuzz_input.hpp"
#include "sqlite/like.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(sqlite3_kytext_init));
        return true;
    }();
    (void)registered;
    static const char *const encodings[] = {"UTF-8", "UTF-16le", "UTF-16be", "UTF-16"};
    static const int sqlite_encodings[] = {SQLITE_UTF8, SQLITE_UTF16LE, SQLITE_UTF16BE, SQLITE_UTF16};
    fuzz::input in{data, size};
    int e = in.byte() % 4;
    kytest::bytes a = in.piece(), b = in.piece(), pattern = in.piece();
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        fuzz::fail("open");
    sqlite3_exec(db, (std::string("PRAGMA encoding = '") + encodings[e] + "'").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const char *sql =
        "SELECT upper(?1), lower(?1), unaccent(?1), ?1 LIKE ?3, ?2 LIKE ?3, ?1 LIKE ?3 ESCAPE '!',"
        " ?1 < ?2 COLLATE VE1200, ?1 = ?2 COLLATE VE1200_NOCASE, ?2 < ?1 COLLATE VE1200_NOCASE";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fuzz::fail(sqlite3_errmsg(db));
    // Bound as text of the database's own encoding, ill-formed or not.
    auto bind = [&](int i, const kytest::bytes &v) {
        // (A null pointer would bind NULL, not the empty text.)
        const char *z = v.empty() ? "" : reinterpret_cast<const char *>(v.data());
        sqlite3_bind_text64(stmt, i, z, v.size(), SQLITE_TRANSIENT,
                            uint8_t(sqlite_encodings[e]));
    };
    bind(1, a);
    bind(2, b);
    bind(3, pattern);
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_ERROR)
        fuzz::fail("a statement neither ran nor failed cleanly");
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < 3; i++)
            fuzz::check(sqlite3_column_type(stmt, i) == SQLITE_TEXT, "the text functions give text");
        // The SQL function's fast paths against the plain matcher, on the
        // same bytes as the host hands them over.
        const kytest::codec &c = kytest::codecs[e];
        kytest::heap_text ta(fuzz::terminated(a, c)), tp(fuzz::terminated(pattern, c));
        fuzz::check(sqlite3_column_int(stmt, 3) == ky_sqlite3_like(ta.data(), tp.data(), 0, c.read, c.read, std::malloc, std::free),
                    "LIKE through SQL agrees with the plain matcher");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return 0;
}
