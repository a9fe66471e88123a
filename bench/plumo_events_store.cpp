// Draining a backlog of tracking events through the SDK's store beside plain sqlite3 running the same
// statements in the same journal mode (WAL, sqlite's default synchronous setting on both): until the
// table is empty, one exclusive transaction that reads the next 50 rows and one that deletes them by
// their sequence numbers and asks whether rows remain, as a send round does. The backlog is written
// and the file opened outside the timing on both sides; the files live in /dev/shm where there is
// one, so the disk's syncs do not drown the work. The difference is the SDK's own work around the
// statements (its locking, its unit-of-work calls, the events it builds from the rows). Reports
// events per wall-clock second: a drain that grows linearly keeps the same rate at every size.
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

constexpr std::size_t kRound = 50;

std::string freshHome() {
    const std::filesystem::path shm("/dev/shm");
    const auto base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    const auto dir = base / ("plumo-bench-" + std::to_string(std::rand()));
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

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The backlog in one transaction: its writing is not what is measured.
void fill(sqlite3* db, const PlumoTrackingEventTable& table, int n) {
    exec(db, "begin exclusive transaction");
    for (int i = 0; i < n; ++i)
        table.putValue(sampleEvent(i), db);
    exec(db, "commit transaction");
}

void BM_PlumoStoreDrain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = freshHome();
        {
            PlumoPublisherDatabase db("bench-key");
            std::optional<pf::Error> error;
            db.executeInTransaction([](sqlite3*, std::optional<pf::Error>&) -> std::any { return {}; }, error);
            fill(db.database(), db.eventTable(), n);
            state.ResumeTiming();
            for (bool more = true; more;) {
                auto events = std::any_cast<std::optional<std::vector<PlumoTrackingEvent>>>(db.executeInTransaction(
                    [&](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
                        return db.eventTable().getValuesFromDatabase(c, kRound, e);
                    },
                    error));
                if (!events)
                    break;
                more = std::any_cast<bool>(db.executeInTransaction(
                    [&](sqlite3* c, std::optional<pf::Error>& e) -> std::any {
                        db.eventTable().removeEventsFromDatabase(c, *events);
                        return db.eventTable().hasValuesInDatabase(c, e);
                    },
                    error));
            }
            state.PauseTiming();
        }
        pf::removeAll(home);
        state.ResumeTiming();
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

// The next rows, every column read; only the sequence numbers are kept.
std::vector<PlumoTrackingEvent> readRound(sqlite3* db, const std::string& select) {
    // Room for the round at once, as the SDK's reader makes it.
    std::vector<PlumoTrackingEvent> rows;
    rows.reserve(kRound);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, select.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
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

bool anyLeft(sqlite3* db, const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT EXISTS (SELECT 1 FROM " + table + ")").c_str(), -1, &stmt, nullptr);
    const bool left = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    return left;
}

void BM_PlainSqliteDrain(benchmark::State& state) {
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
            fill(db, table, n);
            const std::string select = table.selectStatementFor(kRound);
            state.ResumeTiming();
            for (bool more = true; more;) {
                exec(db, "begin exclusive transaction");
                auto rows = readRound(db, select);
                exec(db, "commit transaction");
                if (rows.empty())
                    break;
                exec(db, "begin exclusive transaction");
                exec(db, table.removeStatementFor(rows).c_str());
                more = anyLeft(db, table.tableName());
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

// Wall-clock time and rates, the two sides one after the other at each size.
BENCHMARK(BM_PlumoStoreDrain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSqliteDrain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
