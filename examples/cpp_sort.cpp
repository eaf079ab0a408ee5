// kytext from C++: sorting a std::vector<std::string> by the collation.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <kytext.h>

namespace {

const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// Strings may hold zero bytes: compare them bounded by their sizes.
bool collates_before(const std::string &a, const std::string &b)
{
    return ky_strncoll(bytes(a), a.size(), bytes(b), b.size(), ky_utf8_read, ky_utf8_read) < 0;
}

bool collates_before_ignoring_case(const std::string &a, const std::string &b)
{
    return ky_strcasencoll(bytes(a), a.size(), bytes(b), b.size(), ky_utf8_read, ky_utf8_read) < 0;
}

}  // namespace

int main()
{
    std::vector<std::string> words = {"zebra", "Äpfel", "apfel", "Apfel", "ábaco", "Zürich", "Straße", "STRASSE"};
    std::sort(words.begin(), words.end(), collates_before);
    for (const auto &w : words)
        std::cout << w << ' ';
    std::cout << '\n';
    std::stable_sort(words.begin(), words.end(), collates_before_ignoring_case);
    for (const auto &w : words)
        std::cout << w << ' ';
    std::cout << '\n';
}
