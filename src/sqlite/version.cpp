// ky_version() and ky_unicode_version(): the texts of the C functions, for
// an application to store beside what it indexed and compare after opening.
#include "version.hpp"

#include "kytext.h"

extern "C" void ky_sqlite3_version(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_text(ctx, ky_version(), -1, SQLITE_STATIC);
}

extern "C" void ky_sqlite3_unicode_version(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_text(ctx, ky_unicode_version(), -1, SQLITE_STATIC);
}
