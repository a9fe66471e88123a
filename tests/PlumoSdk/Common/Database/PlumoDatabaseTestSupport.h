#pragma once
// Fixture databases for the SDK's store tests: files at each older schema version written with the
// statements those versions used, and direct SQL access to inspect or tamper with a file.
#include <sqlite3.h>

#include <string>
#include <vector>

namespace plumo::test {

// Runs statements on a file (creating it); returns false on the first failure. A worker of the SDK
// may hold the file's write lock for a moment, so a statement waits for it rather than failing.
inline bool runSql(const std::string& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db, 10000);
    bool ok = true;
    for (const auto& s : statements)
        ok = ok && sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The first column of the first row as text ("" without a row, "NULL" for NULL).
inline std::string querySql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        out = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? "NULL"
                                                          : reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

inline std::vector<std::string> columnsOf(const std::string& path, const std::string& table) {
    std::vector<std::string> cols;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return cols;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return cols;
}

// A file as version `version` of the schema left it, with one state row and (from version 2) one event.
inline bool writeOldVersionFixture(const std::string& path, int version) {
    std::vector<std::string> sql = {"CREATE TABLE state (key STRING PRIMARY KEY, value TEXT, redherring TEXT)",
                                    "INSERT INTO state VALUES ('keep', '', NULL)"};
    if (version >= 2) {
        sql.push_back("CREATE TABLE events (seqnum INTEGER PRIMARY KEY AUTOINCREMENT, network INTEGER NOT NULL, "
                      "ts INTEGER NOT NULL, gid TEXT NOT NULL, type TEXT NOT NULL, platform TEXT, advertisingId TEXT, "
                      "publisherId TEXT, advertiserId TEXT, p5 TEXT, data TEXT)");
        if (version >= 3)
            for (const char* c :
                 {"reportingId TEXT", "appId TEXT", "appV TEXT", "lv TEXT", "osv TEXT", "dm TEXT", "p1 TEXT", "p2 TEXT",
                  "p3 INTEGER", "p4 INTEGER", "p6 TEXT", "servingId TEXT", "campaignId TEXT"})
                sql.push_back(std::string("ALTER TABLE events ADD ") + c);
        if (version >= 4)
            for (const char* c : {"lo INTEGER", "lu INTEGER", "lx INTEGER", "ly INTEGER"})
                sql.push_back(std::string("ALTER TABLE events ADD ") + c);
        if (version >= 5)
            sql.push_back("ALTER TABLE events ADD adUnitId TEXT");
        if (version >= 6)
            sql.push_back("ALTER TABLE events ADD pt TEXT");
        sql.push_back(
            "INSERT INTO events (network, ts, gid, type, platform) VALUES (2, 1000, 'REWARD', 'OLD', 'IPAD')");
    }
    sql.push_back("PRAGMA user_version = " + std::to_string(version));
    return runSql(path, sql);
}

} // namespace plumo::test
