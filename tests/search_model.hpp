// The brute-force model of search, for the differential tests and the
// search fuzzer: the text folded to an array of codepoints, each with the
// position at which its read began.
#pragma once

#include <optional>
#include <vector>

#include "test_text.hpp"

namespace kytest {

// Gives the slow, plain answer that the real searches are held to. A text is folded into an array
// up to its limit or its first 0; the forward search looks for the folded character in that array,
// and the backward and substring searches repeat it from hit to hit, folding afresh each time.
// Results are positions in the caller's text, or null.
struct folded_cp {
    uint32_t cp;
    const uint8_t *at;
};

inline std::vector<folded_cp> fold_array(const uint8_t *p, const uint8_t *limit, ky_decoder read, bool fold)
{
    std::vector<folded_cp> out;
    // The limit bounds where a character may begin, so the last read may run past it.
    while (reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(limit)) {
        uint32_t c = 0;
        const uint8_t *next = read(p, &c);
        if (c == 0)
            break;
        const uint8_t *f = fold ? ky_tofold(c) : nullptr;
        if (f == nullptr) {
            out.push_back({c, p});
        } else {
            bool first = true;
            for (char32_t x : decode_all(f, ky_utf8_read)) {
                // 'İ' at offset 0 in UTF-8 folds to i and U+0307: i is placed at 0, U+0307 at 2,
                // just after the character.
                out.push_back({uint32_t(x), first ? p : next});
                first = false;
            }
        }
        p = next;
    }
    return out;
}

inline std::u32string sought_of(uint32_t c, bool fold)
{
    const uint8_t *f = fold ? ky_tofold(c) : nullptr;
    return f ? decode_all(f, ky_utf8_read) : std::u32string(1, char32_t(c));
}

inline std::optional<size_t> first_index(const std::vector<folded_cp> &a, const std::u32string &seq)
{
    // Adding on the left keeps a sequence longer than the array from wrapping size_t.
    for (size_t i = 0; i + seq.size() <= a.size(); i++) {
        size_t k = 0;
        while (k < seq.size() && a[i + k].cp == uint32_t(seq[k]))
            k++;
        if (k == seq.size())
            return i;
    }
    return std::nullopt;
}

inline const uint8_t *model_forward(const uint8_t *p, const uint8_t *limit, ky_decoder read, uint32_t c, bool fold)
{
    std::vector<folded_cp> a = fold_array(p, limit, read, fold);
    auto i = first_index(a, sought_of(c, fold));
    return i ? a[*i].at : nullptr;
}

inline const uint8_t *model_backward(const uint8_t *p, const uint8_t *limit, ky_decoder read, uint32_t c, bool fold)
{
    const uint8_t *last = nullptr;
    while (reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(limit)) {
        const uint8_t *q = model_forward(p, limit, read, c, fold);
        if (!q)
            return last;
        last = q;
        if (reinterpret_cast<uintptr_t>(q) >= reinterpret_cast<uintptr_t>(limit))
            return q;
        uint32_t x = 0;
        // The next round starts at the following character, so the rest of this one's fold is
        // skipped: 's' in "ß" gives 0, not 2.
        p = read(q, &x);
        if (x == 0)
            return q;
    }
    return last;
}

inline const uint8_t *model_substring(const uint8_t *h, const uint8_t *hl, ky_decoder hr, const uint8_t *n,
                               const uint8_t *nl, ky_decoder nr, bool fold)
{
    std::vector<folded_cp> needle = fold_array(n, nl, nr, fold);
    if (needle.empty())
        return h;
    uint32_t first = 0;
    nr(n, &first);
    const uint8_t *from = h;
    while (const uint8_t *q = model_forward(from, hl, hr, first, fold)) {
        // Folding restarts at q, so a hit inside a fold cannot begin a match there.
        std::vector<folded_cp> rest = fold_array(q, hl, hr, fold);
        bool match = rest.size() >= needle.size();
        // The first codepoint was already found exactly; later ones may also match by equal
        // weight.
        for (size_t i = 0; match && i < needle.size(); i++)
            match = rest[i].cp == needle[i].cp || ky_ducet_weight(rest[i].cp, nullptr, nullptr) ==
                                                      ky_ducet_weight(needle[i].cp, nullptr, nullptr);
        if (match)
            return q;
        if (reinterpret_cast<uintptr_t>(q) >= reinterpret_cast<uintptr_t>(hl))
            return nullptr;
        uint32_t x = 0;
        from = hr(q, &x);
        if (x == 0)
            return nullptr;
    }
    return nullptr;
}

}  // namespace kytest
