// The "like" function: the host's LIKE semantics over case-folded texts,
// through the library's LIKE matcher (src/like/), which reads the text
// once, forward: a constant per character for a segment of literals
// between runs of '%', up to the segment's length / 64 word operations for
// one that holds '_'. Values are read as the SQL
// layer reads them: up to their byte length, each maximal ill-formed
// subpart as one U+FFFD, which is never '%', '_' or the escape; a 0 ends
// the text or the pattern, as in the host's LIKE.
//
// The SQL function keeps the compiled pattern with the statement, so that
// the rows of a query compile a constant pattern once; the C entry
// compiles it on the stack when it fits there, as every ordinary pattern
// does, and in one block from the caller's allocator otherwise.
#include "like.hpp"

#include "handlers.hpp"

#include <cstddef>
#include <new>

#include "encodings.hpp"
#include "like/match.hpp"
#include "like/pattern.hpp"

namespace {

using namespace ky::sqlite;

// Room for the compiled form of patterns of a few dozen segments.
constexpr size_t stack_room = 4096;

// 1 when the pattern matches the text, 0 when not, -1 when the pattern
// needs more room than the stack holds and allocate fails.
template <class TextDecoding, class PatternDecoding, class Allocate, class Release>
int like(const uint8_t *text, const uint8_t *text_limit, const uint8_t *pattern, uint32_t escape,
         TextDecoding text_decoding, PatternDecoding pattern_decoding, Allocate allocate, Release release)
{
    ky::like::room_unit stack[stack_room / sizeof(ky::like::room_unit)];
    ky::like::compiled c =
        ky::like::compile(pattern, escape, pattern_decoding, reinterpret_cast<std::byte *>(stack), sizeof stack);
    void *heap = nullptr;
    if (c.status == ky::like::compile_status::needs_room) {
        heap = allocate(ky::like::room_slack + c.bytes);
        if (heap == nullptr)
            return -1;
        c = ky::like::compile(pattern, escape, pattern_decoding, ky::like::room_in(heap), c.bytes);
    }
    int result = 0;
    if (c.status == ky::like::compile_status::ready) {
        ky::fold_reader<TextDecoding> t(text, text_limit, text_decoding);
        result = ky::like::matches(c.pattern, t);
    }
    if (heap != nullptr)
        release(heap);
    return result;
}

// Whether the connection has been interrupted: through the routine
// table's is_interrupted, which hosts have from SQLite 3.41.0 on (and
// extension headers declare from then); an older host cannot be asked.
template <class Api>
bool interrupted(const Api *api, sqlite3 *db)
{
    if constexpr (requires(const Api *a) { a->is_interrupted; })
        return api->libversion_number() >= 3041000 && api->is_interrupted(db) != 0;
    else
        return false;
}

// The matcher's stop for a statement's LIKE: sqlite3_interrupt() then ends
// a long match within a few megabytes of text, not at its end.
struct host_interrupt {
    sqlite3 *db;
    bool asked = false;
    bool operator()() { return asked = interrupted(host_routines(), db); }
};

// The result of a match that the host may have interrupted.
constexpr int interrupted_match = -2;
inline int match_result(bool matched, const host_interrupt &stop) { return stop.asked ? interrupted_match : int(matched); }

void *no_allocation(size_t) { return nullptr; }
void no_release(void *) {}

// A compiled pattern kept as the host's auxiliary data on the pattern
// argument, which the host keeps from row to row while that argument is
// constant, and frees with sqlite3_free. The room follows it in the same
// block.
struct kept_pattern {
    uint32_t escape;
    size_t host_bytes;  // the pattern's length as the host's LIKE counts it
    sqlite3 *db;        // the statement's connection, whose limit may change
    ky::like::compiled_pattern pattern;
};

// like() in a statement: through the pattern it keeps, compiled on its
// first row. Without memory for that, an ordinary pattern is compiled on
// the stack; -1 when the pattern needs more, interrupted_match when the
// host interrupted the match.
template <class Enc>
int like_in_statement(sqlite3_context *ctx, const uint8_t *text, const uint8_t *text_limit, const uint8_t *pattern,
                      size_t pattern_bytes, uint32_t escape)
{
    const value_decoding<Enc> text_decoding{text_limit}, decoding{pattern + pattern_bytes};
    ky::fold_reader<value_decoding<Enc>> t(text, text_limit, text_decoding);
    auto *kept = static_cast<kept_pattern *>(sqlite3_get_auxdata(ctx, 0));
    host_interrupt stop{sqlite3_context_db_handle(ctx)};
    if (kept != nullptr && kept->escape == escape)
        return match_result(ky::like::matches(kept->pattern, t, stop), stop);
    ky::like::compiled measured = ky::like::compile(pattern, escape, decoding, nullptr, 0);
    if (measured.status == ky::like::compile_status::never_matches)
        return 0;
    void *block = sqlite3_malloc64(sizeof(kept_pattern) + ky::like::room_slack + measured.bytes);
    if (block == nullptr)
        return like(text, text_limit, pattern, escape, text_decoding, decoding, no_allocation, no_release);
    std::byte *room = ky::like::room_in(static_cast<kept_pattern *>(block) + 1);
    ky::like::compiled c = ky::like::compile(pattern, escape, decoding, room, measured.bytes);
    kept = new (block)
        kept_pattern{escape, Enc::host_utf8_bytes(pattern, pattern_bytes), sqlite3_context_db_handle(ctx), c.pattern};
    int result = match_result(ky::like::matches(kept->pattern, t, stop), stop);
    // The host may free the block at once: it is not used again here.
    sqlite3_set_auxdata(ctx, 0, kept, sqlite3_free);
    return result;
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

// The text's NULL, or its want of memory (anything else that has no text).
inline void no_text(sqlite3_context *ctx, sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_NULL)
        sqlite3_result_error_nomem(ctx);
}

inline uint64_t pattern_limit(sqlite3 *db)
{
    return uint64_t(sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
}

inline void too_complex(sqlite3_context *ctx) { sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1); }

// like(P, X) on a row after the one that compiled P: the host keeps the
// auxiliary data only while its argument stays the same, so what the
// first row found of the pattern holds, but for the limit, which the
// connection may have changed since.
template <class Enc>
void like_kept(sqlite3_context *ctx, sqlite3_value *text_value, const kept_pattern &kept)
{
    if (sqlite3_value_type(text_value) == SQLITE_BLOB && blobs_never_match()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (kept.host_bytes > pattern_limit(kept.db)) {
        too_complex(ctx);
        return;
    }
    const uint8_t *text = Enc::text(text_value);
    if (text == nullptr) {
        no_text(ctx, text_value);
        return;
    }
    const uint8_t *text_limit = text + Enc::bytes(text_value);
    ky::fold_reader<value_decoding<Enc>> t(text, text_limit, value_decoding<Enc>{text_limit});
    host_interrupt stop{kept.db};
    const bool matched = ky::like::matches(kept.pattern, t, stop);
    if (stop.asked)
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    else
        sqlite3_result_int(ctx, matched);
}

// like(P, X [, E]) on a statement's first row, or where it keeps no
// pattern: apart from the rows after it, which need fewer registers.
template <class Enc>
[[gnu::noinline]] void like_first(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if ((sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB) &&
        blobs_never_match()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const uint8_t *pattern = Enc::text(argv[0]);
    const size_t pattern_bytes = pattern != nullptr ? size_t(Enc::bytes(argv[0])) : 0;
    const uint64_t limit = pattern_limit(sqlite3_context_db_handle(ctx));
    // In UTF-8 the pattern takes at most half as many bytes again as in
    // UTF-16, so most patterns need not be counted.
    if (pattern_bytes * uint64_t(3) / 2 > limit && Enc::host_utf8_bytes(pattern, pattern_bytes) > limit) {
        too_complex(ctx);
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
        if (pattern == nullptr)
            no_text(ctx, argv[0]);
        if (text == nullptr)
            no_text(ctx, argv[1]);
        return;
    }
    // The text ends at its terminator, which lies at its length: reading up
    // to that limit is reading up to the terminator, and tells the skip the
    // end. The pattern is read up to its end in the same way.
    const uint8_t *text_limit = text + Enc::bytes(argv[1]);
    int matched = like_in_statement<Enc>(ctx, text, text_limit, pattern, pattern_bytes, escape);
    if (matched == interrupted_match)
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    else if (matched < 0)
        sqlite3_result_error_nomem(ctx);
    else
        sqlite3_result_int(ctx, matched);
}

// like(P, X [, E]), the host's LIKE in everything but case, and checked in
// the host's order: a blob on either side gives 0 when the host's build
// says so; a pattern longer than the connection's LIKE pattern length
// limit (counted in UTF-8, as the host counts it) is an error, so that one
// query cannot tie a connection up; an escape that is not one character is
// an error; a NULL gives NULL. Numbers and blobs are matched as the text
// the host makes of them, both sides up to their first 0.
template <class Enc>
void handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc == 2) {
        if (const auto *kept = static_cast<const kept_pattern *>(sqlite3_get_auxdata(ctx, 0))) {
            like_kept<Enc>(ctx, argv[1], *kept);
            return;
        }
    }
    like_first<Enc>(ctx, argc, argv);
}

}  // namespace

extern "C" {

int ky_sqlite3_like(const uint8_t *text, const uint8_t *pattern, uint32_t escape, ky_decoder text_read,
                    ky_decoder pattern_read, void *(*allocate)(size_t), void (*release)(void *))
{
    return like(text, KY_NO_LIMIT, pattern, escape, ky::caller_decoding{text_read}, ky::caller_decoding{pattern_read},
                allocate, release);
}

void ky_sqlite3_like_utf8(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf8>(c, n, v); }
void ky_sqlite3_like_utf16le(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16le>(c, n, v); }
void ky_sqlite3_like_utf16be(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16be>(c, n, v); }
void ky_sqlite3_like_utf16he(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16he>(c, n, v); }

}  // extern "C"
