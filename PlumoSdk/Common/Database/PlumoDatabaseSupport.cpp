/*
 * Runs units of work on one SQLite connection and recovers the file underneath it.
 * executeInTransaction holds the mutex and calls executeOnce, which checks that the path still
 * leads to the open file, opens through openWritableDatabase when m_database is null, and brackets
 * the work with begin and commit or rollback. A null m_database is the shared signal to open
 * again: setAside and writeBack both end by closing, so the next open starts from whatever file is
 * then at the path. Errors with a damage code lead to setAside and one more try, during opening
 * and during work alike.
 */
#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <typeinfo>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
// A PlumoException keeps its own name; other exceptions get the implementation's type name. The
// code tells where it was caught: 2 while opening, 1 during a unit of work.
pf::Error exceptionError(const std::exception& e, int code) {
    std::string name = typeid(e).name();
    if (const auto* p = dynamic_cast<const PlumoException*>(&e))
        name = p->name();
    return pf::Error{name, code, std::string("exceptionReason: ") + e.what(), {{"exceptionReason", e.what()}}};
}
} // namespace

namespace plumo::sql {

// The text may hold several statements; SQLite stops at the first that fails. The reason stays on
// the connection, to be read before another call replaces it.
bool execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Steps the statement once, so it suits writes: a returned row counts as success but is not read.
// On false the reason is still the connection's last error.
bool executeWithTexts(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& texts) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        // SQLite numbers parameters from 1, so texts[0] binds to ?1.
        const int index = static_cast<int>(i) + 1;
        if (texts[i] && !texts[i]->empty())
            sqlite3_bind_text(stmt, index, texts[i]->c_str(), static_cast<int>(texts[i]->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, index);
    }
    const int rc = sqlite3_step(stmt);
    // Finalizing keeps the step's error as the connection's last error.
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// A failed query gives the same empty string as a missing object, so a caller that must tell them
// apart has to look at the connection's error.
std::string objectType(sqlite3* db, const std::string& name) {
    std::string type;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = ?1", -1, &stmt, nullptr) != SQLITE_OK)
        return type;
    sqlite3_bind_text(stmt, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        if (const auto* text = sqlite3_column_text(stmt, 0))
            type = reinterpret_cast<const char*>(text);
    sqlite3_finalize(stmt);
    return type;
}

std::set<std::string> columnNames(sqlite3* db, const std::string& table) {
    std::set<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        if (const auto* name = sqlite3_column_text(stmt, 1))
            names.insert(reinterpret_cast<const char*>(name));
    sqlite3_finalize(stmt);
    return names;
}

} // namespace plumo::sql

PlumoDatabaseSupport::PlumoDatabaseSupport(const std::string& name, int version)
    : m_databasePath(databasePathForName(name)), m_newVersion(version) {}

PlumoDatabaseSupport::~PlumoDatabaseSupport() {
    PlumoLogger::logDealloc("PlumoDatabaseSupport", this);
    close();
}

// For the name "a" this gives "<documents>/.plumo/a.db". The folder is made here because SQLite
// creates a missing file but not a missing folder.
std::string PlumoDatabaseSupport::databasePathForName(const std::string& name) {
    const std::string folder = pf::joinPath(pf::Sandbox::documentsPath(), ".plumo");
    ::mkdir(folder.c_str(), 0700); // an existing folder is fine
    return pf::joinPath(folder, name + ".db");
}

// SQLite keeps only the latest error of a connection, so this has to be called before a rollback
// or any other statement runs on it.
pf::Error PlumoDatabaseSupport::prepareLastErrorForDatabase(sqlite3* db) {
    if (!db)
        return plumo::makeError("DatabaseError", SQLITE_ERROR, "no connection");
    return plumo::makeError("DatabaseError", sqlite3_errcode(db), sqlite3_errmsg(db));
}

pf::Error PlumoDatabaseSupport::prepareLastError() const {
    return prepareLastErrorForDatabase(m_database);
}

bool PlumoDatabaseSupport::exec(const char* sql) {
    return plumo::sql::execute(m_database, sql);
}

// Can be called repeatedly. The null pointer left behind makes the next unit of work open the file
// again.
void PlumoDatabaseSupport::closeAndForget() {
    if (m_database)
        sqlite3_close_v2(m_database);
    m_database = nullptr;
    m_openThread.reset();
}

void PlumoDatabaseSupport::close() {
    closeAndForget();
}

// The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff
// is 11, SQLITE_CORRUPT.
bool PlumoDatabaseSupport::isDamageCode(int sqliteCode) {
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

namespace {
// Whole seconds only: 90061000 ms gives "19700102-010101". Two stamps within one second are equal,
// so callers add a counter to keep file names apart.
std::string utcStamp(std::int64_t millis) {
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}
} // namespace

void PlumoDatabaseSupport::setAside(const pf::Error& reason) {
    // Renamed while the connection is still open: closing first would let SQLite delete a WAL file it
    // could not use, and the file's last state would be lost.
    const std::string base = m_databasePath + ".damaged-" + utcStamp(PlumoUtils::currentTimeMillis());
    std::string aside = base;
    // A taken name is never overwritten: the second file of the same second ends in "-2", the
    // third in "-3".
    for (int n = 2; pf::fileExists(aside); ++n)
        aside = base + "-" + std::to_string(n);
    bool moved = std::rename(m_databasePath.c_str(), aside.c_str()) == 0;
    // The companions take the new main name plus their suffix, because SQLite finds a WAL by that
    // name; the moved set can still be opened together.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const std::string from = m_databasePath + companion;
        if (pf::fileExists(from) && std::rename(from.c_str(), (aside + companion).c_str()) != 0) {
            // A companion left behind would be replayed into the fresh file.
            std::remove(from.c_str());
        }
    }
    closeAndForget();
    if (moved)
        m_setAsidePaths.push_back(aside);
    PlumoLogger::normal("Database " + m_databasePath + " cannot be used (" + reason.description() + "); " +
                        (moved ? "moved aside to " + aside : std::string("it could not be moved aside")) +
                        ", starting a fresh one");
}

// Device and inode identify the file itself, whatever happens to its name later. fileIsStillOpen
// compares the path against this pair.
void PlumoDatabaseSupport::rememberOpenFile() {
    struct stat st {};
    if (::stat(m_databasePath.c_str(), &st) == 0) {
        m_fileDevice = static_cast<std::uint64_t>(st.st_dev);
        m_fileInode = static_cast<std::uint64_t>(st.st_ino);
    }
}

bool PlumoDatabaseSupport::fileIsStillOpen() const {
    struct stat st {};
    // Only a missing file counts as deleted. Another stat failure says nothing about the file, so
    // it is taken as still open and no write-back starts.
    if (::stat(m_databasePath.c_str(), &st) != 0)
        return errno != ENOENT;
    return static_cast<std::uint64_t>(st.st_dev) == m_fileDevice &&
           static_cast<std::uint64_t>(st.st_ino) == m_fileInode;
}

// Works because an open connection still reaches its file after the name is gone or points
// elsewhere. The copy therefore has to be made before closeAndForget, and the rename to the real
// path comes after it. m_database is null at the end whether or not the copy succeeded.
void PlumoDatabaseSupport::writeBack() {
    const bool replaced = pf::fileExists(m_databasePath);
    std::string aside;
    if (replaced) {
        // The companions at the path are still the open connection's: only the main file is moved.
        aside = m_databasePath + ".replaced-" + utcStamp(PlumoUtils::currentTimeMillis());
        for (int n = 2; pf::fileExists(aside); ++n)
            aside = m_databasePath + ".replaced-" + utcStamp(PlumoUtils::currentTimeMillis()) + "-" + std::to_string(n);
        if (std::rename(m_databasePath.c_str(), aside.c_str()) != 0)
            aside.clear();
    }
    // Copied into a file of its own first, so the path never shows a half-written database.
    const std::string copy = m_databasePath + ".restore";
    std::remove(copy.c_str());
    bool copied = false;
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(target, "main", m_database, "main")) {
            // -1 copies all remaining pages in one step.
            sqlite3_backup_step(backup, -1);
            copied = sqlite3_backup_finish(backup) == SQLITE_OK;
        }
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths,
    // and before the copy is renamed.
    sqlite3_close_v2(target);
    // Closing checkpoints into the deleted file and removes the companions that belonged to it.
    closeAndForget();
    for (const char* companion : {"-wal", "-shm", "-journal"})
        std::remove((m_databasePath + companion).c_str());
    if (copied)
        copied = std::rename(copy.c_str(), m_databasePath.c_str()) == 0;
    else
        std::remove(copy.c_str());
    PlumoLogger::normal("Database " + m_databasePath + (replaced ? " was replaced" : " was deleted") + " while in use" +
                        (aside.empty() ? "" : " (the other file is kept as " + aside + ")") +
                        (copied ? "; its last state was written back" : "; its last state could not be written back"));
}

// error has to come in empty: openOnce checks it after reading the version and would take an old
// value for a failure of its own. That is also why it is reset before the second try. There are at
// most two tries; damage found in the second is reported, not set aside again.
sqlite3* PlumoDatabaseSupport::openWritableDatabase(std::optional<pf::Error>& error) {
    if (m_database) {
        checkThread();
        return m_database;
    }
    bool damaged = false;
    sqlite3* db = openOnce(error, damaged);
    if (db)
        return db;
    if (!damaged || !error) {
        closeAndForget();
        return nullptr;
    }
    setAside(*error);
    error.reset();
    damaged = false;
    db = openOnce(error, damaged);
    if (!db)
        closeAndForget();
    return db;
}

sqlite3* PlumoDatabaseSupport::openOnce(std::optional<pf::Error>& error, bool& damaged) {
    m_initing = true;
    m_openThread = std::this_thread::get_id();
    // A damaged file keeps its connection until it is set aside (see setAside).
    const auto fail = [&](bool isDamage) -> sqlite3* {
        if (m_database && !sqlite3_get_autocommit(m_database))
            exec("rollback transaction");
        if (!isDamage)
            closeAndForget();
        damaged = isDamage;
        m_initing = false;
        return nullptr;
    };
    try {
        // SQLite reads little or nothing of the file here, so a file that is not a database
        // usually shows up at the version query below.
        const int rc = sqlite3_open_v2(m_databasePath.c_str(), &m_database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            error = prepareLastError();
            return fail(isDamageCode(rc));
        }
        ::chmod(m_databasePath.c_str(), 0600);
        // A statement that meets another connection's lock retries for up to 5000 ms before it
        // fails as busy.
        sqlite3_busy_timeout(m_database, 5000);
        // Comes before the first statement, so the version query and the page check run under the
        // budget too.
        limitStatements();
        const int current = version(error);
        if (error)
            return fail(isDamageCode(error->code));
        // A new file has version 0 and no pages worth checking. quick_check(1) stops at the first
        // problem and answers with the single row "ok" when it finds none.
        if (current != 0) {
            // A cut-off or overwritten file can still carry a readable label; its pages tell.
            sqlite3_stmt* stmt = nullptr;
            std::string verdict;
            int checkRc = sqlite3_prepare_v2(m_database, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
            if (checkRc == SQLITE_OK) {
                checkRc = sqlite3_step(stmt);
                if (checkRc == SQLITE_ROW)
                    verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
            sqlite3_finalize(stmt);
            if (checkRc != SQLITE_ROW) {
                error = prepareLastError();
                return fail(isDamageCode(error->code));
            }
            if (verdict != "ok") {
                error = plumo::makeError("DatabaseError", SQLITE_CORRUPT, "integrity check: " + verdict);
                return fail(true);
            }
        }
        // With m_newVersion 3, a file at 0 is created, one at 1 gets a single onUpgradeDatabase
        // call from 1 to 3, and one at 3 is left alone. A file at 5 also goes to
        // onUpgradeDatabase, so an override can see oldVersion above newVersion.
        if (current != m_newVersion) {
            if (!exec("begin exclusive transaction")) {
                error = prepareLastError();
                return fail(isDamageCode(error->code));
            }
            error = current == 0 ? onCreateDatabase(m_database) : onUpgradeDatabase(m_database, current, m_newVersion);
            // user_version is part of the transaction: a rollback undoes the label together with
            // the schema, so a file never carries a version whose change did not finish.
            if (!error)
                error = setVersion(m_newVersion);
            // A statement of the change that fails leaves the file as it was, to be tried again at the next
            // open: only a file SQLite cannot read is set aside.
            if (error)
                return fail(plumo::isErrorOfKind(*error, "DatabaseError") && isDamageCode(error->code));
            if (!exec("commit transaction")) {
                error = prepareLastError();
                return fail(isDamageCode(error->code));
            }
        }
        if ((error = checkSchema(m_database)))
            return fail(true);
        // Only a file found sound is switched to WAL: a damaged one is set aside as it was found.
        exec("PRAGMA journal_mode=WAL");
        rememberOpenFile();
        onOpenDatabase(m_database);
    } catch (const std::exception& e) {
        error = exceptionError(e, 2);
        return fail(false);
    }
    m_initing = false;
    return m_database;
}

namespace {
// SQLite calls the progress handler every this many virtual-machine steps.
constexpr int kPlumoDatabaseProgressStride = 1000;
} // namespace

// The handlers belong to the connection, not the file, so each newly opened connection needs them
// again. Both receive this object, which has to outlive the connection; the destructor closes it.
void PlumoDatabaseSupport::limitStatements() {
    sqlite3_progress_handler(m_database, kPlumoDatabaseProgressStride, &PlumoDatabaseSupport::onStatementProgress,
                             this);
    sqlite3_trace_v2(m_database, SQLITE_TRACE_STMT, &PlumoDatabaseSupport::onStatementStart, this);
}

// Zeroing the count at each start makes the budget one per statement rather than one for the
// connection's lifetime.
int PlumoDatabaseSupport::onStatementStart(unsigned, void* self, void*, void*) {
    static_cast<PlumoDatabaseSupport*>(self)->m_statementSteps = 0;
    return 0;
}

int PlumoDatabaseSupport::onStatementProgress(void* self) {
    auto* support = static_cast<PlumoDatabaseSupport*>(self);
    // Each call adds 1000, so the 100,000th call reaches exactly 100,000,000 and still passes; the
    // next one stops the statement. The non-zero return makes it fail with SQLITE_INTERRUPT, which
    // is no damage code, so the file stays in place.
    if ((support->m_statementSteps += kPlumoDatabaseProgressStride) <= kStatementBudget)
        return 0;
    PlumoLogger::normal("A statement on " + support->m_databasePath + " ran past its budget of " +
                        std::to_string(kStatementBudget) + " steps and was stopped");
    return 1;
}

std::optional<pf::Error> PlumoDatabaseSupport::checkSchema(sqlite3* db) const {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN ('view', 'trigger') LIMIT 1", -1,
                           &stmt, nullptr) != SQLITE_OK)
        return prepareLastErrorForDatabase(db);
    std::optional<pf::Error> foreign;
    const int rc = sqlite3_step(stmt);
    // The message is built before finalizing, because the column texts are gone afterwards.
    if (rc == SQLITE_ROW)
        foreign = plumo::makeError("DatabaseError", SQLITE_CORRUPT,
                                   std::string("foreign schema: ") +
                                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) + " " +
                                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    else if (rc != SQLITE_DONE)
        foreign = prepareLastErrorForDatabase(db);
    sqlite3_finalize(stmt);
    return foreign;
}

// The work may run twice, the second time on a fresh file, so it must not rely on values it
// captured and changed in the first run. Units cannot be nested: the mutex lets the same thread in
// again, but SQLite refuses a begin inside an open transaction.
std::any PlumoDatabaseSupport::executeInTransaction(const Work& work, std::optional<pf::Error>& error) {
    std::lock_guard guard(m_workMutex);
    // A file found damaged during the work is set aside and the work runs once more on a fresh one.
    for (int attempt = 0;; ++attempt) {
        // A new empty error for each attempt, as openWritableDatabase needs; the caller's error is
        // written only at the end.
        std::optional<pf::Error> failure;
        std::any result = executeOnce(work, failure);
        if (!failure) {
            error.reset();
            return result;
        }
        if (attempt > 0 || !plumo::isErrorOfKind(*failure, "DatabaseError") || !isDamageCode(failure->code)) {
            error = failure;
            return {};
        }
        setAside(*failure);
    }
}

std::any PlumoDatabaseSupport::executeOnce(const Work& work, std::optional<pf::Error>& error) {
    // writeBack leaves no connection, so the branch below opens the restored file within the same
    // unit.
    if (m_database && !fileIsStillOpen())
        writeBack();
    if (!m_database) {
        if (!openWritableDatabase(error))
            return {};
    } else {
        checkThread();
    }
    try {
        // Takes the write lock at once, so a busy file fails here, before the work has done
        // anything.
        if (!exec("begin exclusive transaction")) {
            error = prepareLastError();
            return {};
        }
        std::optional<pf::Error> blockError;
        // The work reports failure only through blockError; its result is then dropped. It must
        // leave the transaction open, since commit and rollback are issued here.
        std::any result = work(m_database, blockError);
        if (blockError) {
            exec("rollback transaction");
            error = blockError;
            return {};
        }
        if (!exec("commit transaction")) {
            // Read before the rollback, which would replace it. The rollback is needed because a
            // failed commit can leave the transaction open, and the next begin would then be
            // refused.
            error = prepareLastError();
            exec("rollback transaction");
            return {};
        }
        return result;
    } catch (const std::exception& e) {
        if (!sqlite3_get_autocommit(m_database))
            exec("rollback transaction");
        // Code 1 is no damage code, so an exception is reported without a second run.
        error = exceptionError(e, 1);
        return {};
    }
}

int PlumoDatabaseSupport::version(std::optional<pf::Error>& error) {
    return executeScalar("PRAGMA user_version", error);
}

std::optional<pf::Error> PlumoDatabaseSupport::setVersion(int version) {
    if (!exec(("PRAGMA user_version = " + std::to_string(version)).c_str()))
        return prepareLastError();
    return std::nullopt;
}

// error is written only on failure, so an older value in it survives a success. A statement
// without a row gives -1 and no error.
int PlumoDatabaseSupport::executeScalar(const std::string& sql, std::optional<pf::Error>& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_database, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = prepareLastError();
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    int value = -1;
    if (rc == SQLITE_ROW)
        value = pf::clampToInteger<int>(sqlite3_column_int64(stmt, 0));
    else if (rc != SQLITE_DONE)
        error = prepareLastError();
    sqlite3_finalize(stmt);
    return value;
}

// Runs inside openOnce's exclusive transaction, so an override must not begin or commit one
// itself. Returning no error lets the file be labelled with the new version; returning one rolls
// everything back.
std::optional<pf::Error> PlumoDatabaseSupport::onCreateDatabase(sqlite3*) {
    PlumoLogger::debug("Creating database " + m_databasePath);
    return std::nullopt;
}

std::optional<pf::Error> PlumoDatabaseSupport::onUpgradeDatabase(sqlite3*, int oldVersion, int newVersion) {
    PlumoLogger::debug("Updgrading database " + m_databasePath + " from version " + std::to_string(oldVersion) +
                       " to version " + std::to_string(newVersion));
    return std::nullopt;
}

// Called at the end of each opening, after the schema change is committed and outside any
// transaction. It has no error to return; only an exception makes the opening fail.
void PlumoDatabaseSupport::onOpenDatabase(sqlite3*) {
    PlumoLogger::debug("Opening database " + m_databasePath);
}
