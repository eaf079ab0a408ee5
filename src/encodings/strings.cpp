// Whole-text operations: measuring, converting between encoded texts and
// codepoint arrays, re-encoding, and counting after a mapping. Every loop
// tests the bound before each codepoint and stops after a 0.
#include <cstddef>
#include <cstdint>

#include "kytext.h"
#include "mapped_count.hpp"
#include "text_bound.hpp"

namespace {

using ky::below;
using ky::bound_of;

// Decodes the codepoints that begin below limit, handing each to visit,
// and stops after a 0. Returns the position at which the 0 began, or the
// position reached at the bound.
template <class Visit>
inline const uint8_t *walk(const uint8_t *pos, const uint8_t *limit, ky_decoder read, Visit visit)
{
    // The decoder is not told the limit, so only the start of a codepoint is bounded: the position
    // returned may lie past limit when the last one straddles it.
    while (below(pos, limit)) {
        uint32_t cp = 0;
        const uint8_t *next = read(pos, &cp);
        // The visitor sees the 0 too, before the loop ends: the copying callers thereby store the
        // terminator, and the counting ones have to leave it out.
        visit(cp);
        if (cp == 0)
            break;
        // Reached only for a nonzero codepoint, so the position returned never includes the
        // terminator.
        pos = next;
    }
    return pos;
}

// Visits the elements of a codepoint array, at most count of them, and
// stops after a 0 element.
template <class Visit>
inline void walk_array(const uint32_t *cps, size_t count, Visit visit)
{
    // The index is tested before the element is read, so a count of 0 touches nothing and cps need
    // not end in a 0 when count covers it.
    for (size_t i = 0; i < count; i++) {
        visit(cps[i]);
        if (cps[i] == 0)
            break;
    }
}

int32_t count(const uint8_t *text, const uint8_t *limit, ky_decoder read)
{
    int32_t n = 0;
    // The comparison adds 0 for the terminator and 1 for everything else.
    walk(text, limit, read, [&](uint32_t cp) { n += cp != 0; });
    return n;
}

int32_t measure(const uint32_t *cps, size_t count, ky_encoder write)
{
    // Relies on the encoder returning, for a null destination, the length it would write as a
    // pointer value; the sum of these is the size in bytes, terminator excluded.
    uintptr_t bytes = 0;
    walk_array(cps, count, [&](uint32_t cp) {
        if (cp != 0)
            bytes += reinterpret_cast<uintptr_t>(write(cp, nullptr));
    });
    return static_cast<int32_t>(bytes);
}

// out needs an element for each codepoint, and one more for the 0 if the text has one below limit.
// When the bound comes first, no 0 is appended.
void read_into(const uint8_t *text, const uint8_t *limit, uint32_t *out, ky_decoder read)
{
    walk(text, limit, read, [&](uint32_t cp) { *out++ = cp; });
}

void write_from(const uint32_t *cps, size_t count, uint8_t *out, ky_encoder write)
{
    // Each call resumes where the encoder's last one ended; a 0 element is encoded as well, and a
    // count that runs out before one leaves the output unterminated.
    walk_array(cps, count, [&](uint32_t cp) { out = write(cp, out); });
}

// Re-encodes one codepoint at a time without an array in between. The caller must size out for the
// target encoding, as nothing here checks room.
void transform(const uint8_t *text, const uint8_t *limit, uint8_t *out, ky_decoder read,
               ky_encoder write)
{
    walk(text, limit, read, [&](uint32_t cp) { out = write(cp, out); });
}

int32_t count_mapped(const uint8_t *text, const uint8_t *limit, ky_decoder read, ky_mapping mapping,
                     ky_decoder mapping_read)
{
    return ky::count_mapped<int32_t>(text, limit, ky::decode_and_map(read, mapping), mapping_read);
}

// Here the mapping does the reading itself: it gets the position, the limit and the decoder, and
// returns where to go on, so one call may take in several codepoints. The lambda captures by
// reference, which is fine because it is used only during this call.
int32_t count_mapped(const uint8_t *text, const uint8_t *limit, ky_decoder read, ky_mapping_reader mapping,
                     ky_decoder mapping_read, void *context)
{
    auto read_map = [&](const uint8_t *pos, const uint8_t *lim, uint32_t *cp, const uint8_t **replacement) {
        return mapping(pos, lim, read, cp, replacement, context);
    };
    return ky::count_mapped<int32_t>(text, limit, read_map, mapping_read);
}

// No array index reaches this, so the walk ends only at a 0 element, which the array must then
// contain.
constexpr size_t no_count = SIZE_MAX;

}  // namespace

extern "C" {

int32_t ky_strlen(const uint8_t *text, ky_decoder read) { return count(text, KY_NO_LIMIT, read); }

int32_t ky_strnlen(const uint8_t *text, size_t len, ky_decoder read)
{
    return count(text, bound_of(text, len), read);
}

int32_t ky_strbytelen(const uint8_t *text, ky_decoder read)
{
    // The walk stops where the 0 begins, so the difference is the length in bytes without the
    // terminator.
    return static_cast<int32_t>(walk(text, KY_NO_LIMIT, read, [](uint32_t) {}) - text);
}

int32_t ky_bytelen(const uint32_t *cps, ky_encoder write) { return measure(cps, no_count, write); }

// count is in array elements, while the result is in encoded bytes.
int32_t ky_bytenlen(const uint32_t *cps, size_t count, ky_encoder write)
{
    return measure(cps, count, write);
}

int ky_readstr(const uint8_t *text, uint32_t *out, ky_decoder read)
{
    read_into(text, KY_NO_LIMIT, out, read);
    return 0;
}

int ky_readnstr(const uint8_t *text, size_t len, uint32_t *out, ky_decoder read)
{
    read_into(text, bound_of(text, len), out, read);
    return 0;
}

int ky_writestr(const uint32_t *cps, uint8_t *out, ky_encoder write)
{
    write_from(cps, no_count, out, write);
    return 0;
}

int ky_writenstr(const uint32_t *cps, size_t count, uint8_t *out, ky_encoder write)
{
    write_from(cps, count, out, write);
    return 0;
}

int ky_transformstr(const uint8_t *text, uint8_t *out, ky_decoder read, ky_encoder write)
{
    transform(text, KY_NO_LIMIT, out, read, write);
    return 0;
}

int ky_transformnstr(const uint8_t *text, size_t len, uint8_t *out, ky_decoder read,
                     ky_encoder write)
{
    transform(text, bound_of(text, len), out, read, write);
    return 0;
}

// Gives codepoints after the mapping, not bytes: one that maps to itself counts 1, an empty
// replacement 0, and a replacement of three codepoints 3.
int32_t ky_strtransformlen(const uint8_t *text, ky_decoder read, ky_mapping mapping,
                           ky_decoder mapping_read)
{
    return count_mapped(text, KY_NO_LIMIT, read, mapping, mapping_read);
}

int32_t ky_strtransformnlen(const uint8_t *text, size_t len, ky_decoder read,
                            ky_mapping mapping, ky_decoder mapping_read)
{
    return count_mapped(text, bound_of(text, len), read, mapping, mapping_read);
}

int32_t _ky_strtransformlen(const uint8_t *text, ky_decoder read, ky_mapping_reader mapping,
                            ky_decoder mapping_read, void *context)
{
    return count_mapped(text, KY_NO_LIMIT, read, mapping, mapping_read, context);
}

int32_t _ky_strtransformnlen(const uint8_t *text, size_t len, ky_decoder read,
                             ky_mapping_reader mapping, ky_decoder mapping_read, void *context)
{
    return count_mapped(text, bound_of(text, len), read, mapping, mapping_read, context);
}

}  // extern "C"
