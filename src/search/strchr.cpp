// Character search: the engines over callbacks, and the exported exact and
// case-insensitive forms, which run the same scans with the caller's
// decoder and the fold lookup in place.
#include "scan.hpp"

namespace {

using ky::caller_decoding;

// The first (or, Backward, the last) match of the sought sequence in the
// text that make_reader(position) reads from there.
template <bool Backward, class MakeReader, class Sought>
const uint8_t *find(const uint8_t *src, const uint8_t *limit, ky_decoder read, MakeReader make_reader,
                    const Sought &sought)
{
    // Only the backward search needs the factory and read: after a match it may decode the
    // character there, step past it and start a fresh reader. The forward search needs a single
    // reader.
    if constexpr (Backward) {
        return ky::backward_scan(src, limit, make_reader, caller_decoding{read}, sought);
    } else {
        auto text = make_reader(src);
        return ky::forward_scan(text, sought);
    }
}

// The reader's own mapping is applied to c, so the sought codepoints and the text are compared in
// the same form. With folding, U+00DF becomes "ss": first is 's', one more 's' is the rest, and
// both must follow each other in the folded text.
template <template <class> class Reader, bool Backward>
const uint8_t *search(const uint8_t *src, const uint8_t *limit, uint32_t c, ky_decoder read)
{
    using text_reader = Reader<caller_decoding>;
    // Every reader keeps the same limit, so a search restarted further on still ends where the
    // first would.
    auto make_reader = [&](const uint8_t *at) { return text_reader(at, limit, caller_decoding{read}); };
    return find<Backward>(src, limit, read, make_reader, ky::form_sought(c, text_reader::mapping, ky::utf8_rest{}));
}

// The replacement is decoded with mapping_read and the text with read, so the two may differ in
// encoding. With a null mapping, c is sought alone and mapping_read is never called.
template <bool Backward>
const uint8_t *engine(const uint8_t *src, const uint8_t *limit, uint32_t c, ky_decoder read,
                      ky_mapped_read mapped_read, ky_mapping mapping, ky_decoder mapping_read)
{
    auto make_reader = [&](const uint8_t *at) { return ky::callback_reader(at, limit, read, mapped_read); };
    return find<Backward>(src, limit, read, make_reader,
                          ky::form_sought(c, mapping ? mapping : ky::no_mapping, ky::callback_rest{mapping_read}));
}

}  // namespace

extern "C" {

const uint8_t *_ky_strchr(const uint8_t *src, const uint8_t *limit, uint32_t c, ky_decoder read,
                          ky_mapped_read mapped_read, ky_mapping mapping, ky_decoder mapping_read)
{
    return engine<false>(src, limit, c, read, mapped_read, mapping, mapping_read);
}

// Matches are found front to back and the latest is kept, so the text is scanned on past the last
// match.
const uint8_t *_ky_strrchr(const uint8_t *src, const uint8_t *limit, uint32_t c, ky_decoder read,
                           ky_mapped_read mapped_read, ky_mapping mapping, ky_decoder mapping_read)
{
    return engine<true>(src, limit, c, read, mapped_read, mapping, mapping_read);
}

const uint8_t *ky_strchr(const uint8_t *src, uint32_t c, ky_decoder read)
{
    return search<ky::exact_reader, false>(src, KY_NO_LIMIT, c, read);
}

const uint8_t *ky_strnchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read)
{
    return search<ky::exact_reader, false>(src, ky::bound_of(src, len), c, read);
}

const uint8_t *ky_strrchr(const uint8_t *src, uint32_t c, ky_decoder read)
{
    return search<ky::exact_reader, true>(src, KY_NO_LIMIT, c, read);
}

const uint8_t *ky_strrnchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read)
{
    return search<ky::exact_reader, true>(src, ky::bound_of(src, len), c, read);
}

const uint8_t *ky_strcasechr(const uint8_t *src, uint32_t c, ky_decoder read)
{
    return search<ky::fold_reader, false>(src, KY_NO_LIMIT, c, read);
}

const uint8_t *ky_strcasenchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read)
{
    return search<ky::fold_reader, false>(src, ky::bound_of(src, len), c, read);
}

// Matches may overlap. Seeking U+00DF (folded to "ss") in "sss" matches at offset 0, restarts at 1
// and matches again, then fails from 2, so offset 1 is returned.
const uint8_t *ky_strrcasechr(const uint8_t *src, uint32_t c, ky_decoder read)
{
    return search<ky::fold_reader, true>(src, KY_NO_LIMIT, c, read);
}

const uint8_t *ky_strrcasenchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read)
{
    return search<ky::fold_reader, true>(src, ky::bound_of(src, len), c, read);
}

}  // extern "C"
