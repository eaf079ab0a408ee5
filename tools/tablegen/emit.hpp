// Writing a table as constant data in a C++ source file.
#pragma once

#include <cstdint>
#include <ostream>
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

// Each returns the figures printed by the generator.
std::string write_string_table(const std::string &dir, const table_source &t, const string_mapping &m);
std::string write_weight_table(const std::string &dir, const table_source &t, const weight_mapping &m);

// Mappings above the Basic Multilingual Plane, few enough to be kept as
// sorted keys: one table a kind, all in the header t.file (no exported
// symbol).
struct named_mapping {
    std::string kind;  // "upper": the table supplementary_upper_table
    const string_mapping *mapping;
};
std::string write_supplementary_tables(const std::string &dir, const table_source &t,
                                       const std::vector<named_mapping> &kinds);
// For tables of their own layout: the header comment, a file written
// whole, and an array as a constant data member.
std::string generated_header(const table_source &t, const std::string &figures);
void write_generated_file(const std::string &dir, const std::string &name, const std::string &text);
void write_array(std::ostream &os, const char *type, const char *name, const std::vector<uint8_t> &v);
void write_array(std::ostream &os, const char *type, const char *name, const std::vector<uint16_t> &v);

}  // namespace tablegen
