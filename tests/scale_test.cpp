// Texts of 100 MB through SQLite: "upper", "lower", "unaccent" and LIKE,
// made by repeating the multilingual fixture of the repository, so that they
// run everywhere. Prints the time and the peak memory of each step; asserts
// only results.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>

#include "sqlite_util.hpp"
#include "test_text.hpp"

namespace {

constexpr size_t target_bytes = 100u << 20;

// Printed only; -1 where the system has no getrusage (Windows).
long peak_rss_mb()
{
#if defined(_WIN32)
    return -1;
#else
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
#endif
}

const std::string &big_text()
{
    static const std::string text = [] {
        std::string t;
        const std::vector<std::string> lines = kytest::fixture_lines("multilingual.txt");
        while (t.size() < target_bytes)
            for (const std::string &l : lines) {
                t += l;
                t += '\n';
            }
        return t;
    }();
    return text;
}

// Runs the statement with the text bound to ?1 and returns its first
// column as an integer, printing the figures.
long long run(kytest::database &db, const char *what, const char *sql)
{
    const std::string &text = big_text();
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_text64(stmt, 1, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    auto start = std::chrono::steady_clock::now();
    int rc = sqlite3_step(stmt);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(rc, SQLITE_ROW) << what << ": " << sqlite3_errmsg(db.handle());
    long long result = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    std::printf("%-34s %6.1f MB in %6.3f s (%7.1f MB/s), peak RSS %ld MB\n", what, text.size() / 1048576.0, seconds,
                text.size() / 1048576.0 / seconds, peak_rss_mb());
    return result;
}

}  // namespace

TEST(Scale, HundredMegabyteTexts)
{
    const std::string &text = big_text();
    kytest::database db;
    const uint8_t *z = reinterpret_cast<const uint8_t *>(text.c_str());
    std::printf("input %.1f MB, peak RSS before %ld MB\n", text.size() / 1048576.0, peak_rss_mb());
    // What the LIKE cases below rely on: "the" occurs, "qqqzzz" does not, and the text ends in
    // a newline, so no pattern without a trailing '%' that ends in a letter
    // matches.
    ASSERT_NE(text.find("the"), std::string::npos);
    ASSERT_EQ(text.find("qqqzzz"), std::string::npos);
    ASSERT_EQ(text.back(), '\n');
    EXPECT_EQ(run(db, "length(upper(x))", "SELECT length(upper(?1))"),
              ky_strtransformlen(z, ky_utf8_read, ky_toupper, ky_utf8_read));
    EXPECT_EQ(run(db, "length(lower(x))", "SELECT length(lower(?1))"),
              ky_strtransformlen(z, ky_utf8_read, ky_tolower, ky_utf8_read));
    EXPECT_GT(run(db, "length(unaccent(x))", "SELECT length(unaccent(?1))"), 0);
    EXPECT_EQ(run(db, "x LIKE '%the%'", "SELECT ?1 LIKE '%the%'"), 1);
    // Many '%' segments, the last of which occurs nowhere: every segment is
    // sought to the end, and the work stays within text length times
    // pattern length.
    EXPECT_EQ(run(db, "x LIKE '%a%e%i%o%u%\u00DF%qqqzzz%'", "SELECT ?1 LIKE '%a%e%i%o%u%\u00DF%qqqzzz%'"), 0);
    EXPECT_EQ(run(db, "x LIKE '%a%b%a%b%a%b%a%b'", "SELECT ?1 LIKE '%a%b%a%b%a%b%a%b'"), 0);
}
