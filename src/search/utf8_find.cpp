// The direct interface's substring search: find_substring over UTF-8 read
// in place (each ill-formed subpart a U+FFFD, a 0 a character), the scan
// passing over what cannot hold the needle's first codepoint.
#include "encodings/bounded_decoding.hpp"
#include "source_skip.hpp"
#include "substring.hpp"

namespace {

template <template <class> class Reader, bool Folded>
ptrdiff_t find(const uint8_t *haystack, size_t haystack_len, const uint8_t *needle, size_t needle_len)
{
    if (needle_len == 0)
        return 0;
    using decoding = ky::utf8_bounded_decoding;
    using text_reader = Reader<decoding>;
    const uint8_t *haystack_limit = haystack + haystack_len, *needle_limit = needle + needle_len;
    uint32_t first = 0;
    decoding{}(needle, needle_limit, &first);
    const auto sought = ky::form_sought(first, text_reader::mapping, ky::utf8_rest{});
    const ky::source_skip skip(ky::sources_of(sought.first, Folded));
    auto make_haystack = [&](const uint8_t *at) { return text_reader(at, haystack_limit, {}); };
    auto make_needle = [&](const uint8_t *at) { return text_reader(at, needle_limit, {}); };
    const uint8_t *q = ky::find_substring(haystack, haystack_limit, needle, needle_len, sought, make_haystack,
                                          make_needle, decoding{}, ky::ducet_weigher{}, skip);
    return q == nullptr ? -1 : q - haystack;
}

}  // namespace

extern "C" {

ptrdiff_t ky_utf8_find(const uint8_t *haystack, size_t haystack_len, const uint8_t *needle, size_t needle_len)
{
    return find<ky::exact_reader, false>(haystack, haystack_len, needle, needle_len);
}

ptrdiff_t ky_utf8_casefind(const uint8_t *haystack, size_t haystack_len, const uint8_t *needle, size_t needle_len)
{
    return find<ky::fold_reader, true>(haystack, haystack_len, needle, needle_len);
}

}  // extern "C"
