// Many threads at once: connections that load the extension and run its
// functions, LIKE and collations side by side, and the C functions called
// from every thread. Built with the thread sanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sqlite_util.hpp"
#include "test_text.hpp"

namespace {

// Together 8 * 6 = 48 connections and 48 * 20 = 960 rounds of queries.
constexpr int threads = 8;
constexpr int connections_per_thread = 6;
constexpr int queries_per_connection = 20;

}  // namespace

TEST(Threads, ConnectionsLoadAndQueryConcurrently)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([t, &failures] {
            for (int c = 0; c < connections_per_thread; c++) {
                // Each connection has its own in-memory database, so the tables named w don't
                // clash. The encoding shifts with thread and connection, and odd connections name
                // the entry point while even ones let SQLite find it.
                kytest::database db(kytest::encodings[(t + c) % 4], c % 2 ? "sqlite3_kytext_init" : nullptr);
                db.exec("CREATE TABLE w(x TEXT)");
                db.exec("INSERT INTO w VALUES ('stra\u00DFe'), ('STRASSE'), ('\u00C4pfel'), ('apfel'), ('Zebra')");
                for (int q = 0; q < queries_per_connection; q++) {
                    // The && stops at the first wrong answer, so a round adds at most one failure.
                    // Of the five words, 'straße' and 'STRASSE' both match '%SS%', giving 2, and
                    // count as one under the NOCASE collation, giving 4.
                    bool ok = db.text("SELECT upper('stra\u00DFe') || lower('\u0130') || unaccent('\u0141\u00F3d\u017A')") ==
                                  "STRASSEi\u0307Lodz" &&
                              db.text("SELECT count(*) FROM w WHERE x LIKE '%SS%'") == "2" &&
                              db.text("SELECT group_concat(x, ',') FROM (SELECT x FROM w ORDER BY x COLLATE VE1200)") ==
                                  "apfel,\u00C4pfel,stra\u00DFe,STRASSE,Zebra" &&
                              db.text("SELECT count(DISTINCT x COLLATE VE1200_NOCASE) FROM w") == "4";
                    if (!ok)
                        failures++;
                }
            }
        });
    // The threads hold a reference to failures, so they must all end before it is read or goes out
    // of scope.
    for (auto &th : pool)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Threads, CFunctionsGiveTheSameResultsOnEveryThread)
{
    std::vector<std::string> words = kytest::corpus_lines("words-de.txt", 2000);
    for (const std::string &w : kytest::corpus_lines("words-el.txt", 2000))
        words.push_back(w);
    if (words.empty())
        GTEST_SKIP() << kytest::no_corpus();
    auto u8 = [](const std::string &s) { return reinterpret_cast<const uint8_t *>(s.c_str()); };
    // Folds the results over neighbouring words into one number. Multiplying the comparison by i
    // makes its position count, so that swapped results don't simply cancel out. The substring
    // search adds 1 when it finds something and 0 otherwise.
    auto signature = [&] {
        long sum = 0;
        for (size_t i = 1; i < words.size(); i++) {
            sum += ky_strcasecoll(u8(words[i - 1]), u8(words[i]), ky_utf8_read, ky_utf8_read) * long(i);
            sum += ky_strcasestr(u8(words[i]), u8(words[i - 1]), ky_utf8_read, ky_utf8_read) != nullptr;
            sum += ky_strtransformlen(u8(words[i]), ky_utf8_read, ky_toupper, ky_utf8_read);
        }
        return sum;
    };
    // Computed before any thread starts, as the single-threaded reference. The threads share the
    // words without a lock, which holds as long as nobody changes them.
    const long expected = signature();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&] {
            for (int i = 0; i < 5; i++)
                if (signature() != expected)
                    mismatches++;
        });
    for (auto &th : pool)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
