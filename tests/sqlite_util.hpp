// A small SQLite session for the tests: a connection with the built
// extension loaded (or, for comparisons, without it), and queries that
// return their first column as text, or everything about it.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kytest {

class database {
public:
    // encoding: "UTF-8", "UTF-16le", "UTF-16be" or "UTF-16"; entry: the
    // entry point to name, or null to let SQLite find one.
    explicit database(const char *encoding = "UTF-8", const char *entry = nullptr, const char *file = ":memory:",
                      bool with_kytext = true)
    {
        EXPECT_EQ(sqlite3_open(file, &db_), SQLITE_OK);
        exec(std::string("PRAGMA encoding = '") + encoding + "'");
        if (with_kytext)
            load(entry);
    }
    database(const database &) = delete;
    ~database() { sqlite3_close(db_); }

    void load(const char *entry)
    {
        sqlite3_enable_load_extension(db_, 1);
        char *err = nullptr;
        int rc = sqlite3_load_extension(db_, KYTEXT_LIBRARY, entry, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
    }

    sqlite3 *handle() const { return db_; }

    void exec(const std::string &sql)
    {
        char *err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }

    // The first column of the first row as UTF-8 text (nullopt for NULL),
    // with the parameters bound as text.
    std::optional<std::string> text(const std::string &sql, const std::vector<std::string> &params = {},
                                    int *rc_out = nullptr)
    {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
        for (size_t i = 0; i < params.size(); i++)
            sqlite3_bind_text(stmt, int(i + 1), params[i].data(), int(params[i].size()), SQLITE_TRANSIENT);
        std::optional<std::string> out;
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            out = std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                              size_t(sqlite3_column_bytes(stmt, 0)));
        if (rc_out)
            *rc_out = rc;
        else
            EXPECT_TRUE(rc == SQLITE_ROW || rc == SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        return out;
    }

    std::vector<std::string> column(const std::string &sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3 *db_ = nullptr;
};

// A value to bind: SQLITE_TEXT (UTF-8, converted by SQLite), SQLITE_BLOB,
// SQLITE_INTEGER, SQLITE_FLOAT (both given as digits) or SQLITE_NULL.
struct value {
    int type;
    std::string bytes;
};

inline std::ostream &operator<<(std::ostream &os, const value &v)
{
    os << "type " << v.type << " [";
    for (unsigned char c : v.bytes)
        if (c >= 0x20 && c < 0x7F)
            os << char(c);
        else
            os << "\\x" << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
    return os << "]";
}

// What a statement gave: its step's result code, the first column's type
// and bytes (in the database's encoding) or the error message.
struct outcome {
    int rc = 0;
    int type = 0;
    std::string bytes;
    std::string error;
    bool operator==(const outcome &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const outcome &o)
{
    return os << "rc " << o.rc << " " << value{o.type, o.bytes} << " " << o.error;
}

inline outcome run(sqlite3 *db, const std::string &sql, const std::vector<value> &params)
{
    outcome o;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        o.rc = -1;
        o.error = sqlite3_errmsg(db);
        return o;
    }
    for (size_t i = 0; i < params.size(); i++) {
        const value &v = params[i];
        const int at = int(i + 1);
        switch (v.type) {
        case SQLITE_TEXT: sqlite3_bind_text(stmt, at, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
        case SQLITE_BLOB: sqlite3_bind_blob(stmt, at, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
        case SQLITE_INTEGER: sqlite3_bind_int64(stmt, at, std::stoll(v.bytes)); break;
        case SQLITE_FLOAT: sqlite3_bind_double(stmt, at, std::stod(v.bytes)); break;
        default: sqlite3_bind_null(stmt, at); break;
        }
    }
    o.rc = sqlite3_step(stmt);
    if (o.rc == SQLITE_ROW) {
        o.type = sqlite3_column_type(stmt, 0);
        const void *b = sqlite3_column_blob(stmt, 0);
        o.bytes.assign(b ? static_cast<const char *>(b) : "", size_t(sqlite3_column_bytes(stmt, 0)));
    } else {
        o.error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return o;
}

inline const char *const encodings[] = {"UTF-8", "UTF-16le", "UTF-16be", "UTF-16"};

}  // namespace kytest
