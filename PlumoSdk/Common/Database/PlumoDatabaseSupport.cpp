#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <typeinfo>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

namespace {
pf::Error exceptionError(const std::exception& e, int code) {
    std::string name = typeid(e).name();
    if (const auto* p = dynamic_cast<const PlumoException*>(&e))
        name = p->name();
    return pf::Error{name, code, std::string("exceptionReason: ") + e.what()};
}
} // namespace

namespace plumo::sql {

bool execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool executeWithTexts(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& texts) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    for (size_t i = 0; i < texts.size(); ++i) {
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

} // namespace plumo::sql

PlumoDatabaseSupport::PlumoDatabaseSupport(const std::string& name, int version)
    : m_databasePath(databasePathForName(name)), m_newVersion(version) {}

PlumoDatabaseSupport::~PlumoDatabaseSupport() {
    PlumoLogger::logDealloc("PlumoDatabaseSupport", this);
    close();
}

std::string PlumoDatabaseSupport::databasePathForName(const std::string& name) {
    const std::string folder = pf::joinPath(pf::Sandbox::documentsPath(), ".plumo");
    ::mkdir(folder.c_str(), 0700); // an existing folder is fine
    return pf::joinPath(folder, name + ".db");
}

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

void PlumoDatabaseSupport::closeAndForget() {
    if (m_database)
        sqlite3_close_v2(m_database);
    m_database = nullptr;
    m_openThread.reset();
}

void PlumoDatabaseSupport::close() {
    closeAndForget();
}

sqlite3* PlumoDatabaseSupport::openWritableDatabase(std::optional<pf::Error>& error) {
    if (m_database) {
        checkThread();
        return m_database;
    }
    m_initing = true;
    m_openThread = std::this_thread::get_id();
    try {
        const int rc = sqlite3_open_v2(m_databasePath.c_str(), &m_database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            error = prepareLastError();
            closeAndForget();
            m_initing = false;
            return nullptr;
        }
        ::chmod(m_databasePath.c_str(), 0600);
        sqlite3_busy_timeout(m_database, 5000);
        exec("PRAGMA journal_mode=WAL");
        const int current = version(error);
        if (error) {
            closeAndForget();
            m_initing = false;
            return nullptr;
        }
        if (current != m_newVersion) {
            if (!exec("begin exclusive transaction")) {
                error = prepareLastError();
                closeAndForget();
                m_initing = false;
                return nullptr;
            }
            error = current == 0 ? onCreateDatabase(m_database) : onUpgradeDatabase(m_database, current, m_newVersion);
            if (!error)
                error = setVersion(m_newVersion);
            if (error) {
                exec("rollback transaction");
                closeAndForget();
                m_initing = false;
                return nullptr;
            }
            if (!exec("commit transaction")) {
                error = prepareLastError();
                exec("rollback transaction");
                closeAndForget();
                m_initing = false;
                return nullptr;
            }
        }
        onOpenDatabase(m_database);
    } catch (const std::exception& e) {
        if (m_database && !sqlite3_get_autocommit(m_database))
            exec("rollback transaction");
        closeAndForget();
        error = exceptionError(e, 2);
        m_initing = false;
        return nullptr;
    }
    m_initing = false;
    return m_database;
}

std::any PlumoDatabaseSupport::executeInTransaction(const Work& work, std::optional<pf::Error>& error) {
    std::lock_guard guard(m_workMutex);
    if (!m_database) {
        if (!openWritableDatabase(error))
            return {};
    } else {
        checkThread();
    }
    try {
        if (!exec("begin exclusive transaction")) {
            error = prepareLastError();
            return {};
        }
        std::optional<pf::Error> blockError;
        std::any result = work(m_database, blockError);
        if (blockError) {
            exec("rollback transaction");
            error = blockError;
            return {};
        }
        if (!exec("commit transaction")) {
            error = prepareLastError();
            exec("rollback transaction");
            return {};
        }
        return result;
    } catch (const std::exception& e) {
        if (!sqlite3_get_autocommit(m_database))
            exec("rollback transaction");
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

int PlumoDatabaseSupport::executeScalar(const std::string& sql, std::optional<pf::Error>& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_database, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = prepareLastError();
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    int value = -1;
    if (rc == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    else if (rc != SQLITE_DONE)
        error = prepareLastError();
    sqlite3_finalize(stmt);
    return value;
}

std::optional<pf::Error> PlumoDatabaseSupport::onCreateDatabase(sqlite3*) {
    PlumoLogger::debug("Creating database " + m_databasePath);
    return std::nullopt;
}

std::optional<pf::Error> PlumoDatabaseSupport::onUpgradeDatabase(sqlite3*, int oldVersion, int newVersion) {
    PlumoLogger::debug("Updgrading database " + m_databasePath + " from version " + std::to_string(oldVersion) +
                       " to version " + std::to_string(newVersion));
    return std::nullopt;
}

void PlumoDatabaseSupport::onOpenDatabase(sqlite3*) {
    PlumoLogger::debug("Opening database " + m_databasePath);
}
