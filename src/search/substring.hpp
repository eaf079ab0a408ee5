// Substring search, written once over readers: candidates from the forward
// scan for the needle's first codepoint, each compared with the needle by
// collation weight.
#pragma once

#include <cstddef>
#include <cstdint>

#include "collation/collate.hpp"
#include "scan.hpp"

namespace ky {

// Compares the needle with the haystack from a candidate, as collation
// does: equal codepoints match, and differing ones whose weights are equal.
// True when the whole needle matched.
template <class Haystack, class Needle, class Weigher>
bool matches_at(Haystack haystack, Needle needle, size_t needle_len, const Weigher &weigh)
{
    bool mismatch;
    compare_run(haystack, needle, weigh, mismatch);
    // A mismatch against the needle's ending 0 still counts its bytes.
    size_t consumed = size_t(needle.pos - needle.start) - mismatch;
    return consumed >= needle_len && !needle.pends();
}

// The first match of a needle of needle_len bytes (not empty) whose sought
// first codepoint (through the mapping) is sought: make_haystack(at) and
// make_needle(at) give fresh readers of either text, step decodes one
// source character of the haystack, and skip is the scan's (no_skip: none).
template <class MakeHaystack, class MakeNeedle, class Sought, class Step, class Weigher, class Skip = no_skip>
const uint8_t *find_substring(const uint8_t *haystack, const uint8_t *haystack_limit, const uint8_t *needle,
                              size_t needle_len, const Sought &sought, MakeHaystack make_haystack,
                              MakeNeedle make_needle, const Step &step, const Weigher &weigh,
                              const Skip &skip = {})
{
    auto scan = make_haystack(haystack);
    for (;;) {
        const uint8_t *q = forward_scan(scan, sought, skip);
        if (q == nullptr)
            return nullptr;
        if (matches_at(make_haystack(q), make_needle(needle), needle_len, weigh))
            return q;
        // Tried only at candidates, left to right.
        if (stands_after(scan, q, sought))
            continue;
        const uint8_t *from = step_past(q, haystack_limit, step);
        if (from == nullptr)
            return nullptr;
        scan = make_haystack(from);
    }
}

}  // namespace ky
