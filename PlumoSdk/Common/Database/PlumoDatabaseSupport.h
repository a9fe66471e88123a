#pragma once
// The connection wrapper of one SQLite file of the SDK ("<name>.db" in the documents folder's
// ".plumo"): opened lazily in WAL mode, its schema created or upgraded through overridable hooks
// inside one exclusive transaction and labelled in "PRAGMA user_version", and every later unit of
// work run as an exclusive transaction with uniform error objects (…DatabaseError, code = SQLite's).
// A file SQLite reports as damaged (not a database, malformed) is moved aside with its WAL files
// ("<file>.damaged-<UTC time>") and a fresh one is made in its place, said once in the log. A schema
// change that fails is rolled back and the file stays where it is, tried again at the next open;
// passing failures (busy, full disk, I/O) never move a file. A file deleted or replaced while the
// connection is open is noticed at the next unit of work, said in the log, and the connection's last
// state is written back to the path (a replacement is kept beside it as "<file>.replaced-<UTC time>").
// A file whose schema is not the one the SDK made (a view or a trigger in it, a table of the wrong kind
// or shape) is set aside the same way, and no statement runs for ever: each one gets a budget of
// SQLite's virtual-machine steps and is interrupted past it, whatever a crafted file holds.
// Used mostly on its worker's serial queue; units of work from other threads wait their turn; one connection per file,
// closed when the object goes.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Core/Error.h"

struct sqlite3;

class PlumoDatabaseSupport {
public:
    using Work = std::function<std::any(sqlite3* db, std::optional<pf::Error>& error)>;

    PlumoDatabaseSupport(const std::string& name, int version);
    virtual ~PlumoDatabaseSupport();
    PlumoDatabaseSupport(const PlumoDatabaseSupport&) = delete;
    PlumoDatabaseSupport& operator=(const PlumoDatabaseSupport&) = delete;

    static std::string databasePathForName(const std::string& name);
    static pf::Error prepareLastErrorForDatabase(sqlite3* db);

    sqlite3* openWritableDatabase(std::optional<pf::Error>& error);
    // The block's result, or an empty value with the error set (the transaction rolled back).
    std::any executeInTransaction(const Work& work, std::optional<pf::Error>& error);
    pf::Error prepareLastError() const;
    int version(std::optional<pf::Error>& error);
    std::optional<pf::Error> setVersion(int version);
    // The first column of the first row as an integer; -1 without a row or on failure.
    int executeScalar(const std::string& sql, std::optional<pf::Error>& error);
    void close();
    // Where damaged files were moved by this object, oldest first (the main file of each set).
    const std::vector<std::string>& setAsidePaths() const { return m_setAsidePaths; }
    // SQLite codes that mean the file itself is damaged, as opposed to a passing failure.
    static bool isDamageCode(int sqliteCode);
    // Virtual-machine steps one statement may take; the SDK's own statements need a tiny part of it.
    static constexpr std::int64_t kStatementBudget = 100'000'000;

    const std::string& databasePath() const { return m_databasePath; }
    int newVersion() const { return m_newVersion; }
    sqlite3* database() const { return m_database; }

protected:
    virtual std::optional<pf::Error> onCreateDatabase(sqlite3* db);
    virtual std::optional<pf::Error> onUpgradeDatabase(sqlite3* db, int oldVersion, int newVersion);
    virtual void onOpenDatabase(sqlite3* db);
    // Whether the file holds only what the SDK makes; an error (of a damaged file) when it does not.
    // The base refuses views and triggers, which run statements the SDK never wrote.
    virtual std::optional<pf::Error> checkSchema(sqlite3* db) const;
    virtual void checkThread() {}

private:
    void closeAndForget();
    std::any executeOnce(const Work& work, std::optional<pf::Error>& error);
    sqlite3* openOnce(std::optional<pf::Error>& error, bool& damaged);
    // Closes the connection and renames the file and its "-wal" and "-shm" companions.
    void setAside(const pf::Error& reason);
    bool exec(const char* sql);
    // Gives each statement the connection runs its budget of steps.
    void limitStatements();
    static int onStatementProgress(void* self);
    static int onStatementStart(unsigned type, void* self, void* statement, void* sql);
    // Whether the path still leads to the file the connection has open.
    bool fileIsStillOpen() const;
    void rememberOpenFile();
    // Writes the open connection's content back to the path and closes it; the next unit opens again.
    void writeBack();

    bool m_initing = false;
    sqlite3* m_database = nullptr;
    std::string m_databasePath;
    int m_newVersion;
    std::optional<std::thread::id> m_openThread;
    // The publisher's claims read and write the store on the caller's thread while the worker's queue
    // uses it too: one unit of work at a time on the one connection.
    std::recursive_mutex m_workMutex;
    std::vector<std::string> m_setAsidePaths;
    std::uint64_t m_fileDevice = 0;
    std::uint64_t m_fileInode = 0;
    std::atomic<std::int64_t> m_statementSteps{0};
};

// Statement helpers shared by the tables: prepare, bind texts (absent or empty binds NULL), step.
namespace plumo::sql {
bool execute(sqlite3* db, const std::string& sql);
bool executeWithTexts(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& texts);
// What the schema object of that name is ("table", "view", ...); empty when there is none.
std::string objectType(sqlite3* db, const std::string& name);
// The table's column names; empty when the table does not exist.
std::set<std::string> columnNames(sqlite3* db, const std::string& table);
} // namespace plumo::sql
