// normalize(X), normalize(X, F): X in the normalization form F ('NFC',
// 'NFD', 'NFKC' or 'NFKD' in any case; NFC without F), as text in the
// database's encoding. is_normalized(X), is_normalized(X, F): 1 when X is
// in that form, else 0. X NULL or F NULL gives NULL; a number or a blob is
// taken as the text the host makes of it (a blob's bytes as text of the
// database's encoding, as the built-ins take them); any other F is an
// error naming the four, whatever X is. Ill-formed sequences read as U+FFFD, so such a text is never
// normalized. The work is the library's (src/mappings/normalize.cpp), in
// the database's own encoding: the result is made once into a stack buffer,
// and a second time, into the result, only when it does not fit there.
#include <cstring>

#include "encodings.hpp"
#include "kytext.h"
#include "mappings/normalize.hpp"
#include "normalize.hpp"

namespace {

using namespace ky::sqlite;

// The library's functions for each encoding's text.
template <class Enc>
struct normalizer;

template <>
struct normalizer<utf8> {
    static size_t normalize(uint8_t *d, size_t c, const uint8_t *s, size_t n, int f)
    {
        return ky_utf8_normalize(d, c, s, n, f);
    }
    static int is_normalized(const uint8_t *s, size_t n, int f) { return ky_utf8_is_normalized(s, n, f); }
};

template <bool BigEndian>
struct utf16_normalizer {
    static size_t normalize(uint8_t *d, size_t c, const uint8_t *s, size_t n, int f)
    {
        return BigEndian ? ky::utf16be_normalize(d, c, s, n, f) : ky::utf16le_normalize(d, c, s, n, f);
    }
    static int is_normalized(const uint8_t *s, size_t n, int f)
    {
        return BigEndian ? ky::utf16be_is_normalized(s, n, f) : ky::utf16le_is_normalized(s, n, f);
    }
};

template <>
struct normalizer<utf16le> : utf16_normalizer<false> {};
template <>
struct normalizer<utf16be> : utf16_normalizer<true> {};
template <>
struct normalizer<utf16he> : utf16_normalizer<ky::host_big_endian> {};

// The form F names, in any case of ASCII letters, or -1.
int form_named(const unsigned char *name, int bytes)
{
    static const struct {
        const char *name;
        int form;
    } forms[] = {{"NFC", KY_NFC}, {"NFD", KY_NFD}, {"NFKC", KY_NFKC}, {"NFKD", KY_NFKD}};
    for (const auto &f : forms) {
        const size_t n = std::strlen(f.name);
        if (size_t(bytes) != n)
            continue;
        size_t i = 0;
        while (i < n && (name[i] & ~0x20) == f.name[i])
            i++;
        if (i == n)
            return f.form;
    }
    return -1;
}

enum { form_null = -2, form_unknown = -1 };

// The form asked for: NFC without F, form_null for a NULL F, or
// form_unknown once the error is set.
int form_of(sqlite3_context *ctx, int argc, sqlite3_value **argv, const char *error)
{
    if (argc < 2)
        return KY_NFC;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return form_null;
    const unsigned char *name = sqlite3_value_text(argv[1]);
    if (name == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return form_unknown;
    }
    const int form = form_named(name, sqlite3_value_bytes(argv[1]));
    if (form < 0)
        sqlite3_result_error(ctx, error, -1);
    return form;
}

// The text of X in the encoding, or null (the result then set: NULL, or
// out of memory).
template <class Enc>
const uint8_t *text_of(sqlite3_context *ctx, sqlite3_value *x)
{
    if (sqlite3_value_type(x) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return nullptr;
    }
    const uint8_t *text = Enc::text(x);
    if (text == nullptr)
        sqlite3_result_error_nomem(ctx);
    return text;
}

template <class Enc>
void normalize_handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int form = form_of(ctx, argc, argv, "normalize(): the form must be 'NFC', 'NFD', 'NFKC' or 'NFKD'");
    if (form == form_null)
        sqlite3_result_null(ctx);
    const uint8_t *text = form >= 0 ? text_of<Enc>(ctx, argv[0]) : nullptr;
    if (text == nullptr)
        return;
    const size_t text_bytes = size_t(Enc::bytes(argv[0]));
    uint8_t stack[4096];
    const size_t bytes = normalizer<Enc>::normalize(stack, sizeof stack, text, text_bytes, form);
    if (bytes > size_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    // Room for the result, a mark in front of it and its terminator.
    auto *result = static_cast<uint8_t *>(sqlite3_malloc64(bytes + Enc::mark_bytes + Enc::terminator));
    if (result == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // The stack buffer holds the whole result and its terminator, or the
    // result is made again where it goes.
    if (bytes + Enc::terminator <= sizeof stack)
        std::memcpy(result, stack, bytes);
    else
        normalizer<Enc>::normalize(result, bytes + Enc::terminator, text, text_bytes, form);
    text_result<Enc>(ctx, result, bytes, sqlite3_free);
}

template <class Enc>
void is_normalized_handler(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int form = form_of(ctx, argc, argv, "is_normalized(): the form must be 'NFC', 'NFD', 'NFKC' or 'NFKD'");
    if (form == form_null)
        sqlite3_result_null(ctx);
    const uint8_t *text = form >= 0 ? text_of<Enc>(ctx, argv[0]) : nullptr;
    if (text != nullptr)
        sqlite3_result_int(ctx, normalizer<Enc>::is_normalized(text, size_t(Enc::bytes(argv[0])), form));
}

}  // namespace

#define KY_NORMALIZE_HANDLERS(enc)                                                                                  \
    void ky_sqlite3_normalize_##enc(sqlite3_context *c, int n, sqlite3_value **v) { normalize_handler<enc>(c, n, v); } \
    void ky_sqlite3_is_normalized_##enc(sqlite3_context *c, int n, sqlite3_value **v)                                \
    {                                                                                                               \
        is_normalized_handler<enc>(c, n, v);                                                                        \
    }

extern "C" {
KY_NORMALIZE_HANDLERS(utf8)
KY_NORMALIZE_HANDLERS(utf16le)
KY_NORMALIZE_HANDLERS(utf16be)
KY_NORMALIZE_HANDLERS(utf16he)
}
