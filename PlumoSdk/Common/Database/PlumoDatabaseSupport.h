#pragma once
// The connection wrapper of one SQLite file of the SDK ("<name>.db" in the documents folder's
// ".plumo"): opened lazily in WAL mode, its schema created or upgraded through overridable hooks
// inside one exclusive transaction and labelled in "PRAGMA user_version", and every later unit of
// work run as an exclusive transaction with uniform error objects (…DatabaseError, code = SQLite's).
// Used mostly on its worker's serial queue; units of work from other threads wait their turn; one connection per file,
// closed when the object goes.
#include <any>
#include <functional>
#include <mutex>
#include <optional>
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

    const std::string& databasePath() const { return m_databasePath; }
    int newVersion() const { return m_newVersion; }
    sqlite3* database() const { return m_database; }

protected:
    virtual std::optional<pf::Error> onCreateDatabase(sqlite3* db);
    virtual std::optional<pf::Error> onUpgradeDatabase(sqlite3* db, int oldVersion, int newVersion);
    virtual void onOpenDatabase(sqlite3* db);
    virtual void checkThread() {}

private:
    void closeAndForget();
    bool exec(const char* sql);

    bool m_initing = false;
    sqlite3* m_database = nullptr;
    std::string m_databasePath;
    int m_newVersion;
    std::optional<std::thread::id> m_openThread;
    // The publisher's claims read and write the store on the caller's thread while the worker's queue
    // uses it too: one unit of work at a time on the one connection.
    std::recursive_mutex m_workMutex;
};

// Statement helpers shared by the tables: prepare, bind texts (absent or empty binds NULL), step.
namespace plumo::sql {
bool execute(sqlite3* db, const std::string& sql);
bool executeWithTexts(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& texts);
} // namespace plumo::sql
