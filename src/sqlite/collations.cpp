// Collation callbacks: the library's bounded comparison (as ky_utf8_coll
// and ky_utf8_casecoll) over the keys that the host hands over, in their
// encoding. Keys are bounded by their lengths and need not be
// zero-terminated or well-formed: each maximal ill-formed subpart reads as
// one U+FFFD, which never takes the ASCII or lead byte after it, a 0 is an
// ordinary character (as under BINARY, so no two different stored texts
// need compare equal for it), and nothing outside a key is read.
#include "collations.hpp"

#include "collation/bounded_coll.hpp"
#include "encodings.hpp"

namespace {

using namespace ky::sqlite;

template <class Enc, template <class> class Reader>
int collation(void *, int n1, const void *k1, int n2, const void *k2)
{
    return ky::bounded_coll<bounded_decoding<Enc>, Reader>(static_cast<const uint8_t *>(k1), n1 > 0 ? size_t(n1) : 0,
                                                           static_cast<const uint8_t *>(k2), n2 > 0 ? size_t(n2) : 0);
}

}  // namespace

#define KY_COLLATIONS(enc) \
    int ky_sqlite3_coll_##enc(void *u, int n1, const void *k1, int n2, const void *k2) \
    { \
        return collation<enc, ky::exact_reader>(u, n1, k1, n2, k2); \
    } \
    int ky_sqlite3_casecoll_##enc(void *u, int n1, const void *k1, int n2, const void *k2) \
    { \
        return collation<enc, ky::fold_reader>(u, n1, k1, n2, k2); \
    }

extern "C" {
KY_COLLATIONS(utf8)
KY_COLLATIONS(utf16le)
KY_COLLATIONS(utf16be)
KY_COLLATIONS(utf16he)
}
