// What each of the five tables maps, built from the Unicode data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "unicode_data.hpp"

namespace tablegen {

// Key codepoint to replacement codepoints, or to a collation weight.
using string_mapping = std::map<uint32_t, std::vector<uint32_t>>;
using weight_mapping = std::map<uint32_t, uint32_t>;

// Each kind of case mapping in two tables: the Basic Multilingual Plane's
// and the small one of the planes above it.
struct case_mappings {
    string_mapping upper, lower;
    string_mapping supplementary_upper, supplementary_lower;
    std::string special_casing_version;
};

// Full upper and lower case: SpecialCasing's unconditional entries, else the
// simple mappings of UnicodeData.
case_mappings read_case_mappings(const std::string &dir, const std::string &version, const unicode_data &ud);

// Full case folding: CaseFolding's entries of status C and F.
struct case_folding {
    string_mapping fold, supplementary_fold;
    std::string version_line;
};
case_folding read_case_folding(const std::string &dir, const std::string &version);

// Base characters of the accented letters and symbols.
string_mapping unaccent_mapping(const unicode_data &ud);

// Collation weights: DUCET entries numbered by their collation elements.
struct ducet_weights {
    weight_mapping weights;
    uint32_t numbers = 0;  // how many numbers were given out, contractions included
    std::string version_line;
};
ducet_weights read_ducet(const std::string &dir, const std::string &version, const unicode_data &ud);

// Keys are codepoints of the Basic Multilingual Plane outside the surrogates.
inline bool table_key(uint32_t cp) { return cp > 0 && cp <= 0xFFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Keys of the supplementary case table: the codepoints above that plane.
inline bool supplementary_key(uint32_t cp) { return cp > 0xFFFF && cp <= 0x10FFFF; }

// The combining-mark blocks that unaccent deletes.
inline bool combining_mark_block(uint32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF)
           || (cp >= 0x20D0 && cp <= 0x20FF);
}

}  // namespace tablegen
