// The versions of the running library, in C and in SQL: spelled from the
// header's macros, equal to what the build took from them, the same texts
// in every database encoding, and kept out of what SQLite stores.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kytext.h"
#include "sqlite_util.hpp"

namespace {

const std::string header_version = std::to_string(KYTEXT_VERSION_MAJOR) + "." +
                                   std::to_string(KYTEXT_VERSION_MINOR) + "." +
                                   std::to_string(KYTEXT_VERSION_PATCH);

TEST(Version, TheLibrarySaysWhatTheHeaderAndTheBuildSay)
{
    EXPECT_EQ(ky_version(), header_version);
    EXPECT_STREQ(ky_version(), KYTEXT_PROJECT_VERSION);
    EXPECT_STREQ(ky_unicode_version(), KYTEXT_UNICODE_VERSION);
    EXPECT_STREQ(ky_unicode_version(), KYTEXT_BUILD_UNICODE_VERSION);
    // The Unicode version of the compiled-in tables, which name it.
    EXPECT_STREQ(ky_unicode_version(), "12.0.0");
    // Constant strings: the same storage on every call.
    EXPECT_EQ(ky_version(), ky_version());
    EXPECT_EQ(ky_unicode_version(), ky_unicode_version());
}

// The ASCII text in the database's encoding, as SQLite stores it.
std::string in_encoding(const std::string &ascii, const char *encoding)
{
    const bool big_endian = std::strcmp(encoding, "UTF-16be") == 0 ||
                            (std::strcmp(encoding, "UTF-16") == 0 && kytest::database("UTF-16", nullptr, ":memory:",
                                false).text("PRAGMA encoding") == "UTF-16be");
    if (std::strcmp(encoding, "UTF-8") == 0)
        return ascii;
    std::string out;
    for (char c : ascii)
        out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

TEST(VersionSql, TheTextsOfTheCFunctionsInEveryEncoding)
{
    for (const char *encoding : kytest::encodings) {
        SCOPED_TRACE(encoding);
        kytest::database db(encoding);
        for (auto [sql, expected] : {std::pair{"SELECT ky_version()", ky_version()},
                                     std::pair{"SELECT ky_unicode_version()", ky_unicode_version()}}) {
            const kytest::outcome o = kytest::run(db.handle(), sql, {});
            EXPECT_EQ(o.rc, SQLITE_ROW) << o.error;
            EXPECT_EQ(o.type, SQLITE_TEXT);
            EXPECT_EQ(o.bytes, in_encoding(expected, encoding)) << sql;
            EXPECT_EQ(db.text(sql), std::string(expected));
        }
        // Stored, and compared after the next open: what tells an
        // application that its indexes were built by another version.
        db.exec("CREATE TABLE meta(library TEXT, unicode TEXT)");
        db.exec("INSERT INTO meta VALUES (ky_version(), ky_unicode_version())");
        EXPECT_EQ(db.text("SELECT library = ky_version() AND unicode = ky_unicode_version() FROM meta"), "1");
        EXPECT_EQ(db.text("SELECT count(*) FROM meta WHERE library = ?1", {header_version}), "1");
    }
}

TEST(VersionSql, KeptOutOfIndexesAndGeneratedColumns)
{
    kytest::database db;
    db.exec("CREATE TABLE t(a TEXT)");
    // A value stored from these would outlive an upgrade unnoticed, so
    // SQLite refuses them where it stores results, as it refuses its own
    // sqlite_version() there.
    const struct {
        const char *sql;
        const char *error;
    } refused[] = {
        {"CREATE INDEX t_v ON t(a, ky_version())", "non-deterministic functions prohibited in index expressions"},
        {"CREATE INDEX t_u ON t(ky_unicode_version())", "non-deterministic functions prohibited in index expressions"},
        {"CREATE INDEX t_p ON t(a) WHERE ky_version() = '0'",
         "non-deterministic functions prohibited in partial index WHERE clauses"},
        {"CREATE TABLE g(a, v AS (ky_version()))", "non-deterministic functions prohibited in generated columns"},
        {"CREATE TABLE g(a, u AS (ky_unicode_version()) STORED)",
         "non-deterministic functions prohibited in generated columns"},
        {"SELECT ky_version(1)", "wrong number of arguments to function ky_version()"},
        {"SELECT ky_unicode_version('x')", "wrong number of arguments to function ky_unicode_version()"},
    };
    for (const auto &r : refused) {
        const kytest::outcome o = kytest::run(db.handle(), r.sql, {});
        EXPECT_EQ(o.rc, -1) << r.sql;
        EXPECT_EQ(o.error, r.error) << r.sql;
    }
    // Innocuous: views and triggers may call them with trusted_schema off.
    db.exec("PRAGMA trusted_schema = OFF");
    db.exec("CREATE VIEW versions AS SELECT ky_version() AS library, ky_unicode_version() AS unicode");
    EXPECT_EQ(db.text("SELECT library || ' ' || unicode FROM versions"),
              header_version + " " + KYTEXT_UNICODE_VERSION);
    db.exec("CREATE TABLE log(v TEXT)");
    db.exec("CREATE TRIGGER t_log AFTER INSERT ON t BEGIN INSERT INTO log VALUES (ky_version()); END");
    db.exec("INSERT INTO t VALUES ('x')");
    EXPECT_EQ(db.text("SELECT v FROM log"), header_version);
}

}  // namespace
