// The extension under an allocator of the test's own, installed before
// SQLite starts: blocks of exactly the size asked for (so that the address
// sanitizer sees any read past the host's buffers), a count of the blocks
// outstanding, and a failure at the Nth allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <random>

#include "mappings/unaccent.hpp"
#include "sqlite/like.hpp"
#include "sql_model.hpp"
#include "test_text.hpp"
#include "sqlite_util.hpp"

namespace {

struct allocator_state {
    long allocations = 0;   // allocations since the counter was reset
    long fail_at = -1;      // fail the allocation with this count
    long outstanding = 0;
} heap;

constexpr size_t header = 16;

void *take(size_t n)
{
    if (++heap.allocations == heap.fail_at)
        return nullptr;
    auto *p = static_cast<unsigned char *>(std::malloc(n + header));
    if (!p)
        return nullptr;
    std::memcpy(p, &n, sizeof n);
    heap.outstanding++;
    return p + header;
}

size_t size_of(void *p) { return p ? *reinterpret_cast<size_t *>(static_cast<unsigned char *>(p) - header) : 0; }

void *x_malloc(int n) { return take(size_t(n)); }
void x_free(void *p)
{
    if (p) {
        heap.outstanding--;
        std::free(static_cast<unsigned char *>(p) - header);
    }
}
void *x_realloc(void *p, int n)
{
    void *q = take(size_t(n));
    if (q && p)
        std::memcpy(q, p, std::min(size_of(p), size_t(n)));
    if (q)
        x_free(p);
    return q;
}
int x_size(void *p) { return int(size_of(p)); }
int x_roundup(int n) { return n; }
int x_init(void *) { return SQLITE_OK; }
void x_shutdown(void *) {}

class SqliteMemory : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const sqlite3_mem_methods methods = {x_malloc, x_free, x_realloc, x_size, x_roundup, x_init,
                                                    x_shutdown, nullptr};
        ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, &methods), SQLITE_OK);
        // Lookaside would hand out slices of one block, hiding their sizes.
        ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0), SQLITE_OK);
        ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    }
};

// Runs the statement on a long text with the Nth allocation failing, for
// every N up to a run that no failure reaches.
TEST_F(SqliteMemory, FailedAllocationsNeverCrashOrLeak)
{
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "Stra\u00DFe ";  // more than 4094 codepoints once mapped
    // A pattern whose compiled form takes a block of its own.
    std::string long_like = "SELECT ?1 LIKE '%";
    for (int i = 0; i < 500; i++)
        long_like += "s_";
    long_like += "%'";
    // Long enough to be measured before its result is allocated.
    std::string long_text;
    for (int i = 0; i < 12000; i++)
        long_text += "Stra\u00DFe ";
    for (const char *sql : {"SELECT upper(?1)", "SELECT lower(?1)", "SELECT unaccent(?1)", "SELECT upper(?2)",
                            "SELECT ?1 LIKE '%STRASSE%'", "SELECT ?1 < 'x' COLLATE VE1200_NOCASE", long_like.c_str()}) {
        int failures_seen = 0;
        for (long n = 1;; n++) {
            kytest::database db;
            sqlite3_stmt *stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr), SQLITE_OK);
            sqlite3_bind_text(stmt, 1, text.data(), int(text.size()), SQLITE_STATIC);
            if (sqlite3_bind_parameter_count(stmt) >= 2)
                sqlite3_bind_text(stmt, 2, long_text.data(), int(long_text.size()), SQLITE_STATIC);
            heap.allocations = 0;
            heap.fail_at = n;
            int rc = sqlite3_step(stmt);
            bool reached = heap.allocations >= n;
            heap.fail_at = -1;
            EXPECT_TRUE(rc == SQLITE_ROW || rc == SQLITE_NOMEM) << sql << " failing allocation " << n << ": " << rc;
            failures_seen += rc == SQLITE_NOMEM;
            sqlite3_finalize(stmt);
            if (!reached) {
                EXPECT_EQ(rc, SQLITE_ROW);
                break;
            }
            ASSERT_LT(n, 200) << "the statement keeps allocating";
        }
        if (std::string(sql).find("upper") != std::string::npos) {
            EXPECT_GE(failures_seen, 1) << "the result is allocated";
        }
        if (sql == long_like) {
            EXPECT_GE(failures_seen, 1) << "the compiled pattern is allocated";
        }
    }
    EXPECT_EQ(heap.outstanding, 0) << "every block is released once the connections close";
}

// Loads the extension with the Nth allocation failing, for every N up to a
// load that no failure reaches, with the entry point named and found by
// name. No load crashes; each failure in the entry point says what went
// wrong; nothing a failed load registered stays callable (SQLite unloads
// the library again, so a leftover would crash the next query); and a load
// on the same connection afterwards works fully. (SQLite's own allocations
// around the entry point fail with SQLITE_NOMEM and no message of its own:
// before it, to find the entry point's name; after it, to list the library
// on the connection, which then stays loaded with kytext in force.)
TEST_F(SqliteMemory, FailedLoadsLeaveNothingBehind)
{
    const char *const uses[] = {"SELECT upper('a')", "SELECT lower('A')", "SELECT 'a' LIKE 'a'",
                                "SELECT 'a' LIKE 'a' ESCAPE '!'", "SELECT unaccent('a')",
                                "SELECT 'a' < 'b' COLLATE VE1200", "SELECT 'a' < 'b' COLLATE VE1200_NOCASE",
                                "SELECT ky_upper('a')", "SELECT ky_lower('a')", "SELECT ky_like('a', 'a')",
                                "SELECT ky_like('a', 'a', '!')"};
    auto first_text = [](sqlite3 *db, const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        std::string out = "(error)";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            out = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    };
    for (const char *entry : {"sqlite3_kytext_init", (const char *)nullptr}) {
        int failures = 0, ours = 0;
        for (long n = 1;; n++) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
            sqlite3_enable_load_extension(db, 1);
            char *err = nullptr;
            heap.allocations = 0;
            heap.fail_at = n;
            int rc = sqlite3_load_extension(db, KYTEXT_LIBRARY, entry, &err);
            const bool reached = heap.allocations >= n;
            heap.fail_at = -1;
            if (rc != SQLITE_OK) {
                failures++;
                const std::string message = err ? err : "";
                if (message.find("kytext") != std::string::npos) {
                    ours++;
                    EXPECT_NE(message.find("registering"), std::string::npos) << message;
                } else if (message.rfind("Module not found.", 0) == 0) {
                    // SQLite for Windows reports a failed allocation before
                    // it opens the DLL (the name made wide) as this.
                    EXPECT_EQ(rc, SQLITE_ERROR) << "allocation " << n << ": " << message;
                } else {
                    EXPECT_EQ(rc, SQLITE_NOMEM) << "allocation " << n << ": " << message;
                }
                for (const char *sql : uses)
                    first_text(db, sql);
            }
            sqlite3_free(err);
            err = nullptr;
            ASSERT_EQ(sqlite3_load_extension(db, KYTEXT_LIBRARY, entry, &err), SQLITE_OK) << (err ? err : "");
            for (const char *sql : uses)
                EXPECT_NE(first_text(db, sql), "(error)") << sql << " after allocation " << n;
            EXPECT_EQ(first_text(db, "SELECT upper('stra\u00DFe') || ky_like('\U00010428', '\U00010400')"),
                      "STRASSE1");
            sqlite3_close(db);
            if (!reached) {
                EXPECT_EQ(rc, SQLITE_OK);
                break;
            }
            ASSERT_LT(n, 5000) << "the load keeps allocating";
        }
        EXPECT_GT(failures, 20) << (entry ? entry : "no entry named");
        EXPECT_GT(ours, 10) << "failures inside the entry point say so";
    }
    EXPECT_EQ(heap.outstanding, 0);
}

// A result of any length costs one allocation: short ones are built on the
// stack, long ones measured first.
TEST_F(SqliteMemory, OneAllocationPerResult)
{
    kytest::database db;
    auto allocations_for = [&](size_t n) {
        std::string text(n, 'a');
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT upper(?1)", -1, &stmt, nullptr), SQLITE_OK);
        sqlite3_bind_text(stmt, 1, text.data(), int(text.size()), SQLITE_STATIC);
        heap.allocations = 0;
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        long seen = heap.allocations;
        sqlite3_finalize(stmt);
        return seen;
    };
    long base = allocations_for(1);
    for (size_t n : {4094, 4095, 5461, 5462, 100000})
        EXPECT_EQ(allocations_for(n), base) << n;
}

TEST_F(SqliteMemory, ResultOverTheLengthLimitIsTooBig)
{
    kytest::database db;
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 1000);
    int rc = 0;
    EXPECT_EQ(db.text("SELECT upper(?)", {std::string(1000, 'a')}, &rc), std::string(1000, 'A'));
    EXPECT_EQ(rc, SQLITE_ROW) << "a result at the limit fits";
    std::string grows;
    for (int i = 0; i < 200; i++)
        grows += "\u0390";  // 400 bytes, whose upper case takes 1200
    db.text("SELECT upper(?)", {grows}, &rc);
    EXPECT_EQ(rc, SQLITE_TOOBIG);
}

// Ill-formed text, stored as the host takes it, through every function and
// collation in every encoding: nothing is read outside the host's buffers.
TEST_F(SqliteMemory, IllFormedTextInEveryEncoding)
{
    const char *blobs[] = {"X'61E2'", "X'E2'", "X'F09F98'", "X'3DD8'", "X'41'", "X'00DC41'", "X'D83D'",
                           "X'FF'", "X'C0'", "X'3DD800'", "X'EDA080'", "X'F4908080'", "X'6100E2'"};
    for (const char *enc : kytest::encodings) {
        kytest::database db(enc);
        db.exec("CREATE TABLE bad(x TEXT)");
        for (const char *b : blobs)
            db.exec(std::string("INSERT INTO bad VALUES (CAST(") + b + " AS TEXT))");
        for (const char *sql : {"SELECT count(upper(x)) FROM bad", "SELECT count(lower(x)) FROM bad",
                                "SELECT count(unaccent(x)) FROM bad", "SELECT sum(x LIKE '%a%') FROM bad",
                                "SELECT sum(x LIKE x) FROM bad", "SELECT sum(ky_like(x, x)) FROM bad",
                                "SELECT sum(ky_like(x || '%', x)) FROM bad",
                                "SELECT count(*) FROM (SELECT x FROM bad ORDER BY x COLLATE VE1200)",
                                "SELECT count(*) FROM (SELECT x FROM bad ORDER BY x COLLATE VE1200_NOCASE)",
                                "SELECT count(*) FROM bad a, bad b WHERE a.x = b.x COLLATE VE1200_NOCASE"}) {
            int rc = 0;
            db.text(sql, {}, &rc);
            EXPECT_EQ(rc, SQLITE_ROW) << enc << ": " << sql;
        }
        // Each as an escape: one character, or the host's error.
        for (const char *sql : {"SELECT 'a' LIKE x ESCAPE x FROM bad", "SELECT ky_like('a', x, x) FROM bad"}) {
            sqlite3_stmt *stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr), SQLITE_OK);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW || rc == SQLITE_ERROR) {
                if (rc == SQLITE_ERROR) {
                    EXPECT_STREQ(sqlite3_errmsg(db.handle()), "ESCAPE expression must be a single character");
                    break;
                }
            }
            sqlite3_finalize(stmt);
        }
    }
}

// The SQL function's UTF-8 fast paths (which pass over whole words of
// ASCII and two-byte sequences) read ill-formed bytes exactly as the plain
// matcher does with the SQL layer's reading, maximal subparts.
TEST_F(SqliteMemory, LikeOnArbitraryBytesAgreesWithThePlainMatcher)
{
    kytest::database db;
    std::mt19937 rng(5);
    // Whole sequences (those of ß, ŉ, İ, ǰ, ſ, ẚ, ẞ, K and ﬁ fold to ASCII;
    // C0 80 and E0 81 81 are overlong forms of 0 and 'A'; ED A0 80 is a
    // surrogate, E0 9F BF overlong; U+FFFD itself, ED 9F BF, E0 A0 80 and the
    // Deseret letters U+10400 and U+10428 are well-formed), cut ones and
    // stray bytes.
    const char *pieces[] = {"a", "b", "A", "n", "s", "j", "i", "f", "k", " ", "\x81", "\xC3", "\xC0", "\xC1",
                            "\xE2", "\xFF", "\xF0", "\xE1", "\xEA\xB0", "\xC3\x9F", "\xC5\x89", "\xC4\xB0",
                            "\xC7\xB0", "\xC5\xBF", "\xD0\xB0", "\xD1\x8F", "\xCE\xB1", "\xC3\xA4",
                            "\xD0\xB0", "\xCE\xB1", "\xEA\xB0\x80", "\xED\x9E\xA3", "\xEA\xB0\x80",
                            "\xE0\xA4\x85", "\xE1\xBA\x9A", "\xE1\xBA\x9E", "\xEF\xAC\x81",
                            "\xE2\x84\xAA", "\xED\xA0\x80", "\xE0\x81\x81", "\xC0\x80",
                            "\xEF\xBF\xBD", "\xE0\x9F\xBF", "\xED\x9F\xBF", "\xE0\xA0\x80",
                            "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), len(0, 24);
    const char *patterns[] = {"%a%", "%ab%", "%n%", "%ss%", "a%", "%\u00DF%", "%k_%", "%\u0430%",
                              "%j%", "%i_%", "%s%", "%f%", "%k%", "%\u03B1%", "%\u0307%", "%\u02BCn%",
                              "%\u044F_%", "%\uAC00%", "%\uFFFD%", "%\uFFFDa%", "%\uFFFD_\uFFFD%",
                              "%\U00010428%", "%\U00010400_%", "%\u0800%", "%\uD7FF%"};
    for (int n = 0; n < 20000; n++) {
        std::string text;
        for (size_t k = len(rng); k > 0; k--)
            text += pieces[pick(rng)];
        const char *pattern = patterns[n % std::size(patterns)];
        auto got = db.text("SELECT CAST(?2 AS TEXT) LIKE ?1", {pattern, text});
        int expected = ky_sqlite3_like(reinterpret_cast<const uint8_t *>(text.c_str()),
                                       reinterpret_cast<const uint8_t *>(pattern), 0, kytest::subpart_utf8_read,
                                       kytest::subpart_utf8_read, std::malloc, std::free);
        ASSERT_EQ(got, std::to_string(expected)) << "case " << n;
    }
}

// Ill-formed bytes are copied through, and 0s are characters like others:
// the whole value is mapped.
TEST_F(SqliteMemory, IllFormedBytesAndZerosAreKept)
{
    kytest::database db;
    struct {
        const char *sql, *expected;
    } cases[] = {
        {"SELECT hex(upper(CAST(X'61C0806162' AS TEXT)))", "41C0804142"},  // an overlong 0
        {"SELECT hex(lower(CAST(X'41C0AF42' AS TEXT)))", "61C0AF62"},      // an overlong '/'
        {"SELECT hex(unaccent(CAST(X'C3A900E9' AS TEXT)))", "6500E9"},
        {"SELECT hex(upper(CAST(X'6100620063' AS TEXT)))", "4100420043"},
        {"SELECT hex(upper(CAST(X'EDA080F0908080' AS TEXT)))", "EDA080F0908080"},  // a surrogate, an overlong form
        {"SELECT hex(upper(CAST(X'E1BD61F09F' AS TEXT)))", "E1BD41F09F"},          // cut short
    };
    for (const auto &c : cases)
        EXPECT_EQ(db.text(c.sql), c.expected) << c.sql;
}

namespace {

// function(X) in SQL, X the bytes of raw as a text in the database's
// encoding (a literal cast to text holds them as they are; a bound value
// would lose a leading mark), and the bytes of the result.
std::string mapped_in_sql(sqlite3 *db, const char *function, const std::string &raw)
{
    std::string hex;
    for (unsigned char c : raw)
        hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
    const std::string query = std::string("SELECT ") + function + "(CAST(X'" + hex + "' AS TEXT))";
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const char *blob = static_cast<const char *>(sqlite3_column_blob(stmt, 0));
    std::string got(blob ? blob : "", size_t(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    return got;
}

}  // namespace

// The text functions' fast paths (ASCII, well-formed sequences copied or
// replaced whole) give the plain path's bytes, on random text and on
// arbitrary bytes, in every encoding.
TEST_F(SqliteMemory, TextFunctionsAgreeWithThePlainPath)
{
    std::mt19937 rng(11);
    const uint8_t pieces[] = {'a', 'Z', ' ', 0, 0x81, 0xC3, 0x9F, 0xC5, 0x89, 0xCE, 0x90, 0xE1, 0xBE, 0x88, 0xE0,
                              0xA0, 0x80, 0xED, 0xA0, 0xF0, 0x9F, 0x98, 0x80, 0xFF, 0xFE, 0xD0, 0xB0, 0xCC, 0x81,
                              0xD8, 0xDC, 0x3D, 0x01, 0x04, 0x28};
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces - 1), len(0, 40);
    struct {
        const char *name;
        ky_mapping map;
    } functions[] = {{"upper", ky_toupper}, {"lower", ky_tolower}, {"unaccent", ky_tounaccent}};
    for (size_t e = 0; e < std::size(kytest::encodings); e++) {
        kytest::database db(kytest::encodings[e]);
        const kytest::codec &codec = kytest::codecs[e];
        const bool big_endian = e == 2 || (e == 3 && kytest::host_big_endian);
        for (int n = 0; n < 1500; n++) {
            std::string raw;
            for (size_t k = len(rng); k > 0; k--)
                raw.push_back(char(pieces[pick(rng)]));
            if (codec.unit == 2)
                raw.resize(raw.size() / 2 * 2);
            for (const auto &f : functions)
                ASSERT_EQ(mapped_in_sql(db.handle(), f.name, raw),
                          kytest::plain_transform(raw, f.map, codec.unit, big_endian))
                    << f.name << " " << codec.name << " case " << n;
        }
    }
}

// The loop's fast paths against the plain path, in every encoding: texts
// of words in one script each (ASCII runs of every length, so the blocks
// of sixteen and eight bytes; two-byte runs with lone spaces between their
// words; three-byte runs), with 0s, ill-formed bytes and unpaired
// surrogates among them, cut at random lengths; short texts, which are
// mapped into their most mapped form's room, and long ones, which are
// measured first.
TEST_F(SqliteMemory, TextFunctionsAgreeWithThePlainPathOnEveryFastPath)
{
    std::mt19937 rng(29);
    const std::vector<uint32_t> scripts[] = {
        {'a', 'Z', 'q', '0', '~', '@', '[', '`', '{', 0x7F},
        {0xDF, 0xE9, 0x149, 0x390, 0x3B1, 0x3A3, 0x3C2, 0x430, 0x416, 0x4E9, 0x531, 0x587, 0x5D0, 0x301, 0x345},
        {0xAC00, 0xD7A3, 0x1E9E, 0x1F88, 0x1FB3, 0x2126, 0x212A, 0xFB00, 0xFEFF, 0xFFFE, 0x3042, 0x20AC},
        {0x10400, 0x10428, 0x1F600, 0x1E900, 0x118A0},
    };
    // Ill-formed pieces: UTF-8 bytes, and UTF-16 units written as they are.
    const std::vector<std::string> utf8_bad = {"\x80", "\xC3", "\xE0\xA0", "\xED\xA0\x80", "\xF0\x9F\x98",
                                               "\xFF", "\xC0\xAF", std::string(1, '\0')};
    const uint16_t utf16_bad[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0};
    struct {
        const char *name;
        ky_mapping map;
    } functions[] = {{"upper", ky_toupper}, {"lower", ky_tolower}, {"unaccent", ky_tounaccent}};
    for (size_t e = 0; e < std::size(kytest::encodings); e++) {
        kytest::database db(kytest::encodings[e]);
        const kytest::codec &codec = kytest::codecs[e];
        const bool big_endian = e == 2 || (e == 3 && kytest::host_big_endian);
        auto put = [&](std::string &out, uint32_t c) {
            uint8_t buf[4];
            out.append(reinterpret_cast<const char *>(buf), size_t(codec.write(c, buf) - buf));
        };
        auto unit = [&](std::string &out, uint16_t u) {
            out.push_back(char(big_endian ? u >> 8 : u & 0xFF));
            out.push_back(char(big_endian ? u & 0xFF : u >> 8));
        };
        for (int n = 0; n < 600; n++) {
            // Short texts (mapped on the stack), texts given their most
            // mapped form's room, and texts measured first.
            const size_t target = n % 100 == 99 ? 70000 + rng() % 60000 : n % 10 == 9 ? 600 + rng() % 4000 : rng() % 300;
            std::string raw;
            while (raw.size() < target) {
                const auto &script = scripts[rng() % std::size(scripts)];
                for (size_t k = 1 + rng() % 40; k > 0; k--)
                    put(raw, script[rng() % script.size()]);
                switch (rng() % 8) {
                case 0:
                    if (codec.unit == 1)
                        raw += utf8_bad[rng() % utf8_bad.size()];
                    else
                        unit(raw, utf16_bad[rng() % std::size(utf16_bad)]);
                    break;
                case 1:
                    break;
                default:
                    put(raw, ' ');
                }
            }
            raw.resize(rng() % (raw.size() + 1) / codec.unit * codec.unit);
            for (const auto &f : functions)
                ASSERT_EQ(mapped_in_sql(db.handle(), f.name, raw),
                          kytest::plain_transform(raw, f.map, codec.unit, big_endian))
                    << f.name << " " << codec.name << " case " << n << " of " << raw.size() << " bytes";
        }
    }
}

// Over random bytes in every encoding, under the address sanitizer with
// blocks of exactly their size, every text matches itself, and itself with
// a '%' before or after it: a maximal ill-formed subpart reads as one
// U+FFFD and never takes the '%' after it. (In UTF-16 databases the LIKE
// operator is given SQLite's conversion of the values to UTF-8, which
// reads an unpaired surrogate together with the unit after it; ky_like
// reads the database's own bytes.) That the text functions keep the bytes
// of every ill-formed subpart, TextFunctionsAgreeWithThePlainPath shows.
TEST_F(SqliteMemory, ArbitraryBytesMatchThemselves)
{
    std::mt19937 rng(23);
    const uint8_t pieces[] = {'a', '%', '_', '!', 0, 0x80, 0xBF, 0xC0, 0xC1, 0xC3, 0xDF, 0xE0, 0xE1, 0xED, 0xEF,
                              0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0xD8, 0xDB, 0xDC, 0xDF, 0xFE, 0x00};
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces - 1), len(0, 24);
    for (size_t e = 0; e < std::size(kytest::encodings); e++) {
        kytest::database db(kytest::encodings[e]);
        db.exec("CREATE TABLE t(x TEXT)");
        db.exec("BEGIN");
        for (int n = 0; n < 1000; n++) {
            std::string hex;
            for (size_t k = len(rng) / kytest::codecs[e].unit * kytest::codecs[e].unit; k > 0; k--) {
                uint8_t b = pieces[pick(rng)];
                hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
            }
            db.exec("INSERT INTO t VALUES (CAST(X'" + hex + "' AS TEXT))");
        }
        db.exec("COMMIT");
        for (const char *sql : {"SELECT count(*) FROM t WHERE x LIKE x",
                                "SELECT count(*) FROM t WHERE ky_like(x, x)",
                                "SELECT count(*) FROM t WHERE ky_like(x || '%', x) AND ky_like('%' || x, x)",
                                "SELECT count(*) FROM t WHERE ky_like(x || '%', x || 'tail')"}) {
            EXPECT_EQ(db.text(sql), "1000") << kytest::encodings[e] << ": " << sql;
        }
        if (e == 0) {
            EXPECT_EQ(db.text("SELECT count(*) FROM t WHERE x LIKE x || '%' AND x LIKE '%' || x"), "1000");
        }
    }
}

}  // namespace
