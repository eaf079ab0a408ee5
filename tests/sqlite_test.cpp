// The extension loaded into a real SQLite: functions, LIKE, collations and
// registration, in all four text encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <set>
#include <thread>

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
        {"SELECT unaccent(NULL)", std::nullopt},
        // Numbers as the host's text of them, as SQLite's own upper() takes them.
        {"SELECT upper(42)", "42"},
        {"SELECT lower(4.5)", "4.5"},
        {"SELECT typeof(upper(7))", "text"},
        {"SELECT unaccent(-1e300)", "-1.0e+300"},
        {"SELECT upper('\U0001F600a\U0001F600')", "\U0001F600A\U0001F600"},
        // Letters above U+FFFF: Deseret, Old Hungarian, Adlam.
        {"SELECT upper('\U00010428\U00010CC0\U0001E922')", "\U00010400\U00010C80\U0001E900"},
        {"SELECT lower('\U00010400\U00010C80\U0001E900')", "\U00010428\U00010CC0\U0001E922"},
        // The whole value, past a 0.
        {"SELECT upper('a' || char(0) || 'b') = 'A' || char(0) || 'B'", "1"},
        {"SELECT lower('A' || char(0) || 'B') = 'a' || char(0) || 'B'", "0"},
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
    // The escape character may be a wildcard, which then is the escape only.
    {"%%", "%", "%", 1}, {"a%", "ab", "%", 0}, {"__", "_", "_", 1}, {"_a", "xa", "_", 0},
    // Letters above U+FFFF fold too.
    {"\U00010400%", "\U00010428x", nullptr, 1}, {"%\U0001E922", "x\U0001E900", nullptr, 1},
    {"_\U000118A0", "a\U000118C0", nullptr, 1}, {"\U00016E40", "\U00016E41", nullptr, 0},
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
        // As with the host's LIKE: NULL gives NULL, numbers are their text.
        EXPECT_EQ(db.text("SELECT like('a', NULL)"), std::nullopt);
        EXPECT_EQ(db.text("SELECT like(NULL, 'a')"), std::nullopt);
        EXPECT_EQ(db.text("SELECT like('a', 'a', NULL)"), std::nullopt);
        EXPECT_EQ(db.text("SELECT count(*) FROM (SELECT NULL AS x) WHERE x NOT LIKE 'a%'"), "0");
        EXPECT_EQ(db.text("SELECT like('1', 1)"), "1");
        EXPECT_EQ(db.text("SELECT 123 LIKE '12%'"), "1");
        // An escape that is not one character is the host's error.
        for (const char *escape : {"", "ab", "\u00DF\u00DF"}) {
            int rc = 0;
            db.text("SELECT 'a' LIKE 'a' ESCAPE ?", {escape}, &rc);
            EXPECT_EQ(rc, SQLITE_ERROR) << enc << " '" << escape << "'";
            EXPECT_STREQ(sqlite3_errmsg(db.handle()), "ESCAPE expression must be a single character");
        }
        // A pattern over the connection's limit is refused, as by the host.
        sqlite3_limit(db.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10);
        int rc = 0;
        db.text("SELECT 'a' LIKE ?", {std::string(40, '%')}, &rc);
        EXPECT_EQ(rc, SQLITE_ERROR);
        EXPECT_STREQ(sqlite3_errmsg(db.handle()), "LIKE or GLOB pattern too complex");
    }
}

// The pattern length limit counts the pattern's bytes in UTF-8 whatever the
// database's encoding, at the limit and one past it, as SQLite's own LIKE
// does (and ky_like, which reads UTF-16 itself, counts the same).
TEST(Sqlite, LikePatternLimitCountsUtf8Bytes)
{
    struct {
        std::string pattern;
        bool too_long;  // with a limit of 12
    } cases[] = {
        {std::string(12, 'a'), false}, {std::string(13, 'a'), true},
        {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", false}, {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9a", true},
        {"\uD55C\uD55C\uD55C\uD55C", false}, {"\uD55C\uD55C\uD55C\uD55Ca", true},  // 8 bytes in UTF-16
        {"\U0001F600\U0001F600\U0001F600", false}, {"\U0001F600\U0001F600\U0001F600a", true},
    };
    for (const char *enc : kytest::encodings) {
        database ours(enc), stock(enc, nullptr, ":memory:", false);
        for (sqlite3 *db : {ours.handle(), stock.handle()})
            sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 12);
        for (const auto &c : cases) {
            const std::vector<kytest::value> params = {{SQLITE_TEXT, c.pattern}};
            const kytest::outcome want = kytest::run(stock.handle(), "SELECT 'x' LIKE ?1", params);
            EXPECT_EQ(want.rc == SQLITE_ERROR, c.too_long) << enc << " " << c.pattern;
            for (const char *sql : {"SELECT 'x' LIKE ?1", "SELECT ky_like(?1, 'x')", "SELECT like(?1, 'x', '!')"})
                EXPECT_EQ(kytest::run(ours.handle(), sql, params), want) << enc << " " << sql << " " << c.pattern;
        }
    }
}

// A pattern kept from row to row is held to the limit on every row, as the
// host's LIKE holds it: a limit lowered between two rows stops the second.
TEST(Sqlite, LikePatternLimitHoldsOnEveryRowOfAStatement)
{
    // Each row's step as "rc:type" or "rc:message".
    auto steps = [](sqlite3 *db) {
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES ('abcd'), (X'61'), ('ab'), (NULL)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT x LIKE 'ab\u00E9%' FROM t", -1, &stmt, nullptr), SQLITE_OK);
        std::string seen;
        for (int row = 0; row < 4; row++) {
            // The pattern takes 5 bytes in UTF-8, as the host counts it.
            sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, row == 2 ? 4 : 5);
            const int rc = sqlite3_step(stmt);
            seen += std::to_string(rc) + ":" +
                    (rc == SQLITE_ROW ? std::to_string(sqlite3_column_type(stmt, 0)) : sqlite3_errmsg(db)) + " ";
            if (rc != SQLITE_ROW)
                break;
        }
        sqlite3_finalize(stmt);
        return seen;
    };
    for (const char *enc : kytest::encodings) {
        database ours(enc), stock(enc, nullptr, ":memory:", false);
        const std::string want = steps(stock.handle());
        EXPECT_NE(want.find("100:1 100:1 1:LIKE or GLOB pattern too complex"), std::string::npos) << enc << ": " << want;
        EXPECT_EQ(steps(ours.handle()), want) << enc;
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
        // Sought codepoints beyond ASCII, and what folds to them.
        {"%\u0430\u043D%", "\u0410\u041D", "\u0430\u043C"}, {"%\u03C3%", "\u03C2", "\u03C4"},
        {"%\u0307%", "\u0130", "i"}, {"%\u03C9%", "\u2126", "\u03C8"}, {"%\u02BC%", "\u0149", "n"},
        {"%\uAC00%", "\uAC00", "\uAC01"}, {"%\u03B9%", "\u1FB3", "\u1FB1"},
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
            ASSERT_EQ(ky_sqlite3_like(t.data(), p.data(), uint32_t(escape), codec.read, codec.read, std::malloc, std::free), expected)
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

// The compiled pattern that a statement keeps serves only while the
// pattern and escape it was made for hold: a constant pattern with an
// escape that changes from row to row, and a statement run again with
// other parameters.
TEST(Sqlite, LikeKeepsItsPatternOnlyWhileItHolds)
{
    for (const char *enc : kytest::encodings) {
        database db(enc);
        db.exec("CREATE TABLE e(esc TEXT, text TEXT)");
        db.exec("INSERT INTO e VALUES ('!', 'a%'), ('a', '%'), ('!', 'ab'), ('%', 'a'), ('!', 'a%')");
        EXPECT_EQ(db.column("SELECT text LIKE 'a!%' ESCAPE esc FROM e"),
                  (std::vector<std::string>{"1", "0", "0", "0", "1"}))
            << enc;
        EXPECT_EQ(db.column("SELECT text LIKE 'a%' ESCAPE esc FROM e"),
                  (std::vector<std::string>{"1", "1", "1", "0", "1"}))
            << enc;
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT ?2 LIKE ?1", -1, &stmt, nullptr), SQLITE_OK);
        for (const auto &c : like_cases) {
            if (c.escape)
                continue;
            sqlite3_bind_text(stmt, 1, c.pattern, -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, c.text, -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(stmt, 0), c.expected)
                << enc << ": '" << c.text << "' LIKE '" << c.pattern << "' in a statement run again";
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
}

// Patterns whose compiled form takes more than the stack's room (hundreds
// of segments, or long ones with '_'), up to the host's length limit, in
// every encoding: the heap's room serves as the stack's does.
TEST(Sqlite, LikeLongPatternsMatchReferenceMatcher)
{
    std::mt19937 rng(50000);
    const std::u32string_view alphabet = U"aab\u00DF\u212A";
    auto utf8_of = [](const std::u32string &cps) {
        kytest::bytes b = kytest::encode(cps, ky_utf8_write);
        return std::string(b.begin(), b.end());
    };
    for (const char *enc : kytest::encodings) {
        database db(enc);
        for (int n = 0; n < 40; n++) {
            std::u32string text = kytest::random_text(rng, alphabet, 600), pattern;
            // Every other codepoint of the text, '%' or '_' between them.
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                pattern += std::u32string(1, text[i]) + (n % 2 ? U'%' : U'_');
            if (n % 4 == 3 && !pattern.empty())
                pattern.back() = U'b';
            int expected = kytest::reference_like(pattern, text, 0);
            EXPECT_EQ(db.text("SELECT ?2 LIKE ?1", {utf8_of(pattern), utf8_of(text)}), std::to_string(expected))
                << enc << " case " << n;
        }
        // A long literal after '%', as long as the limit allows in UTF-16.
        std::string text(60000, 'a'), pattern = "%" + std::string(24998, 'a') + "b";
        EXPECT_EQ(db.text("SELECT ?2 LIKE ?1", {pattern, text}), "0") << enc;
        pattern.back() = 'a';
        EXPECT_EQ(db.text("SELECT ?2 LIKE ?1", {pattern, text}), "1") << enc;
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

// A 0 inside a value is a character, as under BINARY: values that differ
// after it are different values, which a UNIQUE column under either
// collation stores both of, and which order by what follows the 0.
TEST(Sqlite, CollationsTakeAZeroForACharacter)
{
    for (const char *enc : kytest::encodings) {
        database db(enc);
        for (const char *coll : {"VE1200", "VE1200_NOCASE"}) {
            const std::string c = std::string(" COLLATE ") + coll;
            EXPECT_EQ(db.text("SELECT char(97, 0, 98) = char(97, 0, 99)" + c), "0") << enc << c;
            EXPECT_EQ(db.text("SELECT char(97, 0, 98) < char(97, 0, 99)" + c), "1") << enc << c;
            EXPECT_EQ(db.text("SELECT char(97, 0) > 'a'" + c), "1") << enc << c;
            const bool folded = std::string(coll) == "VE1200_NOCASE";
            EXPECT_EQ(db.text("SELECT char(97, 0, 66) = char(97, 0, 98)" + c), folded ? "1" : "0") << enc << c;
            db.exec("CREATE TABLE u(x TEXT" + c + " UNIQUE)");
            db.exec("INSERT INTO u VALUES (char(97, 0, 99)), (char(97, 0, 98)), (char(97, 0)), ('a')");
            EXPECT_EQ(db.text("SELECT count(*) FROM u"), "4") << enc << c;
            EXPECT_EQ(db.text("SELECT group_concat(hex(CAST(x AS BLOB)), ' ') FROM (SELECT x FROM u ORDER BY x)"),
                      db.text("SELECT hex(CAST('a' AS BLOB)) || ' ' || hex(CAST(char(97, 0) AS BLOB)) || ' ' || "
                              "hex(CAST(char(97, 0, 98) AS BLOB)) || ' ' || hex(CAST(char(97, 0, 99) AS BLOB))"))
                << enc << c;
            db.exec("DROP TABLE u");
        }
    }
}

// The callbacks read keys within their lengths only, whatever the bytes,
// each maximal ill-formed subpart as one U+FFFD.
TEST(Sqlite, CollationKeysAreReadWithinTheirLengths)
{
    using kytest::bytes;
    using callback = int (*)(void *, int, const void *, int, const void *);
    const bytes fffd = {0xEF, 0xBF, 0xBD};
    auto cat = [](std::initializer_list<bytes> parts) {
        bytes out;
        for (const bytes &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct {
        const char *what;
        callback cb;
        bytes a, b;
        int expected;
    } cases[] = {
        {"a lead byte cut short by the key's end", ky_sqlite3_coll_utf8, {'a', 0xE2}, cat({{'a'}, fffd}), 0},
        {"a four-byte sequence cut short: one U+FFFD", ky_sqlite3_coll_utf8, {'a', 0xF0, 0x9F, 0x98},
         cat({{'a'}, fffd}), 0},
        {"a subpart never takes the ASCII byte after it", ky_sqlite3_coll_utf8, {0xE2, 'a'}, fffd, 1},
        {"the ASCII byte reads as itself", ky_sqlite3_coll_utf8, {0xE2, 'a'}, cat({fffd, {'a'}}), 0},
        {"nor the lead byte after it", ky_sqlite3_coll_utf8, {0xE1, 0x80, 0xE1, 0x80, 0x80},
         cat({fffd, {0xE1, 0x80, 0x80}}), 0},
        {"an overlong '/': one U+FFFD a byte", ky_sqlite3_coll_utf8, {0xC0, 0xAF}, cat({fffd, fffd}), 0},
        {"an overlong '/' is no '/'", ky_sqlite3_coll_utf8, {0xC0, 0xAF}, {'/'}, 1},
        {"a surrogate's form", ky_sqlite3_coll_utf8, {0xED, 0xA0, 0x80}, cat({fffd, fffd, fffd}), 0},
        {"above U+10FFFF", ky_sqlite3_coll_utf8, {0xF4, 0x90, 0x80, 0x80}, cat({fffd, fffd, fffd, fffd}), 0},
        {"folded beside a subpart", ky_sqlite3_casecoll_utf8, {'S', 0xC3}, cat({{'s'}, fffd}), 0},
        {"an odd last byte", ky_sqlite3_coll_utf16le, {'a', 0, 'b'}, {'a', 0, 0xFD, 0xFF}, 0},
        {"a pair cut short", ky_sqlite3_coll_utf16le, {'a', 0, 0x3D, 0xD8}, {'a', 0, 0xFD, 0xFF}, 0},
        {"an unpaired high surrogate keeps the unit after it", ky_sqlite3_coll_utf16le, {0x3D, 0xD8, 'a', 0},
         {0xFD, 0xFF, 'a', 0}, 0},
        {"a lone low surrogate", ky_sqlite3_coll_utf16le, {0x00, 0xDC, 'a', 0}, {0xFD, 0xFF, 'a', 0}, 0},
        {"an odd last byte, big-endian", ky_sqlite3_coll_utf16be, {0, 'a', 0xD8}, {0, 'a', 0xFF, 0xFD}, 0},
        {"a pair folded", ky_sqlite3_casecoll_utf16le, {'A', 0, 0x3D, 0xD8, 0x00, 0xDE},
         {'a', 0, 0x3D, 0xD8, 0x00, 0xDE}, 0},
        {"a Deseret pair folded", ky_sqlite3_casecoll_utf16le, {0x01, 0xD8, 0x00, 0xDC}, {0x01, 0xD8, 0x28, 0xDC}, 0},
        {"empty keys", ky_sqlite3_coll_utf8, {}, {}, 0},
        {"the empty key first", ky_sqlite3_coll_utf8, {}, {'a'}, -1},
    };
    for (const auto &c : cases) {
        kytest::heap_text a(c.a), b(c.b);
        EXPECT_EQ(c.cb(nullptr, int(a.size()), a.data(), int(b.size()), b.data()), c.expected) << c.what;
        EXPECT_EQ(c.cb(nullptr, int(b.size()), b.data(), int(a.size()), a.data()), -c.expected) << c.what;
    }
}

namespace {

// A routine table that records the registrations (and, marked "-", the
// removals), passes them on to the real SQLite and refuses the
// registration numbered fail_at.
struct recorder {
    std::vector<std::string> rows;
    int registrations = 0;
    int fail_at = -1;
} record;

bool refused(bool removal)
{
    return !removal && ++record.registrations == record.fail_at;
}

int recording_create_function(sqlite3 *db, const char *name, int args, int enc, void *data,
                              void (*fn)(sqlite3_context *, int, sqlite3_value **),
                              void (*step)(sqlite3_context *, int, sqlite3_value **), void (*final)(sqlite3_context *))
{
    record.rows.push_back(std::string(fn ? "" : "-") + name + "/" + std::to_string(args) + "/" + std::to_string(enc));
    if (refused(fn == nullptr))
        return SQLITE_BUSY;
    return sqlite3_create_function(db, name, args, enc, data, fn, step, final);
}

int recording_create_collation(sqlite3 *db, const char *name, int enc, void *data,
                               int (*cmp)(void *, int, const void *, int, const void *))
{
    record.rows.push_back(std::string(cmp ? "" : "-") + name + "/" + std::to_string(enc));
    if (refused(cmp == nullptr))
        return SQLITE_BUSY;
    return sqlite3_create_collation(db, name, enc, data, cmp);
}

const int all_encodings[] = {SQLITE_UTF8, SQLITE_UTF16LE, SQLITE_UTF16BE, SQLITE_UTF16};

std::vector<std::string> expected_rows()
{
    const int flags = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    std::vector<std::string> rows;
    auto functions = [&](const char *name, int args, std::initializer_list<int> encodings) {
        for (int enc : encodings)
            rows.push_back(std::string(name) + "/" + std::to_string(args) + "/" + std::to_string(enc | flags));
    };
    auto collations = [&](const char *name) {
        for (int enc : all_encodings)
            rows.push_back(std::string(name) + "/" + std::to_string(enc));
    };
    const auto every = {SQLITE_UTF8, SQLITE_UTF16LE, SQLITE_UTF16BE, SQLITE_UTF16};
    functions("like", 2, {SQLITE_UTF8});
    collations("VE1200");
    collations("VE1200_NOCASE");
    functions("upper", 1, every);
    functions("lower", 1, every);
    functions("unaccent", 1, every);
    functions("like", 3, {SQLITE_UTF8});
    functions("ky_upper", 1, every);
    functions("ky_lower", 1, every);
    functions("ky_like", 2, every);
    functions("ky_like", 3, every);
    for (const char *name : {"ky_sortkey", "ky_casesortkey"})
        rows.push_back(std::string(name) + "/1/" + std::to_string(SQLITE_UTF8 | flags));
    functions("normalize", 1, every);
    functions("normalize", 2, every);
    functions("is_normalized", 1, every);
    functions("is_normalized", 2, every);
    // Of the running library, which an upgrade changes: not deterministic.
    for (const char *name : {"ky_version", "ky_unicode_version"})
        rows.push_back(std::string(name) + "/0/" + std::to_string(SQLITE_UTF8 | SQLITE_INNOCUOUS));
    return rows;
}

// The removal of a recorded registration, as the entry point makes it.
std::string removal_of(const std::string &row)
{
    const int flags = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    size_t slash = row.rfind('/');
    int enc = std::stoi(row.substr(slash + 1)) & ~flags;
    return "-" + row.substr(0, slash + 1) + std::to_string(enc);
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

// Whether the statement prepares, and what its first column is.
std::optional<std::string> prepared_text(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        out = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? "NULL"
                                                           : reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

TEST(Sqlite, RegistrationOrderAndFailure)
{
    ASSERT_NE(host_routines(), nullptr);
    sqlite3_api_routines api = *host_routines();
    api.create_function = recording_create_function;
    api.create_collation = recording_create_collation;
    const std::vector<std::string> all = expected_rows();
    for (auto entry : {sqlite3_kytext_init, sqlite3_kysqlite_init}) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        record = {};
        char *err = reinterpret_cast<char *>(&record);  // must stay untouched
        EXPECT_EQ(entry(db, &err, &api), SQLITE_OK);
        EXPECT_EQ(err, reinterpret_cast<char *>(&record));
        EXPECT_EQ(record.rows, all);
        sqlite3_close(db);

        // The host refuses each registration in turn: the ones before it
        // are taken back, last first, and the message names the refused one.
        for (int fail_at = 1; fail_at <= int(all.size()); fail_at++) {
            ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
            record = {};
            record.fail_at = fail_at;
            err = nullptr;
            EXPECT_EQ(entry(db, &err, &api), SQLITE_BUSY);
            std::vector<std::string> rows(all.begin(), all.begin() + fail_at);
            for (int k = fail_at - 1; k-- > 0;)
                rows.push_back(removal_of(all[size_t(k)]));
            EXPECT_EQ(record.rows, rows) << fail_at;
            ASSERT_NE(err, nullptr);
            const std::string refused_name = all[size_t(fail_at - 1)].substr(0, all[size_t(fail_at - 1)].find('/'));
            EXPECT_NE(std::string(err).find("registering the " + std::string(fail_at > 1 && fail_at <= 9
                                                                                    ? "collation"
                                                                                    : "function") +
                                            " \"" + refused_name + "\" failed"),
                      std::string::npos)
                << err;
            sqlite3_free(err);
            // None of kytext is in force.
            EXPECT_NE(prepared_text(db, "SELECT 'STRASSE' LIKE 'stra\u00DFe'"), "1") << fail_at;
            EXPECT_EQ(prepared_text(db, "SELECT 'a' < 'b' COLLATE VE1200"), std::nullopt);
            EXPECT_EQ(prepared_text(db, "SELECT unaccent('a')"), std::nullopt);
            EXPECT_EQ(prepared_text(db, "SELECT ky_upper('a')"), std::nullopt);
            // A load that succeeds then brings all of it.
            EXPECT_EQ(entry(db, nullptr, host_routines()), SQLITE_OK);
            EXPECT_EQ(prepared_text(db, "SELECT upper('stra\u00DFe') || ('STRASSE' LIKE 'stra\u00DFe')"),
                      "STRASSE1");
            sqlite3_close(db);
        }
    }
}

// SELECT load_extension(...) runs inside a statement, when SQLite lets no
// function of its own be replaced: the load is refused before it registers
// anything, with a message that says how to load kytext instead, and the
// connection goes on with SQLite's own functions.
TEST(Sqlite, LoadInsideARunningStatementIsRefused)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_enable_load_extension(db, 1);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT load_extension(?1)", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_text(stmt, 1, KYTEXT_LIBRARY, -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ERROR);
    const std::string message = sqlite3_errmsg(db);
    EXPECT_NE(message.find("while a statement runs"), std::string::npos) << message;
    EXPECT_NE(message.find(".load"), std::string::npos) << message;
    sqlite3_finalize(stmt);
    EXPECT_EQ(prepared_text(db, "SELECT upper('stra\u00DFe') || ('\u00C4' LIKE '\u00E4')"), "STRA\u00DFE0");
    EXPECT_EQ(prepared_text(db, "SELECT ky_upper('a')"), std::nullopt);
    EXPECT_EQ(prepared_text(db, "SELECT 'a' < 'b' COLLATE VE1200"), std::nullopt);
    // Also while another statement on the connection is between rows.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 1 UNION ALL SELECT 2", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    char *err = nullptr;
    EXPECT_EQ(sqlite3_load_extension(db, KYTEXT_LIBRARY, nullptr, &err), SQLITE_ERROR);
    EXPECT_NE(std::string(err ? err : "").find("while a statement runs"), std::string::npos);
    sqlite3_free(err);
    sqlite3_finalize(stmt);
    // Once no statement runs, the load works.
    EXPECT_EQ(sqlite3_load_extension(db, KYTEXT_LIBRARY, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(prepared_text(db, "SELECT upper('stra\u00DFe') || ('\u00C4' LIKE '\u00E4')"), "STRASSE1");
    sqlite3_close(db);
}

// PRAGMA case_sensitive_like puts SQLite's own LIKE back, for UTF-8, with
// its index optimisation. kytext's "like" is registered for UTF-8 alone,
// so SQLite's then serves every encoding: no result depends on whether the
// index is used. Before the pragma, a LIKE on an indexed column scans (the
// optimisation is SQLite's own LIKE's), and ky_like stays kytext's.
TEST(Sqlite, CaseSensitiveLikeLeavesNoResultToThePlan)
{
    for (const char *enc : kytest::encodings) {
        database db(enc);
        db.exec("CREATE TABLE t(x TEXT)");
        db.exec("CREATE INDEX t_x ON t(x)");
        db.exec("INSERT INTO t VALUES ('abc'), ('ABC'), ('\u00E4bc'), ('\u00C4BC'), ('abd'), ('Abc'), ('ab')");
        auto count = [&](const char *where) {
            return db.text(std::string("SELECT count(*) FROM t ") + where);
        };
        auto plan = [&](const char *where) {
            std::string p, sql = std::string("EXPLAIN QUERY PLAN SELECT * FROM t ") + where;
            sqlite3_stmt *stmt = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                p += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3));
            sqlite3_finalize(stmt);
            return p;
        };
        EXPECT_EQ(count("NOT INDEXED WHERE x LIKE 'ab%'"), "5") << enc;
        EXPECT_EQ(count("WHERE x LIKE 'ab%'"), "5") << enc;
        EXPECT_EQ(count("WHERE x LIKE '\u00E4%'"), "2") << enc;
        EXPECT_EQ(plan("WHERE x LIKE 'ab%'").find("USING"), std::string::npos) << enc << ": " << plan("WHERE x LIKE 'ab%'");
        for (const char *setting : {"ON", "OFF"}) {
            db.exec(std::string("PRAGMA case_sensitive_like = ") + setting);
            const bool on = setting[1] == 'N';
            // SQLite's own LIKE: ASCII case only, the same by index or scan.
            EXPECT_EQ(count("WHERE x LIKE 'ab%'"), on ? "3" : "5") << enc << " " << setting;
            EXPECT_EQ(count("NOT INDEXED WHERE x LIKE 'ab%'"), on ? "3" : "5") << enc << " " << setting;
            EXPECT_EQ(count("WHERE x LIKE '\u00E4%'"), "1") << enc << " " << setting;
            EXPECT_EQ(count("NOT INDEXED WHERE x LIKE '\u00E4%'"), "1") << enc << " " << setting;
            EXPECT_EQ(count("WHERE ky_like('\u00E4%', x)"), "2") << enc << " " << setting;
            if (on) {
                EXPECT_NE(plan("WHERE x LIKE 'ab%'").find("USING"), std::string::npos) << enc;
            }
        }
        // Loading kytext again brings its LIKE back.
        db.load(nullptr);
        EXPECT_EQ(count("WHERE x LIKE '\u00E4%'"), "2") << enc;
    }
}

// Schemas that use the ky_ names fail loudly where kytext is missing,
// instead of falling back to SQLite's own functions, as upper() and LIKE
// do (after which index and table disagree).
TEST(Sqlite, KyNamesFailLoudlyWithoutKytext)
{
    std::string file = testing::TempDir() + "kytext_ky_names.db";
    std::remove(file.c_str());
    {
        database db("UTF-8", nullptr, file.c_str());
        db.exec("CREATE TABLE t(x TEXT, u TEXT GENERATED ALWAYS AS (ky_upper(x)) STORED, "
                "CHECK (ky_like('%', x)))");
        db.exec("CREATE INDEX t_lower ON t(ky_lower(x))");
        db.exec("INSERT INTO t(x) VALUES ('stra\u00DFe'), ('\U00010428')");
        EXPECT_EQ(db.text("SELECT group_concat(u, ',') FROM t"), "STRASSE,\U00010400");
        EXPECT_EQ(db.text("SELECT x FROM t WHERE ky_lower(x) = ky_lower('STRA\u00DFE')"), "stra\u00DFe");
        EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
    }
    {
        database stock("UTF-8", nullptr, file.c_str(), false);
        for (const char *sql : {"INSERT INTO t(x) VALUES ('x')", "SELECT x FROM t WHERE ky_lower(x) = 'a'",
                                "REINDEX t_lower"}) {
            const kytest::outcome o = kytest::run(stock.handle(), sql, {});
            EXPECT_NE(o.error.find("function: ky_"), std::string::npos) << sql << ": " << o;
        }
    }
    std::remove(file.c_str());
}

// The host reads a UTF-16 result that begins with FE FF or FF FE as one
// with a byte-order mark: a result that begins with U+FEFF or U+FFFE keeps
// it, in its own byte order, as SQLite's own upper() keeps it.
TEST(Sqlite, Utf16ResultsKeepALeadingFeffOrFffe)
{
    for (const char *enc : kytest::encodings) {
        database ours(enc), stock(enc, nullptr, ":memory:", false);
        for (const char *sql : {"SELECT upper(char(65279) || 'ab')", "SELECT lower(char(65534) || 'AB')",
                                "SELECT upper(char(65534))", "SELECT lower(char(65279))",
                                "SELECT lower(char(65279, 65279) || 'x')", "SELECT upper(char(65534, 65279))",
                                "SELECT upper('a' || char(65279))"}) {
            const kytest::outcome got = kytest::run(ours.handle(), sql, {});
            EXPECT_EQ(got, kytest::run(stock.handle(), sql, {})) << enc << ": " << sql;
            EXPECT_EQ(got.type, SQLITE_TEXT);
        }
        EXPECT_EQ(ours.text("SELECT unaccent(char(65279) || 'e\u0301') = char(65279) || 'e'"), "1") << enc;
    }
}

// Every function of the extension that returns text, found in the host's
// own list of functions rather than named here (so that one added later is
// held to it too): a text that begins with U+FEFF or U+FFFE keeps that
// character in every encoding. In a UTF-16 database the value is bound in
// the database's order behind a mark of that order, which the host takes
// off, so that it begins with the character itself; the result there must
// be the UTF-8 database's result, in UTF-16.
TEST(Sqlite, EveryTextResultKeepsALeadingFeffOrFffe)
{
    const std::u32string texts[] = {U"\uFEFFab", U"\uFFFEab", U"\uFEFF", U"\uFFFE", U"\uFFFE\uFEFFx",
                                    U"\uFEFFe\u0301", U"\uFFFE\u00C5"};
    // What a function's arguments after the first may be: the text again
    // (a pattern), or a word that some function takes (a form).
    const std::string others[] = {"?1", "'NFD'", "'nfkc'", "'NFKD'"};
    std::set<std::string> answered, returned_text, functions;
    for (const char *enc : kytest::encodings) {
        if (std::string(enc) == "UTF-8")
            continue;
        database utf8_db, db(enc), stock(enc, nullptr, ":memory:", false);
        // The host's own modules (FTS, R*Tree) register functions as an
        // application would.
        const auto host_functions = stock.column("SELECT name FROM pragma_function_list WHERE builtin = 0");
        uint8_t unit[4];
        const bool big_endian = std::string(enc) == "UTF-16be" ||
                                (std::string(enc) == "UTF-16" && ky_utf16he_write('a', unit) == unit + 2 && unit[1] == 'a');
        sqlite3_stmt *list = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(),
                                     "SELECT name, narg FROM pragma_function_list WHERE builtin = 0 AND type = 's'", -1,
                                     &list, nullptr),
                  SQLITE_OK);
        std::vector<std::pair<std::string, int>> calls;
        while (sqlite3_step(list) == SQLITE_ROW)
            calls.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)), sqlite3_column_int(list, 1));
        sqlite3_finalize(list);
        for (const auto &[name, narg] : calls) {
            if (narg < 1 || std::count(host_functions.begin(), host_functions.end(), name))
                continue;
            functions.insert(name);
            // Every choice of the arguments after the first.
            size_t choices = 1;
            for (int i = 1; i < narg; i++)
                choices *= std::size(others);
            for (size_t choice = 0; choice < choices; choice++) {
                std::string sql = "SELECT " + name + "(?1";
                for (size_t i = 1, c = choice; i < size_t(narg); i++, c /= std::size(others))
                    sql += ", " + others[c % std::size(others)];
                sql += ")";
                for (const auto &t : texts) {
                    const kytest::bytes u8 = kytest::encode(t, ky_utf8_write);
                    kytest::bytes u16 = kytest::encode(U"\uFEFF" + t, big_endian ? ky_utf16be_write : ky_utf16le_write);
                    const kytest::outcome want =
                        kytest::run(utf8_db.handle(), sql, {{SQLITE_TEXT, std::string(u8.begin(), u8.end())}});
                    sqlite3_stmt *stmt = nullptr;
                    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
                    sqlite3_bind_text64(stmt, 1, reinterpret_cast<const char *>(u16.data()), u16.size(),
                                        SQLITE_TRANSIENT, big_endian ? SQLITE_UTF16BE : SQLITE_UTF16LE);
                    const int rc = sqlite3_step(stmt);
                    if (want.rc != SQLITE_ROW) {
                        EXPECT_NE(rc, SQLITE_ROW) << enc << ": " << sql;
                        sqlite3_finalize(stmt);
                        continue;
                    }
                    answered.insert(name);
                    ASSERT_EQ(rc, SQLITE_ROW) << enc << ": " << sql << ": " << sqlite3_errmsg(db.handle());
                    ASSERT_EQ(sqlite3_column_type(stmt, 0), want.type) << enc << ": " << sql;
                    const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(stmt, 0));
                    const kytest::bytes got(p, p + sqlite3_column_bytes(stmt, 0));
                    sqlite3_finalize(stmt);
                    if (want.type != SQLITE_TEXT) {
                        EXPECT_EQ(got, kytest::bytes(want.bytes.begin(), want.bytes.end())) << enc << ": " << sql;
                        continue;
                    }
                    returned_text.insert(name);
                    const std::u32string result = kytest::decode_all(
                        reinterpret_cast<const uint8_t *>((want.bytes + std::string(1, '\0')).c_str()), ky_utf8_read);
                    EXPECT_EQ(got, kytest::encode(result, big_endian ? ky_utf16be_write : ky_utf16le_write))
                        << enc << ": " << sql << " of U+" << std::hex << uint32_t(t[0]);
                }
            }
        }
    }
    EXPECT_EQ(answered, functions) << "a function that none of the arguments tried here suits";
    for (const char *name : {"upper", "lower", "unaccent", "ky_upper", "ky_lower", "normalize"})
        EXPECT_TRUE(returned_text.count(name)) << name;
}

// Whether the extension header declares the routine table's
// is_interrupted (SQLite 3.41.0 on), by which the library asks the host.
template <class Api>
constexpr bool header_has_is_interrupted()
{
    return requires(const Api *a) { a->is_interrupted; };
}

// sqlite3_interrupt() from another thread ends a long LIKE (a segment with
// '_' over a long text) well before the match would have ended, with
// SQLITE_INTERRUPT rather than an answer.
TEST(Sqlite, InterruptEndsALongLike)
{
    if (!header_has_is_interrupted<sqlite3_api_routines>() || sqlite3_libversion_number() < 3041000)
        GTEST_SKIP() << "SQLite " << sqlite3_libversion()
                     << " cannot tell an extension of an interrupt (sqlite3_is_interrupted came with 3.41.0)";
    database db;
    std::string pattern = "%";
    for (int i = 0; i < 16000; i++)
        pattern += "_a";
    pattern += "x%";
    const std::string text(size_t(8) << 20, 'a');
    auto like = [&](bool interrupt) {
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT ?1 LIKE ?2", -1, &stmt, nullptr), SQLITE_OK);
        sqlite3_bind_text(stmt, 1, text.data(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, pattern.data(), int(pattern.size()), SQLITE_STATIC);
        std::thread interrupter;
        const auto start = std::chrono::steady_clock::now();
        if (interrupt)
            interrupter = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                sqlite3_interrupt(db.handle());
            });
        const int rc = sqlite3_step(stmt);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (interrupter.joinable())
            interrupter.join();
        sqlite3_finalize(stmt);
        return std::pair{rc, seconds};
    };
    const auto [whole_rc, whole] = like(false);
    ASSERT_EQ(whole_rc, SQLITE_ROW);
    const auto [cut_rc, cut] = like(true);
    EXPECT_EQ(cut_rc, SQLITE_INTERRUPT);
    EXPECT_LT(cut, whole / 2) << "the whole match took " << whole << " s";
}

// Every letter above U+FFFF that Unicode 12.0 maps, through upper, lower,
// LIKE and VE1200_NOCASE, in every encoding.
TEST(Sqlite, SupplementaryLettersThroughSql)
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;  // capital, small
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; cp++)
        if (const uint8_t *lower = ky_tolower(cp)) {
            uint32_t small = 0;
            ky_utf8_read(lower, &small);
            pairs.emplace_back(cp, small);
        }
    ASSERT_EQ(pairs.size(), 225u);
    auto utf8_of = [](uint32_t cp) {
        uint8_t buf[4];
        return std::string(reinterpret_cast<char *>(buf), size_t(ky_utf8_write(cp, buf) - buf));
    };
    std::string capitals, smalls;
    for (const auto &[capital, small] : pairs)
        capitals += utf8_of(capital), smalls += utf8_of(small);
    for (const char *enc : kytest::encodings) {
        database db(enc);
        EXPECT_EQ(db.text("SELECT upper(?)", {smalls}), capitals) << enc;
        EXPECT_EQ(db.text("SELECT lower(?)", {capitals}), smalls) << enc;
        EXPECT_EQ(db.text("SELECT ?1 LIKE ?2 AND ?2 LIKE ?1", {capitals, smalls}), "1") << enc;
        EXPECT_EQ(db.text("SELECT ?1 = ?2 COLLATE VE1200_NOCASE", {capitals, smalls}), "1") << enc;
        EXPECT_EQ(db.text("SELECT ?1 = ?2 COLLATE VE1200", {capitals, smalls}), "0") << enc;
        for (const auto &[capital, small] : pairs) {
            const std::string c = utf8_of(capital), s = utf8_of(small);
            ASSERT_EQ(db.text("SELECT (?1 LIKE ?2) || (ky_like('%' || ?1, 'x' || ?2)) || (?1 = ?2 COLLATE "
                              "VE1200_NOCASE) || (upper(?2) = ?1) || (lower(?1) = ?2)",
                              {c, s}),
                      "11111")
                << enc << " " << std::hex << capital;
        }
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
        GTEST_SKIP() << kytest::no_corpus();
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
