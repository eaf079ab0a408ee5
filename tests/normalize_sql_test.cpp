// normalize() and is_normalized() in a real SQLite, in all four database
// encodings: the conformance file, the values SQL hands them, errors,
// limits, and the schema patterns for storing text in one form.
#include <gtest/gtest.h>

#include "conformance_file.hpp"
#include "sqlite_util.hpp"
#include "test_text.hpp"

using kytest::database;

namespace {

// In the order of the first index of normalizes_to, which the conformance test uses with the same
// f.
const char *const form_names[] = {"NFC", "NFD", "NFKC", "NFKD"};

// Owns one prepared statement and finalizes it once, hence no copying. Each test declares it after
// its database, so it is destroyed first, before the connection it belongs to.
class statement {
public:
    // If preparing fails, stmt_ stays null, which sqlite3_finalize accepts, so the destructor
    // needs no check.
    statement(sqlite3 *db, const char *sql) { EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), SQLITE_OK); }
    statement(const statement &) = delete;
    ~statement() { sqlite3_finalize(stmt_); }
    sqlite3_stmt *get() const { return stmt_; }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// The length comes from SQLite and not from a terminator, so a 0 inside the text is kept. Both
// calls work on the UTF-8 form, whatever the database's encoding. The column must not be NULL.
std::string column_text(sqlite3_stmt *s, int i)
{
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), size_t(sqlite3_column_bytes(s, i)));
}

}  // namespace

TEST(NormalizeSql, ConformanceFileInEveryEncoding)
{
    const auto &lines = kytest::conformance();
    // A missing data file skips the test, so that a checkout without it still passes.
    if (lines.empty())
        GTEST_SKIP() << "no NormalizationTest.txt in " KYTEXT_UNICODE_DATA_DIR " (it is not copied into the repository)";
    for (const char *enc : kytest::encodings) {
        database db(enc);
        statement s(db.handle(), "SELECT normalize(?1, ?2), is_normalized(?1, ?2)");
        size_t n = 0;
        for (const auto &l : lines)
            for (int f = 0; f < 4; f++)
                for (int c = 0; c < 5; c++) {
                    // SQLite refuses to bind to a statement that has been stepped and not reset,
                    // so the reset comes before both bindings. On the first round it does nothing.
                    sqlite3_reset(s.get());
                    // SQLITE_STATIC makes SQLite use the bytes in place; the lines and the form
                    // names outlive every step.
                    sqlite3_bind_text(s.get(), 1, l.column[c].data(), int(l.column[c].size()), SQLITE_STATIC);
                    sqlite3_bind_text(s.get(), 2, form_names[f], -1, SQLITE_STATIC);
                    ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW) << sqlite3_errmsg(db.handle());
                    // The table names the column of the line that holds form f of column c, so
                    // each of the five columns is tested as input.
                    const std::string &expected = l.column[kytest::normalizes_to[f][c]];
                    ASSERT_EQ(column_text(s.get(), 0), expected) << enc << ": " << form_names[f] << " c" << c + 1;
                    // Text is in a form exactly when normalizing it changes nothing, so the same
                    // expected column settles both functions.
                    ASSERT_EQ(sqlite3_column_int(s.get(), 1), l.column[c] == expected ? 1 : 0)
                        << enc << ": is " << form_names[f] << " c" << c + 1;
                    n++;
                }
        // Each line counts 20 times, four forms by five columns. The bound asks for more than
        // 18000 lines, so a file cut short or hardly parsed cannot pass unnoticed.
        EXPECT_GT(n, 18000u * 20) << enc;
    }
}

TEST(NormalizeSql, ValuesFormsAndErrors)
{
    // std::nullopt stands for SQL NULL, which differs from empty text. In the case with two marks,
    // U+0316 sorts before U+0301 and yet does not block it, as its class is lower, so the a still
    // takes the acute. U+1D15E stays decomposed even in NFC because it is excluded from
    // composition.
    struct {
        const char *sql;
        std::optional<std::string> expected;
    } cases[] = {
        {"SELECT normalize('e' || char(0x301))", "\u00E9"},
        {"SELECT normalize('\u00E9', 'NFD') = 'e' || char(0x301)", "1"},
        {"SELECT normalize('\u00E9', 'nfd') = normalize('\u00E9', 'Nfd')", "1"},
        {"SELECT normalize('\uFB01', 'nfkc')", "fi"},
        {"SELECT normalize('\uFB01', 'NFKD')", "fi"},
        {"SELECT normalize('\uFB01')", "\uFB01"},
        {"SELECT is_normalized('\u00E9')", "1"},
        {"SELECT is_normalized('\u00E9', 'NFD')", "0"},
        {"SELECT typeof(is_normalized('x'))", "integer"},
        {"SELECT normalize('')", ""},
        {"SELECT typeof(normalize(''))", "text"},
        {"SELECT normalize(NULL)", std::nullopt},
        {"SELECT is_normalized(NULL)", std::nullopt},
        {"SELECT normalize('x', NULL)", std::nullopt},
        {"SELECT is_normalized('x', NULL)", std::nullopt},
        {"SELECT normalize(123)", "123"},
        {"SELECT typeof(normalize(1.5))", "text"},
        {"SELECT is_normalized(7)", "1"},
        {"SELECT length(normalize(char(0xAC00, 0x11A8)))", "1"},
        {"SELECT length(normalize(char(0xAC01), 'NFD'))", "3"},
        {"SELECT normalize('a' || char(0x301, 0x316)) = char(0xE1, 0x316)", "1"},
        {"SELECT normalize('\U0001D15E') = char(0x1D157, 0x1D165)", "1"},
    };
    // A blob's bytes are text of the database's encoding, as the host's
    // built-ins take them: e and U+0301.
    const bool big_endian_host = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    // Indexed by the same e as kytest::encodings, so the two must keep the same order. U+0301 is
    // CC 81 in UTF-8, 01 03 in little-endian and 03 01 in big-endian UTF-16; the last entry
    // follows the host.
    const char *const decomposed_blob[] = {"X'65CC81'", "X'65000103'", "X'00650301'",
                                           big_endian_host ? "X'00650301'" : "X'65000103'"};
    for (size_t e = 0; e < std::size(kytest::encodings); e++) {
        const char *enc = kytest::encodings[e];
        database db(enc);
        for (const auto &c : cases)
            EXPECT_EQ(db.text(c.sql), c.expected) << enc << ": " << c.sql;
        EXPECT_EQ(db.text(std::string("SELECT normalize(") + decomposed_blob[e] + ")"), "\u00E9") << enc;
        EXPECT_EQ(db.text(std::string("SELECT is_normalized(") + decomposed_blob[e] + ")"), "0") << enc;
        // The form is checked first, as LIKE checks its escape.
        for (const char *sql : {"SELECT normalize('x', 'NFE')", "SELECT normalize('x', 'nfc ')", "SELECT normalize('x', 1)",
                                "SELECT is_normalized('x', '')", "SELECT normalize(NULL, 'bogus')"}) {
            sqlite3_stmt *s = nullptr;
            // Preparing succeeds even with a bad form, as the function looks at its arguments when
            // the statement is stepped. The space in 'nfc ' is not trimmed, and a NULL text does
            // not hide a bad form.
            ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql, -1, &s, nullptr), SQLITE_OK);
            EXPECT_EQ(sqlite3_step(s), SQLITE_ERROR) << sql;
            // Copied before the statement is finalized, because later SQLite calls may overwrite
            // the message.
            const std::string message = sqlite3_errmsg(db.handle());
            EXPECT_NE(message.find("'NFC', 'NFD', 'NFKC' or 'NFKD'"), std::string::npos) << sql << ": " << message;
            sqlite3_finalize(s);
        }
    }
}

// In a UTF-16 database an unpaired surrogate, stored as it came, reads as
// one U+FFFD.
TEST(NormalizeSql, UnpairedSurrogatesInUtf16Databases)
{
    for (const char *enc : {"UTF-16le", "UTF-16be", "UTF-16"}) {
        database db(enc);
        statement s(db.handle(), "SELECT normalize(?1), is_normalized(?1), normalize(?1, 'NFD')");
        // U+D800 is followed by a mark and not by a low surrogate, and U+DC00 has no high one
        // before it, so both are unpaired. The units are in the host's byte order, which
        // sqlite3_bind_text16 expects, and the length passed is in bytes.
        const char16_t text[] = {u'e', 0xD800, 0x0301, u'x', 0xDC00};
        sqlite3_bind_text16(s.get(), 1, text, sizeof text, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
        // The replacement character stands between e and the acute, so they cannot compose, and
        // NFC and NFD give the same text.
        const std::u16string expected = u"e\uFFFD\u0301x\uFFFD";
        EXPECT_EQ(std::u16string(static_cast<const char16_t *>(sqlite3_column_text16(s.get(), 0)),
                                 size_t(sqlite3_column_bytes16(s.get(), 0)) / 2),
                  expected)
            << enc;
        // Replacing the surrogates already changes the text, so it does not count as normalized.
        EXPECT_EQ(sqlite3_column_int(s.get(), 1), 0) << enc;
        EXPECT_EQ(std::u16string(static_cast<const char16_t *>(sqlite3_column_text16(s.get(), 2)),
                                 size_t(sqlite3_column_bytes16(s.get(), 2)) / 2),
                  expected)
            << enc;
    }
}

// Results larger than the stack buffer are made again into the result;
// results over the length limit are an error.
TEST(NormalizeSql, LongResultsAndTheLengthLimit)
{
    for (const char *enc : kytest::encodings) {
        database db(enc);
        std::string composed;
        // Each round adds 5 bytes of UTF-8 composed and 12 decomposed, so the texts reach 25000
        // and 60000 bytes, and NFD has to grow its input.
        for (int i = 0; i < 5000; i++)
            composed += "\u00E9\uAC01";
        std::string decomposed;
        for (int i = 0; i < 5000; i++)
            decomposed += "e\u0301\u1100\u1161\u11A8";
        EXPECT_EQ(db.text("SELECT normalize(?1, 'NFD')", {composed}), decomposed) << enc;
        EXPECT_EQ(db.text("SELECT normalize(?1)", {decomposed}), composed) << enc;
        // Lowered after the long conversions, which would exceed it themselves.
        sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 1000);
        int rc = 0;
        std::string long_result(100, 'x');
        // The input stays below the limit, 220 bytes in UTF-8 and 280 in UTF-16, so the error has
        // to come from the result: at least 1420 bytes, as each of these characters grows to 33
        // bytes in UTF-8 or 36 in UTF-16.
        for (int i = 0; i < 40; i++)
            long_result += "\uFDFA";  // 18 codepoints in NFKD
        db.text("SELECT normalize(?1, 'NFKD')", {long_result}, &rc);
        EXPECT_EQ(rc, SQLITE_TOOBIG) << enc;
    }
}

// The patterns the README shows: text kept in one form by a CHECK
// constraint, or found through an index on a generated column.
TEST(NormalizeSql, StoringTextInOneForm)
{
    for (const char *enc : kytest::encodings) {
        database db(enc);
        db.exec("CREATE TABLE names(name TEXT NOT NULL CHECK (is_normalized(name)))");
        db.exec("INSERT INTO names VALUES (normalize('Ame\u0301lie'))");
        char *err = nullptr;
        // The same name, decomposed and not passed through normalize(), must fail the CHECK. The
        // call is made directly because the result code is what is tested; the message it
        // allocates has to be released with sqlite3_free.
        EXPECT_EQ(sqlite3_exec(db.handle(), "INSERT INTO names VALUES ('Ame\u0301lie')", nullptr, nullptr, &err),
                  SQLITE_CONSTRAINT)
            << enc;
        sqlite3_free(err);
        EXPECT_EQ(db.text("SELECT count(*) FROM names WHERE name = normalize('Ame\u0301lie')"), "1") << enc;

        db.exec("CREATE TABLE files(path TEXT, path_nfc TEXT GENERATED ALWAYS AS (normalize(path)) STORED)");
        db.exec("CREATE INDEX files_nfc ON files(path_nfc)");
        // One name is stored decomposed and one composed. The LIKE below finds both because
        // path_nfc holds them in one form; its small c matches the capital since LIKE ignores
        // ASCII case.
        db.exec("INSERT INTO files(path) VALUES ('Cafe\u0301.txt'), ('Caf\u00E9.md'), ('other')");
        EXPECT_EQ(db.text("SELECT count(*) FROM files WHERE path_nfc = normalize('Cafe\u0301.txt')"), "1") << enc;
        EXPECT_EQ(db.text("SELECT count(*) FROM files WHERE path_nfc LIKE 'caf\u00E9%'"), "2") << enc;
        statement plan(db.handle(), "EXPLAIN QUERY PLAN SELECT path FROM files WHERE path_nfc = normalize('x')");
        std::string detail;
        while (sqlite3_step(plan.get()) == SQLITE_ROW)
            detail += column_text(plan.get(), 3) + "\n";
        // A full scan would return the same rows, so the plan is what shows that the index is
        // used. Column 3 of its output is the description.
        EXPECT_NE(detail.find("USING INDEX files_nfc"), std::string::npos) << enc << ": " << detail;
        // SQLite accepts a function in an index expression only if it is registered as
        // deterministic, so creating the index is itself the check.
        db.exec("CREATE INDEX files_expression ON files(normalize(path, 'NFD'))");  // deterministic
    }
}
