/*
 * Stores texts in one SQLite table and detects a changed value by comparing a stored salted SHA-1
 * with a freshly computed one. putValue writes value and hash in a single statement, so the two
 * stay in step; getValueForKey recomputes the hash on request and reports the result beside the
 * value instead of refusing it. The object keeps only the table name and the hash string, so the
 * caller must pass the same connection and hash string for reads that it used for writes.
 */
#include "PlumoSdk/Common/Database/PlumoKeyValueHashTable.h"

#include <sqlite3.h>

#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

PlumoKeyValueHashTable::PlumoKeyValueHashTable(const std::string& tableName, const std::string& hashStr)
    : m_tableName(tableName), m_hashStr(hashStr) {}

PlumoKeyValueHashTable::~PlumoKeyValueHashTable() {
    PlumoLogger::logDealloc("PlumoKeyValueHashTable", this);
}

// The hash string is appended, not prepended: value "abc" with hash string "xy" hashes "abcxy".
// Changing the order or the hash string makes every hash already stored fail the check.
std::string PlumoKeyValueHashTable::hashOf(const std::string& value) const {
    return PlumoUtils::encodeToSha1(value + m_hashStr);
}

bool PlumoKeyValueHashTable::createTableInDatabase(sqlite3* db) const {
    return plumo::sql::execute(db, "CREATE TABLE " + m_tableName +
                                       " (key STRING PRIMARY KEY, value TEXT, redherring TEXT)");
}

bool PlumoKeyValueHashTable::putValue(const std::optional<std::string>& value, const std::string& key,
                                      sqlite3* db) const {
    std::optional<std::string> hash;
    // Without text the hash stays none, which getValueForKey accepts for such a value.
    if (NSString_PlumoUtils::hasText(value))
        hash = hashOf(*value);
    return plumo::sql::executeWithTexts(
        db, "INSERT OR REPLACE INTO " + m_tableName + " (key, value, redherring) VALUES (?, ?, ?)", {key, value, hash});
}

std::optional<PlumoKeyValueHashTable::Row>
PlumoKeyValueHashTable::getValueForKey(const std::string& key, sqlite3* db, bool checkHash,
                                       std::optional<pf::Error>& error) const {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + m_tableName + " WHERE key = ?").c_str(), -1, &stmt, nullptr) !=
        SQLITE_OK) {
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        return std::nullopt;
    }
    sqlite3_bind_text(stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    // SQLITE_DONE means the key has no row, which is not an error; other codes are failures and
    // are read from the connection.
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    // Looks a column up by name because SELECT * returns the columns in whatever order the table
    // has them.
    auto text = [&](const char* column) -> std::optional<std::string> {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            if (std::string(sqlite3_column_name(stmt, i)) == column) {
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    return std::nullopt;
                // The text is fetched before its byte count, since the fetch may convert the
                // stored value and the count must describe the converted text.
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
            }
        return std::nullopt;
    };
    Row row;
    row.value = text("value");
    if (checkHash) {
        if (!NSString_PlumoUtils::hasText(row.value)) {
            row.hashOk = true;
        } else {
            const auto stored = text("redherring");
            // A value with text but no stored hash fails the check, just as a differing hash does.
            row.hashOk = stored && *stored == hashOf(*row.value);
        }
    }
    // Row holds its own copies by now; SQLite's text pointers end with the statement.
    sqlite3_finalize(stmt);
    return row;
}

bool PlumoKeyValueHashTable::removeKey(const std::string& key, sqlite3* db) const {
    return plumo::sql::executeWithTexts(db, "DELETE FROM " + m_tableName + " WHERE key = ?", {key});
}

// The hash covers the value and not the key, so a moved row still passes the check.
bool PlumoKeyValueHashTable::renameKey(const std::string& from, const std::string& to, sqlite3* db) const {
    return plumo::sql::executeWithTexts(db, "UPDATE OR REPLACE " + m_tableName + " SET key = ? WHERE key = ?",
                                        {to, from});
}
