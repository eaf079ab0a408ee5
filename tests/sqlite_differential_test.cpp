// The extension against stock SQLite in the same process: one connection
// with kytext loaded, one without, given the same random ASCII texts,
// patterns (with '%', '_', escapes and bad escapes), numbers, NULLs and
// blobs through upper, lower, LIKE with two and three arguments and NOT
// LIKE. On such values kytext must answer exactly as SQLite does: the same
// types, the same bytes, the same errors.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "sqlite_util.hpp"

namespace {

using kytest::value;

// Values the host's own functions and kytext's treat alike: ASCII (0s and
// the wildcards included), numbers, NULL, and blobs whose bytes are ASCII
// or never part of a well-formed sequence (in UTF-16 databases, ASCII
// units of the database's byte order, so that every unit is ASCII, and now
// and then an odd byte after them).
class value_maker {
public:
    value_maker(unsigned seed, const char *encoding) : rng_(seed), encoding_(encoding) {}

    std::string ascii(size_t most)
    {
        static const char alphabet[] = "aAbBcCzZ%%__!!\\ 019.-e";
        std::string s;
        for (size_t n = pick(most + 1); n > 0; n--)
            s += pick(40) == 0 ? '\0' : alphabet[pick(sizeof alphabet - 1)];
        return s;
    }

    value any(size_t most)
    {
        switch (pick(10)) {
        case 0: return {SQLITE_NULL, ""};
        case 1: return {SQLITE_INTEGER, std::to_string(int64_t(pick(2000)) - 1000)};
        case 2: {
            static const char *const reals[] = {"1.5", "-2.25", "1e10", "0.1", "123.0", "-0.0", "3.0e-5"};
            return {SQLITE_FLOAT, reals[pick(std::size(reals))]};
        }
        case 3: return {SQLITE_BLOB, blob(most)};
        default: return {SQLITE_TEXT, ascii(most)};
        }
    }

    value escape()
    {
        static const value escapes[] = {
            {SQLITE_TEXT, "!"}, {SQLITE_TEXT, "\\"}, {SQLITE_TEXT, "%"}, {SQLITE_TEXT, "_"}, {SQLITE_TEXT, "a"},
            {SQLITE_TEXT, "A"}, {SQLITE_TEXT, ""}, {SQLITE_TEXT, "ab"}, {SQLITE_TEXT, std::string("\0!", 2)},
            {SQLITE_TEXT, std::string("!\0", 2)}, {SQLITE_NULL, ""}, {SQLITE_INTEGER, "1"},
            {SQLITE_INTEGER, "12"}, {SQLITE_FLOAT, "1.5"}, {SQLITE_BLOB, "!"}, {SQLITE_BLOB, ""},
        };
        return escapes[pick(std::size(escapes))];
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    std::string blob(size_t most)
    {
        std::string b;
        const bool utf16 = std::string(encoding_) != "UTF-8";
        const bool big_endian = std::string(encoding_) == "UTF-16be";
        for (size_t n = pick(most + 1); n > 0; n--) {
            if (utf16) {
                char c = ascii(1).c_str()[0];
                b += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
            } else {
                static const uint8_t stray[] = {0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF};
                b += pick(3) == 0 ? char(stray[pick(sizeof stray)]) : ascii(1).c_str()[0];
            }
        }
        if (utf16 && pick(4) == 0)
            b += 'x';  // half a unit, which both drop
        return b;
    }

    std::mt19937 rng_;
    const char *encoding_;
};

}  // namespace

// SQLite 3.40 (Debian 12's), like the library, lets a BLOB pattern that
// holds a 0 byte pass the pattern length limit that its bytes exceed; later
// versions (the Windows tests build 3.53) refuse it.
static bool newer_sqlite_refuses(const kytest::outcome &stock, const std::vector<value> &params)
{
    return sqlite3_libversion_number() > 3040001 && stock.error == "LIKE or GLOB pattern too complex" &&
           std::any_of(params.begin(), params.end(), [](const value &v) {
               return v.type == SQLITE_BLOB && v.bytes.find('\0') != std::string::npos;
           });
}

TEST(SqliteDifferential, AnswersAsStockSqliteOnAsciiNumbersNullsAndBlobs)
{
    const char *const queries[] = {
        "SELECT upper(?1)", "SELECT lower(?1)", "SELECT typeof(upper(?1))", "SELECT typeof(lower(?2))",
        "SELECT ?1 LIKE ?2", "SELECT ?1 NOT LIKE ?2", "SELECT like(?2, ?1)", "SELECT ?1 LIKE ?2 ESCAPE ?3",
        "SELECT ?1 NOT LIKE ?2 ESCAPE ?3", "SELECT like(?2, ?1, ?3)",
        "SELECT count(*) FROM (SELECT 1) WHERE NOT (?1 LIKE ?2)",
        "SELECT upper(?1) LIKE lower(?2) ESCAPE ?3",
    };
    for (const char *encoding : kytest::encodings) {
        kytest::database ours(encoding), stock(encoding, nullptr, ":memory:", false);
        value_maker make(unsigned(std::string(encoding).size()) * 7919u, encoding);
        int compared = 0;
        for (int n = 0; n < 1500; n++) {
            // Now and then a pattern length limit that the patterns reach.
            const int limit = n % 5 == 0 ? 4 : 50000;
            sqlite3_limit(ours.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, limit);
            sqlite3_limit(stock.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, limit);
            const std::vector<value> params = {make.any(8), make.any(6), make.escape()};
            for (const char *sql : queries) {
                const kytest::outcome want = kytest::run(stock.handle(), sql, params);
                if (newer_sqlite_refuses(want, params))
                    continue;
                ASSERT_EQ(kytest::run(ours.handle(), sql, params), want)
                    << encoding << " case " << n << ": " << sql << " with " << params[0] << ", " << params[1] << ", "
                    << params[2];
                compared++;
            }
            // The ky_ names are the same functions.
            const kytest::outcome like3 = kytest::run(stock.handle(), "SELECT like(?2, ?1, ?3)", params);
            if (!newer_sqlite_refuses(like3, params)) {
                ASSERT_EQ(kytest::run(ours.handle(), "SELECT ky_like(?2, ?1, ?3)", params), like3)
                    << encoding << " case " << n;
            }
            ASSERT_EQ(kytest::run(ours.handle(), "SELECT ky_upper(?1) || ky_lower(?2)", params),
                      kytest::run(stock.handle(), "SELECT upper(?1) || lower(?2)", params))
                << encoding << " case " << n;
        }
        EXPECT_GT(compared, 0);
    }
}

// Errors as the host raises them, whatever else is wrong with the call.
TEST(SqliteDifferential, ErrorsAndNullsInTheHostsOrder)
{
    const char *const queries[] = {
        "SELECT like(NULL, 'a', '')", "SELECT like('a', NULL, 'ab')", "SELECT like('a', 'a', NULL)",
        "SELECT like(NULL, NULL, NULL)", "SELECT like(x'61', 'a', '')", "SELECT like('a', x'61', NULL)",
        "SELECT like(NULL, x'61')", "SELECT like('aaaaaaaaaaaa', NULL, '')", "SELECT like('aaaaaaaaaaaa', x'61')",
        "SELECT like('aaaaaaaaaaaa', 'a', NULL)", "SELECT 'a' LIKE 'a' ESCAPE x''", "SELECT 'a' LIKE 'a' ESCAPE 1",
        "SELECT '1' LIKE '1' ESCAPE 11", "SELECT 123 LIKE '12%'", "SELECT 1.5 LIKE '1._'", "SELECT 12 LIKE 12",
        "SELECT '%' LIKE '%%' ESCAPE '%'", "SELECT '_' LIKE '__' ESCAPE '_'", "SELECT 'x' LIKE '%' ESCAPE '%'",
        "SELECT 'ab' LIKE 'a%' ESCAPE '%'", "SELECT 'a' LIKE 'a!' ESCAPE '!'", "SELECT 'a' LIKE '%!' ESCAPE '!'",
        "SELECT upper(x'616263'), lower(x'41424300')", "SELECT upper(7), typeof(upper(7))", "SELECT upper(1.5)",
        "SELECT upper(NULL)", "SELECT lower(-0.0)", "SELECT upper(x'')", "SELECT typeof(lower(x''))",
        "SELECT 'a' NOT LIKE NULL", "SELECT NULL NOT LIKE 'a' ESCAPE '!'",
    };
    for (const char *encoding : kytest::encodings) {
        kytest::database ours(encoding), stock(encoding, nullptr, ":memory:", false);
        for (sqlite3 *db : {ours.handle(), stock.handle()})
            sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10);
        for (const char *sql : queries)
            EXPECT_EQ(kytest::run(ours.handle(), sql, {}), kytest::run(stock.handle(), sql, {})) << encoding << ": " << sql;
    }
}
