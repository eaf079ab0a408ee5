// The SQL functions normalize(X[, F]) and is_normalized(X[, F]), one
// handler per text encoding.
#pragma once

#include "host.hpp"

extern "C" {
// Needs at least one argument, since X is read without a look at the count; F is read only when
// the count is two or more.
void ky_sqlite3_normalize_utf8(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_normalize_utf16le(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_normalize_utf16be(sqlite3_context *, int, sqlite3_value **);
// The host's byte order picks the big- or little-endian routine at compile time.
void ky_sqlite3_normalize_utf16he(sqlite3_context *, int, sqlite3_value **);
// The result is an integer, so no result buffer or length limit comes into play.
void ky_sqlite3_is_normalized_utf8(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_is_normalized_utf16le(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_is_normalized_utf16be(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_is_normalized_utf16he(sqlite3_context *, int, sqlite3_value **);
}
