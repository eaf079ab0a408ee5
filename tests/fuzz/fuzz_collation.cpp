// The comparators on arbitrary texts: antisymmetry, agreement with the
// engine and its callbacks, and the case-insensitive forms equal to the
// exact ones on the case-folded texts; the SQL collations of all four
// encodings on arbitrary keys, equal to the direct comparators on the
// keys' UTF-8 forms (each ill-formed subpart a U+FFFD).
#include <bit>

#include "fuzz_input.hpp"
#include "sqlite/collations.hpp"

namespace {

// Texts of codepoints as 32-bit units, read by a decoder of the test's own.
const uint8_t *read32(const uint8_t *p, uint32_t *cp)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    if (cp)
        *cp = v;
    return p + 4;
}

// The case folds of a zero-terminated text, as 32-bit units with a 0.
kytest::bytes folded32(const uint8_t *text, ky_decoder read)
{
    std::u32string cps;
    for (;;) {
        uint32_t c = 0;
        text = read(text, &c);
        if (c == 0)
            break;
        const uint8_t *f = ky_tofold(c);
        cps += f ? kytest::decode_all(f, ky_utf8_read) : std::u32string(1, char32_t(c));
    }
    cps.push_back(0);
    kytest::bytes out(cps.size() * 4);
    std::memcpy(out.data(), cps.data(), out.size());
    return out;
}

using sql_collation = int (*)(void *, int, const void *, int, const void *);
using transcoder = size_t (*)(uint8_t *, size_t, const uint8_t *, size_t);

kytest::bytes transcoded(transcoder fn, const kytest::bytes &text)
{
    kytest::heap_text t(text);
    kytest::bytes out(fn(nullptr, 0, t.data(), t.size()));
    fn(out.data(), out.size(), t.data(), t.size());
    return out;
}

int sql(sql_collation coll, const kytest::bytes &a, const kytest::bytes &b)
{
    kytest::heap_text x(a), y(b);
    return coll(nullptr, int(x.size()), x.data(), int(y.size()), y.data());
}

// The SQL collations on keys a and b, as the direct comparators on their
// UTF-8 forms, in both orders; UTF-8 keys as they are, UTF-16 ones both
// as transcoded from UTF-8 and as the bytes given.
void check_sql(const kytest::bytes &a, const kytest::bytes &b)
{
    const bool big = std::endian::native == std::endian::big;
    struct {
        sql_collation coll, casecoll;
        transcoder to_utf8, from_utf8;
    } encodings[] = {
        {ky_sqlite3_coll_utf8, ky_sqlite3_casecoll_utf8, nullptr, nullptr},
        {ky_sqlite3_coll_utf16le, ky_sqlite3_casecoll_utf16le, ky_utf16le_to_utf8, ky_utf8_to_utf16le},
        {ky_sqlite3_coll_utf16be, ky_sqlite3_casecoll_utf16be, ky_utf16be_to_utf8, ky_utf8_to_utf16be},
        {ky_sqlite3_coll_utf16he, ky_sqlite3_casecoll_utf16he, big ? ky_utf16be_to_utf8 : ky_utf16le_to_utf8,
         big ? ky_utf8_to_utf16be : ky_utf8_to_utf16le},
    };
    auto direct = [](const kytest::bytes &x, const kytest::bytes &y, bool folded) {
        kytest::heap_text hx(x), hy(y);
        return (folded ? ky_utf8_casecoll : ky_utf8_coll)(hx.data(), hx.size(), hy.data(), hy.size());
    };
    for (const auto &e : encodings)
        for (bool folded : {false, true}) {
            const sql_collation coll = folded ? e.casecoll : e.coll;
            const int c = direct(a, b, folded);
            if (e.to_utf8 == nullptr) {
                fuzz::check(sql(coll, a, b) == c, "the SQL collation is the direct comparator (UTF-8)");
                fuzz::check(sql(coll, b, a) == -c, "the SQL collation is antisymmetric (UTF-8)");
                continue;
            }
            const kytest::bytes a16 = transcoded(e.from_utf8, a), b16 = transcoded(e.from_utf8, b);
            fuzz::check(sql(coll, a16, b16) == c, "the SQL collation is the direct comparator (UTF-16)");
            fuzz::check(sql(coll, b16, a16) == -c, "the SQL collation is antisymmetric (UTF-16)");
            const int raw = direct(transcoded(e.to_utf8, a), transcoded(e.to_utf8, b), folded);
            fuzz::check(sql(coll, a, b) == raw, "the SQL collation reads any UTF-16 key as its transcoding");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::input in{data, size};
    const kytest::codec &ca = in.codec(), &cb = in.codec();
    kytest::bytes a = in.piece(), b = in.piece();
    kytest::heap_text za(fuzz::terminated(a, ca)), zb(fuzz::terminated(b, cb));
    kytest::heap_text na(fuzz::aligned(a, ca)), nb(fuzz::aligned(b, cb));

    int exact = ky_strcoll(za.data(), zb.data(), ca.read, cb.read);
    int fold = ky_strcasecoll(za.data(), zb.data(), ca.read, cb.read);
    int exact_n = ky_strncoll(na.data(), na.size(), nb.data(), nb.size(), ca.read, cb.read);
    int fold_n = ky_strcasencoll(na.data(), na.size(), nb.data(), nb.size(), ca.read, cb.read);
    fuzz::check(exact == -ky_strcoll(zb.data(), za.data(), cb.read, ca.read), "ky_strcoll antisymmetric");
    fuzz::check(fold == -ky_strcasecoll(zb.data(), za.data(), cb.read, ca.read), "ky_strcasecoll antisymmetric");
    fuzz::check(exact_n == -ky_strncoll(nb.data(), nb.size(), na.data(), na.size(), cb.read, ca.read), "ky_strncoll");
    fuzz::check(fold_n == -ky_strcasencoll(nb.data(), nb.size(), na.data(), na.size(), cb.read, ca.read), "casencoll");

    auto engine = [&](const kytest::heap_text &x, const kytest::heap_text &y, bool bounded, ky_mapped_read m) {
        return _ky_strcoll(x.data(), bounded ? x.end() : KY_NO_LIMIT, y.data(), bounded ? y.end() : KY_NO_LIMIT,
                           ca.read, cb.read, m, m, ky_ducet_weight, nullptr, nullptr, nullptr);
    };
    fuzz::check(exact == engine(za, zb, false, ky_exact_mapped_read), "ky_strcoll is the engine");
    fuzz::check(fold == engine(za, zb, false, ky_casefold_mapped_read), "ky_strcasecoll is the engine");
    fuzz::check(exact_n == engine(na, nb, true, ky_exact_mapped_read), "ky_strncoll is the engine");
    fuzz::check(fold_n == engine(na, nb, true, ky_casefold_mapped_read), "ky_strcasencoll is the engine");

    kytest::heap_text fa(folded32(za.data(), ca.read)), fb(folded32(zb.data(), cb.read));
    fuzz::check(fold == ky_strcoll(fa.data(), fb.data(), read32, read32), "case-insensitive is exact on the folds");

    check_sql(a, b);
    return 0;
}
