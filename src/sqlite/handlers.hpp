// The SQL function handlers, one per function and text encoding.
#pragma once

#include "host.hpp"

extern "C" {
void ky_sqlite3_upper_utf8(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_upper_utf16le(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_upper_utf16be(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_upper_utf16he(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_lower_utf8(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_lower_utf16le(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_lower_utf16be(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_lower_utf16he(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_unaccent_utf8(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_unaccent_utf16le(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_unaccent_utf16be(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_unaccent_utf16he(sqlite3_context *, int, sqlite3_value **);
// Argument 0 is the pattern and argument 1 the text. With two arguments a pattern already kept on
// argument 0 is used at once; with an escape as the third, the kept pattern serves only if it was
// compiled with the same escape.
void ky_sqlite3_like_utf8(sqlite3_context *, int, sqlite3_value **);
// The UTF-16 forms are registered as "ky_like" alone: a call of "like" reaches the UTF-8 handler,
// its values converted by SQLite.
void ky_sqlite3_like_utf16le(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_like_utf16be(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_like_utf16he(sqlite3_context *, int, sqlite3_value **);
}
