// The entry points: store the host's routine table, then register the
// functions and collations on the connection, in a fixed order, stopping
// at the first registration that the host refuses. A load that stops undoes
// what it registered: the host unloads a library whose entry point fails,
// and nothing registered may outlive the code it points to.
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "collations.hpp"
#include "handlers.hpp"
#include "host.hpp"
#include "kytext.h"
#include "sortkey.hpp"
#include "normalize.hpp"
#include "version.hpp"

namespace {

using scalar = void (*)(sqlite3_context *, int, sqlite3_value **);
using comparator = int (*)(void *, int, const void *, int, const void *);

// Pure functions of their arguments: usable in indexes, CHECK constraints,
// generated columns and schemas read with trusted_schema off.
constexpr int function_flags = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
// What describes the running library changes when it is upgraded: kept out
// of indexes and generated columns, where a stored result would go stale
// without a word, as SQLite keeps its own sqlite_version() out of them.
constexpr int library_flags = SQLITE_INNOCUOUS;

struct registration {
    const char *name;
    int args;  // -1: a collation
    int encoding;
    scalar function;
    comparator collation;
    int flags = function_flags;
};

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
// "like" for UTF-8 alone, which SQLite converts the other encodings to:
// PRAGMA case_sensitive_like puts SQLite's own LIKE back in UTF-8 alone,
// and a UTF-16 "like" of ours left beside it would match rows by our rule
// while the planner chose index ranges by SQLite's.
#define KY_UTF8_FUNCTION_ROW(name, sql, args) {sql, args, SQLITE_UTF8, ky_sqlite3_##name##_utf8, nullptr}

const registration registrations[] = {
    KY_UTF8_FUNCTION_ROW(like, "like", 2),
    KY_COLLATION_ROWS(coll, "VE1200"),
    KY_COLLATION_ROWS(casecoll, "VE1200_NOCASE"),
    KY_FUNCTION_ROWS(upper, "upper", 1),
    KY_FUNCTION_ROWS(lower, "lower", 1),
    KY_FUNCTION_ROWS(unaccent, "unaccent", 1),
    // LIKE with an ESCAPE clause.
    KY_UTF8_FUNCTION_ROW(like, "like", 3),
    // Names that SQLite lacks, for schemas: opened without kytext, they
    // fail loudly instead of falling back to SQLite's own functions.
    KY_FUNCTION_ROWS(upper, "ky_upper", 1),
    KY_FUNCTION_ROWS(lower, "ky_lower", 1),
    KY_FUNCTION_ROWS(like, "ky_like", 2),
    KY_FUNCTION_ROWS(like, "ky_like", 3),
    {"ky_sortkey", 1, SQLITE_UTF8, ky_sqlite3_sortkey, nullptr},
    {"ky_casesortkey", 1, SQLITE_UTF8, ky_sqlite3_casesortkey, nullptr},
    KY_FUNCTION_ROWS(normalize, "normalize", 1),
    KY_FUNCTION_ROWS(normalize, "normalize", 2),
    KY_FUNCTION_ROWS(is_normalized, "is_normalized", 1),
    KY_FUNCTION_ROWS(is_normalized, "is_normalized", 2),
    {"ky_version", 0, SQLITE_UTF8, ky_sqlite3_version, nullptr, library_flags},
    {"ky_unicode_version", 0, SQLITE_UTF8, ky_sqlite3_unicode_version, nullptr, library_flags},
};

// Registers the row, or takes it back: a function or collation given no
// callbacks is no longer there (a function of SQLite's own that it had
// replaced stays hidden, though, until the name is registered again).
int apply(sqlite3 *db, const registration &r, bool take_back)
{
    if (r.function != nullptr)
        return sqlite3_create_function(db, r.name, r.args, take_back ? r.encoding : r.encoding | r.flags,
                                       nullptr, take_back ? nullptr : r.function, nullptr, nullptr);
    return sqlite3_create_collation(db, r.name, r.encoding, nullptr, take_back ? nullptr : r.collation);
}

// SQLite's own functions that rows replace.
constexpr const char *host_functions[] = {"like", "upper", "lower"};

// Which of SQLite's own functions the row replaces, or null.
const char *replaced_host_function(const registration &r)
{
    for (const char *name : host_functions)
        if (r.function != nullptr && std::strcmp(r.name, name) == 0)
            return name;
    return nullptr;
}

// While a statement runs on the connection (SELECT load_extension(...)
// is one), SQLite refuses to replace or remove a function or collation:
// such a load could neither finish nor be undone, so it does not begin.
bool statement_running(sqlite3 *db)
{
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

void report(char **errmsg, const char *message)
{
    if (errmsg != nullptr)
        *errmsg = sqlite3_mprintf("%s", message);
}

// The bytes of the phrase that names all of SQLite's functions that rows
// replace: each name with "()", the longest separator between any two,
// and the terminator.
constexpr size_t longest_phrase()
{
    size_t n = 1;
    for (const char *name : host_functions)
        n += std::char_traits<char>::length(name) + std::char_traits<char>::length("()") +
             std::char_traits<char>::length(" and ");
    return n;
}

// The names of SQLite's functions that the undone rows had replaced, in
// the table's order: "like(), upper() and lower()" at the most.
struct hidden_names {
    const char *names[std::size(host_functions)] = {};
    int count = 0;
    char text[48] = "";
    static_assert(sizeof text >= longest_phrase());

    void add(const char *name)
    {
        for (int i = 0; i < count; i++)
            if (std::strcmp(names[i], name) == 0)
                return;
        if (count < int(std::size(names)))
            names[count++] = name;
    }
    const char *phrase()
    {
        text[0] = 0;
        for (int i = 0; i < count; i++) {
            std::strcat(text, i == 0 ? "" : i == count - 1 ? " and " : ", ");
            std::strcat(text, names[i]);
            std::strcat(text, "()");
        }
        return text;
    }
};

void report_refusal(char **errmsg, const registration &failed, int rc, hidden_names &hidden, int not_undone)
{
    if (errmsg == nullptr)
        return;
    const char *kind = failed.function != nullptr ? "function" : "collation";
    if (not_undone != 0) {
        *errmsg = sqlite3_mprintf("kytext: registering the %s \"%s\" failed (%s), and %d of the registrations "
                                  "before it could not be taken back: close this connection.",
                                  kind, failed.name, sqlite3_errstr(rc), not_undone);
    } else if (hidden.count != 0) {
        *errmsg = sqlite3_mprintf("kytext: registering the %s \"%s\" failed (%s). What kytext had registered "
                                  "before it is taken back, and SQLite's own %s %s unavailable on this connection "
                                  "until kytext loads: load it again once the cause is gone, or open a new "
                                  "connection.",
                                  kind, failed.name, sqlite3_errstr(rc), hidden.phrase(),
                                  hidden.count == 1 ? "stays" : "stay");
    } else {
        *errmsg = sqlite3_mprintf("kytext: registering the %s \"%s\" failed (%s), and nothing of kytext is in "
                                  "force on this connection: load it again once the cause is gone.",
                                  kind, failed.name, sqlite3_errstr(rc));
    }
}

int register_all(sqlite3 *db, char **errmsg, const sqlite3_api_routines *api)
{
    ky::sqlite::set_host_routines(api);
    if (statement_running(db)) {
        report(errmsg, "kytext cannot be loaded while a statement runs on this connection, as when it is loaded "
                       "through SELECT load_extension(...): SQLite does not let its own upper(), lower() and like() "
                       "be replaced then. Load kytext with sqlite3_load_extension() or the sqlite3 shell's .load, "
                       "with no statement running.");
        return SQLITE_BUSY;
    }
    for (size_t i = 0; i < sizeof registrations / sizeof registrations[0]; i++) {
        const int rc = apply(db, registrations[i], false);
        if (rc == SQLITE_OK)
            continue;
        hidden_names hidden;
        int not_undone = 0;
        for (size_t k = 0; k < i; k++)
            if (const char *name = replaced_host_function(registrations[k]))
                hidden.add(name);
        for (size_t k = i; k-- > 0;)
            not_undone += apply(db, registrations[k], true) != SQLITE_OK;
        report_refusal(errmsg, registrations[i], rc, hidden, not_undone);
        return rc;
    }
    return SQLITE_OK;
}

}  // namespace

// On failure *errmsg, unless errmsg is null, receives a message made with
// sqlite3_mprintf; on success it is left as it is.
extern "C" int sqlite3_kytext_init(sqlite3 *db, char **errmsg, const sqlite3_api_routines *api)
{
    return register_all(db, errmsg, api);
}

extern "C" int sqlite3_kysqlite_init(sqlite3 *db, char **errmsg, const sqlite3_api_routines *api)
{
    return register_all(db, errmsg, api);
}
