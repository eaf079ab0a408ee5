// The entry points: store the host's routine table, then register the
// functions and collations on the connection, in a fixed order, stopping
// at the first registration that the host refuses.
#include "collations.hpp"
#include "handlers.hpp"
#include "host.hpp"
#include "kytext.h"
#include "normalize.hpp"

namespace {

using scalar = void (*)(sqlite3_context *, int, sqlite3_value **);
using comparator = int (*)(void *, int, const void *, int, const void *);

struct registration {
    const char *name;
    int args;  // -1: a collation
    int encoding;
    scalar function;
    comparator collation;
};

// Pure functions of their arguments: usable in indexes, CHECK constraints,
// generated columns and schemas read with trusted_schema off.
constexpr int function_flags = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

#define KY_FUNCTION_ROWS(name, sql, args) \
    {sql, args, SQLITE_UTF8, ky_sqlite3_##name##_utf8, nullptr}, \
    {sql, args, SQLITE_UTF16LE, ky_sqlite3_##name##_utf16le, nullptr}, \
    {sql, args, SQLITE_UTF16BE, ky_sqlite3_##name##_utf16be, nullptr}, \
    {sql, args, SQLITE_UTF16, ky_sqlite3_##name##_utf16he, nullptr}
#define KY_COLLATION_ROWS(name, sql) \
    {sql, -1, SQLITE_UTF8, nullptr, ky_sqlite3_##name##_utf8}, \
    {sql, -1, SQLITE_UTF16LE, nullptr, ky_sqlite3_##name##_utf16le}, \
    {sql, -1, SQLITE_UTF16BE, nullptr, ky_sqlite3_##name##_utf16be}, \
    {sql, -1, SQLITE_UTF16, nullptr, ky_sqlite3_##name##_utf16he}

const registration registrations[] = {
    KY_FUNCTION_ROWS(like, "like", 2),
    KY_COLLATION_ROWS(coll, "VE1200"),
    KY_COLLATION_ROWS(casecoll, "VE1200_NOCASE"),
    KY_FUNCTION_ROWS(upper, "upper", 1),
    KY_FUNCTION_ROWS(lower, "lower", 1),
    KY_FUNCTION_ROWS(unaccent, "unaccent", 1),
    // LIKE with an ESCAPE clause.
    KY_FUNCTION_ROWS(like, "like", 3),
    KY_FUNCTION_ROWS(normalize, "normalize", 1),
    KY_FUNCTION_ROWS(normalize, "normalize", 2),
    KY_FUNCTION_ROWS(is_normalized, "is_normalized", 1),
    KY_FUNCTION_ROWS(is_normalized, "is_normalized", 2),
};

int register_all(sqlite3 *db, const sqlite3_api_routines *api)
{
    ky::sqlite::set_host_routines(api);
    int rc = SQLITE_OK;
    for (const registration &r : registrations) {
        rc = r.function != nullptr
                 ? sqlite3_create_function(db, r.name, r.args, r.encoding | function_flags, nullptr, r.function,
                                           nullptr, nullptr)
                 : sqlite3_create_collation(db, r.name, r.encoding, nullptr, r.collation);
        if (rc != SQLITE_OK)
            return rc;
    }
    return rc;
}

}  // namespace

// The error message pointer is never written.
extern "C" int sqlite3_kytext_init(sqlite3 *db, char **, const sqlite3_api_routines *api)
{
    return register_all(db, api);
}

extern "C" int sqlite3_kysqlite_init(sqlite3 *db, char **, const sqlite3_api_routines *api)
{
    return register_all(db, api);
}
