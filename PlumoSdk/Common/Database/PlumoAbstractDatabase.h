#pragma once
// The schema common to both SDK sides: the hashed "state" table and the "events" table, created at
// the current version (6) or upgraded from any older one; and the two concrete files,
// "publisher.db" and "advertiser.db", each with its hash string (the host's API key followed by a
// fixed text of the side, which must never change: stored hashes depend on it).
#include <memory>
#include <string>

#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"
#include "PlumoSdk/Common/Database/PlumoKeyValueHashTable.h"
#include "PlumoSdk/Common/Database/PlumoTrackingEventTable.h"

class PlumoAbstractDatabase : public PlumoDatabaseSupport {
public:
    static constexpr int kCurrentVersion = 6;

    PlumoAbstractDatabase(const std::string& name, int version, const std::string& hash);

    const PlumoKeyValueHashTable& stateTable() const { return m_stateTable; }
    const PlumoTrackingEventTable& eventTable() const { return m_eventTable; }

protected:
    std::optional<pf::Error> onCreateDatabase(sqlite3* db) override;
    std::optional<pf::Error> onUpgradeDatabase(sqlite3* db, int oldVersion, int newVersion) override;
    std::optional<pf::Error> checkSchema(sqlite3* db) const override;

private:
    std::optional<pf::Error> checkLayout(sqlite3* db) const;

    PlumoKeyValueHashTable m_stateTable;
    PlumoTrackingEventTable m_eventTable;
};

class PlumoPublisherDatabase : public PlumoAbstractDatabase {
public:
    static constexpr const char* kHashSuffix = "Qm7TzK2pW9xR4vLb8NcE";
    explicit PlumoPublisherDatabase(const std::string& apiKey);
};

class PlumoAdvertiserDatabase : public PlumoAbstractDatabase {
public:
    static constexpr const char* kHashSuffix = "Hs3YdF6jU1oP0aGt5WkZ";
    explicit PlumoAdvertiserDatabase(const std::string& apiKey);
};
