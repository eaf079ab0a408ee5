// The SQLite host, reached only through the routine table that the entry
// point stores: the library links to no SQLite symbol.
//
// The extension header's routine macros read the table through the name
// sqlite3_api. Here that name is the library's one global, held atomically:
// connections may load the extension on several threads at once, each
// entry point storing the table while handlers run on other connections.
#pragma once

#include <sqlite3ext.h>

#include <atomic>

namespace ky::sqlite {

// Every host hands over the same table; a handler only needs to see it
// whole once its registration is done.
inline std::atomic<const sqlite3_api_routines *> host_api{nullptr};

inline const sqlite3_api_routines *host_routines() { return host_api.load(std::memory_order_acquire); }
inline void set_host_routines(const sqlite3_api_routines *api) { host_api.store(api, std::memory_order_release); }

}  // namespace ky::sqlite

#define sqlite3_api (::ky::sqlite::host_routines())
