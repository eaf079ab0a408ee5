/*
 * kytext: UTF-8 and UTF-16 codecs, whole-text operations, full case mapping,
 * collation by Unicode 12.0 weights and search, behind a plain C interface.
 *
 * Texts are byte pointers whatever their encoding (UTF-16 too). A text ends
 * at its 0 codepoint (zero-terminated forms) or at a byte bound, start plus
 * count (the "n" forms). The bound is tested before each codepoint, so a
 * sequence that begins below it is read whole: keep bounds on sequence
 * boundaries.
 *
 * Walking trusts its input: decoders test nothing beyond never reading past
 * a terminating zero; run a validator over text from an untrusted source
 * first. No function checks an output for room: size outputs with the
 * measuring functions. Nothing here allocates, locks or performs I/O.
 *
 * The direct interface (at the end) is the other way round: whole texts in
 * one call, bounded by their byte lengths, any bytes accepted, outputs
 * bounded by a capacity.
 */
#ifndef KYTEXT_H
#define KYTEXT_H

#include <stddef.h>
#include <stdint.h>

#if defined(KY_BUILDING_LIBRARY) && defined(__GNUC__)
#define KY_API __attribute__((visibility("default")))
#else
#define KY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Callback types ---------------------------------------------------- */

/* Reads one codepoint at src, stores it in *cp unless cp is null, and
 * returns the position after it. Never fails; has no limit of its own. */
typedef const uint8_t *(*ky_decoder)(const uint8_t *src, uint32_t *cp);

/* Writes cp at dst and returns dst advanced by its length. With a null dst
 * it writes nothing and returns the length as a pointer-width value. */
typedef uint8_t *(*ky_encoder)(uint32_t cp, uint8_t *dst);

/* Returns the byte length of the well-formed sequence at src, looking at no
 * more than avail bytes, or 0 for an ill-formed or incomplete one. */
typedef int32_t (*ky_validator)(const uint8_t *src, size_t avail);

/* Returns a codepoint's replacement, a NUL-terminated UTF-8 string in
 * constant data, or null when the codepoint maps to itself. */
typedef const uint8_t *(*ky_mapping)(uint32_t cp);

/* Reads one codepoint at src with read, stores it in *cp (unless null) and
 * its replacement (or null) in *replacement, and returns the position after
 * it. limit is the first byte not to be read (KY_NO_LIMIT when the text is
 * zero-terminated); context is the caller's and handed through. */
typedef const uint8_t *(*ky_mapping_reader)(const uint8_t *src, const uint8_t *limit,
        ky_decoder read, uint32_t *cp, const uint8_t **replacement, void *context);

/* Yields the next codepoint of a text seen through a mapping. *pending is
 * the caller's state per text (null at the start): the undelivered rest of
 * the last multi-codepoint replacement. Yields 0 at the end of the text. */
typedef const uint8_t *(*ky_mapped_read)(const uint8_t *src, const uint8_t *limit,
        ky_decoder read, uint32_t *cp, const uint8_t **pending);

/* Returns the collation weight of cp: final (0 or more) or pending
 * (negative, asking for the next codepoint). state is null for the first
 * codepoint of an element. */
typedef int32_t (*ky_weight_callback)(uint32_t cp, int32_t *state, void *context);

/* The bound of zero-terminated texts: no position reaches it. */
#define KY_NO_LIMIT ((const uint8_t *)UINTPTR_MAX)

/* ---- Decoders (inline; not exported symbols) ---------------------------- */

/* UTF-8 (RFC 3629). The lead byte decides the length and only the low six
 * bits of continuation bytes are used. A sequence cut short by a zero byte
 * reads as U+FFFD and ends just before that zero byte, so no zero-terminated
 * text is ever read past its terminator. */
static inline const uint8_t *ky_utf8_read(const uint8_t *src, uint32_t *cp)
{
    uint32_t c = src[0];
    uint32_t v;
    const uint8_t *end;
    if (c < 0x80) {
        v = c;
        end = src + 1;
    } else if (src[1] == 0) {
        v = 0xFFFD;
        end = src + 1;
    } else if (c < 0xE0) {
        v = ((c & 0x1F) << 6) | (src[1] & 0x3Fu);
        end = src + 2;
    } else if (src[2] == 0) {
        v = 0xFFFD;
        end = src + 2;
    } else if (c < 0xF0) {
        v = ((c & 0x0F) << 12) | ((src[1] & 0x3Fu) << 6) | (src[2] & 0x3Fu);
        end = src + 3;
    } else if (src[3] == 0) {
        v = 0xFFFD;
        end = src + 3;
    } else {
        v = ((c & 0x07) << 18) | ((src[1] & 0x3Fu) << 12) | ((src[2] & 0x3Fu) << 6)
            | (src[3] & 0x3Fu);
        end = src + 4;
    }
    if (cp)
        *cp = v;
    return end;
}

static inline uint32_t ky__unit_le(const uint8_t *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
static inline uint32_t ky__unit_be(const uint8_t *p) { return ((uint32_t)p[0] << 8) | (uint32_t)p[1]; }

/* UTF-16 (RFC 2781) over units of either byte order. A high surrogate joins
 * the unit after it, untested, unless that unit is the zero unit: then the
 * surrogate reads as itself and the terminator is left for the caller. */
static inline const uint8_t *ky__utf16_read(const uint8_t *src, uint32_t *cp, int big_endian)
{
    uint32_t u = big_endian ? ky__unit_be(src) : ky__unit_le(src);
    if ((u & 0xFC00) == 0xD800) {
        uint32_t l = big_endian ? ky__unit_be(src + 2) : ky__unit_le(src + 2);
        if (l != 0) {
            if (cp)
                *cp = (((u & 0x3FF) << 10) | (l & 0x3FF)) + 0x10000;
            return src + 4;
        }
    }
    if (cp)
        *cp = u;
    return src + 2;
}

static inline const uint8_t *ky_utf16le_read(const uint8_t *src, uint32_t *cp)
{
    return ky__utf16_read(src, cp, 0);
}

static inline const uint8_t *ky_utf16be_read(const uint8_t *src, uint32_t *cp)
{
    return ky__utf16_read(src, cp, 1);
}

/* Host byte order; units need no alignment. */
static inline const uint8_t *ky_utf16he_read(const uint8_t *src, uint32_t *cp)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return ky__utf16_read(src, cp, 1);
#else
    return ky__utf16_read(src, cp, 0);
#endif
}

/* ---- Encoders and validators ------------------------------------------- */

/* Write cp at dst (1 to 4 bytes in UTF-8, 2 or 4 in UTF-16) and return dst
 * advanced by that; with a null dst, write nothing and return the length as
 * a pointer-width value. They check nothing and never check room:
 * surrogates are written as they are, values above U+10FFFF lose their
 * high bits, and no terminator is added. */
KY_API uint8_t *ky_utf8_write(uint32_t cp, uint8_t *dst);
KY_API uint8_t *ky_utf16le_write(uint32_t cp, uint8_t *dst);
KY_API uint8_t *ky_utf16be_write(uint32_t cp, uint8_t *dst);
KY_API uint8_t *ky_utf16he_write(uint32_t cp, uint8_t *dst);

/* The byte length of the well-formed sequence at src, or 0 when it is
 * ill-formed or does not fit in avail bytes; they read no more than avail
 * bytes. They accept exactly the scalar values U+0000 to U+10FFFF outside
 * the surrogates, in shortest form; a 0 codepoint is well-formed. */
KY_API int32_t ky_utf8_validread(const uint8_t *src, size_t avail);
KY_API int32_t ky_utf16le_validread(const uint8_t *src, size_t avail);
KY_API int32_t ky_utf16be_validread(const uint8_t *src, size_t avail);
KY_API int32_t ky_utf16he_validread(const uint8_t *src, size_t avail);

/* ---- Whole-text operations --------------------------------------------- */

/* Codepoints before the first 0 (and, for ky_strnlen, beginning below the
 * bound). Like every function here, they decode as the decoder does and
 * validate nothing. */
KY_API int32_t ky_strlen(const uint8_t *text, ky_decoder read);
KY_API int32_t ky_strnlen(const uint8_t *text, size_t len, ky_decoder read);
/* Bytes before the first 0 codepoint. */
KY_API int32_t ky_strbytelen(const uint8_t *text, ky_decoder read);
/* Encoded bytes of the array's codepoints before its first 0 (and among its
 * first count elements), measured with the encoder itself; add the
 * terminator's length (1 in UTF-8, 2 in UTF-16) to size an output. */
KY_API int32_t ky_bytelen(const uint32_t *cps, ky_encoder write);
KY_API int32_t ky_bytenlen(const uint32_t *cps, size_t count, ky_encoder write);

/* Converters; all return 0 and never check room. The zero-terminated forms
 * store or write the terminating 0; the bounded forms do so only where they
 * meet a 0 within their bound. */
KY_API int ky_readstr(const uint8_t *text, uint32_t *out, ky_decoder read);
KY_API int ky_readnstr(const uint8_t *text, size_t len, uint32_t *out, ky_decoder read);
KY_API int ky_writestr(const uint32_t *cps, uint8_t *out, ky_encoder write);
KY_API int ky_writenstr(const uint32_t *cps, size_t count, uint8_t *out, ky_encoder write);
KY_API int ky_transformstr(const uint8_t *text, uint8_t *out, ky_decoder read, ky_encoder write);
KY_API int ky_transformnstr(const uint8_t *text, size_t len, uint8_t *out,
        ky_decoder read, ky_encoder write);

/* Codepoints of the text after mapping, before its first 0. mapping_read
 * decodes the replacements (ky_utf8_read for the library's mappings); an
 * empty replacement deletes its codepoint. The "_" forms read and map with
 * one callback, which is given the bound and the context. */
KY_API int32_t ky_strtransformlen(const uint8_t *text, ky_decoder read,
        ky_mapping mapping, ky_decoder mapping_read);
KY_API int32_t ky_strtransformnlen(const uint8_t *text, size_t len, ky_decoder read,
        ky_mapping mapping, ky_decoder mapping_read);
KY_API int32_t _ky_strtransformlen(const uint8_t *text, ky_decoder read,
        ky_mapping_reader mapping, ky_decoder mapping_read, void *context);
KY_API int32_t _ky_strtransformnlen(const uint8_t *text, size_t len, ky_decoder read,
        ky_mapping_reader mapping, ky_decoder mapping_read, void *context);

/* ---- Case mapping ------------------------------------------------------ */

/* Full upper case, lower case and case folding of one codepoint, from the
 * compiled-in Unicode 12.0 tables (those of the Basic Multilingual Plane
 * below, and a small one for the 225 letter pairs above U+FFFF): a
 * NUL-terminated UTF-8 string of one to three codepoints in constant data
 * (never to be freed), or null when the codepoint maps to itself.
 * ky_tolower always gives the ordinary small sigma for U+03A3. */
KY_API const uint8_t *ky_toupper(uint32_t cp);
KY_API const uint8_t *ky_tolower(uint32_t cp);
KY_API const uint8_t *ky_tofold(uint32_t cp);

/* The same as ky_mapping_reader callbacks: read one codepoint and map it.
 * _ky_tolower gives the final sigma U+03C2 for a U+03A3 that ends its text
 * (at the limit or before the 0), looking one codepoint ahead for that. */
KY_API const uint8_t *_ky_toupper(const uint8_t *src, const uint8_t *limit, ky_decoder read,
        uint32_t *cp, const uint8_t **replacement, void *context);
KY_API const uint8_t *_ky_tolower(const uint8_t *src, const uint8_t *limit, ky_decoder read,
        uint32_t *cp, const uint8_t **replacement, void *context);
KY_API const uint8_t *_ky_tofold(const uint8_t *src, const uint8_t *limit, ky_decoder read,
        uint32_t *cp, const uint8_t **replacement, void *context);

/* ---- Compiled-in tables -------------------------------------------------- */

/* A minimal perfect hash over codepoints of the Basic Multilingual Plane:
 * codepoint c lives in slot s, where h = (c XOR 0x01000193) mod size and
 * s = h when salts[h] is 0, s = -salts[h] - 1 when it is negative, and
 * s = (c XOR salts[h]) mod size when it is positive; c is in the table when
 * keys[s] equals c and values[s] is not 0. */
typedef struct ky_mapping_table {
    uint32_t size;            /* number of slots, equal to the number of keys */
    const int16_t *salts;
    const uint16_t *keys;
    const uint16_t *values;   /* pool offsets, or the weights themselves */
    const uint8_t *pool;      /* NUL-terminated UTF-8 replacements; NULL for the weight table */
} ky_mapping_table;

KY_API extern const ky_mapping_table ky_upper_table;
KY_API extern const ky_mapping_table ky_lower_table;
KY_API extern const ky_mapping_table ky_fold_table;
KY_API extern const ky_mapping_table ky_unaccent_table;
KY_API extern const ky_mapping_table ky_ducet_table;

/* ---- Mapped reading (inline; not exported symbols) ----------------------- */

/* Reads the text unchanged: one decoder call. Never looks at the limit or
 * the pending state; call it only while src lies below the limit. */
static inline const uint8_t *ky_exact_mapped_read(const uint8_t *src, const uint8_t *limit,
        ky_decoder read, uint32_t *cp, const uint8_t **pending)
{
    (void)limit;
    (void)pending;
    return read(src, cp);
}

/* Reads the full case fold of the text. Codepoints of a multi-codepoint
 * fold after its first stay in *pending and are delivered, without moving
 * the position, even once the position has reached the limit. Yields 0 at
 * the text's 0 and at the limit with nothing pending. */
static inline const uint8_t *ky_casefold_mapped_read(const uint8_t *src, const uint8_t *limit,
        ky_decoder read, uint32_t *cp, const uint8_t **pending)
{
    uint32_t c = 0;
    const uint8_t *next;
    const uint8_t *fold;
    if (*pending) {
        next = ky_utf8_read(*pending, &c);
        if (c != 0) {
            *pending = next;
            if (cp)
                *cp = c;
            return src;
        }
        *pending = NULL;
    }
    if ((uintptr_t)src >= (uintptr_t)limit) {
        if (cp)
            *cp = 0;
        return src;
    }
    next = read(src, &c);
    if (c != 0 && (fold = ky_tofold(c)) != NULL)
        *pending = ky_utf8_read(fold, &c);
    if (cp)
        *cp = c;
    return next;
}

/* ---- Collation ----------------------------------------------------------- */

/* The collation weight of cp: 0 for 0, its table weight (1 to 12556) when
 * it has one, else cp + 12238, or INT32_MAX for the values (far above
 * U+10FFFF) where that sum would not fit. Never negative; state and
 * context are ignored. */
KY_API int32_t ky_ducet_weight(uint32_t cp, int32_t *state, void *context);

/* Compares two texts by the collation weights of their codepoints, read
 * side by side; the first pair whose weights differ decides. Returns -1, 0
 * or 1. Each text has its own decoder, so the encodings may differ. A text
 * is read up to its limit (KY_NO_LIMIT: zero-terminated) or its 0; with
 * pending fold codepoints it still holds codepoints at the limit. weight is
 * called only for differing codepoints; a negative weight runs the
 * contraction protocol. collated_left/right, unless null, receive the bytes
 * read of each text, less 1 when a differing pair decided. */
KY_API int _ky_strcoll(const uint8_t *lhs, const uint8_t *lhs_limit,
        const uint8_t *rhs, const uint8_t *rhs_limit,
        ky_decoder lhs_read, ky_decoder rhs_read,
        ky_mapped_read lhs_mapped_read, ky_mapped_read rhs_mapped_read,
        ky_weight_callback weight, void *context,
        ptrdiff_t *collated_left, ptrdiff_t *collated_right);

/* Single-level collation by ky_ducet_weight: 'a' < 'ä' < 'A' < 'b', and a
 * space weighs more than any Latin letter ('a b' sorts after 'ab'). No
 * normalisation: 'é' and 'e' U+0301 differ. The "case" forms compare full
 * case folds ('Straße' equals 'STRASSE'); the "n" forms bound each text by
 * its byte count, and a 0 within the bound ends it too. Nothing allocates. */
KY_API int ky_strcoll(const uint8_t *lhs, const uint8_t *rhs, ky_decoder lhs_read, ky_decoder rhs_read);
KY_API int ky_strncoll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len,
        ky_decoder lhs_read, ky_decoder rhs_read);
KY_API int ky_strcasecoll(const uint8_t *lhs, const uint8_t *rhs, ky_decoder lhs_read, ky_decoder rhs_read);
KY_API int ky_strcasencoll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len,
        ky_decoder lhs_read, ky_decoder rhs_read);

/* ---- Search -------------------------------------------------------------- */

/* Character search engines. mapping, unless null, turns c into the sequence
 * sought (its replacement, decoded with mapping_read); the text is read
 * through mapped_read. The result is where the read of the sequence's
 * first codepoint began (just after a character when the sequence begins
 * inside its fold), or null. Searching for 0 finds nothing. _ky_strrchr
 * gives the last match: the forward search repeated from one character past
 * the start of each match. */
KY_API const uint8_t *_ky_strchr(const uint8_t *src, const uint8_t *limit, uint32_t c,
        ky_decoder read, ky_mapped_read mapped_read, ky_mapping mapping, ky_decoder mapping_read);
KY_API const uint8_t *_ky_strrchr(const uint8_t *src, const uint8_t *limit, uint32_t c,
        ky_decoder read, ky_mapped_read mapped_read, ky_mapping mapping, ky_decoder mapping_read);

/* First ("r": last) occurrence of c, exactly or ("case") in the case folds;
 * the "n" forms read at most len bytes and stop at a 0 too. A fold of
 * several codepoints is sought as a sequence: ky_strcasechr for U+00DF
 * finds "ss". */
KY_API const uint8_t *ky_strchr(const uint8_t *src, uint32_t c, ky_decoder read);
KY_API const uint8_t *ky_strnchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read);
KY_API const uint8_t *ky_strrchr(const uint8_t *src, uint32_t c, ky_decoder read);
KY_API const uint8_t *ky_strrnchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read);
KY_API const uint8_t *ky_strcasechr(const uint8_t *src, uint32_t c, ky_decoder read);
KY_API const uint8_t *ky_strcasenchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read);
KY_API const uint8_t *ky_strrcasechr(const uint8_t *src, uint32_t c, ky_decoder read);
KY_API const uint8_t *ky_strrcasenchr(const uint8_t *src, uint32_t len, uint32_t c, ky_decoder read);

/* Substring search engine: candidates are where the needle's first
 * codepoint (through mapping) occurs; from each, haystack and needle are
 * compared codepoint by codepoint, differing codepoints matching when
 * weight gives them equal weights. Returns the first match, or null; an
 * empty needle is found at haystack. */
KY_API const uint8_t *_ky_strstr(const uint8_t *haystack, const uint8_t *haystack_limit,
        const uint8_t *needle, const uint8_t *needle_limit,
        ky_decoder haystack_read, ky_decoder needle_read,
        ky_mapped_read haystack_mapped_read, ky_mapped_read needle_mapped_read,
        ky_mapping mapping, ky_decoder mapping_read,
        ky_weight_callback weight, void *context);

/* First occurrence of needle in haystack, exactly or ("case") in the case
 * folds, with ky_ducet_weight: after its first codepoint, codepoints of
 * equal weight match (U+003B and U+037E). The texts may be in different
 * encodings. */
KY_API const uint8_t *ky_strstr(const uint8_t *haystack, const uint8_t *needle,
        ky_decoder haystack_read, ky_decoder needle_read);
KY_API const uint8_t *ky_strnstr(const uint8_t *haystack, uint32_t haystack_len,
        const uint8_t *needle, uint32_t needle_len,
        ky_decoder haystack_read, ky_decoder needle_read);
KY_API const uint8_t *ky_strcasestr(const uint8_t *haystack, const uint8_t *needle,
        ky_decoder haystack_read, ky_decoder needle_read);
KY_API const uint8_t *ky_strcasenstr(const uint8_t *haystack, uint32_t haystack_len,
        const uint8_t *needle, uint32_t needle_len,
        ky_decoder haystack_read, ky_decoder needle_read);

/* ---- SQLite extension ---------------------------------------------------- */

struct sqlite3;
struct sqlite3_api_routines;

/* Entry points for an SQLite host loading this library as an extension:
 * register "like" (2 and 3 arguments, for UTF-8, which SQLite converts
 * other encodings to), "upper", "lower", "unaccent", their aliases
 * "ky_upper", "ky_lower" and "ky_like", and the collations "VE1200" and
 * "VE1200_NOCASE" on db, for every text encoding. sqlite3_kysqlite_init is
 * the name SQLite derives from "libkysqlite3". Return SQLITE_OK, or the
 * code of the first registration that failed (SQLITE_BUSY, registering
 * nothing, while a statement runs on db): then every registration already
 * made is undone, so nothing stays registered that points into a library
 * the host unloads, and *errmsg, unless errmsg is null, receives a message
 * from sqlite3_mprintf (the caller frees it with sqlite3_free) that says
 * what failed and what to do. */
KY_API int sqlite3_kytext_init(struct sqlite3 *db, char **errmsg, const struct sqlite3_api_routines *api);
KY_API int sqlite3_kysqlite_init(struct sqlite3 *db, char **errmsg, const struct sqlite3_api_routines *api);

/* ---- The direct interface ------------------------------------------------ */

/* The library's version, and the Unicode version of its compiled-in data.
 * The build reads them from here: this is their one definition. */
#define KYTEXT_VERSION_MAJOR 0
#define KYTEXT_VERSION_MINOR 3
#define KYTEXT_VERSION_PATCH 0
#define KYTEXT_UNICODE_VERSION "12.0.0"

/* Whole texts in one call, with no callbacks. The rules for every function
 * below:
 *  - A text is a pointer and a length in bytes; nothing outside it is ever
 *    read (src may be null when len is 0). A 0 is an ordinary character,
 *    U+0000, not the text's end.
 *  - Any bytes are accepted. Each maximal ill-formed subpart (Unicode 12.0,
 *    section 3.9: a lead byte and the continuation bytes it allows, or one
 *    byte; in UTF-16 an unpaired surrogate, or a last odd byte) reads as
 *    one U+FFFD.
 *  - An output is (dst, cap): the return value is the length in bytes of
 *    the complete result, whatever cap is. At most cap bytes are written:
 *    the longest prefix of whole characters (whole sort-key units) that
 *    fits, then a terminating 0 (two bytes in UTF-16) if room for it
 *    remains. dst may be null when cap is 0, to measure (preflight). The
 *    result is complete exactly when the return value is at most cap. The
 *    output must not overlap the input.
 *  - Nothing allocates, and the stack used is small and bounded. */

/* The length in bytes of the longest well-formed prefix of the text: len
 * exactly when all of it is well-formed, else the offset of the first
 * ill-formed sequence (an incomplete one at the end included). Reads the
 * text; writes nothing. */
KY_API size_t ky_utf8_valid(const uint8_t *src, size_t len);
KY_API size_t ky_utf16le_valid(const uint8_t *src, size_t len);
KY_API size_t ky_utf16be_valid(const uint8_t *src, size_t len);

/* UTF-8 to UTF-8, mapping each codepoint: full upper case, full lower case
 * (every capital sigma becomes U+03C3, never the final form), full case
 * folding (ky_tofold), and accent stripping (an accented letter becomes its
 * base, combining marks are dropped). On well-formed text without 0s they
 * give what the SQL functions "upper", "lower" and "unaccent" give; U+FFFD
 * stands for each ill-formed subpart. A result is at most three times the
 * text's length. */
KY_API size_t ky_utf8_upper(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);
KY_API size_t ky_utf8_lower(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);
KY_API size_t ky_utf8_fold(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);
KY_API size_t ky_utf8_unaccent(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);

/* Conversions between UTF-8 and UTF-16 of either byte order, codepoint for
 * codepoint, U+FFFD for each ill-formed subpart. No byte-order mark is read
 * or written. UTF-16 results are at most twice, UTF-8 results at most three
 * times the text's length. */
KY_API size_t ky_utf8_to_utf16le(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);
KY_API size_t ky_utf8_to_utf16be(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);
KY_API size_t ky_utf16le_to_utf8(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);
KY_API size_t ky_utf16be_to_utf8(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);

/* -1, 0 or 1 as lhs sorts before, with or after rhs, by the collation of
 * ky_strncoll ("case": of ky_strcasencoll, over full case folds), which
 * they equal on well-formed text without 0s. U+0000 weighs least. Read
 * both texts; write nothing. */
KY_API int ky_utf8_coll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len);
KY_API int ky_utf8_casecoll(const uint8_t *lhs, size_t lhs_len, const uint8_t *rhs, size_t rhs_len);

/* The byte offset in haystack of the first occurrence of needle, exactly
 * or ("case") in the full case folds, as ky_strnstr and ky_strcasenstr find
 * it on well-formed text without 0s (after the needle's first codepoint,
 * codepoints of equal collation weight match); -1 when there is none, 0
 * for an empty needle. Read both texts; write nothing. */
KY_API ptrdiff_t ky_utf8_find(const uint8_t *haystack, size_t haystack_len,
        const uint8_t *needle, size_t needle_len);
KY_API ptrdiff_t ky_utf8_casefind(const uint8_t *haystack, size_t haystack_len,
        const uint8_t *needle, size_t needle_len);

/* The sort key of the text: a byte string that orders as the text does.
 * Comparing two keys with memcmp over the shorter length, the shorter key
 * first when that is equal (as SQLite compares BLOBs), orders them exactly
 * as ky_utf8_coll (for casesortkey: ky_utf8_casecoll) orders their texts,
 * and two keys are identical exactly when their texts compare equal. A key
 * is a unit of two or four bytes per codepoint (of the fold, for
 * casesortkey): of even length, at most four times the text's length. No
 * unit begins with the byte 0xFF, so a key followed by 0xFF sorts after
 * every key that begins with it (the upper bound of a prefix search). Keys
 * may change between versions of the library: store them only where they
 * can be rebuilt. Read the text; write the key. */
KY_API size_t ky_utf8_sortkey(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);
KY_API size_t ky_utf8_casesortkey(uint8_t *dst, size_t cap, const uint8_t *src, size_t len);

/* ---- Normalization ------------------------------------------------------- */

/* The Unicode normalization forms (UAX #15, Unicode 12.0). */
#define KY_NFC 0
#define KY_NFD 1
#define KY_NFKC 2
#define KY_NFKD 3

/* Writes src (len bytes of UTF-8; null is allowed when len is 0) in the
 * normalization form `form` to dst. Reads nothing outside src; a 0 is an
 * ordinary character, and each maximal ill-formed subpart reads as U+FFFD.
 * Returns the length in bytes of the whole result, and writes at most cap
 * bytes of it: the longest prefix of whole characters that fits, then a
 * terminating 0 when room for it remains (dst may be null when cap is 0,
 * to measure). Text that is already in the form is copied as it is. Runs of
 * combining marks of any length give the exact result with a fixed amount of
 * stack: an unusually long run (more than 32 marks) is read once per
 * combining class in it. Never allocates; dst must not overlap src. A form
 * other than the four writes nothing but the terminator and returns 0. */
KY_API size_t ky_utf8_normalize(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, int form);

/* 1 when normalizing src (len bytes of UTF-8, read as ky_utf8_normalize
 * reads it) to `form` would give back exactly the same bytes, else 0: so 0
 * for text with an ill-formed sequence, and 0 for a form other than the
 * four. Exact: where the quick check cannot tell, the part in doubt is
 * normalized and compared as it is made. Reads nothing outside src; never
 * allocates or writes. */
KY_API int ky_utf8_is_normalized(const uint8_t *src, size_t len, int form);

#ifdef __cplusplus
}
#endif

#endif /* KYTEXT_H */
