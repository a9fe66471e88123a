/*
 * Writes tracking events into a SQLite table, reads them back in insertion order and deletes them
 * by sequence number. A single column list drives the INSERT and the SELECT, and both the value
 * list in putValue and the read positions in getValuesFromDatabase rely on its order. A new column
 * therefore has to be added to that list, to CREATE TABLE, to an update step and to both of those
 * places together. Failures of the reading methods come back through the error argument, those of
 * the writing methods as false.
 */
#include "PlumoSdk/Common/Database/PlumoTrackingEventTable.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

namespace {

// One column to add: its name and its SQL type, both pasted into ALTER TABLE as they are.
struct Column {
    const char* name;
    const char* type;
};

// A column an interrupted upgrade already added is not added again.
bool addColumns(sqlite3* db, const std::string& table, std::initializer_list<Column> columns) {
    // The names are read once, before the loop. If a later ALTER fails, the columns added so far
    // are simply skipped on the next run, so the step can be repeated.
    const auto existing = plumo::sql::columnNames(db, table);
    for (const auto& c : columns) {
        if (existing.count(c.name))
            continue;
        if (!plumo::sql::execute(db, "ALTER TABLE " + table + " ADD " + c.name + " " + c.type))
            return false;
    }
    return true;
}

// Leaves out seqnum, which SQLite assigns on insert. The order here is the contract: putValue
// passes its 29 values in this order, and the reading enum counts through it after seqnum.
const char* const kInsertColumns[] = {"network",     "ts",           "gid", "type",      "platform",    "advertisingId",
                                      "publisherId", "advertiserId", "p5",  "data",      "reportingId", "appId",
                                      "appV",        "lv",           "osv", "dm",        "p1",          "p2",
                                      "p3",          "p4",           "p6",  "servingId", "campaignId",  "lo",
                                      "lu",          "lx",           "ly",  "adUnitId",  "pt"};

// The name is written into every statement as it is, so only a plain identifier may be one.
const std::string& trackingEventTableCheckedName(const std::string& name) {
    if (!PlumoTrackingEventTable::isValidTableName(name))
        throw std::invalid_argument("not a plain table name: \"" + name + "\"");
    return name;
}

} // namespace

// The check runs inside the initialiser, so no object with an unusable name can come into being.
PlumoTrackingEventTable::PlumoTrackingEventTable(const std::string& tableName)
    : m_tableName(trackingEventTableCheckedName(tableName)) {}

// Accepts "events_2" but refuses "2events", "my-events" and "SQLite_x"; the prefix comparison
// ignores case, as SQLite does with names.
bool PlumoTrackingEventTable::isValidTableName(const std::string& name) {
    constexpr std::size_t kMaxLength = 64;
    if (name.empty() || name.size() > kMaxLength || (name[0] >= '0' && name[0] <= '9'))
        return false;
    // SQLite keeps names of this prefix for its own tables.
    if (sqlite3_strnicmp(name.c_str(), "sqlite_", 7) == 0)
        return false;
    // Compares plain ASCII ranges, so the result does not depend on the locale and bytes of
    // non-ASCII letters are refused.
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

void PlumoTrackingEventTable::setTableName(const std::string& name) {
    // The check throws before the assignment takes place, which is what leaves the old name
    // standing.
    m_tableName = trackingEventTableCheckedName(name);
}

PlumoTrackingEventTable::~PlumoTrackingEventTable() {
    PlumoLogger::logDealloc("PlumoTrackingEventTable", this);
}

std::vector<std::string> PlumoTrackingEventTable::columnNames() {
    std::vector<std::string> names = {"seqnum"};
    for (const char* c : kInsertColumns)
        names.emplace_back(c);
    return names;
}

// AUTOINCREMENT keeps SQLite from giving a deleted row's number to a later event, so deleting by
// sequence number cannot hit a newer one. gid and type are NOT NULL, so an event whose group or
// type is none cannot be stored. campaignId is a TEXT column although the record holds an integer,
// which is why reading parses it.
bool PlumoTrackingEventTable::createTableInDatabase(sqlite3* db) const {
    return plumo::sql::execute(
        db, "CREATE TABLE " + m_tableName +
                " (seqnum INTEGER PRIMARY KEY AUTOINCREMENT, network INTEGER NOT NULL, ts INTEGER NOT NULL, "
                "gid TEXT NOT NULL, type TEXT NOT NULL, platform TEXT, advertisingId TEXT, publisherId TEXT, "
                "advertiserId TEXT, p5 TEXT, data TEXT, reportingId TEXT, appId TEXT, appV TEXT, lv TEXT, osv TEXT, "
                "dm TEXT, p1 TEXT, p2 TEXT, p3 INTEGER, p4 INTEGER, p6 TEXT, servingId TEXT, campaignId TEXT, "
                "lo INTEGER, lu INTEGER, lx INTEGER, ly INTEGER, adUnitId TEXT, pt TEXT)");
}

// ALTER TABLE can add a column only at the end of an existing table. That does no harm here,
// because INSERT and SELECT name their columns and do not depend on the table's own order.
bool PlumoTrackingEventTable::updateTableInDatabase(sqlite3* db) const {
    return addColumns(db, m_tableName,
                      {{"reportingId", "TEXT"},
                       {"appId", "TEXT"},
                       {"appV", "TEXT"},
                       {"lv", "TEXT"},
                       {"osv", "TEXT"},
                       {"dm", "TEXT"},
                       {"p1", "TEXT"},
                       {"p2", "TEXT"},
                       {"p3", "INTEGER"},
                       {"p4", "INTEGER"},
                       {"p6", "TEXT"},
                       {"servingId", "TEXT"},
                       {"campaignId", "TEXT"}});
}

bool PlumoTrackingEventTable::updateTableInDatabase1(sqlite3* db) const {
    return addColumns(db, m_tableName, {{"lo", "INTEGER"}, {"lu", "INTEGER"}, {"lx", "INTEGER"}, {"ly", "INTEGER"}});
}

bool PlumoTrackingEventTable::updateTableInDatabase2(sqlite3* db) const {
    return addColumns(db, m_tableName, {{"adUnitId", "TEXT"}});
}

bool PlumoTrackingEventTable::updateTableInDatabase3(sqlite3* db) const {
    return addColumns(db, m_tableName, {{"pt", "TEXT"}});
}

// The event's own sequenceNumber is not written; the number SQLite assigns becomes visible only
// when the row is read back.
bool PlumoTrackingEventTable::putValue(const PlumoTrackingEvent& e, sqlite3* db) const {
    std::string sql = "INSERT INTO " + m_tableName + " (";
    std::string marks;
    for (const char* c : kInsertColumns) {
        // Empty marks identify the first column, which takes no comma. The result has the form
        // "INSERT INTO t (network, ts, ...) VALUES (?, ?, ...)".
        if (!marks.empty()) {
            sql += ", ";
            marks += ", ";
        }
        sql += c;
        marks += "?";
    }
    sql += ") VALUES (" + marks + ")";
    // Numbers travel as text because the helper takes only texts; the INTEGER columns turn "-1"
    // back into the integer -1, while campaignId stays text.
    auto n = [](std::int64_t v) { return std::optional<std::string>(std::to_string(v)); };
    // The sequence must match kInsertColumns one for one. Two swapped text values would be stored
    // without any error, each in the other's column.
    return plumo::sql::executeWithTexts(db, sql, {n(e.network), n(e.timestamp),  e.groupId,       e.type,
                                                  e.platform,   e.advertisingId, e.publisherId,   e.advertiserId,
                                                  e.paramater5, e.data,          e.reportingId,   e.appId,
                                                  e.appVersion, e.sdkVersion,    e.osVersion,     e.deviceModel,
                                                  e.paramater1, e.paramater2,    n(e.paramater3), n(e.paramater4),
                                                  e.paramater6, e.servingId,     n(e.campaignId), n(e.lo),
                                                  n(e.lu),      n(e.lx),         n(e.ly),         e.adUnitId,
                                                  e.pt});
}

std::optional<std::vector<PlumoTrackingEvent>>
PlumoTrackingEventTable::getAllValuesFromDatabase(sqlite3* db, std::optional<pf::Error>& error) const {
    return getValuesFromDatabase(db, std::nullopt, error);
}

// The lowest sequence number comes first, so a limit of 50 ends the statement with "ORDER BY
// seqnum LIMIT 50" and picks the 50 oldest events.
std::string PlumoTrackingEventTable::selectStatementFor(std::optional<std::size_t> limit) const {
    std::string sql = "SELECT seqnum";
    for (const char* c : kInsertColumns)
        sql += std::string(", ") + c;
    sql += " FROM " + m_tableName + " ORDER BY seqnum";
    if (limit)
        sql += " LIMIT " + std::to_string(*limit);
    return sql;
}

std::optional<std::vector<PlumoTrackingEvent>>
PlumoTrackingEventTable::getValuesFromDatabase(sqlite3* db, std::optional<std::size_t> limit,
                                               std::optional<pf::Error>& error) const {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, selectStatementFor(limit).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The statement is null after a failed prepare, so returning without finalize leaks
        // nothing.
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        return std::nullopt;
    }
    // Positions in the SELECT above: seqnum, then kInsertColumns in order.
    enum : int {
        // SQLite counts result columns from 0, so SEQNUM is 0 and PT, the last, is 29. An entry
        // inserted in the middle shifts all later ones and needs the same place in kInsertColumns.
        SEQNUM,
        NETWORK,
        TS,
        GID,
        TYPE,
        PLATFORM,
        ADVERTISING_ID,
        PUBLISHER_ID,
        ADVERTISER_ID,
        P5,
        DATA,
        REPORTING_ID,
        APP_ID,
        APP_V,
        LV,
        OSV,
        DM,
        P1,
        P2,
        P3,
        P4,
        P6,
        SERVING_ID,
        CAMPAIGN_ID,
        LO,
        LU,
        LX,
        LY,
        AD_UNIT_ID,
        PT
    };
    // Keeps NULL apart from an empty text, for the fields that are optional in the record.
    auto optText = [&](int i) -> std::optional<std::string> {
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
            return std::nullopt;
        // Text first, byte count second: the first call may convert the value, and the count then
        // belongs to the converted text.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
    };
    // For the plain string fields, where NULL, as in rows older than an added column, becomes an
    // empty text.
    auto text = [&](int i) { return optText(i).value_or(std::string()); };
    // NULL reads as 0 here too.
    auto int64 = [&](int i) -> std::int64_t { return sqlite3_column_int64(stmt, i); };

    std::vector<PlumoTrackingEvent> events;
    if (limit)
        events.reserve(*limit);
    int rc;
    // The loop ends with SQLITE_DONE after the last row and with another code on failure, so rc
    // has to outlive it for the check below.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The reference is used only until the next emplace_back, which may move the elements.
        PlumoTrackingEvent& e = events.emplace_back();
        e.sequenceNumber = int64(SEQNUM);
        // SQLite integers have 64 bits and this field 32, so the value is narrowed explicitly.
        e.network = pf::clampToInteger<std::int32_t>(int64(NETWORK));
        e.timestamp = int64(TS);
        e.groupId = optText(GID);
        e.type = optText(TYPE);
        e.platform = optText(PLATFORM);
        e.advertisingId = optText(ADVERTISING_ID);
        e.publisherId = optText(PUBLISHER_ID);
        e.advertiserId = optText(ADVERTISER_ID);
        e.paramater5 = optText(P5);
        e.data = optText(DATA);
        e.reportingId = text(REPORTING_ID);
        e.appId = text(APP_ID);
        e.appVersion = text(APP_V);
        e.sdkVersion = text(LV);
        e.osVersion = text(OSV);
        e.deviceModel = text(DM);
        e.paramater1 = text(P1);
        e.paramater2 = text(P2);
        e.paramater3 = int64(P3);
        e.paramater4 = int64(P4);
        e.paramater6 = text(P6);
        e.servingId = text(SERVING_ID);
        std::size_t used = 0;
        // The column holds text, so "123" is parsed to 123; NULL arrives as empty text, and where
        // no number results the campaign is 0.
        e.campaignId = pf::integerFromText<std::int64_t>(text(CAMPAIGN_ID), &used).value_or(0);
        // Rows from before these four columns existed hold NULL and read as 0, not as the -1 a new
        // record starts with.
        e.lo = pf::clampToInteger<std::int32_t>(int64(LO));
        e.lu = pf::clampToInteger<std::int32_t>(int64(LU));
        e.lx = pf::clampToInteger<std::int32_t>(int64(LX));
        e.ly = pf::clampToInteger<std::int32_t>(int64(LY));
        e.adUnitId = text(AD_UNIT_ID);
        e.pt = text(PT);
    }
    sqlite3_finalize(stmt);
    // An error partway discards the rows already read: callers get either the complete result or
    // none.
    if (rc != SQLITE_DONE) {
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        return std::nullopt;
    }
    // An empty result is reported as none with error untouched, so the caller tells it from a
    // failure by looking at error.
    if (events.empty())
        return std::nullopt;
    return events;
}

namespace {
// Runs a query that yields a single 0 or 1. False is also returned on failure, so the caller has
// to look at error before trusting a "no".
bool trackingEventTableAnswersYes(sqlite3* db, const std::string& sql, std::optional<pf::Error>& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        return false;
    }
    const int rc = sqlite3_step(stmt);
    // The column must be read before finalize, which ends the row.
    const bool yes = rc == SQLITE_ROW && sqlite3_column_int64(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    // SELECT EXISTS yields a row even for an empty table, so anything but SQLITE_ROW is a failure
    // here, SQLITE_DONE included.
    if (rc != SQLITE_ROW)
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
    return yes;
}
} // namespace

// Events without an ad unit are stored with an empty text, and rows older than the column hold
// NULL; the two conditions exclude both kinds.
bool PlumoTrackingEventTable::hasAdUnitEventInDatabase(sqlite3* db, std::optional<pf::Error>& error) const {
    return trackingEventTableAnswersYes(
        db, "SELECT EXISTS (SELECT 1 FROM " + m_tableName + " WHERE adUnitId IS NOT NULL AND adUnitId <> '')", error);
}

// EXISTS can stop at the first row, so the cost does not grow with the number of stored events.
bool PlumoTrackingEventTable::hasValuesInDatabase(sqlite3* db, std::optional<pf::Error>& error) const {
    return trackingEventTableAnswersYes(db, "SELECT EXISTS (SELECT 1 FROM " + m_tableName + ")", error);
}

// Events numbered 3, 4 and 7 give "... WHERE seqnum IN (3,4,7)". The list consists of integers
// only, so it needs no binding. The events must come from a read: a freshly built one has number
// 0, which SQLite's automatic numbering, starting at 1, does not hand out.
std::string PlumoTrackingEventTable::removeStatementFor(const std::vector<PlumoTrackingEvent>& events) const {
    if (events.empty())
        return {};
    std::string list;
    for (const auto& e : events)
        list += (list.empty() ? "" : ",") + std::to_string(e.sequenceNumber);
    return "DELETE FROM " + m_tableName + " WHERE seqnum IN (" + list + ")";
}

bool PlumoTrackingEventTable::removeEventsFromDatabase(sqlite3* db,
                                                       const std::vector<PlumoTrackingEvent>& events) const {
    // Nothing to remove counts as success, and the empty statement text is not run.
    if (events.empty())
        return true;
    return plumo::sql::execute(db, removeStatementFor(events));
}

// Deleting the rows does not reset the AUTOINCREMENT counter; later events continue with higher
// numbers.
bool PlumoTrackingEventTable::removeAllFromDatabase(sqlite3* db) const {
    return plumo::sql::execute(db, "DELETE FROM " + m_tableName);
}
