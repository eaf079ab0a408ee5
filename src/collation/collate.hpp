// Comparison by collation weight, written once over readers and weighers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contraction.hpp"
#include "mappings/mapped_reader.hpp"
#include "weight.hpp"

namespace ky {

struct ducet_weigher {
    static constexpr bool may_contract = false;
    int32_t operator()(uint32_t cp, int32_t *) const { return ducet_weight(cp); }
};

// Reads both texts side by side while both hold codepoints; the first pair
// of codepoints whose weights differ decides, and its sign is returned
// with decided set. Equal codepoints are never weighed, and a 0 ends the
// run once its pair has been compared, unless the reader takes 0 for a
// character (zero_ends_text). Comparison and substring search both run
// this.
template <class Left, class Right, class Weigher>
int compare_run(Left &lhs, Right &rhs, const Weigher &weigh, bool &decided)
{
    decided = false;
    while (lhs.holds() && rhs.holds()) {
        // ASCII on both sides, in place, where the readers allow it and no
        // weight asks for more codepoints: the same steps, fewer of them.
        if constexpr (reads_utf8_in_place<Left>() && reads_utf8_in_place<Right>() && !Weigher::may_contract) {
            static_assert(!Left::zero_ends_text && !Right::zero_ends_text);
            bool more = true;
            while (!lhs.pends() && !rhs.pends() && *lhs.pos < 0x80 && *rhs.pos < 0x80) {
                const uint32_t u = Left::ascii(*lhs.pos++), v = Right::ascii(*rhs.pos++);
                if (u != v) {
                    const int32_t wu = weigh(u, nullptr), wv = weigh(v, nullptr);
                    if (wu != wv) {
                        decided = true;
                        return (wu > wv) - (wu < wv);
                    }
                }
                if (lhs.at_limit() || rhs.at_limit()) {
                    more = false;
                    break;
                }
            }
            if (!more)
                break;
        }
        uint32_t u = lhs.next();
        uint32_t v = rhs.next();
        if (u != v) {
            int32_t wu = weigh(u, nullptr);
            int32_t wv = weigh(v, nullptr);
            if constexpr (Weigher::may_contract) {
                if (wu < 0)
                    wu = contraction_weight(wu, lhs, weigh);
                if (wv < 0)
                    wv = contraction_weight(wv, rhs, weigh);
            }
            if (wu != wv) {
                decided = true;
                return (wu > wv) - (wu < wv);
            }
        }
        if ((Left::zero_ends_text && u == 0) || (Right::zero_ends_text && v == 0))
            break;
    }
    return 0;
}

// Returns -1, 0 or 1. Undecided, the text that still holds codepoints
// sorts after.
template <class Left, class Right, class Weigher>
int collate(Left &lhs, Right &rhs, const Weigher &weigh, ptrdiff_t *collated_left = nullptr,
            ptrdiff_t *collated_right = nullptr)
{
    bool decided;
    int result = compare_run(lhs, rhs, weigh, decided);
    if (!decided) {
        bool left = lhs.holds(), right = rhs.holds();
        result = left == right ? 0 : left ? 1 : -1;
    }
    if (collated_left)
        *collated_left = (lhs.pos - lhs.start) - decided;
    if (collated_right)
        *collated_right = (rhs.pos - rhs.start) - decided;
    return result;
}

}  // namespace ky
