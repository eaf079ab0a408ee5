// The parts of UnicodeData.txt that the tables need.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tablegen {

struct unicode_data {
    std::vector<std::string> category;                          // per codepoint; "Cn" where unassigned
    std::map<uint32_t, std::vector<uint32_t>> decomposition;    // canonical ones only
    std::map<uint32_t, uint32_t> simple_upper, simple_lower;
    std::vector<uint8_t> combining_class;                       // per codepoint
    std::map<uint32_t, std::vector<uint32_t>> compatibility;    // the tagged ("<...>") decompositions
    std::string version_line;                                   // for the generated files' headers

    // The full canonical decomposition of cp (cp itself when it has none).
    std::vector<uint32_t> full_decomposition(uint32_t cp) const;
};

unicode_data read_unicode_data(const std::string &dir, const std::string &version);

}  // namespace tablegen
