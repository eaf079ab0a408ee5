// The same answers on every platform: every function of the direct
// interface, the callback interface, every codepoint's mappings and
// weights, and the SQL functions and collations in each of SQLite's text
// encodings, over the texts of fixtures/digest_texts.hex (multilingual
// lines and ill-formed texts that put non-ASCII bytes beside ASCII letters
// at every position of 8-, 16- and 32-byte blocks). The results of each
// area are hashed and compared with fixtures/digest_texts.sha256, so that a
// platform that answers differently names the area. Only results that are
// defined to be the same everywhere are hashed: what the host-order UTF-16
// forms write is decoded to codepoints first, and SQL results are read back
// as UTF-8, whatever the database's encoding.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kytext.h"
#include "sha256.hpp"

namespace {

using bytes = std::string;

std::vector<bytes> fixture_texts()
{
    std::ifstream in(KYTEXT_FIXTURE_DIR "/digest_texts.hex", std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " KYTEXT_FIXTURE_DIR "/digest_texts.hex";
    std::vector<bytes> texts;
    for (std::string line; std::getline(in, line);) {
        bytes t;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            t.push_back(char(std::stoi(line.substr(i, 2), nullptr, 16)));
        texts.push_back(t);
    }
    return texts;
}

const uint8_t *u8(const bytes &b) { return reinterpret_cast<const uint8_t *>(b.data()); }

// What an area's results are hashed from: each value with its length, so
// that no two sequences of results run together the same way.
struct record {
    std::string out;
    void add(const bytes &b) { out += std::to_string(b.size()) + ":" + b + ";"; }
    void add(long long v) { out += std::to_string(v) + ";"; }

};

// A whole (dst, cap) result and the prefix that a small capacity gives.
template <class F>
bytes whole(F f, size_t hint)
{
    bytes out(hint + 8, '\0');
    size_t n = f(reinterpret_cast<uint8_t *>(out.data()), out.size());
    if (n >= out.size()) {
        out.assign(n + 1, '\0');
        n = f(reinterpret_cast<uint8_t *>(out.data()), out.size());
    }
    out.resize(n);
    return out;
}
template <class F>
void add_result(record &r, F f, size_t hint)
{
    r.add(whole(f, hint));
    // Half the room: the longest prefix of whole characters, then a 0.
    bytes part(hint / 2 + 1, '\x55');
    r.add((long long)f(reinterpret_cast<uint8_t *>(part.data()), part.size()));
    r.add(part);
}

// The codepoints of a UTF-16 text in the host's order, as fixed bytes; the
// text is followed by a zero unit.
bytes host_utf16_codepoints(const uint8_t *p, size_t len)
{
    bytes out;
    for (const uint8_t *end = p + len; p < end;) {
        uint32_t cp;
        p = ky_utf16he_read(p, &cp);
        out += std::to_string(cp) + ",";
    }
    return out;
}

using sized = size_t (*)(uint8_t *, size_t, const uint8_t *, size_t);

void direct_area(std::map<std::string, record> &areas, const std::vector<bytes> &texts)
{
    const struct {
        const char *area;
        sized f;
        size_t growth;
    } mappings[] = {
        {"case", ky_utf8_upper, 3},         {"case", ky_utf8_lower, 3},
        {"case", ky_utf8_fold, 3},          {"case", ky_utf8_unaccent, 3},
        {"transcode", ky_utf8_to_utf16le, 2}, {"transcode", ky_utf8_to_utf16be, 2},
        {"transcode", ky_utf16le_to_utf8, 3}, {"transcode", ky_utf16be_to_utf8, 3},
        {"sortkey", ky_utf8_sortkey, 4},    {"sortkey", ky_utf8_casesortkey, 4},
    };
    for (size_t i = 0; i < texts.size(); i++) {
        const bytes &t = texts[i], &next = texts[(i + 1) % texts.size()];
        record &valid = areas["valid"];
        valid.add((long long)ky_utf8_valid(u8(t), t.size()));
        valid.add((long long)ky_utf16le_valid(u8(t), t.size()));
        valid.add((long long)ky_utf16be_valid(u8(t), t.size()));
        for (const auto &m : mappings)
            add_result(areas[m.area], [&](uint8_t *d, size_t c) { return m.f(d, c, u8(t), t.size()); },
                       m.growth * t.size());
        for (int form : {KY_NFC, KY_NFD, KY_NFKC, KY_NFKD}) {
            add_result(areas["normalize"],
                       [&](uint8_t *d, size_t c) { return ky_utf8_normalize(d, c, u8(t), t.size(), form); },
                       4 * t.size());
            areas["normalize"].add(ky_utf8_is_normalized(u8(t), t.size(), form));
        }
        record &coll = areas["collation"];
        coll.add(ky_utf8_coll(u8(t), t.size(), u8(next), next.size()));
        coll.add(ky_utf8_casecoll(u8(t), t.size(), u8(next), next.size()));
        coll.add(ky_utf8_casecoll(u8(t), t.size(), u8(t), t.size() / 2));
        // Needles: a middle piece of the text itself, and the next text's start.
        record &find = areas["search"];
        for (const bytes &needle : {t.substr(t.size() / 3, 5), next.substr(0, 3)}) {
            find.add((long long)ky_utf8_find(u8(t), t.size(), u8(needle), needle.size()));
            find.add((long long)ky_utf8_casefind(u8(t), t.size(), u8(needle), needle.size()));
        }
    }
}

// The callback interface reads zero-terminated, well-formed texts.
void callback_area(record &r, const std::vector<bytes> &texts)
{
    std::vector<bytes> good;
    for (const bytes &t : texts)
        if (ky_utf8_valid(u8(t), t.size()) == t.size() && t.find('\0') == bytes::npos)
            good.push_back(t);
    ASSERT_GT(good.size(), 50u);
    const ky_decoder decoders[] = {ky_utf8_read, ky_utf16le_read, ky_utf16be_read, ky_utf16he_read};
    const ky_encoder encoders[] = {ky_utf8_write, ky_utf16le_write, ky_utf16be_write, ky_utf16he_write};
    const ky_validator validators[] = {ky_utf8_validread, ky_utf16le_validread, ky_utf16be_validread,
                                       ky_utf16he_validread};
    for (size_t i = 0; i < good.size(); i++) {
        const bytes &t = good[i], &next = good[(i + 1) % good.size()];
        // The text in each encoding, with its terminator (two zero bytes cover UTF-16).
        bytes in[4];
        for (int e = 0; e < 4; e++) {
            bytes out(4 * t.size() + 4, '\0');
            ky_transformstr(u8(t), reinterpret_cast<uint8_t *>(out.data()), ky_utf8_read, encoders[e]);
            out.resize(size_t(ky_strbytelen(reinterpret_cast<const uint8_t *>(out.data()), decoders[e])) + 2);
            in[e] = out;
        }
        r.add(in[1]);
        r.add(in[2]);
        r.add(host_utf16_codepoints(u8(in[3]), in[3].size() - 2));
        for (int e = 0; e < 4; e++) {
            const uint8_t *s = u8(in[e]);
            const size_t n = in[e].size() - 2;
            r.add(ky_strlen(s, decoders[e]));
            r.add(ky_strnlen(s, n / 2, decoders[e]));
            r.add(ky_strbytelen(s, decoders[e]));
            r.add(validators[e](s, n));
            std::vector<uint32_t> cps(n + 1);
            ky_readstr(s, cps.data(), decoders[e]);
            for (uint32_t c : cps) {
                if (c == 0)
                    break;
                r.add(c);
            }
            r.add(ky_bytelen(cps.data(), encoders[0]));
            r.add(ky_strtransformlen(s, decoders[e], ky_toupper, ky_utf8_read));
            r.add(ky_strtransformnlen(s, n, decoders[e], ky_tofold, ky_utf8_read));
            r.add(_ky_strtransformlen(s, decoders[e], _ky_tolower, ky_utf8_read, nullptr));
            r.add(ky_strcoll(s, u8(next), decoders[e], ky_utf8_read));
            r.add(ky_strcasecoll(s, u8(next), decoders[e], ky_utf8_read));
            r.add(ky_strncoll(s, n, u8(next), next.size(), decoders[e], ky_utf8_read));
            r.add(ky_strcasencoll(s, n, u8(next), next.size(), decoders[e], ky_utf8_read));
            uint32_t c;
            ky_utf8_read(u8(next), &c);
            const auto at = [&](const uint8_t *p) { return p ? (long long)(p - s) : -1LL; };
            r.add(at(ky_strchr(s, c, decoders[e])));
            r.add(at(ky_strrchr(s, c, decoders[e])));
            r.add(at(ky_strcasechr(s, c, decoders[e])));
            r.add(at(ky_strrcasechr(s, c, decoders[e])));
            r.add(at(ky_strnchr(s, uint32_t(n), c, decoders[e])));
            r.add(at(ky_strrcasenchr(s, uint32_t(n), c, decoders[e])));
            const bytes needle = t.substr(t.size() / 2, 4) + '\0';
            // A needle cut inside a sequence is still zero-terminated and
            // read whole by the decoder: keep it to whole characters.
            if (ky_utf8_valid(u8(needle), needle.size() - 1) == needle.size() - 1) {
                r.add(at(ky_strstr(s, u8(needle), decoders[e], ky_utf8_read)));
                r.add(at(ky_strcasestr(s, u8(needle), decoders[e], ky_utf8_read)));
            }
        }
    }
}

// Every codepoint's mappings, weight and encodings.
void codepoint_area(record &r)
{
    for (uint32_t c = 0; c < 0x110000; c++) {
        for (ky_mapping m : {ky_toupper, ky_tolower, ky_tofold}) {
            const uint8_t *s = m(c);
            if (s)
                r.add(std::to_string(c) + reinterpret_cast<const char *>(s));
        }
        r.out += std::to_string(ky_ducet_weight(c, nullptr, nullptr)) + ",";
        if ((c & 0xFF) == 0x41 || c < 0x100) {
            for (ky_encoder write : {ky_utf8_write, ky_utf16le_write, ky_utf16be_write}) {
                uint8_t buf[8] = {};
                r.add(bytes(reinterpret_cast<char *>(buf), size_t(write(c, buf) - buf)));
            }
            // Zeros after what is written: a lone high surrogate then reads as itself.
            uint8_t he[8] = {};
            r.add(host_utf16_codepoints(he, size_t(ky_utf16he_write(c, he) - he)));
        }
    }
}

// The first column of each row, as UTF-8 text (or hex for a blob).
void query(record &r, sqlite3 *db, const std::string &sql, const std::vector<bytes> &params, bool as_blob = false)
{
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    for (size_t i = 0; i < params.size(); i++) {
        if (as_blob)
            sqlite3_bind_blob(stmt, int(i + 1), params[i].data(), int(params[i].size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(stmt, int(i + 1), params[i].data(), int(params[i].size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int type = sqlite3_column_type(stmt, 0);
        if (type == SQLITE_NULL)
            r.add("NULL");
        else if (type == SQLITE_BLOB) {
            const auto *p = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, 0));
            std::ostringstream hex;
            for (int k = 0; k < sqlite3_column_bytes(stmt, 0); k++)
                hex << std::hex << int(p[k]) << ".";
            r.add(hex.str());
        } else {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            r.add(bytes(p, size_t(sqlite3_column_bytes(stmt, 0))));
        }
    }
    EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
}

void sql_area(record &r, const char *encoding, const std::vector<bytes> &texts)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, (std::string("PRAGMA encoding = '") + encoding + "'").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_enable_load_extension(db, 1);
    char *err = nullptr;
    ASSERT_EQ(sqlite3_load_extension(db, KYTEXT_LIBRARY, nullptr, &err), SQLITE_OK) << (err ? err : "");
    // Not hashed: the host's order names UTF-16le or UTF-16be.
    record encoding_used;
    query(encoding_used, db, "PRAGMA encoding", {});
    if (std::strcmp(encoding, "UTF-16") != 0) {
        EXPECT_EQ(encoding_used.out, std::to_string(std::strlen(encoding)) + ":" + encoding + ";");
    }
    // Well-formed texts as text (SQLite converts them to the database's
    // encoding); ill-formed ones as blobs, in a UTF-8 database only, where
    // a blob means the same bytes on every host.
    std::vector<bytes> good;
    for (const bytes &t : texts)
        if (ky_utf8_valid(u8(t), t.size()) == t.size() && t.find('\0') == bytes::npos)
            good.push_back(t);
    const bool utf8 = std::strcmp(encoding, "UTF-8") == 0;
    for (const bytes &t : good)
        query(r, db,
              "SELECT upper(?1) || '|' || lower(?1) || '|' || unaccent(?1) || '|' || ky_upper(?1) || '|' || "
              "ky_lower(?1) || '|' || normalize(?1) || '|' || normalize(?1, 'NFD') || '|' || "
              "normalize(?1, 'nfkc') || '|' || normalize(?1, 'NFKD') || '|' || is_normalized(?1) || "
              "is_normalized(?1, 'NFD') || '|' || hex(ky_sortkey(?1)) || '|' || hex(ky_casesortkey(?1))",
              {t});
    if (utf8)
        for (const bytes &t : texts)
            query(r, db, "SELECT hex(upper(?1)) || hex(lower(?1)) || hex(unaccent(?1)) || hex(ky_sortkey(?1))", {t},
                  true);
    for (size_t i = 0; i < good.size(); i++) {
        const bytes &t = good[i], &next = good[(i + 1) % good.size()];
        const bytes piece = t.substr(t.size() / 3, 3);
        // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) of
        // a literal put before a temporary string.
        bytes around = "%", blank = "_";
        around.append(piece).append("%");
        blank.append(t.substr(1, 4)).append("%");
        for (const bytes &pattern : {around, piece + "%", blank, bytes("%s_s%")})
            query(r, db, "SELECT (?1 LIKE ?2) || like(?2, ?1) || ky_like(?2, ?1) || like(?2, ?1, '!')", {t, pattern});
        query(r, db,
              "SELECT (?1 = ?2 COLLATE VE1200) || (?1 < ?2 COLLATE VE1200) || (?1 = ?2 COLLATE VE1200_NOCASE) || "
              "(?1 < ?2 COLLATE VE1200_NOCASE) || (upper(?1) = lower(?1) COLLATE VE1200_NOCASE)",
              {t, next});
    }
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const bytes &t : good)
        query(r, db, "INSERT INTO t(x) VALUES (?1)", {t});
    query(r, db, "SELECT id FROM t ORDER BY x COLLATE VE1200, id", {});
    query(r, db, "SELECT id FROM t ORDER BY x COLLATE VE1200_NOCASE, id", {});
    query(r, db, "SELECT count(DISTINCT x COLLATE VE1200_NOCASE) FROM t", {});
    query(r, db, "SELECT id FROM t ORDER BY ky_casesortkey(x), id", {});
    sqlite3_close(db);
}

std::map<std::string, std::string> committed_digests()
{
    std::map<std::string, std::string> out;
    std::ifstream in(KYTEXT_FIXTURE_DIR "/digest_texts.sha256");
    std::string digest, area;
    while (in >> digest >> area)
        out[area] = digest;
    return out;
}

TEST(Digest, EveryInterfaceGivesTheCommittedAnswers)
{
    const std::vector<bytes> texts = fixture_texts();
    ASSERT_GT(texts.size(), 800u);
    std::map<std::string, record> areas;
    direct_area(areas, texts);
    callback_area(areas["callbacks"], texts);
    codepoint_area(areas["codepoints"]);
    sql_area(areas["sql-utf8"], "UTF-8", texts);
    sql_area(areas["sql-utf16le"], "UTF-16le", texts);
    sql_area(areas["sql-utf16be"], "UTF-16be", texts);
    sql_area(areas["sql-utf16"], "UTF-16", texts);  // the host's order

    // What SQL gives does not depend on the database's encoding.
    EXPECT_EQ(areas["sql-utf16le"].out, areas["sql-utf16be"].out);
    EXPECT_EQ(areas["sql-utf16le"].out, areas["sql-utf16"].out);

    // KYTEXT_DIGEST_DUMP=DIR: each area's hashed text in DIR/AREA.txt, to
    // compare two platforms' results with diff.
    if (const char *dir = std::getenv("KYTEXT_DIGEST_DUMP"))
        for (const auto &[area, r] : areas)
            std::ofstream(std::string(dir) + "/" + area + ".txt", std::ios::binary) << r.out;

    const auto committed = committed_digests();
    std::string lines;
    int differing = 0;
    for (const auto &[area, r] : areas) {
        const std::string digest = tablegen::sha256_hex(r.out);
        lines += digest + "  " + area + "\n";
        const auto it = committed.find(area);
        if (it == committed.end() || it->second != digest) {
            differing++;
            ADD_FAILURE() << "area " << area << ": digest " << digest << ", committed "
                          << (it == committed.end() ? "none" : it->second) << " (" << r.out.size() << " bytes hashed)";
        }
    }
    EXPECT_EQ(committed.size(), areas.size()) << "fixtures/digest_texts.sha256 lists other areas";
    if (differing != 0 || committed.size() != areas.size())
        std::cout << "the digests of this platform (fixtures/digest_texts.sha256 once they are right):\n" << lines;
}

}  // namespace
