// A small SQLite session for the tests: a connection with the built
// extension loaded, and queries that return their first column as text.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kytest {

class database {
public:
    // encoding: "UTF-8", "UTF-16le", "UTF-16be" or "UTF-16"; entry: the
    // entry point to name, or null to let SQLite find one.
    explicit database(const char *encoding = "UTF-8", const char *entry = nullptr, const char *file = ":memory:")
    {
        EXPECT_EQ(sqlite3_open(file, &db_), SQLITE_OK);
        exec(std::string("PRAGMA encoding = '") + encoding + "'");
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

inline const char *const encodings[] = {"UTF-8", "UTF-16le", "UTF-16be", "UTF-16"};

}  // namespace kytest
