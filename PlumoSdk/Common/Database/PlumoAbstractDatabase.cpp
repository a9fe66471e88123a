/*
 * Creates, upgrades and checks the state and events tables for both SDK sides. A new file gets
 * both tables at once, while an older one enters the chain of events-table steps at its own
 * version and runs every later one. Upgrade and schema check share checkLayout, which compares the
 * file with what the code needs instead of relying on its version number. Each override lets the
 * base class go first and stops if that fails.
 */
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"

#include <sqlite3.h>

#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"

PlumoAbstractDatabase::PlumoAbstractDatabase(const std::string& name, int version, const std::string& hash)
    : PlumoDatabaseSupport(name, version), m_stateTable("state", hash), m_eventTable("events") {}

std::optional<pf::Error> PlumoAbstractDatabase::onCreateDatabase(sqlite3* db) {
    if (auto error = PlumoDatabaseSupport::onCreateDatabase(db))
        return error;
    if (!m_stateTable.createTableInDatabase(db) || !m_eventTable.createTableInDatabase(db))
        return prepareLastError();
    return std::nullopt;
}

std::optional<pf::Error> PlumoAbstractDatabase::onUpgradeDatabase(sqlite3* db, int oldVersion, int newVersion) {
    if (auto error = PlumoDatabaseSupport::onUpgradeDatabase(db, oldVersion, newVersion))
        return error;
    // Every set of a step runs even after an earlier one failed; the step fails with the first failure.
    std::optional<pf::Error> failure;
    // The step has already run by the time its result arrives here as an argument, so a failure
    // recorded earlier never keeps a later step from running.
    auto run = [&](bool ok) {
        if (!ok && !failure)
            failure = prepareLastError();
    };
    if (newVersion > oldVersion) {
        // Cases fall through on purpose: a file at version 4 runs updateTableInDatabase2 and then
        // updateTableInDatabase3. A version without a case, such as 0, runs no step and is judged
        // by checkLayout alone.
        switch (oldVersion) {
        case 1:
            // An upgrade cut short after the table was made goes on with its columns.
            if (plumo::sql::columnNames(db, m_eventTable.tableName()).empty()) {
                // A table made now already has the current columns, so the column steps are
                // skipped.
                run(m_eventTable.createTableInDatabase(db));
                break;
            }
            [[fallthrough]];
        case 2:
            run(m_eventTable.updateTableInDatabase(db));
            [[fallthrough]];
        case 3:
            run(m_eventTable.updateTableInDatabase1(db));
            [[fallthrough]];
        case 4:
            run(m_eventTable.updateTableInDatabase2(db));
            [[fallthrough]];
        case 5:
            run(m_eventTable.updateTableInDatabase3(db));
            break;
        default:
            break;
        }
    }
    // Whatever the label said, the file must now hold the layout the code reads and writes.
    if (!failure)
        failure = checkLayout(db);
    return failure;
}

std::optional<pf::Error> PlumoAbstractDatabase::checkSchema(sqlite3* db) const {
    if (auto foreign = PlumoDatabaseSupport::checkSchema(db))
        return foreign;
    // Tables of the wrong shape are a file the SDK did not make, unlike a failed upgrade step.
    if (auto wrong = checkLayout(db))
        return plumo::makeError("DatabaseError", SQLITE_CORRUPT, "foreign schema: " + wrong->message);
    return std::nullopt;
}

// Kinds are checked before columns, so an absent table is reported as missing and not as lacking
// its first column, and a view with the right column names is still refused. Extra columns pass.
std::optional<pf::Error> PlumoAbstractDatabase::checkLayout(sqlite3* db) const {
    for (const std::string& table : {std::string("state"), m_eventTable.tableName()}) {
        const auto kind = plumo::sql::objectType(db, table);
        if (kind != "table")
            return plumo::makeError("DatabaseError", SQLITE_ERROR,
                                    table + (kind.empty() ? " table is missing" : " is a " + kind + ", not a table"));
    }
    const auto state = plumo::sql::columnNames(db, "state");
    const auto events = plumo::sql::columnNames(db, m_eventTable.tableName());
    for (const char* column : {"key", "value", "redherring"})
        if (!state.count(column))
            return plumo::makeError("DatabaseError", SQLITE_ERROR, std::string("state table lacks column ") + column);
    for (const auto& column : PlumoTrackingEventTable::columnNames())
        if (!events.count(column))
            return plumo::makeError("DatabaseError", SQLITE_ERROR, "events table lacks column " + column);
    return std::nullopt;
}

// The key is part of the hash string, so state rows written under one API key fail their check
// under another.
PlumoPublisherDatabase::PlumoPublisherDatabase(const std::string& apiKey)
    : PlumoAbstractDatabase("publisher", kCurrentVersion, apiKey + kHashSuffix) {}

PlumoAdvertiserDatabase::PlumoAdvertiserDatabase(const std::string& apiKey)
    : PlumoAbstractDatabase("advertiser", kCurrentVersion, apiKey + kHashSuffix) {}
