#pragma once
// The hashed key/value table ("state") of a side's database: every value is stored beside the SHA-1
// of the value and the side's hash string (column "redherring"), so a value edited outside the SDK
// is recognised on load. A value without text is stored without a hash and always passes. Its
// operations take the open connection and run inside a unit of work of PlumoDatabaseSupport.
#include <optional>
#include <string>

#include "Platform/Core/Error.h"

struct sqlite3;

class PlumoKeyValueHashTable {
public:
    // first: the value (none for NULL); second: the hash check (none when not asked for).
    struct Row {
        std::optional<std::string> value;
        std::optional<bool> hashOk;
    };

    PlumoKeyValueHashTable(const std::string& tableName, const std::string& hashStr);
    ~PlumoKeyValueHashTable();

    bool createTableInDatabase(sqlite3* db) const;
    bool putValue(const std::optional<std::string>& value, const std::string& key, sqlite3* db) const;
    // None without a row (no error) or on a failed query (error set).
    std::optional<Row> getValueForKey(const std::string& key, sqlite3* db, bool checkHash,
                                      std::optional<pf::Error>& error) const;
    bool removeKey(const std::string& key, sqlite3* db) const;
    // Moves a row to another key as it is (value and hash untouched), replacing any row there.
    bool renameKey(const std::string& from, const std::string& to, sqlite3* db) const;

    const std::string& tableName() const { return m_tableName; }
    const std::string& hashStr() const { return m_hashStr; }
    std::string hashOf(const std::string& value) const;

private:
    std::string m_tableName;
    std::string m_hashStr;
};
