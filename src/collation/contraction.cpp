/*
 * Runs the contraction step for C callers: their position and pending pointer are loaded into a
 * reader and written back where the step leaves it.
 */
#include "contraction.hpp"

#include "mappings/mapped_reader.hpp"

extern "C" int32_t ky_contraction_weight(int32_t initial, const uint8_t **src, const uint8_t *limit,
                                         ky_decoder read, ky_mapped_read mapped_read, const uint8_t **pending,
                                         ky_weight_callback weight, void *context)
{
    ky::callback_reader text(*src, limit, read, mapped_read);
    text.pending = *pending;
    // initial must be negative, since it becomes the state the callback first sees.
    int32_t result = ky::contraction_weight(initial, text, ky::callback_weigher{weight, context});
    *src = text.pos;
    *pending = text.pending;
    return result;
}
