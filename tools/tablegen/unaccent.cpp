// Accent stripping: a letter or symbol whose canonical decomposition is a
// base followed by combining marks maps to that base.
#include "mappings.hpp"

namespace tablegen {

string_mapping unaccent_mapping(const unicode_data &ud)
{
    // Bases that are letters of their own rather than accented forms.
    const uint32_t excluded[] = {0x01E2, 0x01E3, 0x01FC, 0x01FD, 0x03D3, 0x03D4, 0x1E9B};
    // Letters with a stroke have no decomposition but read as their base.
    const std::pair<uint32_t, uint32_t> strokes[] = {
        {0x00D8, 'O'}, {0x00F8, 'o'}, {0x0110, 'D'}, {0x0111, 'd'},
        {0x0126, 'H'}, {0x0127, 'h'}, {0x0141, 'L'}, {0x0142, 'l'},
    };
    string_mapping out;
    for (uint32_t cp = 1; cp <= 0xFFFF; cp++) {
        if (!table_key(cp))
            continue;
        std::vector<uint32_t> d = ud.full_decomposition(cp);
        if (d.size() < 2 || combining_mark_block(d[0]))
            continue;
        bool marks_only = true;
        for (size_t i = 1; i < d.size(); i++)
            marks_only = marks_only && combining_mark_block(d[i]);
        if (marks_only)
            out[cp] = {d[0]};
    }
    for (uint32_t cp : excluded)
        out.erase(cp);
    for (auto [cp, base] : strokes)
        out[cp] = {base};
    // A stroke letter as base is taken one level further, to its own base.
    for (auto &[cp, base] : out)
        for (auto [stroke, plain] : strokes)
            if (cp != stroke && (stroke == 0x00D8 || stroke == 0x00F8) && base[0] == stroke)
                base = {plain};
    return out;
}

}  // namespace tablegen
