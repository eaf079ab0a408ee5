// NormalizationTest.txt read once for the tests that check the library
// against it: each line's part, line number and five columns in UTF-8,
// and which column each column normalizes to in each form. Empty when the
// file is not there (it is not copied into the repository).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kytext.h"

namespace kytest {

struct conformance_line {
    int part;
    int number;
    std::string column[5];
};

inline std::vector<conformance_line> read_conformance_file(const std::string &path)
{
    std::vector<conformance_line> out;
    std::ifstream in(path);
    std::string line;
    int part = -1, number = 0;
    while (std::getline(in, line)) {
        number++;
        if (line.rfind("@Part", 0) == 0) {
            part = line[5] - '0';
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        conformance_line c{part, number, {}};
        std::istringstream fields(line);
        for (std::string &column : c.column) {
            std::string field;
            std::getline(fields, field, ';');
            std::istringstream cps(field);
            for (std::string hex; cps >> hex;) {
                uint8_t b[4];
                column.append(reinterpret_cast<char *>(b),
                              size_t(ky_utf8_write(uint32_t(std::stoul(hex, nullptr, 16)), b) - b));
            }
        }
        out.push_back(c);
    }
    return out;
}

inline const std::vector<conformance_line> &conformance()
{
    static const std::vector<conformance_line> lines =
        read_conformance_file(std::string(KYTEXT_UNICODE_DATA_DIR) + "/NormalizationTest.txt");
    return lines;
}

// Which column each column normalizes to, per form (0-based): c2 ==
// NFC(c1..c3), c4 == NFC(c4..c5), c3 == NFD(c1..c3), c5 == NFD(c4..c5),
// c4 == NFKC(c1..c5), c5 == NFKD(c1..c5).
constexpr int normalizes_to[4][5] = {{1, 1, 1, 3, 3}, {2, 2, 2, 4, 4}, {3, 3, 3, 3, 3}, {4, 4, 4, 4, 4}};

}  // namespace kytest
