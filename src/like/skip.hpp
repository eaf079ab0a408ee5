// LIKE's skip: from where a segment's search stands with nothing matched,
// on to the next place where the segment's first folded codepoint comes
// out of the folded text. No occurrence begins anywhere before it.
//
// Over zero-terminated UTF-8 that the library's decoder reads, the skip
// passes over bytes itself, a block at a time, up to what may fold to the
// codepoint sought (or to the literal's first two, where both are ASCII),
// and leaves everything it cannot tell to the reader.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "like/byte_blocks.hpp"
#include "mappings/lookup.hpp"

namespace ky::like {

// Whether the skip may read the reader's bytes itself: its decoding
// declares (terminated_utf8) that the text is UTF-8 read by the library's
// decoder, ending at a 0 that lies at the limit wherever the limit is set.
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

// For each ASCII codepoint, the lead bytes (0xC0 + bit) of the two- and
// three-byte sequences whose codepoint has a fold that holds it; made from
// the fold table's keys.
inline constexpr std::array<uint64_t, 0x80> leads_folding_to = [] {
    std::array<uint64_t, 0x80> leads{};
    for (uint32_t i = 0; i < fold_table::size; i++) {
        uint32_t key = fold_table::keys[i];
        if (key < 0x80 || key > 0xFFFF)
            continue;
        uint32_t lead = key < 0x800 ? 0xC0 | key >> 6 : 0xE0 | key >> 12;
        for (uint16_t v = find_value<fold_table>(key); v != 0 && fold_table::pool[v] != 0; v++)
            if (fold_table::pool[v] < 0x80)
                leads[fold_table::pool[v]] |= uint64_t(1) << (lead - 0xC0);
    }
    return leads;
}();

// The block test below looks for at most two such leads of each length.
static_assert([] {
    for (uint64_t leads : leads_folding_to)
        if (std::popcount(leads & 0xFFFFFFFF) > 2 || std::popcount(leads >> 32) > 2)
            return false;
    return true;
}());

// The bit that tells the two ASCII bytes whose fold is the ASCII f apart,
// or 0 where f is the fold of itself alone.
constexpr uint8_t case_bit(uint8_t f) { return f >= 'a' && f <= 'z' ? 0x20 : 0; }

// What the block test needs to know of the codepoint sought.
struct sought_byte {
    uint8_t first, first_case;    // the bytes whose fold is first: first with case bit set or not
    uint8_t second, second_case;  // the same for second, or 0
    // The two- and three-byte leads that may fold to first; 0 for none.
    std::array<uint8_t, 2> leads2, leads3;
};

inline sought_byte sought_byte_of(uint8_t first, uint8_t second)
{
    sought_byte s{first, case_bit(first), second, case_bit(second), {}, {}};
    int twos = 0, threes = 0;
    for (uint64_t leads = leads_folding_to[first]; leads != 0; leads &= leads - 1) {
        uint8_t lead = uint8_t(0xC0 + std::countr_zero(leads));
        (lead < 0xE0 ? s.leads2[twos++] : s.leads3[threes++]) = lead;
    }
    return s;
}

// A sought_byte's bytes spread for one kind of block.
template <class Block>
struct spread_sought {
    using spread_byte = typename Block::spread_byte;
    spread_byte first, first_case, second, second_case;
    spread_byte leads2[2], leads3[2];
    bool with_second, with_leads2, with_leads3;

    spread_sought() = default;
    explicit spread_sought(const sought_byte &s)
        : first(Block::spread(s.first | s.first_case)), first_case(Block::spread(s.first_case)),
          second(Block::spread(s.second | s.second_case)), second_case(Block::spread(s.second_case)),
          leads2{Block::spread(s.leads2[0]), Block::spread(s.leads2[1])},
          leads3{Block::spread(s.leads3[0]), Block::spread(s.leads3[1])}, with_second(s.second != 0),
          with_leads2(s.leads2[0] != 0), with_leads3(s.leads3[0] != 0)
    {
    }
};

// How many of the block's bytes at p (a sequence boundary) can be passed
// over at once, up to the first that needs a closer look: a 0, ASCII of
// the sought fold, a lead of four bytes or more, an overlong lead (C0, C1,
// E0), a lead that may fold to the sought codepoint, or a place where the
// bytes are not well-formed two- and three-byte sequences. A sequence that
// the block cuts is left for the next one, so that the pass ends on a
// boundary.
template <class Block>
size_t passable_bytes(const uint8_t *p, const spread_sought<Block> &s)
{
    using mask = typename Block::mask;
    constexpr size_t step = Block::step, last = Block::size - 1;
    const Block x(p);
    const mask high = x.template bit<7>(), zeros = x.equal(Block::spread(0));
    mask firsts = x.equal_with(s.first, s.first_case);
    if (s.with_second) {
        // Only where the next byte may begin second's fold (what lies past
        // the block may).
        mask may_follow = x.equal_with(s.second, s.second_case) | high | zeros;
        firsts &= may_follow >> step | mask(1) << last * step;
    }
    if (high == 0) {
        mask stops = zeros | firsts;
        return stops == 0 ? last + 1 : size_t(std::countr_zero(stops)) / step;
    }
    const mask bit6 = x.template bit<6>(), bit5 = x.template bit<5>(), bit4 = x.template bit<4>();
    const mask leads2 = high & bit6 & ~bit5, leads3 = high & bit6 & bit5 & ~bit4, continuations = high & ~bit6;
    const mask leads = leads2 | leads3;
    mask stops = (high & bit6 & bit5 & bit4) | ((continuations ^ (leads << step | leads3 << 2 * step)) & Block::all) |
                 zeros | firsts;
    if (leads2 != 0) {
        stops |= leads2 & x.equal_with(Block::spread(0xC1), Block::spread(0x01));  // C0, C1
        if (s.with_leads2)
            stops |= x.equal(s.leads2[0]) | x.equal(s.leads2[1]);
    }
    if (leads3 != 0) {
        stops |= x.equal(Block::spread(0xE0));
        if (s.with_leads3)
            stops |= x.equal(s.leads3[0]) | x.equal(s.leads3[1]);
    }
    if (stops == 0)
        return leads3 >> (last - 1) * step & 1 ? last - 1 : leads >> last * step & 1 ? last : last + 1;
    size_t k = size_t(std::countr_zero(stops)) / step;
    // A stop inside a sequence is that sequence's business.
    if (k >= 1 && leads >> (k - 1) * step & 1)
        return k - 1;
    return k >= 2 && leads3 >> (k - 2) * step & 1 ? k - 2 : k;
}

// Passes over one codepoint that cannot bring first into the folded text,
// without the reader; false, leaving p, where it might: an ASCII byte whose
// fold is first (unless second, when not 0, shows that the pattern's next
// folded codepoint cannot follow), a sequence whose codepoint's fold holds
// ASCII, the terminator, and a sequence that holds a zero byte, which the
// reader handles.
inline bool pass_codepoint(const uint8_t *&p, uint8_t first, uint8_t second)
{
    uint8_t b = *p;
    if (b < 0x80) {
        if (b == 0)
            return false;
        if (ascii_fold[b] == first) {
            uint8_t after = p[1];
            if (second == 0 || after == 0 || after >= 0x80 || ascii_fold[after] == second)
                return false;
        }
        p++;
        return true;
    }
    // The codepoint that the decoder makes of the sequence, ill-formed or
    // not: the length from the lead byte, the low bits of the rest.
    size_t n = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t c = n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
    for (size_t k = 1; k < n; k++) {
        if (p[k] == 0)
            return false;
        c = c << 6 | (p[k] & 0x3Fu);
    }
    if (c <= 0xFFFF && (fold_holds_ascii_bits[c / 64] >> (c % 64) & 1))
        return false;
    p += n;
    return true;
}

// In zero-terminated UTF-8, passes over the codepoints that cannot bring
// first (ASCII) into the folded text: where the end is known (the
// terminator lies at the limit), a block at a time up to what needs a
// closer look, and then a codepoint at a time.
template <class Block>
const uint8_t *pass_blocks(const uint8_t *p, const uint8_t *limit, const spread_sought<Block> &spread)
{
    for (size_t n = Block::size; n + 2 >= Block::size && size_t(limit - p) >= Block::size;)
        p += n = passable_bytes<Block>(p, spread);
    return p;
}

// What the skip seeks: a segment's first folded codepoint (0 for none: the
// segment begins with '_'), and for an ASCII one what the byte skip looks
// for, spread over each kind of block: worked out with the pattern, once
// for every text.
struct skip_target {
    uint32_t first = 0;
    sought_byte bytes{};
    spread_sought<widest_block> wide{};
    spread_sought<word_block> narrow{};
};

// second is the folded codepoint that must follow first, or 0.
inline skip_target skip_target_of(uint32_t first, uint32_t second)
{
    skip_target target{first, {}, {}, {}};
    if (first != 0 && first < 0x80) {
        target.bytes = sought_byte_of(uint8_t(first), uint8_t(second < 0x80 ? second : 0));
        target.wide = spread_sought<widest_block>(target.bytes);
        target.narrow = spread_sought<word_block>(target.bytes);
    }
    return target;
}

template <class Text>
void skip_ascii_run(Text &text, const skip_target &target)
{
    const uint8_t *p = text.pos;
    const bool end_known = text.limit != KY_NO_LIMIT;
    do
        if (end_known) {
            p = pass_blocks(p, text.limit, target.wide);
            // The end of the text, in smaller blocks.
            if constexpr (widest_block::size > word_block::size)
                if (size_t(text.limit - p) < widest_block::size)
                    p = pass_blocks(p, text.limit, target.narrow);
        }
    while (pass_codepoint(p, target.bytes.first, target.bytes.second));
    text.pending = nullptr;
    text.pos = p;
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
            if (target.first < 0x80 && !text.pends())
                skip_ascii_run(text, target);
        uint32_t c = text.next();
        if (c == target.first)
            return true;
        if (c == 0)
            return false;
    }
}

}  // namespace ky::like
