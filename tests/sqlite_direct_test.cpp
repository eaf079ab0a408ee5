// The direct interface against the SQL functions in a real SQLite: the
// mappings give what "upper", "lower" and "unaccent" give on well-formed
// text without 0s; ky_sortkey(X) and ky_casesortkey(X) are the direct
// keys as BLOBs in every encoding, ordered as the collations; and a
// case-insensitive prefix search through an expression index gives exactly
// the rows of LIKE.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sqlite_util.hpp"
#include "direct_model.hpp"
#include "mappings/unaccent.hpp"

using kytest::bytes;
using kytest::database;

namespace {

// The first column of each row as bytes (nullopt for NULL), with the
// parameters bound as text.
std::vector<std::optional<bytes>> rows(sqlite3 *db, const std::string &sql, const std::vector<bytes> &params = {})
{
    std::vector<std::optional<bytes>> out;
    sqlite3_stmt *stmt = nullptr;
    // EXPECT and not ASSERT, here and below: ASSERT returns without a value, which a function
    // returning rows cannot do.
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    // Parameters count from 1. An empty vector's data() may be null, and SQLite binds a null
    // pointer as NULL, so empty text is passed as "" to stay text.
    for (size_t i = 0; i < params.size(); i++)
        sqlite3_bind_text(stmt, int(i + 1), params[i].empty() ? "" : reinterpret_cast<const char *>(params[i].data()),
                          int(params[i].size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
            // Adds a nullopt, which keeps NULL apart from an empty BLOB.
            out.emplace_back();
            continue;
        }
        // For a BLOB of no bytes SQLite gives a null pointer and a count of 0, which makes an
        // empty range and so an empty value.
        const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(stmt, 0));
        out.emplace_back(bytes(p, p + sqlite3_column_bytes(stmt, 0)));
    }
    // The loop ends on anything but a row, so an error halfway is reported here instead of passing
    // for a short result.
    EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return out;
}

// Calls the key function twice: with no buffer and capacity 0 it only returns the length of the
// key, then it fills a buffer of exactly that length.
bytes direct_key(const bytes &text, bool folded)
{
    auto fn = folded ? ky_utf8_casesortkey : ky_utf8_sortkey;
    bytes k(fn(nullptr, 0, text.data(), text.size()));
    fn(k.data(), k.size(), text.data(), text.size());
    return k;
}

// Corpus words and 13 fixed ones. Without a corpus the fixed ones remain, and the prefix search
// test tells that case by the count.
std::vector<std::string> test_words()
{
    std::vector<std::string> words;
    for (const char *f : {"words-en.txt", "words-de.txt", "words-tr.txt", "words-el.txt", "words-ru.txt"})
        for (auto &w : kytest::corpus_lines(f, 1500))
            words.push_back(w);
    for (const char *w : {"Stra\u00DFe", "STRASSE", "strasse", "\u0130stanbul", "istanbul", "ISTANBUL", "", "a", "A",
                          "\u1E9Ea", "ssa", "\u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2", "\u03C3\u03B9"})
        words.emplace_back(w);
    return words;
}

// Measures, then fills, as direct_key does; the mappings under test share this signature.
bytes direct_map(size_t (*fn)(uint8_t *, size_t, const uint8_t *, size_t), const bytes &text)
{
    bytes out(fn(nullptr, 0, text.data(), text.size()));
    fn(out.data(), out.size(), text.data(), text.size());
    return out;
}

}  // namespace

TEST(SqliteDirect, MappingsAsTheSqlFunctions)
{
    std::mt19937 rng(1360);
    std::vector<bytes> texts;
    for (const auto &l : kytest::corpus_lines("lines-mixed.txt", 1000))
        texts.push_back(kytest::utf8(l));
    for (int i = 0; i < 1000; i++)
        texts.push_back(kytest::encode(kytest::random_text(rng, kytest::mixed_alphabet, 30), ky_utf8_write));
    const struct {
        const char *sql;
        size_t (*fn)(uint8_t *, size_t, const uint8_t *, size_t);
    } functions[] = {{"upper", ky_utf8_upper}, {"lower", ky_utf8_lower}, {"unaccent", ky_utf8_unaccent}};
    database db;
    for (const auto &f : functions)
        for (const bytes &t : texts) {
            // The CAST makes the result a BLOB, so rows compares the bytes of the mapped text. The
            // name is spliced in: "upper" gives SELECT CAST(upper(?) AS BLOB).
            auto r = rows(db.handle(), std::string("SELECT CAST(") + f.sql + "(?) AS BLOB)", {t});
            ASSERT_EQ(r.size(), 1u);
            // A NULL result counts as empty here, so this check does not tell the two apart.
            ASSERT_EQ(r[0].value_or(bytes{}), direct_map(f.fn, t)) << f.sql;
        }
}

TEST(SqliteDirect, SortKeysAreTheDirectKeysInEveryEncoding)
{
    std::mt19937 rng(1361);
    std::vector<bytes> texts;
    for (int i = 0; i < 300; i++)
        texts.push_back(kytest::encode(kytest::random_text(rng, kytest::fold_alphabet, 12), ky_utf8_write));
    texts.push_back(bytes(600, 'x'));  // a key longer than the stack array
    for (const char *enc : kytest::encodings) {
        database db(enc);
        for (const bytes &t : texts)
            for (bool folded : {false, true}) {
                auto r = rows(db.handle(), folded ? "SELECT ky_casesortkey(?)" : "SELECT ky_sortkey(?)", {t});
                ASSERT_EQ(r.size(), 1u);
                ASSERT_TRUE(r[0].has_value());
                ASSERT_EQ(*r[0], direct_key(t, folded)) << enc;
            }
        EXPECT_EQ(db.text("SELECT typeof(ky_sortkey('a'))"), "blob");
        EXPECT_EQ(db.text("SELECT typeof(ky_casesortkey(''))"), "blob");
        EXPECT_EQ(db.text("SELECT ky_sortkey(NULL) IS NULL"), "1");
        EXPECT_EQ(db.text("SELECT ky_sortkey(42) = ky_sortkey('42')"), "1");
        EXPECT_EQ(db.text("SELECT ky_casesortkey(4.5) = ky_casesortkey('4.5')"), "1");
        EXPECT_EQ(db.text("SELECT ky_casesortkey('Stra\u00DFe') = ky_casesortkey('STRASSE')"), "1");
        EXPECT_EQ(db.text("SELECT ky_sortkey('Stra\u00DFe') = ky_sortkey('STRASSE')"), "0");
    }
    // A BLOB is read as text in the database's encoding, as the host reads
    // one for its own upper().
    database le("UTF-16le"), be("UTF-16be");
    EXPECT_EQ(le.text("SELECT ky_sortkey(X'6100') = ky_sortkey('a')"), "1");
    EXPECT_EQ(le.text("SELECT ky_sortkey(X'61') = ky_sortkey('')"), "1");
    EXPECT_EQ(be.text("SELECT ky_casesortkey(X'0041') = ky_casesortkey('a')"), "1");
    database db;
    // In UTF-8 a BLOB's bytes as UTF-8 text, ill-formed ones as U+FFFD.
    auto r = rows(db.handle(), "SELECT ky_sortkey(X'FF41')");
    EXPECT_EQ(*r[0], direct_key({0xFF, 'A'}, false));
    // Embedded 0s are characters.
    r = rows(db.handle(), "SELECT ky_sortkey(?)", {bytes{'a', 0, 'b'}});
    EXPECT_EQ(*r[0], direct_key({'a', 0, 'b'}, false));
    // Longer than the length limit: too big.
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 1000);
    int rc = 0;
    db.text("SELECT ky_sortkey(?)", {std::string(600, 'x')}, &rc);
    EXPECT_EQ(rc, SQLITE_TOOBIG);
    EXPECT_EQ(db.text("SELECT length(ky_sortkey(?))", {std::string(300, 'x')}), "600");
}

TEST(SqliteDirect, OrderBySortKeysIsOrderByTheCollations)
{
    const auto words = test_words();
    database db;
    db.exec("CREATE TABLE w(x TEXT)");
    for (const auto &w : words)
        db.text("INSERT INTO w VALUES (?)", {w});
    for (const char *collation : {"VE1200", "VE1200_NOCASE"}) {
        // The key must fold exactly when the collation does, or the two orders could not agree.
        const bool folded = std::string(collation) == "VE1200_NOCASE";
        const std::string key = folded ? "ky_casesortkey(x)" : "ky_sortkey(x)";
        // Ties in either order: compare the keys of the two orders.
        const auto by_key = rows(db.handle(), "SELECT " + key + " FROM w ORDER BY " + key);
        const auto by_collation = rows(db.handle(), "SELECT " + key + " FROM w ORDER BY x COLLATE " + collation);
        // Words that tie, such as Straße and STRASSE under VE1200_NOCASE, have equal keys, so
        // swapping them leaves the lists equal. A key out of the collation's order would change
        // them.
        EXPECT_EQ(by_key, by_collation) << collation;
    }
}

TEST(SqliteDirect, PrefixSearchThroughAnExpressionIndex)
{
    const auto words = test_words();
    // So few words means that only the fixed ones were found.
    if (words.size() < 100)
        GTEST_SKIP() << "no corpus at " KYTEXT_CORPUS_DIR;
    for (const char *enc : kytest::encodings) {
        database db(enc);
        db.exec("CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT)");
        // The key comes first so that a range of keys is one stretch of the index. The name after
        // it lets the query be answered from the index without reading the table. The query must
        // use the same expression for SQLite to match it to the index.
        db.exec("CREATE INDEX people_name_key ON people(ky_casesortkey(name), name)");
        db.exec("BEGIN");
        for (const auto &w : words)
            db.text("INSERT INTO people(name) VALUES (?)", {w});
        db.exec("COMMIT");
        // The README's query: the range of keys that begin with the prefix's
        // key (keys are of even length, so the bound stays whole when SQLite
        // concatenates it as UTF-16 text), and LIKE itself on the rows in it.
        const std::string by_index =
            "SELECT name FROM people WHERE ky_casesortkey(name) >= ky_casesortkey(?1)"
            " AND ky_casesortkey(name) < CAST(ky_casesortkey(?1) || X'FFFF' AS BLOB)"
            " AND name LIKE ?1 || '%' ORDER BY name";
        // Both queries sort by name, so their rows can be compared one by one; rows with the same
        // name are identical in the result, whatever their order.
        const std::string by_like = "SELECT name FROM people WHERE name LIKE ?1 || '%' ORDER BY name";
        const std::string plan = "EXPLAIN QUERY PLAN " + by_index;
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(), plan.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        // The plan is only explained, not run, so the prefix bound here is of no account to the
        // rows tested later.
        sqlite3_bind_text(stmt, 1, "abc", -1, SQLITE_STATIC);
        std::string detail;
        // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            detail += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3));
        sqlite3_finalize(stmt);
        // Reading the whole table would give the same rows, so only the plan shows that the index
        // narrows the search: it must be named, and no step may be a SCAN.
        EXPECT_NE(detail.find("USING COVERING INDEX people_name_key"), std::string::npos) << detail;
        EXPECT_EQ(detail.find("SCAN"), std::string::npos) << detail;

        std::mt19937 rng(1362);
        // The empty prefix has an empty key, so its range runs from the first key up to X'FFFF'
        // and its pattern is '%' alone.
        std::vector<std::string> prefixes = {"", "a", "ss", "SS", "\u00DF", "stra\u00DF", "\u0130", "i", "\u03C3",
                                             "\u03A3\u0399"};
        for (int i = 0; i < 300; i++) {
            const auto cps = kytest::codepoints_of(words[rng() % words.size()]);
            // One to three codepoints, cut between codepoints and not bytes, so the prefix stays
            // well-formed. The empty word gives an empty prefix.
            const auto prefix = cps.substr(0, 1 + rng() % 3);
            // LIKE would take these as wildcards while the key takes them as characters: 'a_'
            // matches 'ab', whose key lies outside the range, so the two queries would rightly
            // differ.
            if (prefix.find_first_of(U"%_") != std::u32string::npos)
                continue;
            bytes p = kytest::encode(prefix, ky_utf8_write);
            // In upper case at times: the search ignores case.
            if (i % 2) {
                // Upper case can take more bytes than the original, so the buffer has three for
                // each byte of the prefix and is then cut to the length returned.
                bytes up(p.size() * 3);
                up.resize(ky_utf8_upper(up.data(), up.size(), p.data(), p.size()));
                p = up;
            }
            prefixes.emplace_back(p.begin(), p.end());
        }
        // Rows found over all prefixes, so that two queries that agree by finding nothing cannot
        // pass.
        size_t found = 0;
        for (const auto &p : prefixes) {
            const bytes pb = kytest::utf8(p);
            const auto a = rows(db.handle(), by_index, {pb}), b = rows(db.handle(), by_like, {pb});
            ASSERT_EQ(a, b) << p << " in " << enc;
            found += a.size();
        }
        EXPECT_GT(found, prefixes.size()) << "the prefixes find rows";
    }
}

// Texts that end in a long run of ill-formed subparts, as the direct
// mappings' long-text path once overran its room on: through the SQL
// functions, which copy ill-formed bytes through as they are, each length
// up to 300 bytes gives the plain model's result.
TEST(SqliteDirect, IllFormedTailsThroughTheSqlFunctions)
{
    const struct {
        const char *sql;
        const uint8_t *(*per_codepoint)(uint32_t);
    } functions[] = {{"upper", ky_toupper}, {"lower", ky_tolower}, {"unaccent", ky_tounaccent},
                     {"ky_upper", ky_toupper}, {"ky_lower", ky_tolower}};
    const bytes before = kytest::encode(U"Stra\u00DFe \u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2 \uD55C\uAE00 x", ky_utf8_write);
    database db;
    for (const char *subpart : {"\x80", "\x97", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC0\xF5\xFF", "\xED\xA0\x80"}) {
        const bytes run = kytest::utf8(subpart);
        for (size_t len = 0; len <= 300; len++) {
            const size_t lead = std::min(len / 4, before.size());
            bytes text(before.begin(), before.begin() + lead);
            while (text.size() < len)
                text.push_back(run[(text.size() - lead) % run.size()]);
            const auto chars = kytest::model_utf8(text.data(), text.size());
            for (const auto &f : functions) {
                auto r = rows(db.handle(), std::string("SELECT CAST(") + f.sql + "(?) AS BLOB)", {text});
                ASSERT_EQ(r.size(), 1u);
                ASSERT_EQ(r[0].value_or(bytes{}),
                          kytest::model_map(chars, text.data(), f.per_codepoint, ky_utf8_write, true).data)
                    << f.sql << " of " << len << " bytes ending in runs of " << run.size() << "-byte subparts from " << int(run[0]);
            }
        }
    }
}
