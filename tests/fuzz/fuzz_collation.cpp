// The comparators on arbitrary texts: antisymmetry, agreement with the
// engine and its callbacks, and the case-insensitive forms equal to the
// exact ones on the case-folded texts.
#include "fuzz_input.hpp"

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
    return 0;
}
