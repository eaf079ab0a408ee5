// The SQL functions ky_version() and ky_unicode_version().
#pragma once

#include "host.hpp"

extern "C" {
void ky_sqlite3_version(sqlite3_context *, int, sqlite3_value **);
void ky_sqlite3_unicode_version(sqlite3_context *, int, sqlite3_value **);
}
