// A plain normalizer to test the library's against: the whole text decoded
// into a vector, every codepoint replaced by its full decomposition, each
// run of non-starters ordered with std::stable_sort, then the textbook
// composition loop over the vector with the pairs in a std::map. It takes
// only per-codepoint facts from the table (class, full decomposition,
// exclusion); the conformance test checks those.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "encodings/sequence.hpp"
#include "kytext.h"
#include "mappings/normalize_segment.hpp"

namespace kytest {

// Text passes through decode, decompose and, for the composed forms, compose, then encode;
// normalize_bytes runs the whole chain. Hangul syllables are split and joined by arithmetic,
// everything else by the table's decompositions and the pairs derived from them. After
// construction nothing changes, so one instance serves every caller.
class normalize_model {
public:
    // The constructor walks the whole codepoint range, so the model is built once, at the first
    // call, and shared from then on.
    static const normalize_model &get()
    {
        static const normalize_model model;
        return model;
    }

    static uint8_t ccc(uint32_t cp) { return ky::normalization::combining_class(ky::normalization::value_of(cp)); }

    // Ordering waits until the whole text is expanded, because marks that come out of one
    // character can join a run with the marks that follow it.
    std::u32string decompose(std::u32string_view text, bool compatibility) const
    {
        std::u32string out;
        for (char32_t c : text)
            append_decomposition(uint32_t(c), compatibility, out);
        for (size_t i = 0; i < out.size();) {  // canonical ordering, run by run
            size_t j = i;
            // The run ends before the next codepoint of class 0, so no mark moves across a
            // starter. The stable sort keeps marks of equal class in their order, which carries
            // meaning; U+0301 (230) before U+0316 (220) is swapped.
            while (j < out.size() && ccc(uint32_t(out[j])) != 0)
                j++;
            std::stable_sort(out.begin() + long(i), out.begin() + long(j),
                             [](char32_t a, char32_t b) { return ccc(uint32_t(a)) < ccc(uint32_t(b)); });
            // An empty run means that i is on a starter, which has to be stepped over or the loop
            // would stand still.
            i = j == i ? i + 1 : j;
        }
        return out;
    }

    // Expects the output of decompose: the test for blocking relies on marks being in order of
    // class.
    std::u32string compose(std::u32string d) const
    {
        std::u32string out;
        // An index into out, -1 until the first starter; marks before it are copied as they are.
        long starter = -1;
        for (char32_t c : d) {
            const uint8_t cc = ccc(uint32_t(c));
            if (starter >= 0) {
                const bool adjacent = long(out.size()) == starter + 1;
                // Since the marks are ordered, looking at the last one kept is enough. A mark of
                // the same class blocks, and a starter (class 0) is blocked by any mark in
                // between. Directly after the starter nothing blocks, which lets a Hangul vowel,
                // itself of class 0, join its consonant.
                const bool blocked = !adjacent && ccc(uint32_t(out.back())) >= cc;
                if (!blocked) {
                    if (uint32_t p = composite(uint32_t(out[size_t(starter)]), uint32_t(c))) {
                        // The composite takes the starter's place and c is dropped, so the result
                        // can compose again: U+1100 U+1161 becomes U+AC00, and U+11A8 then makes
                        // it U+AC01.
                        out[size_t(starter)] = char32_t(p);
                        continue;
                    }
                }
            }
            if (cc == 0)
                starter = long(out.size());
            out.push_back(c);
        }
        return out;
    }

    // form: KY_NFC .. KY_NFKD.
    std::u32string normalize(std::u32string_view text, int form) const
    {
        const bool compatibility = form == KY_NFKC || form == KY_NFKD;
        std::u32string d = decompose(text, compatibility);
        return form == KY_NFC || form == KY_NFKC ? compose(d) : d;
    }

    // Each maximal ill-formed subpart as U+FFFD.
    static std::u32string decode(const std::string &text)
    {
        std::u32string out;
        const auto *p = reinterpret_cast<const uint8_t *>(text.data());
        for (size_t i = 0; i < text.size();) {
            ky::sequence s = ky::utf8_sequence_at(p + i, text.size() - i);
            out.push_back(char32_t(s.cp));
            // Relies on a length of at least one for every sequence, ill-formed ones included;
            // otherwise the loop would not advance.
            i += s.length;
        }
        return out;
    }

    static std::string encode(std::u32string_view cps)
    {
        std::string out;
        for (char32_t c : cps) {
            uint8_t b[4];
            // The writer returns the position after its last byte, so the difference is the number
            // of bytes written, at most the four that b holds.
            out.append(reinterpret_cast<char *>(b), size_t(ky_utf8_write(uint32_t(c), b) - b));
        }
        return out;
    }

    std::string normalize_bytes(const std::string &text, int form) const
    {
        return encode(normalize(decode(text), form));
    }

private:
    // t_base lies one before the first trailing consonant, U+11A8, so that a remainder of 0 can
    // mean that there is none.
    static constexpr uint32_t s_base = 0xAC00, l_base = 0x1100, v_base = 0x1161, t_base = 0x11A7;

    static bool hangul(uint32_t cp) { return cp >= s_base && cp < s_base + 11172; }

    static std::u32string table_decomposition(uint32_t cp, bool compatibility)
    {
        using namespace ky::normalization;
        std::u32string out;
        // The second argument is dropped because decompose looks up the classes itself when it
        // orders the marks.
        auto add = [&](uint32_t c, uint16_t) { out.push_back(char32_t(c)); };
        if (compatibility)
            ky::normalization::decompose<form::nfkd>(cp, value_of(cp), add);
        else
            ky::normalization::decompose<form::nfd>(cp, value_of(cp), add);
        return out;
    }

    static void append_decomposition(uint32_t cp, bool compatibility, std::u32string &out)
    {
        if (hangul(cp)) {
            // Each leading consonant spans 588 syllables, 21 vowels by 28 endings. U+AC01 gives s
            // = 1, so both quotients are 0 and the ending is 1: U+1100 U+1161 U+11A8.
            const uint32_t s = cp - s_base;
            out.push_back(char32_t(l_base + s / 588));
            out.push_back(char32_t(v_base + s % 588 / 28));
            if (s % 28)
                out.push_back(char32_t(t_base + s % 28));
            return;
        }
        out += table_decomposition(cp, compatibility);
    }

    // The pairs: a composite that is not excluded is its decomposition's
    // last codepoint composed with whatever decomposes to the rest.
    normalize_model()
    {
        using namespace ky::normalization;
        // Filled completely before any pair is formed, so that finding the composite for a rest
        // does not depend on the order of codepoints.
        std::map<std::u32string, uint32_t> by_decomposition;
        std::vector<uint32_t> composites;
        for (uint32_t cp = 0; cp < 0x110000; cp++) {
            const uint16_t v = value_of(cp);
            if (hangul(cp) || v < table::decompositions_start || quick_check<form::nfc>(v) == answer::no)
                continue;
            std::u32string d = table_decomposition(cp, false);
            // A decomposition to a single codepoint has no second half and forms no pair.
            if (d.size() < 2)
                continue;
            by_decomposition[d] = cp;
            composites.push_back(cp);
        }
        for (uint32_t cp : composites) {
            std::u32string d = table_decomposition(cp, false);
            std::u32string rest = d.substr(0, d.size() - 1);
            // A rest of one codepoint is the first half itself. A longer one needs a composite of
            // its own: U+01D5 decomposes to U+0055 U+0308 U+0304, and the rest U+0055 U+0308 leads
            // to U+00DC, giving the pair U+00DC, U+0304. Where there is none, 0 leaves the pair
            // out.
            uint32_t first = rest.size() == 1 ? uint32_t(rest[0]) : 0;
            if (auto it = by_decomposition.find(rest); rest.size() > 1 && it != by_decomposition.end())
                first = it->second;
            if (first != 0)
                pairs_[{first, uint32_t(d.back())}] = cp;
        }
    }

    // Returns 0 where the two do not compose; no composite is U+0000, so the value is free for
    // that.
    uint32_t composite(uint32_t first, uint32_t second) const
    {
        if (first >= l_base && first < l_base + 19 && second >= v_base && second < v_base + 21)
            return s_base + ((first - l_base) * 21 + (second - v_base)) * 28;
        // A syllable takes an ending if it has none yet, that is, if its index is a multiple of
        // 28. The comparison with t_base is strict because t_base itself is not an ending.
        if (hangul(first) && (first - s_base) % 28 == 0 && second > t_base && second < t_base + 28)
            return first + (second - t_base);
        auto it = pairs_.find({first, second});
        return it == pairs_.end() ? 0 : it->second;
    }

    // From first and second codepoint to their composite. Hangul is left out, as composite()
    // computes it.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> pairs_;
};

}  // namespace kytest
