#pragma once
// Maps PlumoTrackingEvent records to the "events" table of a side's database: creates the current
// layout, adds the columns of later schema versions, inserts one event, reads all events back and
// deletes sent ones by sequence number. Operations take the open connection and run inside a unit
// of work of PlumoDatabaseSupport, on the worker's serial queue.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "PlumoSdk/Common/Events/PlumoTrackingEvent.h"

struct sqlite3;

class PlumoTrackingEventTable {
public:
    // Throws std::invalid_argument for a name that is not a plain identifier (see setTableName).
    explicit PlumoTrackingEventTable(const std::string& tableName);
    ~PlumoTrackingEventTable();

    bool createTableInDatabase(sqlite3* db) const;
    bool updateTableInDatabase(sqlite3* db) const;  // set A (version 3 columns)
    bool updateTableInDatabase1(sqlite3* db) const; // set B: lo, lu, lx, ly
    bool updateTableInDatabase2(sqlite3* db) const; // set C: adUnitId
    bool updateTableInDatabase3(sqlite3* db) const; // set D: pt
    bool putValue(const PlumoTrackingEvent& event, sqlite3* db) const;
    // None for an empty table (no error) or a failed query (error set).
    std::optional<std::vector<PlumoTrackingEvent>> getAllValuesFromDatabase(sqlite3* db,
                                                                            std::optional<pf::Error>& error) const;
    // The first `limit` events in the order they were stored (all of them without a limit), as
    // getAllValuesFromDatabase reads them; a send round reads only the rows it sends.
    std::optional<std::vector<PlumoTrackingEvent>> getValuesFromDatabase(sqlite3* db, std::optional<std::size_t> limit,
                                                                         std::optional<pf::Error>& error) const;
    // The SELECT getValuesFromDatabase runs: every column by name, in the order of columnNames().
    std::string selectStatementFor(std::optional<std::size_t> limit) const;
    // Whether any stored event belongs to an ad unit; whether any event is stored at all.
    bool hasAdUnitEventInDatabase(sqlite3* db, std::optional<pf::Error>& error) const;
    bool hasValuesInDatabase(sqlite3* db, std::optional<pf::Error>& error) const;
    bool removeEventsFromDatabase(sqlite3* db, const std::vector<PlumoTrackingEvent>& events) const;
    bool removeAllFromDatabase(sqlite3* db) const;
    // The DELETE statement removeEventsFromDatabase runs (empty for no events).
    std::string removeStatementFor(const std::vector<PlumoTrackingEvent>& events) const;

    const std::string& tableName() const { return m_tableName; }
    // The name goes into the statements unquoted: one that is not a plain identifier (letters, digits
    // and "_", not first a digit, at most 64 characters, not SQLite's own "sqlite_" prefix) throws
    // std::invalid_argument, here and at construction, and the table keeps its name.
    void setTableName(const std::string& name);
    static bool isValidTableName(const std::string& name);
    // Every column of the current layout, in table order.
    static std::vector<std::string> columnNames();

private:
    std::string m_tableName;
};
