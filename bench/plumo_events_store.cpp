// Tracking events through the SDK's store beside plain sqlite3 running the same statements in the
// same journal mode (WAL, sqlite's default synchronous setting on both): one exclusive transaction
// per event inserted, as the helper stores them, then until the table is empty a transaction that
// reads every row (every column of it) and one that deletes the first 50 by their sequence numbers.
// The difference is the SDK's own work around the statements (its locking, its unit-of-work calls,
// the events it builds from the rows). Reports events per wall-clock second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"

namespace {

std::string freshHome() {
    const auto dir = std::filesystem::temp_directory_path() / ("plumo-bench-" + std::to_string(std::rand()));
    std::filesystem::remove_all(dir);
    pf::Sandbox::setHome(dir.string());
    return dir.string();
}

PlumoTrackingEvent sampleEvent(int i) {
    PlumoTrackingEvent e;
    e.network = 2;
    e.timestamp = 1798761600000LL + i;
    e.groupId = "OFFERING";
    e.type = "IMPRESSION";
    e.platform = "IPAD";
    e.advertisingId = "0C5E8F7A-1B2C-4D3E-8F90-A1B2C3D4E5F6";
    e.publisherId = "plumopub";
    e.advertiserId = "plumoadv";
    e.reportingId = "rep";
    e.appId = "plumopub";
    e.appVersion = "3.1";
    e.sdkVersion = "2.14.8";
    e.osVersion = "7.1";
    e.deviceModel = "ipad2.1";
    e.paramater3 = i;
    e.paramater4 = 1500;
    e.servingId = "srv";
    e.campaignId = 123456789012LL;
    return e;
}

void BM_PlumoStoreWriteReadBatches(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = freshHome();
        {
            PlumoPublisherDatabase db("bench-key");
            state.ResumeTiming();
            std::optional<pf::Error> error;
            for (int i = 0; i < n; ++i)
                db.executeInTransaction(
                    [&](sqlite3* c, std::optional<pf::Error>&) -> std::any {
                        db.eventTable().putValue(sampleEvent(i), c);
                        return {};
                    },
                    error);
            for (;;) {
                auto events = std::any_cast<std::optional<std::vector<PlumoTrackingEvent>>>(db.executeInTransaction(
                    [&](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
                        return db.eventTable().getAllValuesFromDatabase(c, e);
                    },
                    error));
                if (!events)
                    break;
                events->resize(std::min<size_t>(50, events->size()));
                db.executeInTransaction(
                    [&](sqlite3* c, std::optional<pf::Error>&) -> std::any {
                        db.eventTable().removeEventsFromDatabase(c, *events);
                        return {};
                    },
                    error);
            }
            state.PauseTiming();
        }
        pf::removeAll(home);
        state.ResumeTiming();
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Every row of the table, every column read; only the sequence numbers are kept.
std::vector<PlumoTrackingEvent> readAllRows(sqlite3* db, const std::string& table) {
    std::vector<PlumoTrackingEvent> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + table + " ").c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return rows;
    const int columns = sqlite3_column_count(stmt);
    std::size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlumoTrackingEvent e;
        e.sequenceNumber = sqlite3_column_int64(stmt, 0);
        for (int i = 1; i < columns; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_TEXT)
                bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
                             .size();
            else
                bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, i));
        }
        rows.push_back(std::move(e));
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(stmt);
    return rows;
}

void BM_PlainSqliteSameStatements(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = freshHome();
        pf::createDirectories(home);
        sqlite3* db = nullptr;
        sqlite3_open_v2((home + "/plain.db").c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        sqlite3_busy_timeout(db, 5000);
        exec(db, "PRAGMA journal_mode=WAL");
        {
            PlumoTrackingEventTable table("events");
            table.createTableInDatabase(db);
            state.ResumeTiming();
            for (int i = 0; i < n; ++i) {
                exec(db, "begin exclusive transaction");
                table.putValue(sampleEvent(i), db);
                exec(db, "commit transaction");
            }
            for (;;) {
                exec(db, "begin exclusive transaction");
                auto rows = readAllRows(db, table.tableName());
                exec(db, "commit transaction");
                if (rows.empty())
                    break;
                rows.resize(std::min<size_t>(50, rows.size()));
                exec(db, "begin exclusive transaction");
                exec(db, table.removeStatementFor(rows).c_str());
                exec(db, "commit transaction");
            }
            state.PauseTiming();
        }
        sqlite3_close(db);
        pf::removeAll(home);
        state.ResumeTiming();
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

// Wall-clock time and rates: the work waits on the disk's syncs, which CPU time does not see.
BENCHMARK(BM_PlumoStoreWriteReadBatches)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSqliteSameStatements)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
