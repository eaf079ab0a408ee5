// The SQL functions ky_sortkey(X) and ky_casesortkey(X).
#pragma once

#include "host.hpp"

extern "C" {
void ky_sqlite3_sortkey(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_casesortkey(sqlite3_context *, int, sqlite3_value **);
}
