#include "PlumoSdk/Common/Database/PlumoTrackingEventTable.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>

#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

namespace {

struct Column {
    const char* name;
    const char* type;
};

// A column an interrupted upgrade already added is not added again.
bool addColumns(sqlite3* db, const std::string& table, std::initializer_list<Column> columns) {
    const auto existing = plumo::sql::columnNames(db, table);
    for (const auto& c : columns) {
        if (existing.count(c.name))
            continue;
        if (!plumo::sql::execute(db, "ALTER TABLE " + table + " ADD " + c.name + " " + c.type))
            return false;
    }
    return true;
}

const char* const kInsertColumns[] = {"network",     "ts",           "gid", "type",      "platform",    "advertisingId",
                                      "publisherId", "advertiserId", "p5",  "data",      "reportingId", "appId",
                                      "appV",        "lv",           "osv", "dm",        "p1",          "p2",
                                      "p3",          "p4",           "p6",  "servingId", "campaignId",  "lo",
                                      "lu",          "lx",           "ly",  "adUnitId",  "pt"};

} // namespace

PlumoTrackingEventTable::PlumoTrackingEventTable(const std::string& tableName) : m_tableName(tableName) {}

PlumoTrackingEventTable::~PlumoTrackingEventTable() {
    PlumoLogger::logDealloc("PlumoTrackingEventTable", this);
}

std::vector<std::string> PlumoTrackingEventTable::columnNames() {
    std::vector<std::string> names = {"seqnum"};
    for (const char* c : kInsertColumns)
        names.emplace_back(c);
    return names;
}

bool PlumoTrackingEventTable::createTableInDatabase(sqlite3* db) const {
    return plumo::sql::execute(
        db, "CREATE TABLE " + m_tableName +
                " (seqnum INTEGER PRIMARY KEY AUTOINCREMENT, network INTEGER NOT NULL, ts INTEGER NOT NULL, "
                "gid TEXT NOT NULL, type TEXT NOT NULL, platform TEXT, advertisingId TEXT, publisherId TEXT, "
                "advertiserId TEXT, p5 TEXT, data TEXT, reportingId TEXT, appId TEXT, appV TEXT, lv TEXT, osv TEXT, "
                "dm TEXT, p1 TEXT, p2 TEXT, p3 INTEGER, p4 INTEGER, p6 TEXT, servingId TEXT, campaignId TEXT, "
                "lo INTEGER, lu INTEGER, lx INTEGER, ly INTEGER, adUnitId TEXT, pt TEXT)");
}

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

bool PlumoTrackingEventTable::putValue(const PlumoTrackingEvent& e, sqlite3* db) const {
    std::string sql = "INSERT INTO " + m_tableName + " (";
    std::string marks;
    for (const char* c : kInsertColumns) {
        if (!marks.empty()) {
            sql += ", ";
            marks += ", ";
        }
        sql += c;
        marks += "?";
    }
    sql += ") VALUES (" + marks + ")";
    auto n = [](std::int64_t v) { return std::optional<std::string>(std::to_string(v)); };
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
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + m_tableName + " ").c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        return std::nullopt;
    }
    std::map<std::string, int> index;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        index[sqlite3_column_name(stmt, i)] = i;
    auto isNull = [&](const char* c) {
        auto it = index.find(c);
        return it == index.end() || sqlite3_column_type(stmt, it->second) == SQLITE_NULL;
    };
    auto optText = [&](const char* c) -> std::optional<std::string> {
        if (isNull(c))
            return std::nullopt;
        const int i = index[c];
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
    };
    auto text = [&](const char* c) { return optText(c).value_or(std::string()); };
    auto int64 = [&](const char* c) -> std::int64_t { return isNull(c) ? 0 : sqlite3_column_int64(stmt, index[c]); };

    std::vector<PlumoTrackingEvent> events;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        PlumoTrackingEvent e;
        e.sequenceNumber = int64("seqnum");
        e.network = static_cast<std::int32_t>(int64("network"));
        e.timestamp = int64("ts");
        e.groupId = optText("gid");
        e.type = optText("type");
        e.platform = optText("platform");
        e.advertisingId = optText("advertisingId");
        e.publisherId = optText("publisherId");
        e.advertiserId = optText("advertiserId");
        e.paramater5 = optText("p5");
        e.data = optText("data");
        e.reportingId = text("reportingId");
        e.appId = text("appId");
        e.appVersion = text("appV");
        e.sdkVersion = text("lv");
        e.osVersion = text("osv");
        e.deviceModel = text("dm");
        e.paramater1 = text("p1");
        e.paramater2 = text("p2");
        e.paramater3 = int64("p3");
        e.paramater4 = int64("p4");
        e.paramater6 = text("p6");
        e.servingId = text("servingId");
        e.campaignId = std::strtoll(text("campaignId").c_str(), nullptr, 10);
        e.lo = static_cast<std::int32_t>(int64("lo"));
        e.lu = static_cast<std::int32_t>(int64("lu"));
        e.lx = static_cast<std::int32_t>(int64("lx"));
        e.ly = static_cast<std::int32_t>(int64("ly"));
        e.adUnitId = text("adUnitId");
        e.pt = text("pt");
        events.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) {
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    sqlite3_finalize(stmt);
    if (events.empty())
        return std::nullopt;
    return events;
}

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
    if (events.empty())
        return true;
    return plumo::sql::execute(db, removeStatementFor(events));
}

bool PlumoTrackingEventTable::removeAllFromDatabase(sqlite3* db) const {
    return plumo::sql::execute(db, "DELETE FROM " + m_tableName);
}
