// Collation weights from the Default Unicode Collation Element Table.
//
// Entries are ordered by their collation element arrays compared element by
// element (primary, secondary, tertiary; the variable flag ignored; a prefix
// first), and the distinct arrays are numbered from 1. One-codepoint entries
// keep their number as their weight; contractions only take numbers.
#include <algorithm>
#include <array>
#include <set>

#include "mappings.hpp"
#include "ucd.hpp"

namespace tablegen {

namespace {

using element = std::array<uint32_t, 3>;

// One line of the table; more than one codepoint in cps makes it a contraction.
struct entry {
    std::vector<uint32_t> cps;
    std::vector<element> elements;
};

// Marks, separators, controls and the symbol categories Sk and So are among those left out, so
// their codepoints get no number.
bool weighed_category(const std::string &gc)
{
    static const std::set<std::string> kept = {"Lu", "Ll", "Lt", "Lo", "Nd", "Nl", "No", "Pc",
                                               "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc"};
    return kept.count(gc) != 0;
}

// Turns "[.1C47.0020.0002][*0209.0020.0002]" into {0x1C47, 0x20, 2} and {0x209, 0x20, 2}. Fails on
// malformed text and on text without any element.
std::vector<element> parse_elements(const source_line &where, std::string_view text)
{
    std::vector<element> out;
    while (!text.empty()) {
        if (text[0] == ' ') {
            text.remove_prefix(1);
            continue;
        }
        size_t close = text.find(']');
        // The order matters: text[1] is read only once a closing bracket at index 2 or later
        // proves that it exists.
        if (text[0] != '[' || close == std::string_view::npos || close < 2 || (text[1] != '.' && text[1] != '*'))
            fail(where, "malformed collation element");
        std::string_view body = text.substr(2, close - 2);
        element e{};
        size_t n = 0;
        for (;;) {
            size_t dot = body.find('.');
            std::string_view w = body.substr(0, dot);
            // The test for n == 3 stops a fourth weight before it is stored behind the end of e.
            // Five hex digits are 20 bits, so v cannot overflow.
            if (n == 3 || w.empty() || w.size() > 5)
                fail(where, "malformed collation element");
            uint32_t v = 0;
            for (char c : w) {
                int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (d < 0)
                    fail(where, "malformed weight \"" + std::string(w) + "\"");
                v = v * 16 + uint32_t(d);
            }
            e[n++] = v;
            if (dot == std::string_view::npos)
                break;
            // A trailing dot leaves body empty, which the next round reports as malformed.
            body = body.substr(dot + 1);
        }
        if (n != 3)
            fail(where, "expected three weights in a collation element");
        out.push_back(e);
        text.remove_prefix(close + 1);
    }
    if (out.empty())
        fail(where, "an entry without collation elements");
    return out;
}

}  // namespace

// Works in two passes, because a number depends on the whole set of arrays: collect the entries,
// then sort, number and look up. Entries with equal arrays share a number.
ducet_weights read_ducet(const std::string &dir, const std::string &version, const unicode_data &ud)
{
    std::vector<entry> entries;
    ducet_weights out;
    out.version_line = read_lines(dir, "allkeys.txt", version, [&](const source_line &where, std::string_view line) {
        if (line[0] == '@')
            return;  // @version and @implicitweights
        auto f = fields(line);
        if (f.size() != 2)
            fail(where, "expected \"codepoints ; elements\"");
        entry e{hex_sequence(where, f[0]), parse_elements(where, f[1])};
        if (e.cps.empty())
            fail(where, "an entry without codepoints");
        // A contraction is judged by its first codepoint alone. The range check comes first and
        // keeps the index into ud.category within the Basic Multilingual Plane.
        if (e.cps[0] <= 0xFFFF && weighed_category(ud.category[e.cps[0]]))
            entries.push_back(std::move(e));
    });

    std::vector<std::vector<element>> arrays;
    for (const entry &e : entries)
        arrays.push_back(e.elements);
    std::sort(arrays.begin(), arrays.end());  // lexicographic; a prefix sorts first
    // Without this, equal arrays would use up several numbers: the sorted arrays A, A, B shrink to
    // A, B, numbered 1 and 2.
    arrays.erase(std::unique(arrays.begin(), arrays.end()), arrays.end());
    out.numbers = uint32_t(arrays.size());
    for (const entry &e : entries) {
        // Contractions are skipped only now, after their arrays took part in the numbering, so the
        // weights given out can have gaps.
        if (e.cps.size() != 1)
            continue;
        // The search finds an exact match, since each entry's array was put into the sorted list.
        // Adding 1 makes the first number 1, so no entry gets weight 0.
        uint32_t number = uint32_t(std::lower_bound(arrays.begin(), arrays.end(), e.elements) - arrays.begin()) + 1;
        out.weights[e.cps[0]] = number;
    }
    return out;
}

}  // namespace tablegen
