// A 50 KB server configuration document. Like with like: the grid's own reader against the general
// JSON reader on the same text, both only reading it into a document. Beside them, for what a whole
// update costs and with no counterpart: the grid client's update from the text, which also builds its
// properties, groups and items, posts its notice and writes its caches. Wall-clock times: the cache
// writes wait on the disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridJsonReader.h"

namespace {

// A grid of the usual members with enough apps in its groups to reach the size asked for.
std::string makeDocument(std::size_t targetBytes) {
    nlohmann::json doc = {
        {"gts", "gts-1"},
        {"activeEventGroups", {"session", "ads", "promo-news"}},
        {"e", {{"eU", "http://events.example/rest/data/1/events"}}},
        {"videoGalleryMaxAge", "5000000000"},
        {"cmads", "false"},
        {"rateAppUrl", "http://rate.example/corvo"},
        {"reportingId", "rep-42"},
        {"ad", {{"adProvidersRefreshInMinutes", "0"}, {"iLTS", "10"}}},
        {"adLoadTimeout", "30"},
        {"adProviderPriority", {"HouseAds", "NetA", "NetB"}},
        {"fullPageAdProviders", {"NetC", "NetA"}},
        {"grid",
         {{"fullScreenNewsHtmlUrl", "http://grid.example/full.html"}, {"buttons", {"http://cdn.example/b120.png"}}}},
        {"nUB", {{"id", "p3"}, {"t", "Privacy"}, {"u", "http://privacy.example/3"}}},
        {"giftUrl", "http://apps.example/gift?id=%@"},
        {"sharingPromoText",
         {{{"name", "mail"}, {"list", {{{"id", "subject"}, {"text", "Look"}}, {{"id", "body"}, {"text", "Corvo"}}}}}}},
        {"news", {{"id", "n-1"}}},
    };
    nlohmann::json groups = nlohmann::json::array();
    for (int g = 0; doc.dump().size() + groups.dump().size() < targetBytes; ++g) {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < 12; ++i) {
            const std::string id = "y4app" + std::to_string(g) + "x" + std::to_string(i);
            items.push_back({{"friendId", id},
                             {"position", std::to_string(i)},
                             {"title", "App " + id},
                             {"description", "A longer description of " + id},
                             {"storeUrl", "http://apps.example/app/" + id + "/id" + std::to_string(100000 + i)},
                             {"iconUrl", "http://cdn.example/icons/" + id + "72.png"},
                             {"price", i % 3 ? "0" : "1.99"},
                             {"appClassId", "class" + std::to_string(i / 2)}});
        }
        groups.push_back(
            {{"id", "g" + std::to_string(g)}, {"title", "Group"}, {"color", "#ffffff"}, {"appGroupItems", items}});
    }
    doc["appGroups"] = groups;
    return doc.dump();
}

// The sandbox folder the grid writes its caches to is the process's own and goes with it.
struct Setup {
    Setup() {
        char tmpl[] = "/tmp/corvo-grid-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir = tmpl;
        pf::Sandbox::setHome(dir);
        pf::Sandbox::setBundlePath(dir);
        pf::RunLoop::resetMainForTests();
        pf::Log::setSink([](pf::LogLevel, const std::string&) {});
        grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(grid);
        text = makeDocument(50 * 1024);
    }
    ~Setup() {
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        grid.reset();
        pf::removeAll(dir);
    }
    std::string dir;
    std::shared_ptr<Y4AppsGrid> grid;
    std::string text;
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_GridParse50KB(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.grid->updateAppsGridWithJSONStrIsCachedData(s.text, true);
        benchmark::DoNotOptimize(s.grid->allGridItems());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
    state.counters["bytes"] = static_cast<double>(s.text.size());
    state.counters["items"] = static_cast<double>(s.grid->allGridItems()->size());
}
BENCHMARK(BM_GridParse50KB)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same document parsed into a client that holds none yet (the start-up parse of the cached grid):
// nothing of an earlier grid is released.
void BM_GridFirstParse50KB(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(grid);
        state.ResumeTiming();
        grid->updateAppsGridWithJSONStrIsCachedData(s.text, true);
        state.PauseTiming();
        Y4AppsGrid::setSharedAppsGrid(s.grid);
        grid.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_GridFirstParse50KB)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The grid's own reader alone: the same work as the general reader below.
void BM_GridReadOnly50KB(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        auto doc = y4grid::readGridDocument(s.text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_GridReadOnly50KB)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The general JSON reader alone on the same text: the yardstick for the grid's own reader.
void BM_JsonReadOnly50KB(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(s.text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_JsonReadOnly50KB)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
