// The contraction step: a weight callback that answers with a negative
// weight asks for the next codepoints before it gives an element's weight,
// and says afterwards how many of them belong to the element.
#pragma once

#include <cstdint>

#include "kytext.h"

namespace ky {

// A weight callback of the caller's, with its context.
struct callback_weigher {
    ky_weight_callback weight;
    void *context;
    static constexpr bool may_contract = true;
    int32_t operator()(uint32_t cp, int32_t *state) const { return weight(cp, state, context); }
};

// Runs the step on the reader, just after the element's first codepoint,
// whose weight was initial (negative). Leaves the reader where the next
// element begins and returns the element's weight.
template <class Reader, class Weigher>
int32_t contraction_weight(int32_t initial, Reader &text, const Weigher &weigh)
{
    const auto entry = text.save();
    int32_t state = initial;
    if (text.at_limit())
        return weigh(0, &state);
    uint32_t k = 1;  // codepoints given to the callback for this element
    for (;;) {
        const auto before_last = text.save();
        uint32_t cp = text.next();
        k++;
        int32_t weight = weigh(cp, &state);
        if (weight < 0) {
            state = weight;
            if (cp == 0) {
                // Nothing is read after a 0, whatever the callback asks.
                text.restore(entry);
                return weight;
            }
            if (text.at_limit()) {
                text.restore(entry);
                return weigh(0, &state);
            }
            continue;
        }
        if (state == 1) {
            text.restore(before_last);
        } else if (state >= 2) {
            // Keep the first k - state codepoints read after the first one.
            text.restore(entry);
            for (int64_t keep = int64_t(k) - state; keep > 0; keep--)
                text.next();
        }
        // A state of 0 keeps everything read; so does a negative one, which
        // must not make the step read anything again.
        return weight;
    }
}

}  // namespace ky

extern "C" int32_t ky_contraction_weight(int32_t initial, const uint8_t **src, const uint8_t *limit,
                                         ky_decoder read, ky_mapped_read mapped_read, const uint8_t **pending,
                                         ky_weight_callback weight, void *context);
