// The extension through SQLite, against SQLite's built-ins (ASCII-only case
// mapping, NOCASE, LIKE) and an ICU-backed stand-in registered here, the
// way an ICU extension does it: convert to UTF-16, call ICU, convert back.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include "corpus.hpp"

namespace {

// ---- the ICU stand-in -------------------------------------------------------

void icu_case(sqlite3_context *ctx, sqlite3_value *v, bool upper)
{
    const UChar *in = static_cast<const UChar *>(sqlite3_value_text16(v));
    if (!in) {
        sqlite3_result_null(ctx);
        return;
    }
    int32_t n = sqlite3_value_bytes16(v) / 2;
    std::vector<UChar> out(size_t(n) * 3 + 1);
    UErrorCode e = U_ZERO_ERROR;
    int32_t m = upper ? u_strToUpper(out.data(), int32_t(out.size()), in, n, "", &e)
                      : u_strToLower(out.data(), int32_t(out.size()), in, n, "", &e);
    sqlite3_result_text16(ctx, out.data(), m * 2, SQLITE_TRANSIENT);
}

void icu_upper(sqlite3_context *c, int, sqlite3_value **v) { icu_case(c, v[0], true); }
void icu_lower(sqlite3_context *c, int, sqlite3_value **v) { icu_case(c, v[0], false); }

int icu_collate(void *collator, int n1, const void *k1, int n2, const void *k2)
{
    return ucol_strcoll(static_cast<UCollator *>(collator), static_cast<const UChar *>(k1), n1 / 2,
                        static_cast<const UChar *>(k2), n2 / 2);
}

// LIKE: both sides case-folded by ICU, then SQLite's own matcher.
std::string fold_utf8(const unsigned char *z)
{
    UErrorCode e = U_ZERO_ERROR;
    std::vector<UChar> u16(strlen(reinterpret_cast<const char *>(z)) + 1), folded(u16.size() * 3);
    int32_t n = 0;
    u_strFromUTF8(u16.data(), int32_t(u16.size()), &n, reinterpret_cast<const char *>(z), -1, &e);
    int32_t m = u_strFoldCase(folded.data(), int32_t(folded.size()), u16.data(), n, U_FOLD_CASE_DEFAULT, &e);
    std::string out(size_t(m) * 3 + 1, '\0');
    int32_t k = 0;
    u_strToUTF8(out.data(), int32_t(out.size()), &k, folded.data(), m, &e);
    out.resize(size_t(k));
    return out;
}

void icu_like(sqlite3_context *ctx, int, sqlite3_value **v)
{
    const unsigned char *pattern = sqlite3_value_text(v[0]), *text = sqlite3_value_text(v[1]);
    if (!pattern || !text) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, sqlite3_strlike(fold_utf8(pattern).c_str(), fold_utf8(text).c_str(), 0) == 0);
}

// ---- the connections --------------------------------------------------------

enum class host { builtin, kytext, icu };

// The library the kytext host loads: the one built beside the benchmarks,
// or KYTEXT_BENCH_LIBRARY, so that two builds can be measured in turn.
const char *kytext_library()
{
    const char *other = std::getenv("KYTEXT_BENCH_LIBRARY");
    return other != nullptr && *other ? other : KYTEXT_LIBRARY;
}

sqlite3 *open(host h)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    if (h == host::kytext) {
        sqlite3_enable_load_extension(db, 1);
        char *err = nullptr;
        if (sqlite3_load_extension(db, kytext_library(), nullptr, &err) != SQLITE_OK)
            fprintf(stderr, "cannot load kytext: %s\n", err);
    } else if (h == host::icu) {
        static UCollator *root = [] {
            UErrorCode e = U_ZERO_ERROR;
            return ucol_open("", &e);
        }();
        int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
        sqlite3_create_function(db, "upper", 1, flags, nullptr, icu_upper, nullptr, nullptr);
        sqlite3_create_function(db, "lower", 1, flags, nullptr, icu_lower, nullptr, nullptr);
        sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, icu_like, nullptr, nullptr);
        sqlite3_create_collation(db, "ICU_ROOT", SQLITE_UTF16, root, icu_collate);
    }
    sqlite3_exec(db, "CREATE TABLE words(x TEXT); CREATE TABLE lines(x TEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (auto [table, rows] : {std::pair{"words", &bench::words()}, std::pair{"lines", &bench::lines()}}) {
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + table + " VALUES (?)").c_str(), -1, &ins, nullptr);
        for (const auto &r : *rows) {
            sqlite3_bind_text(ins, 1, r.data(), int(r.size()), SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

sqlite3 *connection(host h)
{
    static sqlite3 *dbs[3] = {};
    sqlite3 *&db = dbs[int(h)];
    if (!db)
        db = open(h);
    return db;
}

// Steps every row of the query on db, touching its first column.
void run_on(benchmark::State &state, sqlite3 *db, const char *sql, const std::vector<std::string> &data)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    for (auto _ : state) {
        size_t n = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            n += size_t(sqlite3_column_bytes(stmt, 0));
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(stmt);
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(data)));
}

void run(benchmark::State &state, host h, const char *sql, const std::vector<std::string> &data)
{
    run_on(state, connection(h), sql, data);
}

// The queries over the words and the lines take the repetitions that
// KYTEXT_BENCH_QUERY_REPETITIONS asks for, where it is set (bench/run.sh
// sets it): those of a few milliseconds vary most from one repetition to
// the next on a shared machine, and more of them steady their medians.
void query_repetitions(benchmark::internal::Benchmark *b)
{
    if (const char *n = std::getenv("KYTEXT_BENCH_QUERY_REPETITIONS"); n != nullptr && std::atoi(n) > 0)
        b->Repetitions(std::atoi(n));
}

#define SQL_BENCH(name, h, sql, data) \
    void name(benchmark::State &s) { run(s, host::h, sql, bench::data()); } \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Apply(query_repetitions);

SQL_BENCH(Sql_Upper_Builtin, builtin, "SELECT upper(x) FROM lines", lines)
SQL_BENCH(Sql_Upper_Kytext, kytext, "SELECT upper(x) FROM lines", lines)
SQL_BENCH(Sql_Upper_Icu, icu, "SELECT upper(x) FROM lines", lines)
SQL_BENCH(Sql_Lower_Builtin, builtin, "SELECT lower(x) FROM lines", lines)
SQL_BENCH(Sql_Lower_Kytext, kytext, "SELECT lower(x) FROM lines", lines)
SQL_BENCH(Sql_Lower_Icu, icu, "SELECT lower(x) FROM lines", lines)
SQL_BENCH(Sql_Unaccent_Kytext, kytext, "SELECT unaccent(x) FROM lines", lines)
SQL_BENCH(Sql_UpperWords_Builtin, builtin, "SELECT upper(x) FROM words", words)
SQL_BENCH(Sql_UpperWords_Kytext, kytext, "SELECT upper(x) FROM words", words)
SQL_BENCH(Sql_UpperWords_Icu, icu, "SELECT upper(x) FROM words", words)
SQL_BENCH(Sql_LowerWords_Builtin, builtin, "SELECT lower(x) FROM words", words)
SQL_BENCH(Sql_LowerWords_Kytext, kytext, "SELECT lower(x) FROM words", words)
SQL_BENCH(Sql_LowerWords_Icu, icu, "SELECT lower(x) FROM words", words)
SQL_BENCH(Sql_UnaccentWords_Kytext, kytext, "SELECT unaccent(x) FROM words", words)

SQL_BENCH(Sql_OrderBy_Nocase, builtin, "SELECT x FROM words ORDER BY x COLLATE NOCASE", words)
SQL_BENCH(Sql_OrderBy_VE1200, kytext, "SELECT x FROM words ORDER BY x COLLATE VE1200", words)
SQL_BENCH(Sql_OrderBy_VE1200Nocase, kytext, "SELECT x FROM words ORDER BY x COLLATE VE1200_NOCASE", words)
SQL_BENCH(Sql_OrderBy_IcuRoot, icu, "SELECT x FROM words ORDER BY x COLLATE ICU_ROOT", words)

// CREATE INDEX under each collation: the index built, timed, then dropped,
// untimed.
void create_index(benchmark::State &state, sqlite3 *db, const char *table, const char *collation,
                  const std::vector<std::string> &data)
{
    const std::string create = std::string("CREATE INDEX bench_index ON ") + table + "(x COLLATE " + collation + ")";
    for (auto _ : state) {
        if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            return;
        }
        state.PauseTiming();
        sqlite3_exec(db, "DROP INDEX bench_index", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bench::total_bytes(data)));
}

#define INDEX_BENCH(name, h, collation) \
    void name(benchmark::State &s) { create_index(s, connection(host::h), "words", collation, bench::words()); } \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Apply(query_repetitions);

INDEX_BENCH(Sql_Index_Nocase, builtin, "NOCASE")
INDEX_BENCH(Sql_Index_VE1200, kytext, "VE1200")
INDEX_BENCH(Sql_Index_VE1200Nocase, kytext, "VE1200_NOCASE")
INDEX_BENCH(Sql_Index_IcuRoot, icu, "ICU_ROOT")

SQL_BENCH(Sql_LikeAb_Builtin, builtin, "SELECT count(*) FROM lines WHERE x LIKE '%ab%'", lines)
SQL_BENCH(Sql_LikeAb_Kytext, kytext, "SELECT count(*) FROM lines WHERE x LIKE '%ab%'", lines)
SQL_BENCH(Sql_LikeAb_Icu, icu, "SELECT count(*) FROM lines WHERE x LIKE '%ab%'", lines)
SQL_BENCH(Sql_LikeCyrillic_Builtin, builtin, "SELECT count(*) FROM lines WHERE x LIKE '%ан%'", lines)
SQL_BENCH(Sql_LikeCyrillic_Kytext, kytext, "SELECT count(*) FROM lines WHERE x LIKE '%ан%'", lines)
SQL_BENCH(Sql_LikeCyrillic_Icu, icu, "SELECT count(*) FROM lines WHERE x LIKE '%ан%'", lines)

// ---- prefix search through an index over a million names -----------------

// The names: the corpus words, numbered from their second round on.
const std::vector<std::string> &names()
{
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        const auto &w = bench::words();
        for (size_t i = 0; i < 1000000; i++)
            v.push_back(i < w.size() ? w[i] : w[i % w.size()] + " " + std::to_string(i / w.size()));
        return v;
    }();
    return n;
}

// Fills the table's one column with the names, in one transaction.
void insert_names(sqlite3 *db, const char *table)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    const std::string sql = std::string("INSERT INTO ") + table + " VALUES (?)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr);
    for (const auto &n : names()) {
        sqlite3_bind_text(ins, 1, n.data(), int(n.size()), SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Stock SQLite answers LIKE 'abc%' through an index on a NOCASE column;
// with kytext loaded, LIKE is kytext's and its rows come through an index
// on ky_casesortkey(name), as the README shows.
sqlite3 *people(host h)
{
    static sqlite3 *dbs[3] = {};
    sqlite3 *&db = dbs[int(h)];
    if (db)
        return db;
    sqlite3_open(":memory:", &db);
    if (h == host::kytext) {
        sqlite3_enable_load_extension(db, 1);
        sqlite3_load_extension(db, kytext_library(), nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE people(name TEXT)", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(db, "CREATE TABLE people(name TEXT COLLATE NOCASE)", nullptr, nullptr, nullptr);
    }
    insert_names(db, "people");
    sqlite3_exec(db, h == host::kytext ? "CREATE INDEX people_key ON people(ky_casesortkey(name), name)"
                                       : "CREATE INDEX people_name ON people(name)",
                 nullptr, nullptr, nullptr);
    return db;
}

const char *const prefixes[] = {"ber", "STR", "Pro", "man", "kon", "ant", "Wel", "sch"};

std::string like_query(const std::string &p) { return "SELECT count(*) FROM people WHERE name LIKE '" + p + "%'"; }

std::string key_query(const std::string &p)
{
    return "SELECT count(*) FROM people WHERE ky_casesortkey(name) >= ky_casesortkey('" + p +
           "') AND ky_casesortkey(name) < CAST(ky_casesortkey('" + p + "') || X'FFFF' AS BLOB) AND name LIKE '" + p +
           "%'";
}

int64_t count(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return n;
}

// Every prefix once per iteration, each statement prepared beforehand.
void prefix_search(benchmark::State &state, host h, std::string (*query)(const std::string &))
{
    sqlite3 *db = people(h);
    std::vector<sqlite3_stmt *> stmts;
    for (const char *p : prefixes) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, query(p).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            return;
        }
        stmts.push_back(stmt);
    }
    int64_t rows = 0;
    for (auto _ : state)
        for (sqlite3_stmt *stmt : stmts) {
            sqlite3_step(stmt);
            rows += sqlite3_column_int64(stmt, 0);
            sqlite3_reset(stmt);
        }
    for (sqlite3_stmt *stmt : stmts)
        sqlite3_finalize(stmt);
    state.counters["rows"] = double(rows) / double(state.iterations());
}

void Sql_PrefixSearch_Builtin(benchmark::State &s) { prefix_search(s, host::builtin, like_query); }
BENCHMARK(Sql_PrefixSearch_Builtin)->Unit(benchmark::kMillisecond);

void Sql_PrefixSearch_Kytext(benchmark::State &s)
{
    // The same rows as kytext's own LIKE, which reads every row.
    sqlite3 *db = people(host::kytext);
    for (const char *p : prefixes)
        if (count(db, key_query(p)) != count(db, like_query(p))) {
            s.SkipWithError("the index gives other rows than LIKE");
            return;
        }
    prefix_search(s, host::kytext, key_query);
}
BENCHMARK(Sql_PrefixSearch_Kytext)->Unit(benchmark::kMillisecond);

void Sql_PrefixSearch_KytextLike(benchmark::State &s) { prefix_search(s, host::kytext, like_query); }
BENCHMARK(Sql_PrefixSearch_KytextLike)->Unit(benchmark::kMillisecond);

// ---- the text functions over a million names --------------------------------

// The million names in a table of their own (below), for the text functions
// on short values: the host's per-row cost is the same for each.
sqlite3 *million(host h);

void names_query(benchmark::State &state, host h, const char *sql)
{
    run_on(state, million(h), sql, names());
}

void Sql_UpperNames_Builtin(benchmark::State &s) { names_query(s, host::builtin, "SELECT upper(x) FROM million"); }
void Sql_UpperNames_Kytext(benchmark::State &s) { names_query(s, host::kytext, "SELECT upper(x) FROM million"); }
void Sql_UpperNames_Icu(benchmark::State &s) { names_query(s, host::icu, "SELECT upper(x) FROM million"); }
void Sql_LowerNames_Builtin(benchmark::State &s) { names_query(s, host::builtin, "SELECT lower(x) FROM million"); }
void Sql_LowerNames_Kytext(benchmark::State &s) { names_query(s, host::kytext, "SELECT lower(x) FROM million"); }
void Sql_UnaccentNames_Kytext(benchmark::State &s)
{
    names_query(s, host::kytext, "SELECT unaccent(x) FROM million");
}
BENCHMARK(Sql_UpperNames_Builtin)->Unit(benchmark::kMillisecond);
BENCHMARK(Sql_UpperNames_Kytext)->Unit(benchmark::kMillisecond);
BENCHMARK(Sql_UpperNames_Icu)->Unit(benchmark::kMillisecond);
BENCHMARK(Sql_LowerNames_Builtin)->Unit(benchmark::kMillisecond);
BENCHMARK(Sql_LowerNames_Kytext)->Unit(benchmark::kMillisecond);
BENCHMARK(Sql_UnaccentNames_Kytext)->Unit(benchmark::kMillisecond);

// ---- ORDER BY and CREATE INDEX over a million rows ---------------------------

// The million names of the prefix search in a table of their own, one
// connection per host, for the text functions above and the collations.
sqlite3 *million(host h)
{
    static sqlite3 *dbs[3] = {};
    sqlite3 *&db = dbs[int(h)];
    if (db)
        return db;
    db = open(h);
    sqlite3_exec(db, "CREATE TABLE million(x TEXT)", nullptr, nullptr, nullptr);
    insert_names(db, "million");
    return db;
}

void order_million(benchmark::State &state, host h, const char *collation)
{
    const std::string sql = std::string("SELECT x FROM million ORDER BY x COLLATE ") + collation;
    run_on(state, million(h), sql.c_str(), names());
}

#define MILLION_BENCH(name, h, collation) \
    void Sql_OrderByMillion_##name(benchmark::State &s) { order_million(s, host::h, collation); } \
    BENCHMARK(Sql_OrderByMillion_##name)->Unit(benchmark::kMillisecond); \
    void Sql_IndexMillion_##name(benchmark::State &s) \
    { \
        create_index(s, million(host::h), "million", collation, names()); \
    } \
    BENCHMARK(Sql_IndexMillion_##name)->Unit(benchmark::kMillisecond);

MILLION_BENCH(Nocase, builtin, "NOCASE")
MILLION_BENCH(VE1200, kytext, "VE1200")
MILLION_BENCH(VE1200Nocase, kytext, "VE1200_NOCASE")
MILLION_BENCH(IcuRoot, icu, "ICU_ROOT")

// ---- growth: time against text length ---------------------------------------

// One statement on a text of N codepoints: linear for "upper", and for LIKE
// with many '%' segments that nearly match everywhere, at most text length
// times pattern length.
void scale(benchmark::State &state, const char *sql, const std::string &unit, const std::string &tail)
{
    sqlite3 *db = connection(host::kytext);
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += unit;
    text += tail;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, text.data(), int(text.size()), SQLITE_STATIC);
    for (auto _ : state) {
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, 0));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.SetComplexityN(state.range(0));
}

void Scale_Upper(benchmark::State &s) { scale(s, "SELECT upper(?1)", "Stra\u00DFe \u0391\u03B8\u03AE\u03BD\u03B1 ", ""); }
BENCHMARK(Scale_Upper)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void Scale_LikeManyPercents(benchmark::State &s)
{
    scale(s, "SELECT ?1 LIKE '%a%a%a%a%a%a%a%b'", "a", "");
}
BENCHMARK(Scale_LikeManyPercents)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

// ---- LIKE: short values, and its worst cases ----------------------------------

SQL_BENCH(Sql_LikeAbsent_Builtin, builtin, "SELECT count(*) FROM lines WHERE x LIKE '%eqx%'", lines)
SQL_BENCH(Sql_LikeAbsent_Kytext, kytext, "SELECT count(*) FROM lines WHERE x LIKE '%eqx%'", lines)
SQL_BENCH(Sql_LikeAbWords_Builtin, builtin, "SELECT count(*) FROM words WHERE x LIKE '%ab%'", words)
SQL_BENCH(Sql_LikeAbWords_Kytext, kytext, "SELECT count(*) FROM words WHERE x LIKE '%ab%'", words)
SQL_BENCH(Sql_LikeCyrillicWords_Builtin, builtin, "SELECT count(*) FROM words WHERE x LIKE '%ан%'", words)
SQL_BENCH(Sql_LikeCyrillicWords_Kytext, kytext, "SELECT count(*) FROM words WHERE x LIKE '%ан%'", words)
SQL_BENCH(Sql_LikeAbsentWords_Builtin, builtin, "SELECT count(*) FROM words WHERE x LIKE '%eqx%'", words)
SQL_BENCH(Sql_LikeAbsentWords_Kytext, kytext, "SELECT count(*) FROM words WHERE x LIKE '%eqx%'", words)

// One LIKE of a text of N times 'a' against a pattern that nearly matches
// at every place: a matcher that goes back in the text costs N times the
// pattern's length, one that does not, N plus it.
void worst_like(benchmark::State &state, host h, const std::string &pattern)
{
    sqlite3 *db = connection(h);
    const std::string text(size_t(state.range(0)), 'a');
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ?1 LIKE ?2", -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    sqlite3_bind_text(stmt, 1, text.data(), int(text.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, pattern.data(), int(pattern.size()), SQLITE_STATIC);
    for (auto _ : state) {
        if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int(stmt, 0) != 0)
            state.SkipWithError("the worst-case pattern must run and not match");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.SetComplexityN(state.range(0));
}

// A literal of 49,000 codepoints after '%' (the host's pattern length limit
// is 50,000 bytes), which fails only at its last codepoint.
const std::string &long_literal()
{
    static const std::string p = "%" + std::string(48999, 'a') + "b";
    return p;
}

// A pattern: before, n times unit, then after.
std::string repeated(const char *before, const char *unit, int n, const char *after)
{
    std::string s = before;
    for (int i = 0; i < n; i++)
        s += unit;
    return s + after;
}

// 2,000 literals, each after its own '%', and a last one that the text
// nearly ends with at every place, so that no skip passes over it.
const std::string &many_percents()
{
    static const std::string p = repeated("", "%a", 2000, "%aab");
    return p;
}

// One segment of 1,025 codepoints, half of them '_'.
const std::string &many_underscores()
{
    static const std::string p = repeated("%", "a_", 512, "b");
    return p;
}

// One segment of 32,001 codepoints, '_' and 'a' in turn before an 'x'
// that never comes, searched through a text of N times 'a', where it
// nearly matches at every place: every bit of the segment's state is live
// at every step.
const std::string &underscore_segment()
{
    static const std::string p = repeated("%", "_a", 16000, "x%");
    return p;
}

void doubling_texts(benchmark::internal::Benchmark *b)
{
    for (int n = 50000; n <= 400000; n *= 2)
        b->Arg(n);
}

// The built-in's long-literal run takes tens of seconds on the longest
// text, so it is measured once, there; a smoke pass (bench/run.sh --smoke
// sets KYTEXT_BENCH_SMOKE) only checks that it runs, on the shortest.
void builtin_long_literal_text(benchmark::internal::Benchmark *b)
{
    b->Arg(std::getenv("KYTEXT_BENCH_SMOKE") != nullptr ? 50000 : 400000);
}

void Worst_LongLiteral_Kytext(benchmark::State &s) { worst_like(s, host::kytext, long_literal()); }
void Worst_LongLiteral_Builtin(benchmark::State &s) { worst_like(s, host::builtin, long_literal()); }
void Worst_ManyPercents_Kytext(benchmark::State &s) { worst_like(s, host::kytext, many_percents()); }
void Worst_ManyPercents_Builtin(benchmark::State &s) { worst_like(s, host::builtin, many_percents()); }
void Worst_ManyUnderscores_Kytext(benchmark::State &s) { worst_like(s, host::kytext, many_underscores()); }
void Worst_ManyUnderscores_Builtin(benchmark::State &s) { worst_like(s, host::builtin, many_underscores()); }
void Worst_UnderscoreSegment_Kytext(benchmark::State &s) { worst_like(s, host::kytext, underscore_segment()); }
// The text doubles at each step, up to the 400,000 codepoints of the long
// literal's case.
BENCHMARK(Worst_LongLiteral_Kytext)->Apply(doubling_texts)->Unit(benchmark::kMillisecond);
BENCHMARK(Worst_LongLiteral_Builtin)->Apply(builtin_long_literal_text)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Worst_ManyPercents_Kytext)->Apply(doubling_texts)->Unit(benchmark::kMillisecond);
BENCHMARK(Worst_ManyPercents_Builtin)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(Worst_ManyUnderscores_Kytext)->Apply(doubling_texts)->Unit(benchmark::kMillisecond);
BENCHMARK(Worst_UnderscoreSegment_Kytext)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(Worst_ManyUnderscores_Builtin)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
