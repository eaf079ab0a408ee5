// The "like" function: the host's LIKE semantics over case-folded texts,
// through the library's LIKE matcher (src/like/), which reads the text
// once, forward, at a cost that grows with the text's length plus the
// pattern's, per segment between runs of '%'.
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

void *no_allocation(size_t) { return nullptr; }
void no_release(void *) {}

// A compiled pattern kept as the host's auxiliary data on the pattern
// argument, which the host keeps from row to row while that argument is
// constant, and frees with sqlite3_free. The room follows it in the same
// block.
struct kept_pattern {
    uint32_t escape;
    ky::like::compiled_pattern pattern;
};

// like() in a statement: through the pattern it keeps, compiled on its
// first row. Without memory for that, an ordinary pattern is compiled on
// the stack; -1 when the pattern needs more.
template <class Enc>
int like_in_statement(sqlite3_context *ctx, const uint8_t *text, const uint8_t *text_limit, const uint8_t *pattern,
                      uint32_t escape)
{
    terminated_decoding<Enc> decoding;
    ky::fold_reader<terminated_decoding<Enc>> t(text, text_limit, decoding);
    auto *kept = static_cast<kept_pattern *>(sqlite3_get_auxdata(ctx, 0));
    if (kept != nullptr && kept->escape == escape)
        return ky::like::matches(kept->pattern, t);
    ky::like::compiled measured = ky::like::compile(pattern, escape, decoding, nullptr, 0);
    if (measured.status == ky::like::compile_status::never_matches)
        return 0;
    void *block = sqlite3_malloc64(sizeof(kept_pattern) + ky::like::room_slack + measured.bytes);
    if (block == nullptr)
        return like(text, text_limit, pattern, escape, decoding, decoding, no_allocation, no_release);
    std::byte *room = ky::like::room_in(static_cast<kept_pattern *>(block) + 1);
    ky::like::compiled c = ky::like::compile(pattern, escape, decoding, room, measured.bytes);
    kept = new (block) kept_pattern{escape, c.pattern};
    int result = ky::like::matches(kept->pattern, t);
    // The host may free the block at once: it is not used again here.
    sqlite3_set_auxdata(ctx, 0, kept, sqlite3_free);
    return result;
}

// like(pattern, text [, escape]). Non-text or NULL arguments and an escape
// that is not exactly one codepoint give 0; only a pattern longer than the
// connection's LIKE pattern length limit raises an error, as the host's own
// LIKE does, so that one query cannot tie a connection up.
template <class Enc>
void handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const uint8_t *pattern = Enc::text(argv[0]);
    int pattern_bytes = Enc::bytes(argv[0]);
    if (pattern_bytes > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    const uint8_t *text = Enc::text(argv[1]);
    uint32_t escape = 0;
    if (argc >= 3) {
        const uint8_t *e = sqlite3_value_type(argv[2]) == SQLITE_TEXT ? Enc::text(argv[2]) : nullptr;
        if (e == nullptr || ky_strlen(e, Enc::read) != 1) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        Enc::read(e, &escape);
    }
    if (pattern == nullptr || text == nullptr) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The text ends at its terminator, which lies at its length: reading up
    // to that limit is reading up to the 0, and tells the skip the end.
    const uint8_t *text_limit = text + Enc::bytes(argv[1]);
    int matched = like_in_statement<Enc>(ctx, text, text_limit, pattern, escape);
    if (matched < 0)
        sqlite3_result_error_nomem(ctx);
    else
        sqlite3_result_int(ctx, matched);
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
