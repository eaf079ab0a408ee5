// Collation callbacks: ky_strncoll and ky_strcasencoll over the keys that
// the host hands over. Keys are bounded by their lengths and need not be
// zero-terminated or well-formed: each maximal ill-formed subpart reads as
// one U+FFFD, which never takes the ASCII or lead byte after it, and
// nothing outside a key is read.
#include "collations.hpp"

#include "collation/collate.hpp"
#include "encodings.hpp"

namespace {

using namespace ky::sqlite;

template <class Enc, template <class> class Reader>
int collation(void *, int n1, const void *k1, int n2, const void *k2)
{
    auto *a = static_cast<const uint8_t *>(k1), *b = static_cast<const uint8_t *>(k2);
    Reader<bounded_decoding<Enc>> lhs(a, ky::bound_of(a, n1 > 0 ? size_t(n1) : 0), {});
    Reader<bounded_decoding<Enc>> rhs(b, ky::bound_of(b, n2 > 0 ? size_t(n2) : 0), {});
    return ky::collate(lhs, rhs, ky::ducet_weigher{});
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
