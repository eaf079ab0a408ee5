// The extension loaded into a real SQLite: functions, LIKE, collations and
// registration, in all four text encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

// The routine table's layout only: with SQLITE_CORE the extension header
// leaves the test's own calls to SQLite alone.
#define SQLITE_CORE 1
#include <sqlite3ext.h>

#include "sqlite/collations.hpp"
#include "sqlite/like.hpp"
#include "like_model.hpp"
#include "sqlite_util.hpp"
#include "test_text.hpp"

using kytest::database;

TEST(Sqlite, LoadsUnderEveryEntryPointName)
{
    for (const char *entry : {(const char *)nullptr, "sqlite3_kysqlite_init", "sqlite3_kytext_init"}) {
        database db("UTF-8", entry);
        EXPECT_EQ(db.text("SELECT upper('stra\u00DFe')"), "STRASSE") << (entry ? entry : "no entry named");
        EXPECT_EQ(db.text("SELECT 'x' COLLATE VE1200_NOCASE = 'X'"), "1");
    }
}

TEST(Sqlite, TextFunctionsInEveryEncoding)
{
    struct {
        const char *sql;
        std::optional<std::string> expected;
    } cases[] = {
        {"SELECT upper('Stra\u00DFe')", "STRASSE"},
        {"SELECT length(upper('Stra\u00DFe'))", "7"},
        {"SELECT lower('Stra\u00DFe')", "stra\u00DFe"},
        {"SELECT lower('\u03A3\u0391\u03A3')", "\u03C3\u03B1\u03C3"},  // never the final sigma
        {"SELECT lower('\u0130')", "i\u0307"},
        {"SELECT upper('\u0149')", "\u02BCN"},
        {"SELECT unaccent('Cr\u00E8me Br\u00FBl\u00E9e')", "Creme Brulee"},
        {"SELECT unaccent('\u0141\u00F3d\u017A')", "Lodz"},
        {"SELECT unaccent('e\u0301')", "e"},
        {"SELECT unaccent('\u00DF')", "\u00DF"},
        {"SELECT upper('')", ""},
        {"SELECT typeof(upper(''))", "text"},
        {"SELECT upper(NULL)", std::nullopt},
        {"SELECT upper(42)", std::nullopt},
        {"SELECT lower(4.5)", std::nullopt},
        {"SELECT unaccent(X'41')", std::nullopt},
        {"SELECT upper('\U0001F600a\U0001F600')", "\U0001F600A\U0001F600"},
    };
    for (const char *enc : kytest::encodings) {
        database db(enc);
        EXPECT_EQ(db.text("PRAGMA encoding").value_or("").substr(0, 6), std::string(enc).substr(0, 6));
        for (const auto &c : cases) {
            EXPECT_EQ(db.text(c.sql), c.expected) << enc << ": " << c.sql;
        }
        // Results end in the encoding's own terminator, and long texts come
        // out whole on either side of the stack array's size.
        for (int n : {4094, 4095, 10000}) {
            std::string in(size_t(n), 'a');
            EXPECT_EQ(db.text("SELECT upper(?)", {in}), std::string(size_t(n), 'A')) << enc << n;
            EXPECT_EQ(db.text("SELECT length(upper(?))", {std::string(size_t(n / 2), 'a') + "\u00DF"}),
                      std::to_string(n / 2 + 2));
        }
    }
}

namespace {

struct like_case {
    const char *pattern, *text;
    const char *escape;  // null: no ESCAPE clause
    int expected;
};

const like_case like_cases[] = {
    {"", "", nullptr, 1}, {"", "a", nullptr, 0}, {"a", "", nullptr, 0}, {"%", "", nullptr, 1}, {"_", "", nullptr, 0},
    {"ABC", "abc", nullptr, 1}, {"abc", "ABC", nullptr, 1},
    {"stra\u00DFe", "STRASSE", nullptr, 1}, {"\u00DF", "ss", nullptr, 1}, {"ss", "\u00DF", nullptr, 1},
    {"S_", "\u00DF", nullptr, 1}, {"_", "\u00DF", nullptr, 0}, {"__", "\u00DF", nullptr, 1},
    {"\u0130", "i\u0307", nullptr, 1}, {"%\u212A%", "kilo", nullptr, 1},
    {"a_c", "abc", nullptr, 1}, {"%c", "abc", nullptr, 1}, {"a%", "abc", nullptr, 1}, {"a%b%c", "aXbYc", nullptr, 1},
    {"%bc", "abxbc", nullptr, 1}, {"%ab", "aab", nullptr, 1}, {"%abc", "ababc", nullptr, 1},
    // Every match is found, not only the first occurrence after a '%'.
    {"a%bc", "abxbc", nullptr, 1}, {"%a", "Xa", nullptr, 1}, {"%a", "aa", nullptr, 1}, {"%a", "aXa", nullptr, 1},
    {"%aab", "aaab", nullptr, 1}, {"%aba", "ababa", nullptr, 1}, {"%s", "\u00DF", nullptr, 1},
    {"%a", "banana", nullptr, 1}, {"%a", "Anna", nullptr, 1}, {"%n\u0149", "nn\u0149", nullptr, 1},
    {"%a", "ab", nullptr, 0}, {"a%b", "acbd", nullptr, 0},
    // A literal after '%' whose fold is two codepoints (found by fuzz_sql).
    {"%\u00DFe", "S%ASSE", nullptr, 1}, {"%\u00DFe", "sxe", nullptr, 0},
    {"%_", "a", nullptr, 1}, {"%_", "", nullptr, 0}, {"%__", "a", nullptr, 0}, {"%_%", "ab", nullptr, 1},
    {"%%a", "ba", nullptr, 1}, {"_%", "a", nullptr, 1}, {"%_a", "a", nullptr, 0},
    // The escape codepoint makes the next pattern codepoint literal.
    {"a!%", "a%", "!", 1}, {"a!%", "ab", "!", 0}, {"!_", "_", "!", 1}, {"!_", "a", "!", 0},
    {"a!", "a", "!", 0},  // an escape that ends the pattern fails the match
    {"!!a", "!a", "!", 1}, {"!!a", "a", "!", 0}, {"!!", "!", "!", 1}, {"!%", "%", "!", 1},
    {"%!%", "x!y", "!", 0}, {"%!%%", "x%y", "!", 1}, {"%!%", "x%", "!", 1},
    {"a%", "%", "a", 1}, {"A%", "%", "A", 1}, {"A%", "a", "A", 0}, {"a%", "A", "A", 1},
    {"\u00DF!_", "SS_", "!", 1},
    // An escape text that is not one codepoint.
    {"a", "a", "", 0}, {"a", "a", "ab", 0},
};

}  // namespace

TEST(Sqlite, LikeInEveryEncoding)
{
    for (const char *enc : kytest::encodings) {
        database db(enc);
        for (const auto &c : like_cases) {
            auto got = c.escape ? db.text("SELECT ?2 LIKE ?1 ESCAPE ?3", {c.pattern, c.text, c.escape})
                                : db.text("SELECT ?2 LIKE ?1", {c.pattern, c.text});
            EXPECT_EQ(got, std::to_string(c.expected))
                << enc << ": '" << c.text << "' LIKE '" << c.pattern << "'" << (c.escape ? " ESCAPE " : "")
                << (c.escape ? c.escape : "");
        }
        EXPECT_EQ(db.text("SELECT like('a', NULL)"), "0");
        EXPECT_EQ(db.text("SELECT like(NULL, 'a')"), "0");
        EXPECT_EQ(db.text("SELECT like('1', 1)"), "0");
        EXPECT_EQ(db.text("SELECT like('a', 'a', NULL)"), "0");
        // A pattern over the connection's limit is refused, as by the host.
        sqlite3_limit(db.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10);
        int rc = 0;
        db.text("SELECT 'a' LIKE ?", {std::string(40, '%')}, &rc);
        EXPECT_EQ(rc, SQLITE_ERROR);
        EXPECT_STREQ(sqlite3_errmsg(db.handle()), "LIKE or GLOB pattern too complex");
    }
}

// The skip after a '%' passes over blocks of bytes: what it seeks is found
// at every offset from a block's start, after one-, two- and three-byte
// codepoints, and also where the block ends between a literal's two
// codepoints or inside a sequence.
TEST(Sqlite, LikeFindsWhatItSeeksAtEveryOffset)
{
    database db("UTF-8");
    struct {
        const char *pattern, *sought, *near_miss;
    } cases[] = {
        {"%ab%", "aB", "a\u00E9b"}, {"%b%", "B", "c"}, {"%ss%", "\u00DF", "s\u00E9s"},
        {"%st%", "\uFB06", "s\u00E9t"}, {"%k%", "\u212A", "\u0138"}, {"%a%", "\u1E9A", "\u1EA1"},
    };
    for (const char *fill : {"x", "\u00E9", "\uD55C"})
        for (const auto &c : cases)
            for (int n = 0; n < 40; n++) {
                std::string before;
                for (int i = 0; i < n; i++)
                    before += fill;
                std::string after = std::string(fill) + fill + fill;
                EXPECT_EQ(db.text("SELECT ?2 LIKE ?1", {c.pattern, before + c.sought + after}), "1")
                    << c.pattern << " after " << n << " of " << fill;
                EXPECT_EQ(db.text("SELECT ?2 LIKE ?1", {c.pattern, before + c.near_miss + after}), "0")
                    << c.pattern << " after " << n << " of " << fill;
            }
}

TEST(Sqlite, LikeMatchesReferenceMatcher)
{
    std::mt19937 rng(99);
    // Folds that begin, end or lie inside other codepoints' folds, and text
    // that mixes ASCII with two-, three- and four-byte sequences.
    const std::u32string_view pattern_alphabet = U"%%__as\u00DFS!A\u0130i\u0307nk\u0430", text_alphabet =
        U"as\u00DFS!A\u0130i\u0307%_n\u0149k\u212A\u017F\u0430\u0410\uAC00\U0001F600 ";
    database db("UTF-8");
    for (int n = 0; n < 20000; n++) {
        std::u32string pattern = kytest::random_text(rng, pattern_alphabet, 6);
        std::u32string text = kytest::random_text(rng, text_alphabet, 12);
        char32_t escape = n % 3 == 0 ? U'!' : n % 3 == 1 ? U'A' : 0;
        int expected = kytest::reference_like(pattern, text, escape);
        for (const auto &codec : kytest::codecs) {
            kytest::heap_text p(kytest::encode_z(pattern, codec.write)), t(kytest::encode_z(text, codec.write));
            ASSERT_EQ(ky_sqlite3_like(t.data(), p.data(), uint32_t(escape), codec.read, codec.read), expected)
                << "case " << n << " " << codec.name;
        }
        // The SQL function has fast paths of its own for UTF-8.
        kytest::bytes p8 = kytest::encode(pattern, ky_utf8_write), t8 = kytest::encode(text, ky_utf8_write);
        std::string ps(p8.begin(), p8.end()), ts(t8.begin(), t8.end());
        auto got = escape ? db.text("SELECT ?2 LIKE ?1 ESCAPE ?3", {ps, ts, std::string(1, char(escape))})
                          : db.text("SELECT ?2 LIKE ?1", {ps, ts});
        ASSERT_EQ(got, std::to_string(expected)) << "case " << n << " through SQL";
    }
}

TEST(Sqlite, CollationsInEveryEncoding)
{
    for (const char *enc : kytest::encodings) {
        database db(enc);
        EXPECT_EQ(db.text("SELECT 'stra\u00DFe' = 'STRASSE' COLLATE VE1200_NOCASE"), "1") << enc;
        EXPECT_EQ(db.text("SELECT 'stra\u00DFe' = 'STRASSE' COLLATE VE1200"), "0") << enc;
        EXPECT_EQ(db.text("SELECT '' < 'a' COLLATE VE1200"), "1");
        EXPECT_EQ(db.text("SELECT '' = '' COLLATE VE1200_NOCASE"), "1");
        EXPECT_EQ(db.text("SELECT 'a b' > 'ab' COLLATE VE1200"), "1");
        db.exec("CREATE TABLE w(x TEXT)");
        db.exec("INSERT INTO w VALUES ('b'), ('A'), ('\u00E4'), ('a'), ('Z'), ('\u00C4'), ('')");
        std::vector<std::string> order = db.column("SELECT x FROM w ORDER BY x COLLATE VE1200");
        EXPECT_EQ(order, (std::vector<std::string>{"", "a", "\u00E4", "A", "\u00C4", "b", "Z"})) << enc;
    }
}

// The callbacks read keys within their lengths only, whatever the bytes.
TEST(Sqlite, CollationKeysAreReadWithinTheirLengths)
{
    using kytest::bytes;
    using callback = int (*)(void *, int, const void *, int, const void *);
    struct {
        callback cb;
        bytes a, b;
        int expected;
    } cases[] = {
        {ky_sqlite3_coll_utf8, {'a', 0xE2}, {'a', 0xEF, 0xBF, 0xBD}, 0},          // cut short: U+FFFD
        {ky_sqlite3_coll_utf8, {'a', 0xF0, 0x9F, 0x98}, {'a', 0xEF, 0xBF, 0xBD}, 0},
        {ky_sqlite3_coll_utf8, {0xE2, 'a'}, {0xEF, 0xBF, 0xBD}, 0},  // wants 3 bytes: the key ends in it
        {ky_sqlite3_casecoll_utf8, {'S', 0xC3}, {'s', 0xEF, 0xBF, 0xBD}, 0},
        {ky_sqlite3_coll_utf16le, {'a', 0, 'b'}, {'a', 0, 0xFD, 0xFF}, 0},           // odd length
        {ky_sqlite3_coll_utf16le, {'a', 0, 0x3D, 0xD8}, {'a', 0, 0xFD, 0xFF}, 0},    // a pair cut short
        {ky_sqlite3_coll_utf16be, {0, 'a', 0xD8}, {0, 'a', 0xFF, 0xFD}, 0},
        {ky_sqlite3_casecoll_utf16le, {'A', 0, 0x3D, 0xD8, 0x00, 0xDE}, {'a', 0, 0x3D, 0xD8, 0x00, 0xDE}, 0},
        {ky_sqlite3_coll_utf8, {}, {}, 0},
        {ky_sqlite3_coll_utf8, {}, {'a'}, -1},
    };
    for (const auto &c : cases) {
        kytest::heap_text a(c.a), b(c.b);
        EXPECT_EQ(c.cb(nullptr, int(a.size()), a.data(), int(b.size()), b.data()), c.expected) << (&c - cases);
        EXPECT_EQ(c.cb(nullptr, int(b.size()), b.data(), int(a.size()), a.data()), -c.expected) << (&c - cases);
    }
}

namespace {

// A routine table that records the registrations, passes them on to the
// real SQLite and refuses the collation registration numbered fail_at.
struct recorder {
    std::vector<std::string> rows;
    int fail_at = -1;
} record;

int recording_create_function(sqlite3 *db, const char *name, int args, int enc, void *data,
                              void (*fn)(sqlite3_context *, int, sqlite3_value **),
                              void (*step)(sqlite3_context *, int, sqlite3_value **), void (*final)(sqlite3_context *))
{
    record.rows.push_back(std::string(name) + "/" + std::to_string(args) + "/" + std::to_string(enc));
    if (int(record.rows.size()) == record.fail_at)
        return SQLITE_BUSY;
    return sqlite3_create_function(db, name, args, enc, data, fn, step, final);
}

int recording_create_collation(sqlite3 *db, const char *name, int enc, void *data,
                               int (*cmp)(void *, int, const void *, int, const void *))
{
    record.rows.push_back(std::string(name) + "/" + std::to_string(enc));
    if (int(record.rows.size()) == record.fail_at)
        return SQLITE_BUSY;
    return sqlite3_create_collation(db, name, enc, data, cmp);
}

std::vector<std::string> expected_rows()
{
    const int flags = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    std::vector<std::string> rows;
    auto functions = [&](const char *name, int args) {
        for (int enc : {SQLITE_UTF8, SQLITE_UTF16LE, SQLITE_UTF16BE, SQLITE_UTF16})
            rows.push_back(std::string(name) + "/" + std::to_string(args) + "/" + std::to_string(enc | flags));
    };
    auto collations = [&](const char *name) {
        for (int enc : {SQLITE_UTF8, SQLITE_UTF16LE, SQLITE_UTF16BE, SQLITE_UTF16})
            rows.push_back(std::string(name) + "/" + std::to_string(enc));
    };
    functions("like", 2);
    collations("VE1200");
    collations("VE1200_NOCASE");
    functions("upper", 1);
    functions("lower", 1);
    functions("unaccent", 1);
    functions("like", 3);
    functions("normalize", 1);
    functions("normalize", 2);
    functions("is_normalized", 1);
    functions("is_normalized", 2);
    return rows;
}

}  // namespace

// The host's own routine table, as an automatic extension receives it.
const sqlite3_api_routines *host_routines()
{
    static const sqlite3_api_routines *captured = nullptr;
    auto capture = [](sqlite3 *, char **, const sqlite3_api_routines *api) {
        captured = api;
        return SQLITE_OK;
    };
    using entry_point = void (*)();
    int (*entry)(sqlite3 *, char **, const sqlite3_api_routines *) = capture;
    sqlite3_auto_extension(reinterpret_cast<entry_point>(entry));
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_close(db);
    sqlite3_cancel_auto_extension(reinterpret_cast<entry_point>(entry));
    return captured;
}

TEST(Sqlite, RegistrationOrderAndFailure)
{
    ASSERT_NE(host_routines(), nullptr);
    sqlite3_api_routines api = *host_routines();
    api.create_function = recording_create_function;
    api.create_collation = recording_create_collation;
    for (auto entry : {sqlite3_kytext_init, sqlite3_kysqlite_init}) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        record = {};
        char *err = reinterpret_cast<char *>(&record);  // must stay untouched
        EXPECT_EQ(entry(db, &err, &api), SQLITE_OK);
        EXPECT_EQ(err, reinterpret_cast<char *>(&record));
        EXPECT_EQ(record.rows, expected_rows());
        sqlite3_close(db);

        // The host refuses the fifth registration, the first collation.
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        record = {};
        record.fail_at = 5;
        EXPECT_EQ(entry(db, &err, &api), SQLITE_BUSY);
        std::vector<std::string> first_five = expected_rows();
        first_five.resize(5);
        EXPECT_EQ(record.rows, first_five);
        // The four "like" rows are in force; nothing after them is.
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 'STRASSE' LIKE 'stra\u00DFe'", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
        sqlite3_finalize(stmt);
        EXPECT_NE(sqlite3_prepare_v2(db, "SELECT 'a' < 'b' COLLATE VE1200", -1, &stmt, nullptr), SQLITE_OK);
        EXPECT_NE(sqlite3_prepare_v2(db, "SELECT unaccent('a')", -1, &stmt, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
}

// The extension in real use: indexes under the collation and on upper(),
// a UNIQUE constraint, a generated column, inserts and deletes, ordered
// queries, and a schema that stays trusted with trusted_schema off.
TEST(Sqlite, RealUseWithIndexesAndGeneratedColumns)
{
    std::vector<std::string> words = kytest::corpus_lines("words-de.txt", 4000);
    for (const std::string &w : kytest::corpus_lines("words-tr.txt", 2000))
        words.push_back(w);
    if (words.empty())
        GTEST_SKIP() << "no corpus";
    std::string file = testing::TempDir() + "kytext_real_use.db";
    std::remove(file.c_str());
    {
        database db("UTF-8", nullptr, file.c_str());
        db.exec("CREATE TABLE w(x TEXT UNIQUE COLLATE VE1200_NOCASE, plain TEXT GENERATED ALWAYS AS (unaccent(x)))");
        db.exec("CREATE INDEX w_upper ON w(upper(x))");
        db.exec("CREATE INDEX w_exact ON w(x COLLATE VE1200)");
        db.exec("BEGIN");
        for (const std::string &w : words) {
            db.text("INSERT OR IGNORE INTO w(x) VALUES (?)", {w});
            db.text("INSERT OR IGNORE INTO w(x) VALUES (upper(?))", {w});  // a case variant: refused as a duplicate
        }
        db.exec("COMMIT");
        EXPECT_EQ(db.text("SELECT count(*) = count(DISTINCT x COLLATE VE1200_NOCASE) FROM w"), "1");
        db.exec("DELETE FROM w WHERE rowid % 3 = 0");
        EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
        std::vector<std::string> ordered = db.column("SELECT x FROM w ORDER BY x COLLATE VE1200_NOCASE");
        for (size_t i = 1; i < ordered.size(); i++)
            ASSERT_LE(ky_strcasecoll(reinterpret_cast<const uint8_t *>(ordered[i - 1].c_str()),
                                     reinterpret_cast<const uint8_t *>(ordered[i].c_str()), ky_utf8_read,
                                     ky_utf8_read),
                      0);
        std::string some = ordered[ordered.size() / 2];
        EXPECT_EQ(db.text("SELECT count(*) FROM w WHERE upper(x) = upper(?)", {some}), "1");
        EXPECT_EQ(db.text("SELECT x FROM w WHERE x = upper(?)", {some}), some) << "the index under the collation";
    }
    {
        database db("UTF-8", nullptr, file.c_str());
        db.exec("PRAGMA trusted_schema = OFF");
        db.text("INSERT OR IGNORE INTO w(x) VALUES ('Stra\u00DFe')");
        EXPECT_EQ(db.text("SELECT plain FROM w WHERE x = 'STRASSE'"), "Stra\u00DFe");
        EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
    }
    std::remove(file.c_str());
}

// An index on upper() made with the host's own upper() stays usable once
// the extension is loaded, and REINDEX brings it in line.
TEST(Sqlite, SchemaFromBeforeTheExtensionStaysUsable)
{
    std::string file = testing::TempDir() + "kytext_old_schema.db";
    std::remove(file.c_str());
    sqlite3 *plain = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &plain), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(plain,
                           "CREATE TABLE p(x TEXT); CREATE INDEX p_upper ON p(upper(x));"
                           "INSERT INTO p VALUES ('abc'), ('stra\u00DFe');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(plain);
    database db("UTF-8", nullptr, file.c_str());
    db.text("INSERT INTO p VALUES ('xyz')");
    EXPECT_EQ(db.text("SELECT x FROM p WHERE upper(x) = 'XYZ'"), "xyz");
    db.exec("REINDEX p_upper");
    EXPECT_EQ(db.text("SELECT x FROM p WHERE upper(x) = 'STRASSE'"), "stra\u00DFe");
    EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
    std::remove(file.c_str());
}
