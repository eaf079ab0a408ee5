// The "like" function: the host's LIKE semantics over case-folded texts.
// Values are read as the SQL layer reads them: up to their byte length,
// each maximal ill-formed subpart as one U+FFFD, which is never '%', '_'
// or the escape; a 0 ends the text or the pattern, as in the host's LIKE.
//
// The text is read through full case folding; the pattern is read as
// written, so that '%', '_' and the escape codepoint are recognised before
// folding, and each literal codepoint must match the codepoints of its
// fold. The matcher is the iterative one that returns to the most recent
// '%' on a mismatch, saving the text's reading state (position and pending
// fold codepoints) there: no recursion, constant memory, and at most the
// text's length times the pattern's length steps.
#include "like.hpp"

#include "handlers.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "byte_blocks.hpp"
#include "encodings.hpp"

namespace {

using namespace ky::sqlite;

// Matches the fold of the literal c against the next text codepoints.
template <class Text>
bool match_literal(Text &text, uint32_t c)
{
    if (c < 0x80)
        return text.next() == ky::ascii_fold[c];
    const uint8_t *fold = ky::fold_of(c);
    if (fold == nullptr)
        return text.next() == c;
    for (uint32_t f; (fold = ky_utf8_read(fold, &f)), f != 0;)
        if (text.next() != f)
            return false;
    return true;
}

// The first codepoint of the fold of the literal that the pattern holds at
// p, or 0 where it holds a wildcard or ends; *after, unless null, receives
// the pattern position after that literal, and *single whether its fold is
// that one codepoint.
template <class PatternDecoding>
uint32_t literal_first(const uint8_t *p, uint32_t escape, PatternDecoding decode, const uint8_t **after = nullptr,
                       bool *single = nullptr)
{
    uint32_t c = 0;
    p = decode(p, KY_NO_LIMIT, &c);
    if (escape != 0 && c == escape)
        p = decode(p, KY_NO_LIMIT, &c);
    else if (c == '%' || c == '_')
        return 0;
    if (after)
        *after = p;
    if (c == 0)
        return 0;
    if (single)
        *single = true;
    if (c < 0x80)
        return ky::ascii_fold[c];
    const uint8_t *fold = ky::fold_of(c);
    if (fold != nullptr && single)
        *single = *ky_utf8_read(fold, &c) == 0;
    else if (fold != nullptr)
        ky_utf8_read(fold, &c);
    return c;
}

// Whether the fold of a codepoint holds an ASCII codepoint (ASCII itself
// included).
constexpr bool fold_holds_ascii(uint32_t c)
{
    if (c < 0x80)
        return true;
    uint16_t v = ky::find_value<ky::fold_table>(c);
    for (; v != 0 && ky::fold_table::pool[v] != 0; v++)
        if (ky::fold_table::pool[v] < 0x80)
            return true;
    return false;
}

// Which codepoints of the Basic Multilingual Plane have a fold that holds
// an ASCII codepoint (ASCII itself included), one bit each; made from the
// fold table's keys.
inline constexpr std::array<uint64_t, 0x10000 / 64> fold_holds_ascii_bits = [] {
    std::array<uint64_t, 0x10000 / 64> bits{};
    bits[0] = bits[1] = ~uint64_t(0);
    for (uint32_t i = 0; i < ky::fold_table::size; i++) {
        uint32_t key = ky::fold_table::keys[i];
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
    for (uint32_t i = 0; i < ky::fold_table::size; i++) {
        uint32_t key = ky::fold_table::keys[i];
        if (key < 0x80 || key > 0xFFFF)
            continue;
        uint32_t lead = key < 0x800 ? 0xC0 | key >> 6 : 0xE0 | key >> 12;
        for (uint16_t v = ky::find_value<ky::fold_table>(key); v != 0 && ky::fold_table::pool[v] != 0; v++)
            if (ky::fold_table::pool[v] < 0x80)
                leads[ky::fold_table::pool[v]] |= uint64_t(1) << (lead - 0xC0);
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

// No fold above the Basic Multilingual Plane holds ASCII, so the skip
// below passes over four-byte sequences whole.
static_assert([] {
    for (uint8_t b : ky::supplementary_fold_table::pool)
        if (b != 0 && b < 0x80)
            return false;
    return true;
}());

// Passes over one codepoint that cannot bring first into the folded text,
// without the reader; false, leaving p, where it might: an ASCII byte whose
// fold is first (unless second, when not 0, shows that the pattern's next
// folded codepoint cannot follow), a sequence whose codepoint's fold holds
// ASCII, and a 0 (the terminator at the limit, or one before it), which the
// reader handles. p lies below the limit or at the terminator there.
inline bool pass_codepoint(const uint8_t *&p, const uint8_t *limit, uint8_t first, uint8_t second)
{
    uint8_t b = *p;
    if (b < 0x80) {
        if (b == 0)
            return false;
        if (ky::ascii_fold[b] == first) {
            uint8_t after = p[1];
            if (second == 0 || after == 0 || after >= 0x80 || ky::ascii_fold[after] == second)
                return false;
        }
        p++;
        return true;
    }
    // As the reader reads it: a maximal ill-formed subpart is U+FFFD.
    const ky::sequence s = ky::utf8_sequence_at(p, size_t(limit - p));
    if (s.cp <= 0xFFFF && (fold_holds_ascii_bits[s.cp / 64] >> (s.cp % 64) & 1))
        return false;
    p += s.length;
    return true;
}

// In zero-terminated UTF-8, passes over the codepoints that cannot bring
// first (ASCII) into the folded text: where the end is known (the
// terminator lies at the limit), a block at a time up to what needs a
// closer look, and then a codepoint at a time.
template <class Block>
const uint8_t *pass_blocks(const uint8_t *p, const uint8_t *limit, const sought_byte &sought)
{
    if (size_t(limit - p) < Block::size)
        return p;
    const spread_sought<Block> spread(sought);
    for (size_t n = Block::size; n + 2 >= Block::size && size_t(limit - p) >= Block::size;)
        p += n = passable_bytes<Block>(p, spread);
    return p;
}

// Out of line: a call of its own for each run, so that the matcher, which
// inlines everything else, stays small.
template <class Text>
[[gnu::noinline]] void skip_ascii_run(Text &text, const sought_byte &sought)
{
    const uint8_t *p = text.pos;
    const bool end_known = text.limit != KY_NO_LIMIT;
    do
        if (end_known) {
            p = pass_blocks<widest_block>(p, text.limit, sought);
            // The end of the text, in smaller blocks.
            if constexpr (!std::is_same_v<widest_block, word_block>)
                if (size_t(text.limit - p) < widest_block::size)
                    p = pass_blocks<word_block>(p, text.limit, sought);
        }
    while (pass_codepoint(p, text.limit, sought.first, sought.second));
    text.pending = nullptr;
    text.pos = p;
}

// What the skip after a '%' seeks: the first folded codepoint of the
// literal there (0 for none), and for an ASCII one what the byte skip
// looks for, worked out once for the whole text.
struct skip_target {
    uint32_t first = 0;
    sought_byte bytes{};
};

// second is the folded codepoint that must follow first, or 0.
inline skip_target skip_target_of(uint32_t first, uint32_t second)
{
    skip_target target{first, {}};
    if (first != 0 && first < 0x80)
        target.bytes = sought_byte_of(uint8_t(first), uint8_t(second < 0x80 ? second : 0));
    return target;
}

// Moves the text on to the next place where the target's first is the next
// codepoint; false when there is none. Every match of what follows a '%'
// begins there, so no other place needs a try.
template <class Text>
bool skip_to(Text &text, const skip_target &target)
{
    for (;;) {
        // The byte skip stops wherever it cannot tell; the reader takes
        // that codepoint, and the skip goes on after it.
        if constexpr (std::is_same_v<Text, ky::fold_reader<utf8::decoding>>)
            if (target.first < 0x80 && !text.pends())
                skip_ascii_run(text, target.bytes);
        const auto here = text.save();
        uint32_t c = text.next();
        if (c == target.first) {
            text.restore(here);
            return true;
        }
        if (c == 0)
            return false;
    }
}

// Flattened: the reader's next() and the fold lookups, called for every
// codepoint, are inlined into the loop whatever the compiler's size limits.
template <class TextDecoding, class PatternDecoding>
[[gnu::flatten]] int like(const uint8_t *text, const uint8_t *text_limit, const uint8_t *pattern, uint32_t escape,
         TextDecoding text_decoding,
         PatternDecoding pattern_decoding)
{
    ky::fold_reader<TextDecoding> t(text, text_limit, text_decoding);
    const uint8_t *p = pattern;
    const uint8_t *after_star = nullptr;  // the pattern just after the last '%'
    ky::reading_state star_text{};        // where the text stands for that '%'
    skip_target star{};                   // what the pattern seeks after it
    for (;;) {
        uint32_t c = 0;
        const uint8_t *next = pattern_decoding(p, KY_NO_LIMIT, &c);
        bool literal = false;
        if (escape != 0 && c == escape) {
            next = pattern_decoding(next, KY_NO_LIMIT, &c);
            if (c == 0)
                return 0;  // an escape codepoint that ends the pattern
            literal = true;
        }
        bool matched;
        if (!literal && c == '%') {
            uint32_t after = 0;
            pattern_decoding(next, KY_NO_LIMIT, &after);
            if (after == 0)
                return 1;  // a '%' that ends the pattern takes the rest of the text
            after_star = next;
            const uint8_t *after_literal = nullptr;
            bool single = false;
            uint32_t first = literal_first(next, escape, pattern_decoding, &after_literal, &single);
            // When that literal folds to one codepoint, the next literal's
            // fold comes right after it ('ß' folds to two).
            uint32_t second =
                first != 0 && first < 0x80 && single ? literal_first(after_literal, escape, pattern_decoding) : 0;
            star = skip_target_of(first, second);
            if (star.first != 0 && !skip_to(t, star))
                return 0;
            star_text = t.save();
            p = next;
            continue;
        } else if (c == 0) {
            matched = t.next() == 0;
            if (matched)
                return 1;
        } else if (!literal && c == '_') {
            matched = t.next() != 0;
        } else {
            matched = match_literal(t, c);
        }
        if (matched) {
            p = next;
            continue;
        }
        // Let the last '%' take one more codepoint of the text, and retry.
        if (after_star == nullptr)
            return 0;
        t.restore(star_text);
        if (t.next() == 0 || (star.first != 0 && !skip_to(t, star)))
            return 0;
        star_text = t.save();
        p = after_star;
    }
}

// Whether the host's own LIKE, as it was built, gives 0 whenever a blob is
// on either side (SQLITE_LIKE_DOESNT_MATCH_BLOBS); asked only when a blob
// comes, so that other calls pay nothing for it.
inline bool blobs_never_match()
{
    const sqlite3_api_routines *api = host_routines();
    return api->compileoption_used != nullptr && api->compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
}

enum class escape_read { one, null, not_one, no_memory };

// The escape of like(P, X, E): E as text must be exactly one character
// before its end or its first 0, as the host's LIKE requires.
template <class Enc>
escape_read read_escape(sqlite3_value *v, uint32_t &escape)
{
    const uint8_t *z = Enc::text(v);
    if (z == nullptr)
        return sqlite3_value_type(v) == SQLITE_NULL ? escape_read::null : escape_read::no_memory;
    const value_decoding<Enc> decode{z + Enc::bytes(v)};
    uint32_t after = 0;
    decode(decode(z, nullptr, &escape), nullptr, &after);
    return escape != 0 && after == 0 ? escape_read::one : escape_read::not_one;
}

// like(P, X [, E]), the host's LIKE in everything but case, and checked in
// the host's order: a blob on either side gives 0 when the host's build
// says so; a pattern longer than the connection's LIKE pattern length
// limit (counted in UTF-8, as the host counts it) is an error, so that one
// query cannot tie a connection up; an escape that is not one character is
// an error; a NULL gives NULL. Numbers and blobs are matched as the text
// the host makes of them, both sides up to their first 0. At most the
// text's length times the pattern's length steps.
template <class Enc>
void handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if ((sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB) &&
        blobs_never_match()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const uint8_t *pattern = Enc::text(argv[0]);
    const size_t pattern_bytes = pattern != nullptr ? size_t(Enc::bytes(argv[0])) : 0;
    const auto limit = uint64_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
    // In UTF-8 the pattern takes at most half as many bytes again as in UTF-16.
    if (pattern_bytes * uint64_t(3) / 2 > limit && Enc::host_utf8_bytes(pattern, pattern_bytes) > limit) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    uint32_t escape = 0;
    if (argc == 3) {
        switch (read_escape<Enc>(argv[2], escape)) {
        case escape_read::one: break;
        case escape_read::null: return;
        case escape_read::not_one: sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1); return;
        case escape_read::no_memory: sqlite3_result_error_nomem(ctx); return;
        }
    }
    const uint8_t *text = Enc::text(argv[1]);
    if (pattern == nullptr || text == nullptr) {
        // Only a NULL has no text; anything else lacks it for want of memory.
        if ((pattern == nullptr && sqlite3_value_type(argv[0]) != SQLITE_NULL) ||
            (text == nullptr && sqlite3_value_type(argv[1]) != SQLITE_NULL))
            sqlite3_result_error_nomem(ctx);
        return;
    }
    // The text ends at its terminator, which lies at its length: reading up
    // to that limit is reading up to the terminator, and tells the skip the
    // end. The pattern is read up to its end in the same way.
    const uint8_t *text_limit = text + Enc::bytes(argv[1]);
    sqlite3_result_int(ctx, like(text, text_limit, pattern, escape, typename Enc::decoding{},
                                 value_decoding<Enc>{pattern + pattern_bytes}));
}

}  // namespace

extern "C" {

int ky_sqlite3_like(const uint8_t *text, const uint8_t *pattern, uint32_t escape, ky_decoder text_read,
                    ky_decoder pattern_read)
{
    return like(text, KY_NO_LIMIT, pattern, escape, ky::caller_decoding{text_read}, ky::caller_decoding{pattern_read});
}

void ky_sqlite3_like_utf8(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf8>(c, n, v); }
void ky_sqlite3_like_utf16le(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16le>(c, n, v); }
void ky_sqlite3_like_utf16be(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16be>(c, n, v); }
void ky_sqlite3_like_utf16he(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16he>(c, n, v); }

}  // extern "C"
