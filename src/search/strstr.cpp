// Substring search over callbacks, and the exported exact and
// case-insensitive forms with the caller's decoders.
#include "substring.hpp"

namespace {

using ky::caller_decoding;

// make_haystack(at) and make_needle(at) give fresh readers of either text;
// map is applied to the needle's first codepoint for the scan.
template <class MakeHaystack, class MakeNeedle, class Map, class Rest, class Weigher>
const uint8_t *substring(const uint8_t *haystack, const uint8_t *haystack_limit, const uint8_t *needle,
                         const uint8_t *needle_limit, ky_decoder haystack_read, ky_decoder needle_read,
                         MakeHaystack make_haystack, MakeNeedle make_needle, Map map, Rest rest,
                         const Weigher &weigh)
{
    // An empty needle matches at the start of the haystack. This test comes before the first
    // decode, so nothing is read at the needle's limit.
    if (needle == needle_limit)
        return haystack;
    uint32_t first = 0;
    // Only the codepoint is wanted here, so the returned position is dropped. It is still
    // unmapped; form_sought maps it below.
    needle_read(needle, &first);
    // A needle that starts with codepoint 0 counts as empty too, even when its limit lies further
    // on.
    if (first == 0)
        return haystack;
    // The length is in bytes. With a limit it is the plain distance to it, whatever the bytes
    // hold; without one the needle has to be walked by its decoder.
    size_t needle_len = needle_limit == KY_NO_LIMIT ? size_t(ky_strbytelen(needle, needle_read))
                                                    : size_t(needle_limit - needle);
    // The first codepoint is mapped to match what the haystack readers yield: with folding, a
    // needle starting with 'A' (U+0041) is scanned for as 'a' (U+0061). The needle itself is
    // passed unmapped, since make_needle's readers map it as they go.
    return ky::find_substring(haystack, haystack_limit, needle, needle_len, ky::form_sought(first, map, rest),
                              make_haystack, make_needle, caller_decoding{haystack_read}, weigh);
}

// Each text keeps its own decoder and limit, so haystack and needle may be in different encodings;
// they are compared as codepoints.
template <template <class> class Reader>
const uint8_t *search(const uint8_t *haystack, const uint8_t *haystack_limit, const uint8_t *needle,
                      const uint8_t *needle_limit, ky_decoder haystack_read, ky_decoder needle_read)
{
    using text_reader = Reader<caller_decoding>;
    // Both factories capture the parameters by reference, so they must not outlive this call.
    auto make_haystack = [&](const uint8_t *at) {
        return text_reader(at, haystack_limit, caller_decoding{haystack_read});
    };
    auto make_needle = [&](const uint8_t *at) { return text_reader(at, needle_limit, caller_decoding{needle_read}); };
    // The rest of a replacement is decoded as UTF-8 whatever needle_read is, because the library's
    // own mappings produce UTF-8.
    return substring(haystack, haystack_limit, needle, needle_limit, haystack_read, needle_read, make_haystack,
                     make_needle, text_reader::mapping, ky::utf8_rest{}, ky::ducet_weigher{});
}

}  // namespace

extern "C" {

// mapping serves only the needle's first codepoint, so it has to agree with the mapped reads. If
// those fold and mapping is null, a needle starting with 'A' is scanned for as 'A' in text that
// yields 'a'. context goes to the weight callback alone.
const uint8_t *_ky_strstr(const uint8_t *haystack, const uint8_t *haystack_limit, const uint8_t *needle,
                          const uint8_t *needle_limit, ky_decoder haystack_read, ky_decoder needle_read,
                          ky_mapped_read haystack_mapped_read, ky_mapped_read needle_mapped_read,
                          ky_mapping mapping, ky_decoder mapping_read, ky_weight_callback weight, void *context)
{
    auto make_haystack = [&](const uint8_t *at) {
        return ky::callback_reader(at, haystack_limit, haystack_read, haystack_mapped_read);
    };
    auto make_needle = [&](const uint8_t *at) {
        return ky::callback_reader(at, needle_limit, needle_read, needle_mapped_read);
    };
    return substring(haystack, haystack_limit, needle, needle_limit, haystack_read, needle_read, make_haystack,
                     make_needle, mapping ? mapping : ky::no_mapping, ky::callback_rest{mapping_read},
                     ky::callback_weigher{weight, context});
}

const uint8_t *ky_strstr(const uint8_t *haystack, const uint8_t *needle, ky_decoder haystack_read,
                         ky_decoder needle_read)
{
    return search<ky::exact_reader>(haystack, KY_NO_LIMIT, needle, KY_NO_LIMIT, haystack_read, needle_read);
}

const uint8_t *ky_strnstr(const uint8_t *haystack, uint32_t haystack_len, const uint8_t *needle,
                          uint32_t needle_len, ky_decoder haystack_read, ky_decoder needle_read)
{
    return search<ky::exact_reader>(haystack, ky::bound_of(haystack, haystack_len), needle,
                                    ky::bound_of(needle, needle_len), haystack_read, needle_read);
}

const uint8_t *ky_strcasestr(const uint8_t *haystack, const uint8_t *needle, ky_decoder haystack_read,
                             ky_decoder needle_read)
{
    return search<ky::fold_reader>(haystack, KY_NO_LIMIT, needle, KY_NO_LIMIT, haystack_read, needle_read);
}

const uint8_t *ky_strcasenstr(const uint8_t *haystack, uint32_t haystack_len, const uint8_t *needle,
                              uint32_t needle_len, ky_decoder haystack_read, ky_decoder needle_read)
{
    return search<ky::fold_reader>(haystack, ky::bound_of(haystack, haystack_len), needle,
                                   ky::bound_of(needle, needle_len), haystack_read, needle_read);
}

}  // extern "C"
