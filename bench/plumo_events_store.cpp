// Tracking events through the SDK's store (one unit of work per event, as the helper stores them,
// then batches of 50 read and deleted, WAL mode) beside plain sqlite3 inserts of the same rows in
// one transaction. Reports events per second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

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

void BM_PlainSqliteInsertsInOneTransaction(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = freshHome();
        pf::createDirectories(home);
        sqlite3* db = nullptr;
        sqlite3_open((home + "/plain.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        {
            PlumoTrackingEventTable table("events");
            table.createTableInDatabase(db);
            state.ResumeTiming();
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = 0; i < n; ++i)
                table.putValue(sampleEvent(i), db);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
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

BENCHMARK(BM_PlumoStoreWriteReadBatches)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqliteInsertsInOneTransaction)->Arg(500)->Unit(benchmark::kMillisecond);
