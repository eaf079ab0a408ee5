/*
 * Turns UnicodeData.txt into per-codepoint vectors and sparse maps, and expands canonical
 * decompositions from them. read_unicode_data picks the marks for the requested version, fills the
 * tables from a read_lines callback, and tests the marks once the file is read. The digest list
 * must be loaded beforehand, since read_lines checks the file against it. The callback handles
 * lines in file order, because range_first carries the start of a range from its First line to its
 * Last line.
 */
#include "unicode_data.hpp"

#include "ucd.hpp"

namespace tablegen {

namespace {

// UnicodeData.txt carries no version line, so its version is told by its
// contents: a character first assigned in that version is present, and one
// first assigned in the next version is not.
struct version_marks {
    const char *version;
    uint32_t first_assigned, assigned_next;
};
constexpr version_marks marks[] = {{"12.0.0", 0x1FA70, 0x32FF}};

uint8_t combining_class(const source_line &where, std::string_view text)
{
    unsigned v = 0;
    for (char c : text) {
        // Refusing another digit once v exceeds 25 caps v at 259, so long input cannot overflow;
        // the check after the loop rejects 256 to 259 and empty text.
        if (c < '0' || c > '9' || v > 25)
            fail(where, "malformed combining class \"" + std::string(text) + "\"");
        v = v * 10 + unsigned(c - '0');
    }
    if (text.empty() || v > 255)
        fail(where, "malformed combining class \"" + std::string(text) + "\"");
    return uint8_t(v);
}

}  // namespace

std::vector<uint32_t> unicode_data::full_decomposition(uint32_t cp) const
{
    auto it = decomposition.find(cp);
    if (it == decomposition.end())
        return {cp};
    std::vector<uint32_t> out;
    // Mapped codepoints may decompose again: U+1EA4 maps to 00C2 0301, and 00C2 to 0041 0302,
    // giving 0041 0302 0301. The recursion relies on the map having no cycles, and the parts keep
    // their order without sorting by combining class.
    for (uint32_t c : it->second) {
        std::vector<uint32_t> d = full_decomposition(c);
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

unicode_data read_unicode_data(const std::string &dir, const std::string &version)
{
    const version_marks *mark = nullptr;
    for (const auto &m : marks)
        if (version == m.version)
            mark = &m;
    if (mark == nullptr)
        fail("no way to recognise UnicodeData.txt of Unicode " + version);

    unicode_data ud;
    // 0x110000 entries make every value that hex accepts, up to 0x10FFFF, a valid index.
    ud.category.assign(0x110000, "Cn");
    ud.combining_class.assign(0x110000, 0);
    uint32_t range_first = UINT32_MAX;
    std::vector<bool> assigned(0x110000);
    read_lines(dir, "UnicodeData.txt", "", [&](const source_line &where, std::string_view line) {
        auto f = fields(line);
        if (f.size() != 15)
            fail(where, "expected 15 fields, found " + std::to_string(f.size()));
        uint32_t cp = hex(where, f[0]);
        std::string name(f[1]), gc(f[2]);
        if (gc.size() != 2)
            fail(where, "malformed general category \"" + gc + "\"");
        // A First line only records where the range starts; the values are taken from its Last
        // line.
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
            range_first = cp;
            return;
        }
        uint32_t first = cp;
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0) {
            if (range_first == UINT32_MAX || range_first > cp)
                fail(where, "a range's Last line without its First line");
            first = range_first;
            range_first = UINT32_MAX;
        }
        // Outside a range first equals cp and the loop runs once. Only the category and the
        // assigned flag are spread over a range; the fields below are stored for cp alone.
        for (uint32_t c = first; c <= cp; c++) {
            ud.category[c] = gc;
            assigned[c] = true;
        }
        // "0041 0300" is canonical, while "<compat> 0020 0308" goes to compatibility as {0x20,
        // 0x308} with its tag dropped.
        if (!f[5].empty() && f[5][0] != '<')
            ud.decomposition[cp] = hex_sequence(where, f[5]);
        else if (!f[5].empty() && f[5].find('>') != std::string_view::npos)
            ud.compatibility[cp] = hex_sequence(where, f[5].substr(f[5].find('>') + 1));
        else if (!f[5].empty())
            fail(where, "a decomposition tag without its '>'");
        ud.combining_class[cp] = combining_class(where, f[3]);
        if (!f[12].empty())
            ud.simple_upper[cp] = hex(where, f[12]);
        if (!f[13].empty())
            ud.simple_lower[cp] = hex(where, f[13]);
    });
    // For 12.0.0, U+1FA70 must be assigned and U+32FF must not be.
    if (!assigned[mark->first_assigned] || assigned[mark->assigned_next])
        fail(source_line{"UnicodeData.txt", 0}, "not the Unicode " + version + " file");
    ud.version_line = "UnicodeData.txt of Unicode " + version;
    return ud;
}

}  // namespace tablegen
