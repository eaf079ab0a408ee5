// Reading the Unicode character database files: one line reader shared by
// every table, with field splitting, hex parsing and errors that name the
// file and line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tablegen {

// A line being read, for error messages.
struct source_line {
    std::string file;  // the file's name, without its directory
    int number = 0;
};

[[noreturn]] void fail(const source_line &where, const std::string &message);
[[noreturn]] void fail(const std::string &message);

// Reads the committed digests of the data files: lines "DIGEST  NAME" as
// sha256sum writes them. From then on read_lines reads a file only when its
// bytes carry the digest listed for its name, so that tables are never made
// from another version or an altered copy.
void use_digests(const std::string &list_file);

// Reads DIR/NAME, checks its digest, and passes each line that is not blank
// or a comment, stripped of its comment. The version line is returned: the first
// line must be "# NAME-VERSION.txt" for files that have one. For a file
// without such a line (UnicodeData.txt) pass an empty expected version.
std::string read_lines(const std::string &dir, const std::string &name, const std::string &version,
                       const std::function<void(const source_line &, std::string_view)> &each);

// Splits a line at ';' and trims the fields.
std::vector<std::string_view> fields(std::string_view line);

// Parses one hexadecimal codepoint, or a space-separated sequence of them.
uint32_t hex(const source_line &where, std::string_view text);
std::vector<uint32_t> hex_sequence(const source_line &where, std::string_view text);

}  // namespace tablegen
