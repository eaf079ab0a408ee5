// Writing a table as constant data in a C++ source file.
#pragma once

#include <string>
#include <vector>

#include "mappings.hpp"

namespace tablegen {

struct table_source {
    std::string file;                  // e.g. "upper_table.cpp"
    std::string symbol;                // e.g. "ky_upper_table"
    std::string description;           // one line for the header comment
    std::vector<std::string> inputs;   // the version lines of the input files
};

// Both return the figures printed by the generator.
std::string write_string_table(const std::string &dir, const table_source &t, const string_mapping &m);
std::string write_weight_table(const std::string &dir, const table_source &t, const weight_mapping &m);

}  // namespace tablegen
