// The normalization table: combining classes, full decompositions, primary
// composites and the quick-check classes of the four forms, read from
// UnicodeData.txt, CompositionExclusions.txt and DerivedNormalizationProps.txt
// and laid out as one trie over codepoints and a pool of decompositions.
#pragma once

#include <string>

#include "unicode_data.hpp"

namespace tablegen {

// Reads the two property files, checks every quick-check value and
// exclusion they list against what the decompositions imply, writes
// normalize_table.hpp into dir and returns the figures to print.
std::string write_normalize_table(const std::string &data, const std::string &version, const unicode_data &ud,
                                  const std::string &dir);

}  // namespace tablegen
