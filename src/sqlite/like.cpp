// The "like" function: the host's LIKE semantics over case-folded texts.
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

#include "encodings.hpp"

namespace {

using namespace ky::sqlite;

// Matches the fold of the literal c against the next text codepoints.
template <class Text>
bool match_literal(Text &text, uint32_t c)
{
    const uint8_t *fold = ky::fold_of(c);
    if (fold == nullptr)
        return text.next() == c;
    for (uint32_t f; (fold = ky_utf8_read(fold, &f)), f != 0;)
        if (text.next() != f)
            return false;
    return true;
}

template <class TextDecoding, class PatternDecoding>
int like(const uint8_t *text, const uint8_t *pattern, uint32_t escape, TextDecoding text_decoding,
         PatternDecoding pattern_decoding)
{
    ky::fold_reader<TextDecoding> t(text, KY_NO_LIMIT, text_decoding);
    const uint8_t *p = pattern;
    const uint8_t *after_star = nullptr;  // the pattern just after the last '%'
    ky::reading_state star_text{};        // where the text stands for that '%'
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
            after_star = next;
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
        if (t.next() == 0)
            return 0;
        star_text = t.save();
        p = after_star;
    }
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
    terminated_decoding<Enc> decoding;
    sqlite3_result_int(ctx, like(text, pattern, escape, decoding, decoding));
}

}  // namespace

extern "C" {

int ky_sqlite3_like(const uint8_t *text, const uint8_t *pattern, uint32_t escape, ky_decoder text_read,
                    ky_decoder pattern_read)
{
    return like(text, pattern, escape, ky::caller_decoding{text_read}, ky::caller_decoding{pattern_read});
}

void ky_sqlite3_like_utf8(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf8>(c, n, v); }
void ky_sqlite3_like_utf16le(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16le>(c, n, v); }
void ky_sqlite3_like_utf16be(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16be>(c, n, v); }
void ky_sqlite3_like_utf16he(sqlite3_context *c, int n, sqlite3_value **v) { handler<utf16he>(c, n, v); }

}  // extern "C"
