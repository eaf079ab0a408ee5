// Upper case, lower case and case folding.
#include "mappings.hpp"
#include "ucd.hpp"

namespace tablegen {

namespace {

// Adds cp, when its mapping differs from cp itself, to the table of its
// plane: the Basic Multilingual Plane's, or the supplementary one.
void add(string_mapping &table, string_mapping &supplementary, uint32_t cp, std::vector<uint32_t> mapping)
{
    // A codepoint that maps to itself gets no entry. The row for U+00DF, for example, names itself
    // as lower case and 0053 0053 as upper case, so it enters the upper table alone.
    if (mapping.size() == 1 && mapping[0] == cp)
        return;
    if (table_key(cp))
        table[cp] = std::move(mapping);
    else if (supplementary_key(cp))
        supplementary[cp] = std::move(mapping);
}

}  // namespace

// Reads the special rows first and then merges them with the simple mappings, so ud must already
// be filled.
case_mappings read_case_mappings(const std::string &dir, const std::string &version, const unicode_data &ud)
{
    struct special {
        std::vector<uint32_t> lower, upper;
    };
    std::map<uint32_t, special> unconditional;
    case_mappings out;
    out.special_casing_version = read_lines(dir, "SpecialCasing.txt", version,
        [&](const source_line &where, std::string_view line) {
            auto f = fields(line);
            // code; lower; title; upper; [conditions;]
            if (f.size() < 5 || f.size() > 6 || (f.size() == 6 && !f[5].empty()))
                fail(where, "expected 4 or 5 fields ending in ';'");
            // With six fields the fifth holds the conditions; an empty one leaves the row
            // unconditional, like a row of five fields.
            if (f.size() == 6 && !f[4].empty())
                return;  // language- or context-dependent: not used
            uint32_t cp = hex(where, f[0]);
            // The title case field f[2] is passed over. A second unconditional row for the same
            // codepoint would replace the first.
            unconditional[cp] = {hex_sequence(where, f[1]), hex_sequence(where, f[3])};
        });
    for (uint32_t cp = 1; cp <= 0x10FFFF; cp++) {
        auto s = unconditional.find(cp);
        if (s != unconditional.end()) {
            add(out.upper, out.supplementary_upper, cp, s->second.upper);
            add(out.lower, out.supplementary_lower, cp, s->second.lower);
            // A special row settles both directions, even where add dropped one as an identity;
            // the simple mappings must not fill that gap.
            continue;
        }
        if (auto u = ud.simple_upper.find(cp); u != ud.simple_upper.end())
            add(out.upper, out.supplementary_upper, cp, {u->second});
        if (auto l = ud.simple_lower.find(cp); l != ud.simple_lower.end())
            add(out.lower, out.supplementary_lower, cp, {l->second});
    }
    return out;
}

// Keeps the full folding, in which one codepoint may become several.
case_folding read_case_folding(const std::string &dir, const std::string &version)
{
    case_folding out;
    out.version_line = read_lines(dir, "CaseFolding.txt", version, [&](const source_line &where, std::string_view line) {
        auto f = fields(line);
        // code; status; mapping;
        if (f.size() != 4 || f[1].size() != 1)
            fail(where, "expected \"code; status; mapping;\"");
        char status = f[1][0];
        if (status != 'C' && status != 'F' && status != 'S' && status != 'T')
            fail(where, "unknown status \"" + std::string(f[1]) + "\"");
        // S and T rows are alternatives for codepoints that may also have a C or F row, and add
        // overwrites. Taking T as well would turn the folding of U+0049 from 0069 into 0131.
        if (status == 'C' || status == 'F')
            add(out.fold, out.supplementary_fold, hex(where, f[0]), hex_sequence(where, f[2]));
    });
    return out;
}

}  // namespace tablegen
