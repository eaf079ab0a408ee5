// The normalization table (UAX #15, Unicode 12.0).
//
// Every codepoint has a 16-bit value, read through a trie:
//   0                     nothing to do in any form: class 0, no
//                         decomposition, composes with nothing before it;
//   1 to 255              a combining mark of that class, without
//                         decomposition, that composes with nothing before it;
//   seconds_start and up  a character that composes with one before it
//                         (quick check "maybe" in NFC and NFKC): an index
//                         into the seconds' classes and composite lists, the
//                         last index standing for the Hangul vowels and
//                         trailing consonants;
//   decompositions_start and up: decompositions_start plus the offset of its
//                         full decompositions in the pool (UTF-16 units).
// The pool is laid out in groups of one kind and shape (canonical and
// compatibility lengths); the kinds come in the order compatibility only,
// canonical that composes back but not under compatibility, canonical that
// composes back, canonical that is excluded from composition, so that each
// form's quick check is a comparison or two of the value. Hangul syllables
// are one value, decomposed and composed by arithmetic.
#include "normalize.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "emit.hpp"
#include "ucd.hpp"

namespace tablegen {

namespace {

// One past the last codepoint, U+10FFFF. Arrays with an entry for each codepoint have this length
// and full scans stop before it.
constexpr uint32_t codepoints = 0x110000;

// Unicode 12.0, section 3.12.
constexpr uint32_t s_base = 0xAC00, v_base = 0x1161, t_base = 0x11A7;
// 19 * 21 * 28 = 11172 syllables, U+AC00 to U+D7A3. The 28 counts the syllable without a trailing
// consonant, so there are only 27 trailing consonants.
constexpr uint32_t l_count = 19, v_count = 21, t_count = 28, s_count = l_count * v_count * t_count;

bool hangul_syllable(uint32_t cp) { return cp >= s_base && cp < s_base + s_count; }
// Vowels are U+1161 to U+1175, trailing consonants U+11A8 to U+11C2. The second test excludes
// t_base itself, because offset 0 from it means "no trailing consonant".
bool hangul_second(uint32_t cp)
{
    return (cp >= v_base && cp < v_base + v_count) || (cp > t_base && cp < t_base + t_count);
}

// The forms in the order of their numbers in kytext.h.
enum form { nfc, nfd, nfkc, nfkd, forms };
// Indexed by form, so the order must follow the enum. read_properties appends "_QC" to get the
// property name in the data file.
const char *const form_names[forms] = {"NFC", "NFD", "NFKC", "NFKD"};

using sequences = std::map<uint32_t, std::vector<uint32_t>>;

// What DerivedNormalizationProps.txt states. Apart from the version line it never reaches the
// generated table; check_properties compares it with what the model derives.
struct properties {
    std::set<uint32_t> full_exclusion;
    std::map<uint32_t, char> quick_check[forms];  // 'N' or 'M'; absent: 'Y'
    std::string version_line;
};

// "U+0340".
std::string u_plus(uint32_t cp)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(cp));
    return text;
}

// Both ends are inclusive, and a single codepoint gives a range of one. "0340..0341" has its dots
// at 4, so the ends are read from offsets 0 and 6.
std::pair<uint32_t, uint32_t> range(const source_line &where, std::string_view text)
{
    size_t dots = text.find("..");
    if (dots == std::string_view::npos)
        return {hex(where, text), hex(where, text)};
    uint32_t first = hex(where, text.substr(0, dots)), last = hex(where, text.substr(dots + 2));
    if (last < first)
        fail(where, "a range that ends before it begins");
    return {first, last};
}

// Collects the four quick-check properties and the full exclusions. Lines of other properties need
// only a valid first field and are then passed over.
properties read_properties(const std::string &dir, const std::string &version)
{
    properties p;
    auto each = [&](const source_line &where, std::string_view line) {
        auto f = fields(line);
        if (f.size() < 2)
            fail(where, "expected \"codepoints ; property\"");
        auto [first, last] = range(where, f[0]);
        for (int k = 0; k < forms; k++) {
            if (f[1] != std::string(form_names[k]) + "_QC")
                continue;
            if (f.size() != 3 || (f[2] != "N" && f[2] != "M"))
                fail(where, "expected a quick-check value N or M");
            // The test above leaves only "N" or "M", so the first character is the whole value.
            for (uint32_t c = first; c <= last; c++)
                p.quick_check[k][c] = f[2][0];
        }
        if (f[1] == "Full_Composition_Exclusion") {
            if (f.size() != 2)
                fail(where, "expected \"codepoints ; Full_Composition_Exclusion\"");
            for (uint32_t c = first; c <= last; c++)
                p.full_exclusion.insert(c);
        }
    };
    p.version_line = read_lines(dir, "DerivedNormalizationProps.txt", version, each);
    return p;
}

// Returns the listed codepoints with ranges expanded, and hands the file's version line back
// through the last parameter.
std::set<uint32_t> read_exclusions(const std::string &dir, const std::string &version, std::string &version_line)
{
    std::set<uint32_t> out;
    version_line = read_lines(dir, "CompositionExclusions.txt", version,
                              [&](const source_line &where, std::string_view line) {
                                  auto f = fields(line);
                                  if (f.size() != 1)
                                      fail(where, "expected one codepoint or range a line");
                                  auto [first, last] = range(where, f[0]);
                                  for (uint32_t c = first; c <= last; c++)
                                      out.insert(c);
                              });
    return out;
}

// Appends the full decomposition of cp by following mappings until a codepoint has none. A
// canonical mapping is taken in both modes, a compatibility mapping only when asked for. U+1E69
// maps to 1E63 0307 and U+1E63 to 0073 0323, so the result is 0073 0323 0307. The marks may still
// be out of order: order_canonically must run afterwards.
void append_full(const unicode_data &ud, uint32_t cp, bool compatibility, std::vector<uint32_t> &out)
{
    const std::vector<uint32_t> *d = nullptr;
    if (auto c = ud.decomposition.find(cp); c != ud.decomposition.end())
        d = &c->second;
    else if (auto k = ud.compatibility.find(cp); compatibility && k != ud.compatibility.end())
        d = &k->second;
    if (d == nullptr) {
        out.push_back(cp);
        return;
    }
    for (uint32_t c : *d)
        append_full(ud, c, compatibility, out);
}

// Each run of non-starters in the order of their classes (a stable sort),
// so that a decomposition is written as it is when a starter follows it.
void order_canonically(const std::vector<uint8_t> &ccc, std::vector<uint32_t> &d)
{
    for (size_t i = 0; i < d.size();) {
        size_t j = i;
        while (j < d.size() && ccc[d[j]] != 0)
            j++;
        // Marks of equal class must keep their order, since swapping them would change the text's
        // meaning; hence the stable sort. Classes 0, 230, 220 become 0, 220, 230.
        std::stable_sort(d.begin() + long(i), d.begin() + long(j),
                         [&](uint32_t a, uint32_t b) { return ccc[a] < ccc[b]; });
        // An empty run means d[i] is a starter, which is stepped over; otherwise the scan goes on
        // at the end of the sorted run.
        i = j == i ? i + 1 : j;
    }
}

// What the table is made of: the data files read and checked against each
// other.
struct model {
    std::vector<uint8_t> ccc;
    sequences canonical, compatible;  // full decompositions that change the codepoint; no Hangul
    // Keyed by first and second codepoint. Iteration by ascending first codepoint is what
    // lay_out_composition depends on.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> composites;  // primary composites; no Hangul
    // excluded holds codepoints whose canonical decomposition never composes back; seconds holds
    // the second codepoints of the remaining pairs.
    std::set<uint32_t> excluded, seconds;
    std::vector<std::string> inputs;

    bool starter(uint32_t cp) const { return ccc[cp] == 0; }
    // Whether the compatibility decomposition is not the canonical one.
    bool compatibility_differs(uint32_t cp) const
    {
        auto k = compatible.find(cp);
        auto c = canonical.find(cp);
        // True for a codepoint with only a compatibility decomposition, and for one whose
        // canonical decomposition expands further under compatibility.
        return k != compatible.end() && (c == canonical.end() || c->second != k->second);
    }
    char quick_check(int f, uint32_t cp) const;
};

// Derives the quick-check value from the decompositions alone. The decomposed forms know only 'N'
// and 'Y'. In the composed forms 'N' is decided before 'M', and a Hangul syllable is 'Y' there
// although it changes in the decomposed forms.
char model::quick_check(int f, uint32_t cp) const
{
    const bool compatibility = f == nfkc || f == nfkd;
    const bool changes = hangul_syllable(cp) || canonical.count(cp) || (compatibility && compatible.count(cp));
    if (f == nfd || f == nfkd)
        return changes ? 'N' : 'Y';
    if (excluded.count(cp) || (compatibility && compatibility_differs(cp)))
        return 'N';
    return seconds.count(cp) || hangul_second(cp) ? 'M' : 'Y';
}

// Sorts the canonical mappings into composites and exclusions. It works on the single-step
// mappings, not the full ones, because composition joins two codepoints at a time: U+1E69 is
// entered as the pair 1E63, 0307. m.ccc must be filled before the call, as starter() reads it.
void derive_composition(const unicode_data &ud, const std::set<uint32_t> &exclusions, model &m)
{
    for (const auto &[cp, d] : ud.decomposition) {
        if (d.empty() || d.size() > 2)
            fail("UnicodeData.txt: " + u_plus(cp) + " has a canonical decomposition of " +
                 std::to_string(d.size()) + " codepoints");
        // Three reasons not to compose back: the codepoint is listed, it maps to a single
        // codepoint, or its mapping begins with a non-starter.
        if (exclusions.count(cp) || d.size() == 1 || !m.starter(d[0]))
            m.excluded.insert(cp);
        else
            m.composites[{d[0], d[1]}] = cp;
    }
    // Taken from the surviving composites only, so a codepoint that is second in nothing but
    // excluded pairs does not become a "maybe".
    for (const auto &[pair, composite] : m.composites)
        m.seconds.insert(pair.second);
}

// Every quick-check value and exclusion of DerivedNormalizationProps.txt
// follows from UnicodeData.txt and CompositionExclusions.txt.
void check_properties(const model &m, const properties &p)
{
    // Compared as whole sets, so an entry missing on either side is caught.
    if (m.excluded != p.full_exclusion)
        fail("DerivedNormalizationProps.txt: Full_Composition_Exclusion is not the exclusions, singletons and "
             "non-starter decompositions");
    for (int f = 0; f < forms; f++)
        for (uint32_t cp = 0; cp < codepoints; cp++) {
            // A codepoint the file does not list counts as 'Y' and is still compared, which also
            // catches a decomposition the file knows nothing of.
            auto it = p.quick_check[f].find(cp);
            char listed = it == p.quick_check[f].end() ? 'Y' : it->second;
            if (listed != m.quick_check(f, cp))
                fail("DerivedNormalizationProps.txt: " + std::string(form_names[f]) + "_QC of " + u_plus(cp) +
                     " is " + listed + ", the decompositions make it " + m.quick_check(f, cp));
        }
}

// The facts the library's algorithm relies on.
void check_shapes(const model &m)
{
    for (const sequences *s : {&m.canonical, &m.compatible})
        for (const auto &[cp, d] : *s) {
            // A full decomposition either begins with a starter or contains none at all.
            bool any_starter = std::any_of(d.begin(), d.end(), [&](uint32_t c) { return m.starter(c); });
            if (any_starter && !m.starter(d[0]))
                fail(u_plus(cp) + ": a decomposition with a starter after its first codepoint");
            // A codepoint has one 16-bit value, which is either an index into the seconds or a
            // pool position. One that needed both would lose its index when lay_out_pool writes
            // the position.
            if (m.seconds.count(cp) || hangul_second(cp))
                fail(u_plus(cp) + ": a character that composes with one before it decomposes");
            // The value of a decomposing codepoint has no room for its combining class. This check
            // confines decomposing marks to the last kind, so the other three kinds hold only
            // starters.
            if (!m.starter(cp) && !m.excluded.count(cp))
                fail(u_plus(cp) + ": a combining mark that decomposes and composes back");
        }
    // The lookup in compatible finds an entry for each of these: both decompositions start from
    // the same canonical mapping, so what changes canonically changes under compatibility too.
    for (const auto &[cp, d] : m.canonical)
        if (!m.excluded.count(cp) &&
            (m.seconds.count(d[0]) || !m.starter(d[0]) || d.size() < 2 || !m.starter(m.compatible.at(cp)[0])))
            fail(u_plus(cp) + ": composes back but a decomposition does not begin with a starter");
    // The pair arrays keep only the low 16 bits of the first codepoint and the composite, and the
    // plane is taken from the second. A pair across planes could not be restored.
    for (const auto &[pair, composite] : m.composites)
        if (pair.first >> 16 != pair.second >> 16 || composite >> 16 != pair.second >> 16)
            fail(u_plus(composite) + ": a composite outside the plane of its second codepoint");
}

// Builds the model, then checks it. The classes come first because composition and ordering read
// them, and the checks come last because they read both decomposition maps.
model read_model(const std::string &dir, const std::string &version, const unicode_data &ud)
{
    model m;
    m.ccc = ud.combining_class;
    std::string exclusions_version;
    std::set<uint32_t> exclusions = read_exclusions(dir, version, exclusions_version);
    properties p = read_properties(dir, version);
    derive_composition(ud, exclusions, m);
    for (uint32_t cp = 0; cp < codepoints; cp++) {
        std::vector<uint32_t> d, k;
        append_full(ud, cp, false, d);
        append_full(ud, cp, true, k);
        order_canonically(m.ccc, d);
        order_canonically(m.ccc, k);
        // append_full gives back the codepoint itself when it has no mapping, so comparing with
        // {cp} keeps just those that change.
        if (d != std::vector<uint32_t>{cp})
            m.canonical[cp] = d;
        if (k != std::vector<uint32_t>{cp})
            m.compatible[cp] = k;
    }
    check_properties(m, p);
    check_shapes(m);
    m.inputs = {ud.version_line, exclusions_version, p.version_line};
    return m;
}

// ---- Layout ------------------------------------------------------------

enum kind { compatibility_only, canonical_unlike_compatibility, canonical_composing, canonical_excluded };

// Vectors of units compared unit by unit, never with the standard
// comparison: on big-endian targets GCC 12's library turns that into a
// memcmp of the wrong length (as its -Wstringop-overread there says), and
// maps keyed by such vectors then find the wrong blocks.
int compare_units(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
struct units_less {
    bool operator()(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b) const
    {
        return compare_units(a, b) < 0;
    }
};

struct record {
    int kind;
    std::vector<uint16_t> canonical, compatibility;  // UTF-16 units; compatibility empty: as canonical
    auto shape() const { return std::make_tuple(kind, canonical.size(), compatibility.size()); }
    bool operator<(const record &o) const
    {
        if (kind != o.kind)
            return kind < o.kind;
        if (const int c = compare_units(canonical, o.canonical); c != 0)
            return c < 0;
        return compare_units(compatibility, o.compatibility) < 0;
    }
};

std::vector<uint16_t> utf16(const std::vector<uint32_t> &cps)
{
    std::vector<uint16_t> out;
    for (uint32_t c : cps) {
        if (c < 0x10000) {
            out.push_back(uint16_t(c));
        } else {
            // The shift binds tighter than the "or". For U+1D157 the high unit is D800 | (D157 >>
            // 10) = D834. The low unit is DC00 | 157 = DD57; it needs no subtraction, as 0x10000
            // leaves the low ten bits alone.
            out.push_back(uint16_t(0xD800 | (c - 0x10000) >> 10));
            out.push_back(uint16_t(0xDC00 | (c & 0x3FF)));
        }
    }
    return out;
}

// The record of a codepoint with a decomposition; the Hangul syllables'
// stand-in is the one canonical record without units of either kind (one
// unit of 0 keeps its value apart from the next record's).
record record_of(const model &m, uint32_t cp)
{
    if (hangul_syllable(cp))
        return {canonical_composing, {}, {}};
    auto c = m.canonical.find(cp);
    auto k = m.compatible.find(cp);
    // Callers must pass a Hangul syllable or a codepoint found in one of the two maps; without a
    // canonical entry the compatibility entry is used unchecked.
    if (c == m.canonical.end())
        return {compatibility_only, {}, utf16(k->second)};
    const bool differs = m.compatibility_differs(cp);
    // Exclusion is tested first, so an excluded codepoint goes to the last kind even if its
    // compatibility decomposition differs. The differing units are still stored with it.
    int kind = m.excluded.count(cp) ? canonical_excluded
               : differs            ? canonical_unlike_compatibility
                                    : canonical_composing;
    return {kind, utf16(c->second), differs ? utf16(k->second) : std::vector<uint16_t>{}};
}

// The table before it is packed into a trie. The members ending in _start are boundaries in the
// space of the 16-bit values, except group_start, which holds offsets into the pool.
struct layout {
    std::vector<uint16_t> values;  // per codepoint
    std::vector<uint32_t> seconds;
    std::vector<uint16_t> pool;
    std::vector<uint16_t> group_start;  // and the pool's end
    // Parallel to group_start without its final entry: the two lengths, in units, shared by every
    // record of the group.
    std::vector<uint8_t> group_canonical, group_compatibility;
    // Combining classes fit a byte, so the first value free for the seconds is 256.
    uint16_t seconds_start = 256, hangul_second = 0, decompositions_start = 0, canonical_start = 0,
             hangul_syllable = 0, nfkc_yes_start = 0, excluded_start = 0;
    size_t records = 0;
};

// Appends the records, ordered by kind and shape, to the pool, a group for
// each shape, noting each record's offset; returns where each kind begins
// (a kind without records where the next does).
std::array<uint32_t, canonical_excluded + 1> place_records(const std::vector<const record *> &order, layout &l,
                                                          std::map<record, uint32_t> &offsets)
{
    std::array<uint32_t, canonical_excluded + 1> kind_start{};
    int next_kind = 0;
    for (size_t i = 0; i < order.size(); i++) {
        const record &r = *order[i];
        if (i == 0 || r.shape() != order[i - 1]->shape()) {
            // Also fills in kinds that were skipped. If only kinds 0 and 2 have records, the first
            // record of kind 2 sets the start of both 1 and 2 to the same offset.
            for (; next_kind <= r.kind; next_kind++)
                kind_start[size_t(next_kind)] = uint32_t(l.pool.size());
            l.group_start.push_back(uint16_t(l.pool.size()));
            l.group_canonical.push_back(uint8_t(r.canonical.size()));
            l.group_compatibility.push_back(uint8_t(r.compatibility.size()));
        }
        offsets[r] = uint32_t(l.pool.size());
        // Canonical units first, so the compatibility units begin at the record's offset plus the
        // group's canonical length.
        l.pool.insert(l.pool.end(), r.canonical.begin(), r.canonical.end());
        l.pool.insert(l.pool.end(), r.compatibility.begin(), r.compatibility.end());
        // Without this unit the Hangul record would take no room and share its offset, and so its
        // value, with the record after it.
        if (r.canonical.empty() && r.compatibility.empty())
            l.pool.push_back(0);
    }
    // Kinds after the last one that has records are empty and begin at the pool's end.
    for (; next_kind <= canonical_excluded; next_kind++)
        kind_start[size_t(next_kind)] = uint32_t(l.pool.size());
    return kind_start;
}

void lay_out_pool(const model &m, layout &l)
{
    std::map<record, uint32_t> offsets;
    for (uint32_t cp = 0; cp < codepoints; cp++)
        if (hangul_syllable(cp) || m.canonical.count(cp) || m.compatible.count(cp))
            offsets[record_of(m, cp)] = 0;
    l.records = offsets.size();
    std::vector<const record *> order;
    // The pointers refer to the map's own keys. They stay valid while place_records fills in the
    // offsets, since that only assigns to entries already there.
    for (auto &[r, offset] : offsets)
        order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const record *a, const record *b) { return a->shape() < b->shape(); });
    const auto kind_start = place_records(order, l, offsets);
    // The end marker lets the last group's extent be read like the others, as the distance to the
    // next start.
    l.group_start.push_back(uint16_t(l.pool.size()));
    l.decompositions_start = uint16_t(l.seconds_start + l.seconds.size());
    // The highest value is decompositions_start plus the pool size minus 1, so a sum of exactly
    // 0x10000 still fits.
    if (l.decompositions_start + l.pool.size() > 0x10000)
        fail("normalize table: the pool outgrows 16-bit values");
    l.canonical_start = uint16_t(l.decompositions_start + kind_start[canonical_unlike_compatibility]);
    l.nfkc_yes_start = uint16_t(l.decompositions_start + kind_start[canonical_composing]);
    l.excluded_start = uint16_t(l.decompositions_start + kind_start[canonical_excluded]);
    l.hangul_syllable = uint16_t(l.decompositions_start + offsets[record_of(m, s_base)]);
    // Replaces the class or 0 that lay_out gave these codepoints.
    for (uint32_t cp = 0; cp < codepoints; cp++)
        if (hangul_syllable(cp) || m.canonical.count(cp) || m.compatible.count(cp))
            l.values[cp] = uint16_t(l.decompositions_start + offsets[record_of(m, cp)]);
}

layout lay_out(const model &m)
{
    layout l;
    l.values.assign(codepoints, 0);
    l.seconds.assign(m.seconds.begin(), m.seconds.end());
    l.hangul_second = uint16_t(l.seconds_start + l.seconds.size());
    l.seconds.push_back(v_base);  // stands for every vowel and trailing consonant
    for (uint32_t cp = 0; cp < codepoints; cp++) {
        if (hangul_second(cp))
            l.values[cp] = l.hangul_second;
        else if (m.seconds.count(cp))
            l.values[cp] = uint16_t(l.seconds_start + (std::lower_bound(l.seconds.begin(), l.seconds.end(), cp) - l.seconds.begin()));
        else
            l.values[cp] = m.ccc[cp];
    }
    // Has to follow the loop, which would otherwise overwrite the decomposition values with plain
    // classes.
    lay_out_pool(m, l);
    return l;
}

// ---- The trie ----------------------------------------------------------

struct trie {
    // A codepoint below limit is found in three steps: stage1[cp >> stage1_shift] numbers a chunk
    // of stage2, the chunk's entry for the block is a leaf offset, and the low block_shift bits
    // are added to it. With shifts 4 and 8, U+1234 uses stage1[0x12], entry 3 of that chunk and
    // the leaf at its offset plus 4. Codepoints from limit up have value 0.
    unsigned block_shift = 0, stage1_shift = 0;
    uint32_t limit = 0;
    std::vector<uint8_t> stage1;
    std::vector<uint16_t> stage2, leaf;
    size_t bytes() const { return stage1.size() + 2 * stage2.size() + 2 * leaf.size(); }
};

// Blocks of the values, each placed where the leaf array already holds it,
// else appended overlapping the longest end of the array that it begins with.
std::vector<uint32_t> place_blocks(const std::vector<uint16_t> &values, uint32_t limit, unsigned shift, trie &t)
{
    const size_t size = size_t(1) << shift;
    std::map<std::vector<uint16_t>, uint32_t, units_less> placed;
    std::vector<uint32_t> offsets;
    for (uint32_t first = 0; first < limit; first += uint32_t(size)) {
        std::vector<uint16_t> block(values.begin() + first, values.begin() + first + size);
        auto it = placed.find(block);
        if (it == placed.end()) {
            auto found = std::search(t.leaf.begin(), t.leaf.end(), block.begin(), block.end());
            size_t at = size_t(found - t.leaf.begin());
            if (found == t.leaf.end()) {
                size_t overlap = std::min(size - 1, t.leaf.size());
                while (overlap > 0 && !std::equal(block.begin(), block.begin() + overlap, t.leaf.end() - overlap))
                    overlap--;
                at = t.leaf.size() - overlap;
                t.leaf.insert(t.leaf.end(), block.begin() + overlap, block.end());
            }
            it = placed.emplace(block, uint32_t(at)).first;
        }
        offsets.push_back(it->second);
    }
    if (t.leaf.size() > 0x10000)
        fail("normalize table: the leaf array outgrows 16-bit offsets");
    return offsets;
}

trie build_trie(const std::vector<uint16_t> &values, unsigned block_shift, unsigned stage1_shift)
{
    trie t;
    t.block_shift = block_shift;
    t.stage1_shift = stage1_shift;
    uint32_t last = codepoints;
    while (last > 0 && values[last - 1] == 0)
        last--;
    const uint32_t unit = uint32_t(1) << stage1_shift;
    t.limit = (last + unit - 1) / unit * unit;
    std::vector<uint32_t> blocks = place_blocks(values, t.limit, block_shift, t);
    const size_t per_chunk = size_t(1) << (stage1_shift - block_shift);
    std::map<std::vector<uint16_t>, uint8_t, units_less> chunks;
    for (size_t i = 0; i < blocks.size(); i += per_chunk) {
        std::vector<uint16_t> chunk(blocks.begin() + i, blocks.begin() + i + per_chunk);
        auto it = chunks.find(chunk);
        if (it == chunks.end()) {
            if (chunks.size() == 256)
                fail("normalize table: more stage-2 chunks than a byte numbers");
            it = chunks.emplace(chunk, uint8_t(chunks.size())).first;
            t.stage2.insert(t.stage2.end(), chunk.begin(), chunk.end());
        }
        t.stage1.push_back(it->second);
    }
    return t;
}

// The smallest of the shapes tried.
trie smallest_trie(const std::vector<uint16_t> &values)
{
    trie best;
    // Tries blocks of 8 to 64 values and chunks of at least 8 blocks, 22 combinations in all.
    for (unsigned block_shift : {3u, 4u, 5u, 6u})
        for (unsigned stage1_shift = block_shift + 3; stage1_shift <= 12; stage1_shift++) {
            trie t = build_trie(values, block_shift, stage1_shift);
            // An empty leaf array marks that nothing has been kept yet. On a tie the earlier shape
            // stays.
            if (best.leaf.empty() || t.bytes() < best.bytes())
                best = std::move(t);
        }
    return best;
}

// ---- Composition -------------------------------------------------------

struct composition {
    // Indexed by a value minus seconds_start. It is needed because a second's value is an index
    // and no longer shows its combining class.
    std::vector<uint8_t> second_ccc;
    // The pairs of second i run from entry i up to, but not including, entry i + 1.
    std::vector<uint16_t> second_pairs;  // where each second's pairs begin, and the end
    std::vector<uint16_t> pair_first, pair_composite;  // low 16 bits; the plane is the second's
    size_t bytes() const { return second_ccc.size() + 2 * (second_pairs.size() + pair_first.size() + pair_composite.size()); }
};

// Groups the composites by their second codepoint, in the order of l.seconds, so that a trie value
// leads straight to its pairs.
composition lay_out_composition(const model &m, const layout &l)
{
    composition c;
    for (size_t i = 0; i < l.seconds.size(); i++) {
        const uint32_t second = l.seconds[i];
        c.second_ccc.push_back(m.ccc[second]);
        c.second_pairs.push_back(uint16_t(c.pair_first.size()));
        if (i + 1 == l.seconds.size())
            continue;  // the Hangul stand-in: composed by arithmetic
        for (const auto &[pair, composite] : m.composites)  // by first codepoint, ascending
            if (pair.second == second) {
                // The cast drops the plane, which check_shapes has found equal to the second's.
                c.pair_first.push_back(uint16_t(pair.first));
                c.pair_composite.push_back(uint16_t(composite));
            }
    }
    c.second_pairs.push_back(uint16_t(c.pair_first.size()));
    return c;
}

// The first codepoint that is not a starter the form keeps as it is.
uint32_t quick_yes_below(const model &m, int f)
{
    uint32_t cp = 0;
    // The scan stops by U+0300 at the latest, the first combining mark. NFC reaches 768, NFD stops
    // at 192 (U+00C0), NFKC and NFKD at 160 (U+00A0).
    while (m.starter(cp) && m.quick_check(f, cp) == 'Y')
        cp++;
    return cp;
}

std::string constant(const char *type, const char *name, uint32_t v)
{
    return "    static constexpr " + std::string(type) + " " + name + " = " + std::to_string(v) + ";\n";
}

std::string figures_of(const model &m, const layout &l, const trie &t, const composition &c)
{
    // The two length arrays have one byte per group each, hence twice the size of one of them.
    const size_t pool_bytes = 2 * l.pool.size() + 2 * l.group_start.size() + 2 * l.group_canonical.size();
    std::ostringstream figures;
    figures << "trie " << t.bytes() << " bytes (stage 1 " << t.stage1.size() << ", stage 2 " << 2 * t.stage2.size()
            << ", leaves " << 2 * t.leaf.size() << "), decompositions " << pool_bytes << " bytes (" << l.records
            << " in " << l.group_canonical.size() << " groups), composition " << c.bytes() << " bytes ("
            << m.composites.size() << " pairs), total " << t.bytes() + pool_bytes + c.bytes() << " bytes";
    return figures.str();
}

// The constants and arrays of the generated struct.
void write_members(std::ostream &os, const model &m, const layout &l, const trie &t, const composition &c)
{
    os << constant("uint32_t", "limit", t.limit) << constant("unsigned", "stage1_shift", t.stage1_shift)
       << constant("unsigned", "block_shift", t.block_shift);
    write_array(os, "uint8_t", "stage1", t.stage1);
    write_array(os, "uint16_t", "stage2", t.stage2);
    write_array(os, "uint16_t", "leaf", t.leaf);
    os << constant("uint16_t", "seconds_start", l.seconds_start) << constant("uint16_t", "hangul_second", l.hangul_second)
       << constant("uint16_t", "decompositions_start", l.decompositions_start)
       << constant("uint16_t", "canonical_start", l.canonical_start)
       << constant("uint16_t", "hangul_syllable", l.hangul_syllable)
       << constant("uint16_t", "nfkc_yes_start", l.nfkc_yes_start)
       << constant("uint16_t", "excluded_start", l.excluded_start);
    os << "    // Per form (NFC, NFD, NFKC, NFKD): every codepoint below is a starter the form keeps.\n"
       << "    static constexpr uint32_t quick_yes_below[4] = {";
    // Written in enum order, which must match the form order named in the emitted comment.
    for (int f = 0; f < forms; f++)
        os << (f ? ", " : "") << quick_yes_below(m, f);
    os << "};\n";
    write_array(os, "uint8_t", "second_ccc", c.second_ccc);
    write_array(os, "uint16_t", "second_pairs", c.second_pairs);
    write_array(os, "uint16_t", "pair_first", c.pair_first);
    write_array(os, "uint16_t", "pair_composite", c.pair_composite);
    write_array(os, "uint16_t", "pool", l.pool);
    write_array(os, "uint16_t", "group_start", l.group_start);
    write_array(os, "uint8_t", "group_canonical", l.group_canonical);
    write_array(os, "uint8_t", "group_compatibility", l.group_compatibility);
}

}  // namespace

// Runs the stages in their order of dependence: model, layout, trie, composition. The trie needs
// the final values from lay_out, and every check of the stages comes before the file is written.
std::string write_normalize_table(const std::string &data, const std::string &version, const unicode_data &ud,
                                  const std::string &dir)
{
    const model m = read_model(data, version, ud);
    const layout l = lay_out(m);
    const trie t = smallest_trie(l.values);
    const composition c = lay_out_composition(m, l);
    const std::string figures = figures_of(m, l, t, c);
    const table_source source{"normalize_table.hpp", "", "Normalization: combining classes, full decompositions, "
                              "primary composites and quick-check classes of NFC, NFD, NFKC and NFKD.", m.inputs};
    std::ostringstream os;
    os << generated_header(source, figures)
       << "// The layout is described in tools/tablegen/normalize.cpp.\n#pragma once\n\n#include <cstdint>\n\n"
       << "namespace ky::generated {\n\nstruct normalize_table {\n";
    write_members(os, m, l, t, c);
    os << "};\n\n}  // namespace ky::generated\n";
    write_generated_file(dir, source.file, os.str());
    return figures;
}

}  // namespace tablegen
