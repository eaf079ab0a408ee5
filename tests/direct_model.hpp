// A plain model of how the direct interface reads bytes, for its tests: a
// sequence is well-formed when it is the encoder's output for a scalar
// value, and an ill-formed one reaches as far as its bytes are a prefix of
// some such output (the maximal subpart), found by trying completions.
// Nothing here uses the library's classification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_text.hpp"

namespace kytest {

struct model_char {
    uint32_t cp;  // U+FFFD for an ill-formed subpart
    size_t at, length;
    bool well_formed;
};

inline bool scalar(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Whether the k bytes at b are the UTF-8 encoder's output for a scalar.
inline bool utf8_encodes(const uint8_t *b, size_t k, uint32_t *cp)
{
    static const uint8_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t c = b[0] & lead_bits[k];
    for (size_t i = 1; i < k; i++)
        c = c << 6 | (b[i] & 0x3Fu);
    uint8_t out[4];
    if (!scalar(c) || size_t(ky_utf8_write(c, out) - out) != k || std::memcmp(out, b, k) != 0)
        return false;
    *cp = c;
    return true;
}

// Whether the j bytes at b begin some well-formed sequence longer than j.
inline bool utf8_prefix_of_some(const uint8_t *b, size_t j)
{
    if (j >= 4)
        return false;  // no sequence is longer than 4 bytes
    for (size_t k = j + 1; k <= 4; k++)
        for (uint32_t second = 0x80; second <= 0xBF; second++) {
            // The given bytes, then continuation bytes: the second byte
            // tried over its range, the rest as 0x80 (only the second byte
            // narrows which leads may follow).
            uint8_t t[4] = {0x80, 0x80, 0x80, 0x80};
            std::memcpy(t, b, j);
            if (j < 2)
                t[1] = uint8_t(second);
            uint32_t cp;
            if (utf8_encodes(t, k, &cp))
                return true;
            if (j >= 2)
                break;  // the second byte is given
        }
    return false;
}

// utf8_prefix_of_some, remembered for one and two bytes.
inline bool prefix_of_some(const uint8_t *b, size_t j)
{
    static const std::vector<bool> pairs = [] {
        std::vector<bool> v(0x10000);
        for (uint32_t x = 0; x < 0x10000; x++) {
            const uint8_t t[2] = {uint8_t(x >> 8), uint8_t(x)};
            v[x] = utf8_prefix_of_some(t, 2);
        }
        return v;
    }();
    static const std::vector<bool> leads = [] {
        std::vector<bool> v(0x100);
        for (uint32_t x = 0; x < 0x100; x++) {
            const uint8_t t[1] = {uint8_t(x)};
            v[x] = utf8_prefix_of_some(t, 1);
        }
        return v;
    }();
    return j == 1 ? leads[b[0]] : j == 2 ? pairs[uint32_t(b[0]) << 8 | b[1]] : utf8_prefix_of_some(b, j);
}

inline std::vector<model_char> model_utf8(const uint8_t *p, size_t len)
{
    std::vector<model_char> out;
    for (size_t i = 0; i < len;) {
        model_char c{0xFFFD, i, 1, false};
        for (size_t k = 1; k <= 4 && i + k <= len; k++)
            if (utf8_encodes(p + i, k, &c.cp)) {
                c.length = k, c.well_formed = true;
                break;
            }
        if (!c.well_formed) {
            c.cp = 0xFFFD;
            for (size_t j = 1; j < 4 && i + j < len + 1 && prefix_of_some(p + i, j); j++)
                c.length = j;
        }
        out.push_back(c);
        i += c.length;
    }
    return out;
}

inline std::vector<model_char> model_utf16(const uint8_t *p, size_t len, bool big_endian)
{
    auto unit = [&](size_t i) { return big_endian ? uint32_t(p[i]) << 8 | p[i + 1] : uint32_t(p[i + 1]) << 8 | p[i]; };
    std::vector<model_char> out;
    for (size_t i = 0; i < len;) {
        model_char c{0xFFFD, i, len - i < 2 ? len - i : 2, false};
        if (len - i >= 2) {
            uint32_t u = unit(i);
            if (u < 0xD800 || u > 0xDFFF) {
                c.cp = u, c.well_formed = true;
            } else if (u < 0xDC00 && len - i >= 4 && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
                c.cp = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                c.length = 4, c.well_formed = true;
            }
        }
        out.push_back(c);
        i += c.length;
    }
    return out;
}

inline std::u32string codepoints(const std::vector<model_char> &chars)
{
    std::u32string s;
    for (const auto &c : chars)
        s.push_back(char32_t(c.cp));
    return s;
}

// An output as the model makes it: its bytes, and where each of its whole
// characters (units) ends.
struct model_output {
    bytes data;
    std::vector<size_t> ends;

    void add(const uint8_t *b, size_t n)
    {
        data.insert(data.end(), b, b + n);
        ends.push_back(data.size());
    }
    void add(uint32_t cp, ky_encoder write)
    {
        uint8_t b[4];
        add(b, size_t(write(cp, b) - b));
    }
};

// The mappings' model: each character mapped alone by a per-codepoint
// function (ky_toupper...); ill-formed subparts as U+FFFD, or (keep) as
// their own bytes.
inline model_output model_map(const std::vector<model_char> &chars, const uint8_t *text,
                       const uint8_t *(*map)(uint32_t), ky_encoder write, bool keep = false)
{
    model_output out;
    for (const auto &c : chars) {
        if (!c.well_formed && keep) {
            out.add(text + c.at, c.length);
            continue;
        }
        const uint8_t *r = map(c.cp);
        if (r == nullptr) {
            out.add(c.cp, write);
            continue;
        }
        for (uint32_t x; (r = ky_utf8_read(r, &x)), x != 0;)
            out.add(x, write);
    }
    return out;
}

// Texts to run the models over: random bytes, which are mostly ill-formed;
// pieces of well-formed and ill-formed sequences (cut, overlong, surrogate,
// too large), zeros among them; and well-formed texts of a mixed alphabet.
inline bytes random_bytes(std::mt19937 &rng, size_t max_len)
{
    std::uniform_int_distribution<size_t> len(0, max_len);
    std::uniform_int_distribution<int> byte(0, 255);
    bytes b(len(rng));
    for (auto &x : b)
        x = uint8_t(byte(rng));
    return b;
}

inline bytes random_pieces(std::mt19937 &rng, size_t max_pieces)
{
    static const std::vector<bytes> pieces = {
        {'a'}, {'Z'}, {'s'}, {'S'}, {' '}, {0x00}, {0x7F}, {0xC3, 0xA4}, {0xC3, 0x9F}, {0xC3}, {0xE2, 0x82},
        {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98}, {0xF0, 0x9F}, {0xF0}, {0x80}, {0xBF},
        {0xC0, 0xAF}, {0xC1, 0xBF}, {0xE0, 0x80, 0xAF}, {0xE0, 0xA0, 0x80}, {0xED, 0xA0, 0x80}, {0xED, 0x9F, 0xBF},
        {0xF4, 0x90, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, {0xF5, 0x80}, {0xFF}, {0xFE}, {0xCE, 0xA3},
        {0xCF, 0x82}, {0xE1, 0xBA, 0x9E}, {0xEF, 0xAC, 0x81}, {0xC4, 0xB0}, {0xE2, 0x84, 0xAA}, {0xCC, 0x81},
        {0xEA, 0xB0, 0x80}, {0xEF, 0xBF, 0xBD}, {0xF0, 0x90, 0x90, 0x80},
    };
    std::uniform_int_distribution<size_t> count(0, max_pieces), pick(0, pieces.size() - 1);
    bytes b;
    for (size_t n = count(rng); n > 0; n--) {
        const bytes &p = pieces[pick(rng)];
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

inline constexpr std::u32string_view mixed_alphabet =
    U"aAbBzZsS \u00DF\u1E9E\u00E4\u00C4\u00E9e\u0301\u03A3\u03C3\u03C2\u03B1\u0391\u0390\u0430\u0410\u0416\u0436"
    U"\u0130i\u0131I\u212AkK\uFB00\uFB03f\u0149\u01C5;\u037E09\u0660\uAC00\uD7A3\u4E00\uFFFD\U0001F600"
    U"\U00010400\U00010428";

// The substring search as the direct interface does it, by brute force:
// the folded (or not) codepoints of the text, each with where its read
// began (after its character, for a fold's later codepoints); candidates
// where the needle's first codepoint's sequence occurs, compared from there
// by weight; the next try one character after the candidate.
struct model_cp {
    uint32_t cp;
    size_t at;  // where its read began: after its character, inside a fold
};

inline std::vector<model_cp> model_folded(const bytes &b, size_t from, bool folded)
{
    std::vector<model_cp> out;
    for (const auto &c : kytest::model_utf8(b.data() + from, b.size() - from)) {
        const uint8_t *f = folded ? ky_tofold(c.cp) : nullptr;
        if (f == nullptr) {
            out.push_back({c.cp, from + c.at});
            continue;
        }
        bool first = true;
        for (uint32_t x; (f = ky_utf8_read(f, &x)), x != 0; first = false)
            out.push_back({x, from + c.at + (first ? 0 : c.length)});
    }
    return out;
}

inline ptrdiff_t model_find(const bytes &h, const bytes &n, bool folded)
{
    if (n.empty())
        return 0;
    const auto needle = model_folded(n, 0, folded);
    std::vector<uint32_t> sought;
    for (const auto &c : model_folded(bytes(n.begin(), n.begin() + ptrdiff_t(kytest::model_utf8(n.data(), n.size())[0].length)), 0, folded))
        sought.push_back(c.cp);
    auto weight = [](uint32_t c) { return ky_ducet_weight(c, nullptr, nullptr); };
    for (size_t from = 0;;) {
        const auto a = model_folded(h, from, folded);
        size_t i = 0;
        for (; i + sought.size() <= a.size(); i++) {
            size_t k = 0;
            while (k < sought.size() && a[i + k].cp == sought[k])
                k++;
            if (k == sought.size())
                break;
        }
        if (i + sought.size() > a.size())
            return -1;
        const size_t q = a[i].at;
        const auto rest = model_folded(h, q, folded);
        bool match = rest.size() >= needle.size();
        for (size_t k = 0; match && k < needle.size(); k++)
            match = rest[k].cp == needle[k].cp || weight(rest[k].cp) == weight(needle[k].cp);
        if (match)
            return ptrdiff_t(q);
        if (q >= h.size())
            return -1;
        from = q + kytest::model_utf8(h.data() + q, h.size() - q)[0].length;
    }
}

}  // namespace kytest
