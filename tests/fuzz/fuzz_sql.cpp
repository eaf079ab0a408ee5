// Random bytes as text of any encoding, patterns and collation keys,
// through a real SQLite with the extension registered on every connection:
// the text functions and LIKE against the plain models of the SQL layer's
// reading (maximal subparts), and every text matching itself.
#include <sqlite3.h>

#include <cstdlib>

#include "fuzz_input.hpp"
#include "mappings/unaccent.hpp"
#include "sql_model.hpp"
#include "sqlite/like.hpp"

namespace {

std::string column_bytes(sqlite3_stmt *stmt, int i)
{
    const void *b = sqlite3_column_blob(stmt, i);
    return std::string(b ? static_cast<const char *>(b) : "", size_t(sqlite3_column_bytes(stmt, i)));
}

int plain_like(const std::string &text, const std::string &pattern, size_t e)
{
    const kytest::codec &c = kytest::codecs[e];
    kytest::heap_text t(fuzz::terminated(kytest::bytes(text.begin(), text.end()), c));
    kytest::heap_text p(fuzz::terminated(kytest::bytes(pattern.begin(), pattern.end()), c));
    return ky_sqlite3_like(t.data(), p.data(), 0, kytest::subpart_reads[e], kytest::subpart_reads[e], std::malloc,
                           std::free);
}

}  // namespace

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
    const size_t e = in.byte() % 4;
    const bool big_endian = e == 2 || (e == 3 && kytest::host_big_endian);
    kytest::bytes a = in.piece(), b = in.piece(), pattern = in.piece();
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        fuzz::fail("open");
    sqlite3_exec(db, (std::string("PRAGMA encoding = '") + encodings[e] + "'").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // In UTF-16 databases "like" is given SQLite's conversion to UTF-8, so
    // the plain matcher is held to ky_like, which reads the bytes held.
    const char *sql =
        "SELECT upper(?1), lower(?1), unaccent(?1), ky_like(?3, ?1), ?1 LIKE ?3, ?2 LIKE ?3, ?1 LIKE ?3 ESCAPE '!',"
        " ?1 < ?2 COLLATE VE1200, ?1 = ?2 COLLATE VE1200_NOCASE, ?2 < ?1 COLLATE VE1200_NOCASE,"
        " CAST(?1 AS BLOB), CAST(?3 AS BLOB), ?1 LIKE ?1, ky_like(?1, ?1), ky_like(?1 || '%', ?1)";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fuzz::fail(sqlite3_errmsg(db));
    // Bound as text of the database's own encoding, ill-formed or not.
    auto bind = [&](int i, const kytest::bytes &v) {
        // (A null pointer would bind NULL, not the empty text.)
        const char *z = v.empty() ? "" : reinterpret_cast<const char *>(v.data());
        sqlite3_bind_text64(stmt, i, z, v.size(), SQLITE_TRANSIENT, uint8_t(sqlite_encodings[e]));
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
        // The bytes SQLite holds (binding drops a leading byte-order mark
        // and an odd last byte), in whole units.
        const size_t unit = kytest::codecs[e].unit;
        std::string held = column_bytes(stmt, 10), held_pattern = column_bytes(stmt, 11);
        // (SQLite appends to an odd UTF-16 text after its odd byte, which
        // makes what it appends half-units: no '%' then.)
        const bool whole_units = held.size() % unit == 0;
        held.resize(held.size() / unit * unit);
        held_pattern.resize(held_pattern.size() / unit * unit);
        const ky_mapping maps[] = {ky_toupper, ky_tolower, ky_tounaccent};
        for (int i = 0; i < 3; i++)
            fuzz::check(column_bytes(stmt, i) == kytest::plain_transform(held, maps[i], unit, big_endian),
                        "the text functions keep ill-formed bytes and map the rest as the plain model");
        fuzz::check(sqlite3_column_int(stmt, 3) == plain_like(held, held_pattern, e),
                    "ky_like agrees with the plain matcher");
        if (e == 0)
            fuzz::check(sqlite3_column_int(stmt, 4) == plain_like(held, held_pattern, e),
                        "LIKE agrees with the plain matcher");
        for (int i = 12; i < (whole_units ? 15 : 14); i++)
            fuzz::check(sqlite3_column_int(stmt, i) == 1, "every text matches itself");
    }
    sqlite3_finalize(stmt);
    // The first text repeated past what the text functions map into their
    // most mapped form's room: a long text is measured first.
    if (!a.empty()) {
        kytest::bytes long_text;
        while (long_text.size() <= (size_t(1) << 16))
            long_text.insert(long_text.end(), a.begin(), a.end());
        if (sqlite3_prepare_v2(db, "SELECT upper(?1), lower(?1), unaccent(?1), CAST(?1 AS BLOB)", -1, &stmt, nullptr) !=
            SQLITE_OK)
            fuzz::fail(sqlite3_errmsg(db));
        bind(1, long_text);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const size_t unit = kytest::codecs[e].unit;
            std::string held = column_bytes(stmt, 3);
            held.resize(held.size() / unit * unit);
            const ky_mapping maps[] = {ky_toupper, ky_tolower, ky_tounaccent};
            for (int i = 0; i < 3; i++)
                fuzz::check(column_bytes(stmt, i) == kytest::plain_transform(held, maps[i], unit, big_endian),
                            "the text functions on a long text map as the plain model");
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return 0;
}
