// The SQLite host, reached only through the routine table that the entry
// point stores: the library links to no SQLite symbol.
#pragma once

#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT3
