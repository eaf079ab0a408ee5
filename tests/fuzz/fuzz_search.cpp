// Every search function against its engine and against the brute-force
// model over folded arrays.
#include "fuzz_input.hpp"
#include "search_model.hpp"

namespace {

// Whether a 0 codepoint lies within the bounded text.
bool holds_zero(const kytest::heap_text &t, const kytest::codec &c)
{
    // A 0 byte alone proves nothing, so the text is decoded: in UTF-16le the letter 'a' is 0x61
    // 0x00, which holds a 0 byte but no 0 codepoint.
    for (const uint8_t *p = t.data(); p < t.end();) {
        uint32_t cp = 0;
        p = c.read(p, &cp);
        if (cp == 0)
            return true;
    }
    return false;
}

}  // namespace

// The input picks an encoding for each side, a codepoint and two texts. Each search then runs four
// ways, exact or folded and unbounded or bounded, and must return the very pointer its engine
// returns: a match found at another place fails too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::input in{data, size};
    const kytest::codec &ch = in.codec(), &cn = in.codec();
    uint32_t c = uint32_t(in.byte()) << 8 | in.byte();
    kytest::bytes hay = in.piece(), needle = in.piece();
    // Both texts are kept twice: with a terminator for the unbounded functions, and without one
    // for the bounded, where the length alone marks the end.
    kytest::heap_text zh(fuzz::terminated(hay, ch)), nh(fuzz::aligned(hay, ch));
    kytest::heap_text zn(fuzz::terminated(needle, cn)), nn(fuzz::aligned(needle, cn));
    uint32_t hlen = uint32_t(nh.size()), nlen = uint32_t(nn.size());

    for (bool fold : {false, true}) {
        ky_mapped_read m = fold ? ky_casefold_mapped_read : ky_exact_mapped_read;
        ky_mapping map = fold ? ky_tofold : nullptr;
        for (bool bounded : {false, true}) {
            const kytest::heap_text &t = bounded ? nh : zh;
            // The same end in two forms: hlen is a byte count for the public functions, nh.end() a
            // pointer for the engines and models.
            const uint8_t *limit = bounded ? nh.end() : KY_NO_LIMIT;
            const uint8_t *first = fold ? (bounded ? ky_strcasenchr(t.data(), hlen, c, ch.read)
                                                   : ky_strcasechr(t.data(), c, ch.read))
                                        : (bounded ? ky_strnchr(t.data(), hlen, c, ch.read) : ky_strchr(t.data(), c, ch.read));
            const uint8_t *last = fold ? (bounded ? ky_strrcasenchr(t.data(), hlen, c, ch.read)
                                                  : ky_strrcasechr(t.data(), c, ch.read))
                                       : (bounded ? ky_strrnchr(t.data(), hlen, c, ch.read) : ky_strrchr(t.data(), c, ch.read));
            // m and map go together: a folded run needs both, an exact one has a null map. The
            // last ky_utf8_read decodes the UTF-8 that ky_tofold returns, so it stays the same
            // whatever ch is.
            fuzz::check(first == _ky_strchr(t.data(), limit, c, ch.read, m, map, ky_utf8_read), "strchr engine");
            fuzz::check(last == _ky_strrchr(t.data(), limit, c, ch.read, m, map, ky_utf8_read), "strrchr engine");
            fuzz::check(first == kytest::model_forward(t.data(), limit, ch.read, c, fold), "strchr model");
            fuzz::check(last == kytest::model_backward(t.data(), limit, ch.read, c, fold), "strrchr model");

            const kytest::heap_text &n = bounded ? nn : zn;
            const uint8_t *nlimit = bounded ? nn.end() : KY_NO_LIMIT;
            const uint8_t *found =
                fold ? (bounded ? ky_strcasenstr(t.data(), hlen, n.data(), nlen, ch.read, cn.read)
                                : ky_strcasestr(t.data(), n.data(), ch.read, cn.read))
                     : (bounded ? ky_strnstr(t.data(), hlen, n.data(), nlen, ch.read, cn.read)
                                : ky_strstr(t.data(), n.data(), ch.read, cn.read));
            // ch and cn may differ, so a needle can be sought in a text of another encoding; one m
            // for both sides keeps them folded alike.
            fuzz::check(found == _ky_strstr(t.data(), limit, n.data(), nlimit, ch.read, cn.read, m, m, map, ky_utf8_read,
                                            ky_ducet_weight, nullptr),
                        "strstr engine");
            // The model compares whole folded arrays; a needle with a 0
            // inside its bound counts bytes the arrays do not show.
            if (!bounded || !holds_zero(nn, cn))
                fuzz::check(found == kytest::model_substring(t.data(), limit, ch.read, n.data(), nlimit, cn.read, fold),
                            "strstr model");
        }
    }
    return 0;
}
