// LIKE's skip: from where a segment's search stands with nothing matched,
// on to the next place where the segment's first folded codepoint comes
// out of the folded text. No occurrence begins anywhere before it.
//
// Over zero-terminated UTF-8 read by maximal subparts (the classification
// of encodings/sequence.hpp, each ill-formed subpart one U+FFFD), the skip
// passes over bytes itself, a block at a time, up to what may fold to the
// codepoint sought (or to the literal's first two, where both are ASCII),
// and leaves everything it cannot tell to the reader. It passes only over
// what it classifies as the reader does: ASCII, well-formed sequences, and
// subparts that it reads with ky::utf8_sequence_at.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "encodings/sequence.hpp"
#include "encodings/text_bound.hpp"
#include "like/byte_blocks.hpp"
#include "mappings/lookup.hpp"

namespace ky::like {

// Whether the skip may read the reader's bytes itself: its decoding
// declares (terminated_utf8) that the text is UTF-8 read by maximal
// subparts (ky::utf8_sequence_at), a 0 ending it, with a 0 at the limit
// wherever the limit is set.
template <class Reader>
concept reads_terminated_utf8 = decltype(Reader::decode)::terminated_utf8;

// Whether the fold of a codepoint holds an ASCII codepoint (ASCII itself
// included).
constexpr bool fold_holds_ascii(uint32_t c)
{
    if (c < 0x80)
        return true;
    uint16_t v = find_value<fold_table>(c);
    for (; v != 0 && fold_table::pool[v] != 0; v++)
        if (fold_table::pool[v] < 0x80)
            return true;
    return false;
}

// Which codepoints of the Basic Multilingual Plane have a fold that holds
// an ASCII codepoint (ASCII itself included), one bit each; made from the
// fold table's keys.
inline constexpr std::array<uint64_t, 0x10000 / 64> fold_holds_ascii_bits = [] {
    std::array<uint64_t, 0x10000 / 64> bits{};
    bits[0] = bits[1] = ~uint64_t(0);
    for (uint32_t i = 0; i < fold_table::size; i++) {
        uint32_t key = fold_table::keys[i];
        if (fold_holds_ascii(key))
            bits[key / 64] |= uint64_t(1) << (key % 64);
    }
    return bits;
}();

// The codepoints of the fold string at pool + v (none for v = 0), decoded
// at compile time.
template <class F>
constexpr void for_each_in_pool(const uint8_t *pool, uint16_t v, F f)
{
    for (; v != 0 && pool[v] != 0;) {
        const sequence q = utf8_sequence_at(pool + v, 4);  // a 0 ends each string
        f(q.cp);
        v = uint16_t(v + q.length);
    }
}

// The codepoints of a key's fold, in the Basic Multilingual Plane's table.
template <class F>
constexpr void for_each_in_fold(uint32_t key, F f)
{
    for_each_in_pool(fold_table::pool, find_value<fold_table>(key), f);
}

// Whether the reader's fold of c is c itself.
constexpr bool folds_to_itself(uint32_t c)
{
    const uint8_t *fold = fold_of(c);
    if (fold == nullptr)
        return true;
    const sequence q = utf8_sequence_at(fold, 4);
    return q.cp == c && fold[q.length] == 0;
}

// The folds above the Basic Multilingual Plane: every codepoint of such a
// fold lies above the plane too, and folds to itself. So a codepoint of
// the plane comes out of the folded text only from ASCII and sequences of
// two or three bytes, and one above it only from four-byte sequences, at
// which the block test always stops.
static_assert([] {
    bool above = true;
    for (uint32_t i = 0; i < supplementary_fold_table::size; i++)
        for_each_in_pool(supplementary_fold_table::pool, supplementary_fold_table::values[i],
                         [&](uint32_t c) { above = above && c > 0xFFFF && folds_to_itself(c); });
    return above;
}());

// Where a folded codepoint comes from: each key of the fold table whose
// fold holds it, sorted by the folded codepoint.
struct fold_source {
    uint16_t folded, key;
};

inline constexpr size_t fold_source_count = [] {
    size_t n = 0;
    for (uint32_t i = 0; i < fold_table::size; i++)
        for_each_in_fold(fold_table::keys[i], [&](uint32_t) { n++; });
    return n;
}();

inline constexpr std::array<fold_source, fold_source_count> fold_sources = [] {
    std::array<fold_source, fold_source_count> sources{};
    size_t n = 0;
    for (uint32_t i = 0; i < fold_table::size; i++) {
        uint32_t key = fold_table::keys[i];
        for_each_in_fold(key, [&](uint32_t c) { sources[n++] = {uint16_t(c), uint16_t(key)}; });
    }
    std::sort(sources.begin(), sources.end(),
              [](fold_source a, fold_source b) { return a.folded != b.folded ? a.folded < b.folded : a.key < b.key; });
    return sources;
}();

// The reader folds a codepoint of the text once: whatever a fold holds
// folds to itself. So a folded codepoint comes out of the text only from
// itself and from its sources.
// (And each lies in the Basic Multilingual Plane, as fold_source holds it.)
static_assert([] {
    bool stable = true;
    for (uint32_t i = 0; i < fold_table::size; i++)
        for_each_in_fold(fold_table::keys[i],
                         [&](uint32_t c) { stable = stable && c <= 0xFFFF && folds_to_itself(c); });
    return stable;
}());

// The two- and three-byte sequences that may bring a folded codepoint into
// the folded text, told apart by their first two bytes: its own and its
// sources'.
inline constexpr size_t max_pairs = 6;
struct byte_pairs {
    uint8_t count = 0;
    std::array<uint8_t, max_pairs> leads{}, seconds{};

    constexpr void add(uint32_t c)
    {
        if (c < 0x80 || c > 0xFFFF)
            return;  // ASCII is sought byte by byte; four bytes always stop the skip
        uint8_t lead = uint8_t(c < 0x800 ? 0xC0 | c >> 6 : 0xE0 | c >> 12);
        uint8_t second = uint8_t(0x80 | (c < 0x800 ? c & 0x3F : c >> 6 & 0x3F));
        for (size_t k = 0; k < count; k++)
            if (leads[k] == lead && seconds[k] == second)
                return;
        if (count < max_pairs) {
            leads[count] = lead;
            seconds[count] = second;
        }
        count++;  // past max_pairs: the assertion below fails
    }
};

constexpr byte_pairs pairs_bringing(uint32_t folded)
{
    byte_pairs pairs;
    pairs.add(folded);
    const fold_source *s = std::lower_bound(fold_sources.begin(), fold_sources.end(), folded,
                                            [](fold_source a, uint32_t f) { return a.folded < f; });
    for (; s != fold_sources.end() && s->folded == folded; s++)
        pairs.add(s->key);
    return pairs;
}

static_assert([] {
    for (fold_source s : fold_sources)
        if (pairs_bringing(s.folded).count > max_pairs)
            return false;
    return true;
}());

// The bit that tells the two ASCII bytes whose fold is the ASCII f apart,
// or 0 where f is the fold of itself alone.
constexpr uint8_t case_bit(uint8_t f) { return f >= 'a' && f <= 'z' ? 0x20 : 0; }

// What the block test needs to know of the folded codepoint sought.
struct sought_bytes {
    uint32_t folded;
    uint8_t first, first_case;    // for an ASCII one: the bytes whose fold it is, with case bit set or not; else 0
    uint8_t second, second_case;  // the same for the ASCII codepoint that must follow it, or 0
    byte_pairs pairs;
};

// second is the folded codepoint that must follow, or 0.
inline sought_bytes sought_bytes_of(uint32_t folded, uint32_t second)
{
    sought_bytes s{folded, 0, 0, 0, 0, pairs_bringing(folded)};
    if (folded < 0x80) {
        s.first = uint8_t(folded);
        s.first_case = case_bit(s.first);
        if (second < 0x80) {
            s.second = uint8_t(second);
            s.second_case = case_bit(s.second);
        }
    }
    return s;
}

// A sought_bytes' bytes spread for one kind of block.
template <class Block>
struct spread_sought {
    using spread_byte = typename Block::spread_byte;
    spread_byte first, first_case, second, second_case;
    spread_byte leads[max_pairs], seconds[max_pairs];
    uint8_t pairs;
    bool with_first, with_second;

    spread_sought() = default;
    explicit spread_sought(const sought_bytes &s)
        : first(Block::spread(s.first | s.first_case)), first_case(Block::spread(s.first_case)),
          second(Block::spread(s.second | s.second_case)), second_case(Block::spread(s.second_case)), leads{},
          seconds{}, pairs(s.pairs.count), with_first(s.first != 0), with_second(s.second != 0)
    {
        assert(pairs <= max_pairs);  // byte_pairs counts past max_pairs only where a static_assert fails
        for (size_t k = 0; k < pairs; k++) {
            leads[k] = Block::spread(s.pairs.leads[k]);
            seconds[k] = Block::spread(s.pairs.seconds[k]);
        }
    }
};

// What one block of the text holds for the skip: the lanes where it must
// stop and look closer, and its leads (of two and three bytes: a lead of
// four bytes or more is a stop).
template <class Block>
struct block_scan {
    typename Block::lanes stops, leads, leads3;
};

// Scans the block x, whose next bytes (lane i: the byte after x's lane i)
// are in after, and whose bytes before lie in the block whose leads and
// leads3 are before_leads and before_leads3 (none at a sequence boundary).
// It stops at a 0, ASCII of the sought fold (when the next byte may begin
// the next folded codepoint's), a lead of four bytes or more, a sequence
// whose first two bytes are those of one that may fold to the sought
// codepoint, and wherever the bytes are not well-formed two- and
// three-byte sequences (a lead whose second byte lies outside its range,
// a cut one's end included): what passes is read by the reader as the
// well-formed codepoints it holds.
template <class Block>
block_scan<Block> scan_block(const Block &x, const Block &after, typename Block::lanes before_leads,
                             typename Block::lanes before_leads3, const spread_sought<Block> &s)
{
    using lanes = typename Block::lanes;
    const lanes zero = x.equal(Block::spread(0)), high = x.template bit<7>();
    const lanes bit6 = x.template bit<6>(), bit5 = x.template bit<5>(), bit4 = x.template bit<4>();
    const lanes leads3 = high & bit6 & bit5 & ~bit4, leads = (high & bit6 & ~bit5) | leads3;
    const lanes continuations = high & ~bit6;
    const lanes expected = Block::template earlier<1>(leads, before_leads) |
                           Block::template earlier<2>(leads3, before_leads3);
    // Leads whose second byte makes a maximal subpart of one byte: C0 and
    // C1 always, E0 before 80..9F (overlong), ED before A0..BF (surrogates).
    const lanes after_bit5 = after.template bit<5>();
    const lanes bad_leads = x.equal_with(Block::spread(0xC1), Block::spread(0x01)) |
                            (x.equal(Block::spread(0xE0)) & ~after_bit5) | (x.equal(Block::spread(0xED)) & after_bit5);
    lanes stops = (high & bit6 & bit5 & bit4) | (continuations ^ expected) | zero | bad_leads;
    if (s.with_first) {
        lanes firsts = x.equal_with(s.first, s.first_case);
        // Only where the next byte may begin the next folded codepoint's
        // sequence (a 0 ends the text).
        if (s.with_second)
            firsts = firsts & (after.equal_with(s.second, s.second_case) | after.template bit<7>());
        stops = stops | firsts;
    }
    for (size_t k = 0; k < s.pairs; k++)
        stops = stops | (x.equal(s.leads[k]) & after.equal(s.seconds[k]));
    return {stops, leads, leads3};
}

// Where the skip resumes for a block (at p) with a stop: at the first
// stop, or where the sequence that holds it begins, which may lie in the
// block before.
template <class Block>
const uint8_t *resume_at(const uint8_t *p, const block_scan<Block> &b, typename Block::lanes before_leads,
                         typename Block::lanes before_leads3)
{
    size_t k = size_t(std::countr_zero(Block::bits(b.stops))) / Block::step;
    typename Block::mask after_lead = Block::bits(Block::template earlier<1>(b.leads, before_leads)),
                         after_lead3 = Block::bits(Block::template earlier<2>(b.leads3, before_leads3));
    if (after_lead >> k * Block::step & 1)
        return p + k - 1;
    return after_lead3 >> k * Block::step & 1 ? p + k - 2 : p + k;
}

// No fold above the Basic Multilingual Plane holds ASCII, so that the
// bits of the plane tell every codepoint whose fold does.
static_assert([] {
    for (uint8_t b : supplementary_fold_table::pool)
        if (b != 0 && b < 0x80)
            return false;
    return true;
}());

// Whether the reader's fold of c holds the folded codepoint sought.
inline bool fold_holds(uint32_t c, const sought_bytes &s)
{
    if (s.first != 0)
        return c <= 0xFFFF && (fold_holds_ascii_bits[c / 64] >> (c % 64) & 1);
    if (c < 0x80)
        return false;  // ASCII folds to ASCII
    const uint8_t *fold = fold_of(c);
    if (fold == nullptr)
        return c == s.folded;
    for (uint32_t f; (fold = ky_utf8_read(fold, &f)), f != 0;)
        if (f == s.folded)
            return true;
    return false;
}

// Passes over one codepoint that cannot bring the sought codepoint into
// the folded text, without the reader; false, leaving p, where it might:
// an ASCII byte whose fold it is (unless second, when not 0, shows that
// the pattern's next folded codepoint cannot follow: an ASCII byte of
// another fold, or the end), a sequence whose codepoint's fold may hold it
// (U+FFFD for a maximal ill-formed subpart), and a 0, which ends the text
// and which the reader handles. The limit, when set, lies at a 0.
inline bool pass_codepoint(const uint8_t *&p, const uint8_t *limit, const sought_bytes &s)
{
    uint8_t b = *p;
    if (b < 0x80) {
        if (b == 0)
            return false;
        if (s.first != 0 && ascii_fold[b] == s.first) {
            uint8_t after = p[1];
            if (s.second == 0 || after >= 0x80 || ascii_fold[after] == s.second)
                return false;
        }
        p++;
        return true;
    }
    // As the reader reads it. A subpart never takes a 0, so that without a
    // limit the terminator bounds it.
    const sequence q = utf8_sequence_at(p, below(limit, KY_NO_LIMIT) ? size_t(limit - p) : 4);
    if (fold_holds(q.cp, s))
        return false;
    p += q.length;
    return true;
}

// In zero-terminated UTF-8 whose end is known (the terminator lies at the
// limit), passes over whole blocks up to what needs a closer look. The
// next bytes of a block are read with it (the terminator may be the last
// of them), and what a block's last sequences want of the next is checked
// there; where no block follows, a sequence that the last one cuts is left
// for the end.
template <class Block>
const uint8_t *pass_blocks(const uint8_t *p, const uint8_t *limit, const spread_sought<Block> &spread)
{
    typename Block::lanes leads{}, leads3{};
    for (; size_t(limit - p) >= Block::size; p += Block::size) {
        block_scan<Block> b = scan_block(Block(p), Block(p + 1), leads, leads3, spread);
        if (!Block::none(b.stops))
            return resume_at(p, b, leads, leads3);
        leads = b.leads, leads3 = b.leads3;
    }
    constexpr size_t last = (Block::size - 1) * Block::step;
    typename Block::mask cut = Block::bits(leads), cut3 = Block::bits(leads3);
    return cut3 >> (last - Block::step) & 1 ? p - 2 : cut >> last & 1 ? p - 1 : p;
}

// The end of the text, shorter than a block, as one block: its bytes, its
// terminator and zeros after, which hold the next bytes too.
template <class Block>
const uint8_t *pass_end(const uint8_t *p, const uint8_t *limit, const spread_sought<Block> &spread)
{
    size_t n = size_t(limit - p);
    if (n == 0 || n >= Block::size)
        return p;
    const Block x = Block::ending(p, n);
    const typename Block::lanes none{};
    return resume_at(p, scan_block(x, x.next(), none, none, spread), none, none);
}

// What the skip seeks: a segment's first folded codepoint (0 for none: the
// segment begins with '_'), and what the byte skip looks for, spread over
// a block: worked out with the pattern, once for every text.
struct skip_target {
    uint32_t first = 0;
    sought_bytes bytes{};
    spread_sought<widest_block> spread{};
};

// second is the folded codepoint that must follow first, or 0.
inline skip_target skip_target_of(uint32_t first, uint32_t second)
{
    skip_target target{first, {}, {}};
    if (first != 0) {
        target.bytes = sought_bytes_of(first, second);
        target.spread = spread_sought<widest_block>(target.bytes);
    }
    return target;
}

// In zero-terminated UTF-8, passes over the codepoints that cannot bring
// the target's first into the folded text: where the end is known, a block
// at a time up to what needs a closer look, and then a codepoint at a time.
// True when that reaches the end: the terminator, known without reading it.
template <class Text>
bool skip_bytes(Text &text, const skip_target &target)
{
    const uint8_t *p = text.pos;
    const bool end_known = text.limit != KY_NO_LIMIT;
    bool at_end = false;
    do
        if (end_known) {
            if (size_t(text.limit - p) >= widest_block::size)
                p = pass_blocks(p, text.limit, target.spread);
            p = pass_end(p, text.limit, target.spread);
            if ((at_end = p == text.limit))
                break;
        }
    while (pass_codepoint(p, text.limit, target.bytes));
    text.pending = nullptr;
    text.pos = p;
    return at_end;
}

// Reads the text up to and including the next codepoint that is the
// target's first (which must not be 0); false when the text ends first.
template <class Text>
bool read_through_first(Text &text, const skip_target &target)
{
    for (;;) {
        // The byte skip stops wherever it cannot tell; the reader takes
        // that codepoint, and the skip goes on after it.
        if constexpr (reads_terminated_utf8<Text>)
            if (!text.pends() && skip_bytes(text, target))
                return false;
        uint32_t c = text.next();
        if (c == target.first)
            return true;
        if (c == 0)
            return false;
    }
}

}  // namespace ky::like
