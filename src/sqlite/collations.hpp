// The collations "VE1200" and "VE1200_NOCASE".
#pragma once

extern "C" {
// The first argument is ignored, and each int is the byte length of the key after it: zero or less
// makes that key empty.
int ky_sqlite3_coll_utf8(void *, int, const void *, int, const void *);
int ky_sqlite3_coll_utf16le(void *, int, const void *, int, const void *);
int ky_sqlite3_coll_utf16be(void *, int, const void *, int, const void *);
int ky_sqlite3_coll_utf16he(void *, int, const void *, int, const void *);
// These read both keys through fold_reader, the four above through exact_reader.
int ky_sqlite3_casecoll_utf8(void *, int, const void *, int, const void *);
int ky_sqlite3_casecoll_utf16le(void *, int, const void *, int, const void *);
int ky_sqlite3_casecoll_utf16be(void *, int, const void *, int, const void *);
int ky_sqlite3_casecoll_utf16he(void *, int, const void *, int, const void *);
}
