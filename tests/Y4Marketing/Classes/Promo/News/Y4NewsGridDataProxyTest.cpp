/*
 * Drives the grid data proxy by posting grid JSON on the notification centre and checks what it
 * publishes in return. The proxy weighs the grid's "gts" time against the one kept in the user
 * defaults, then answers with an "onDataLoad" notification, which the fixture collects in loads,
 * and with events that queued() hands over. The user defaults outlive a proxy, so a restart is
 * played by ending one proxy and making another over the same store.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <utility>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "PromoEventsTestEnv.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4GridDataEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"

namespace {

using nlohmann::json;

class Y4NewsGridDataProxyTest : public corvo::test::PromoEventsTestEnv {
protected:
    void SetUp() override {
        PromoEventsTestEnv::SetUp();
        // The shared grid publishes its own (empty) groups when it is made: make it first.
        Y4AppsGrid::sharedAppsGrid();
        activate({"promo-unity", "promo-main", "promo-data"});
        pf::Sandbox::setBundleVersion("2.0");
        // any_cast throws std::bad_any_cast if the payload is published as another type. The
        // lambda holds the fixture's this, so TearDown has to remove the observer before the
        // fixture goes away.
        pf::NotificationCenter::defaultCenter().addObserver(
            this, "onDataLoad", nullptr,
            [this](const pf::Notification& n) { loads.push_back(std::any_cast<Y4NewsGridDataLoad>(n.payload)); });
    }
    void TearDown() override {
        pf::NotificationCenter::defaultCenter().removeObserver(this);
        PromoEventsTestEnv::TearDown();
    }
    // Starts with an emptied event queue, so a later queued() returns just what the test itself
    // caused.
    std::unique_ptr<Y4NewsGridDataProxy> makeProxy() {
        auto proxy = std::make_unique<Y4NewsGridDataProxy>(std::make_shared<Y4GridDataEventReporter>());
        queued(); // "app-main" and any update event are looked at by the tests that care
        return proxy;
    }
    // Callers read loads right after this call without running the run loop, so the path from post
    // to "onDataLoad" has to be synchronous.
    static void announce(const json& grid) {
        pf::NotificationCenter::defaultCenter().post("Y4GridJsonUpdate", nullptr,
                                                     json{{"jsonDict", grid}, {"isCached", false}});
    }

    std::vector<Y4NewsGridDataLoad> loads;
};

TEST_F(Y4NewsGridDataProxyTest, GridTimesDecideFreshness) {
    auto proxy = makeProxy();
    EXPECT_FALSE(proxy->isAppUpdate()) << "a first run is no update";
    struct Step {
        json grid;
        std::vector<std::string> events;
        bool announced, fresh;
        std::int64_t olderP3 = 0;
    };
    // The steps build on each other, since an announced grid replaces the time compared against.
    // 5000 again is not fresh even with changed content; 3000 is reported as older yet still
    // announced and kept. That is why 4000 then counts as fresh: it is measured against 3000, not
    // 5000.
    const Step steps[] = {
        {{{"gts", 5000}}, {"data-ok"}, true, true},
        {{{"gts", 5000}, {"x", 1}}, {"data-ok"}, true, false},
        {{{"gts", 3000}}, {"data-older", "data-ok"}, true, false, 5000},
        {{{"gts", 4000}}, {"data-ok"}, true, true},
        {{{"gts", 0}}, {"data-ts-missing"}, false, false},
        {{{"gts", "x"}}, {"data-ts-missing"}, false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.grid.dump());
        loads.clear();
        announce(s.grid);
        const auto events = queued();
        std::vector<std::string> names;
        for (const auto& e : events)
            names.push_back(e["eid"]);
        EXPECT_EQ(names, s.events);
        if (s.olderP3) {
            EXPECT_EQ(events[0]["p3"], s.olderP3);
        }
        ASSERT_EQ(loads.size(), s.announced ? 1u : 0u);
        // A grid without a usable time is not announced, and the proxy also lets go of the one it
        // held, here the 4000 grid.
        if (!s.announced) {
            EXPECT_FALSE(proxy->data());
            continue;
        }
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back()["p3"], s.fresh ? 1 : 0);
        EXPECT_EQ(loads[0].isFreshData, s.fresh);
        EXPECT_EQ(*loads[0].jsonNode, s.grid);
        EXPECT_NEAR(loads[0].dataTime.timeIntervalSince1970(), s.grid["gts"].get<double>() / 1000, 1e-6);
        EXPECT_EQ(proxy->isFreshData(), s.fresh);
        EXPECT_EQ(*proxy->data(), s.grid);
    }
    proxy->onGridLoad(nullptr);
    EXPECT_TRUE(queued().empty());
}

// A grid time past what the store's dates hold (year 9999) is kept as the last one they do: the store
// still reads, and the same grid again is not fresh. A news time past milliseconds' range is their end.
TEST_F(Y4NewsGridDataProxyTest, AGridTimePastTheStoresDatesIsKeptAsItsLast) {
    auto proxy = makeProxy();
    // 253402300800 seconds is 10000-01-01T00:00:00Z, one second past the date expected in the
    // store below.
    const json grid = {{"gts", 253402300800000LL}};
    announce(grid);
    ASSERT_TRUE(pf::UserDefaults::standard().synchronize());
    const auto stored = pf::PropertyList::readFile(pf::UserDefaults::standard().filePath());
    ASSERT_TRUE(stored);
    EXPECT_NE(pf::PropertyList::toXml(*stored).find("<date>9999-12-31T23:59:59Z</date>"), std::string::npos);
    pf::UserDefaults::standard().reload();
    EXPECT_FALSE(pf::UserDefaults::standard().recoveredFromDamage());
    loads.clear();
    // The repeat has to be capped before it is compared. Its raw time would be later than the kept
    // one, and the grid would be fresh on every announcement.
    announce(grid);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_FALSE(loads[0].isFreshData);

    // Turned into milliseconds this would overflow a 64-bit integer, so the result is pinned to
    // the end on the matching side.
    Y4NewsGridDataProxy::updateNewsTimestamp(pf::Date{1e300});
    EXPECT_EQ(Y4News::getCustomNewsTs(), std::numeric_limits<std::int64_t>::max());
    Y4NewsGridDataProxy::updateNewsTimestamp(pf::Date{-1e300});
    EXPECT_EQ(Y4News::getCustomNewsTs(), std::numeric_limits<std::int64_t>::min());
}

// The store keeps the grid's time in whole seconds, and grid times are compared as it keeps them: at the
// next start the cached grid announced again is not fresh, nor is one later within the same second; a grid
// of a later second is. A time an earlier version kept with its milliseconds compares the same way.
TEST_F(Y4NewsGridDataProxyTest, TheCachedGridIsNotFreshAtTheNextStart) {
    const json grid = {{"gts", 1765000000123LL}};
    for (const bool writtenBefore : {false, true}) {
        SCOPED_TRACE(writtenBefore ? "kept with milliseconds" : "kept in whole seconds");
        // The first pass leaves second 1765000001 in the store. Without removing it, the second
        // pass would find its opening grid older and not fresh.
        pf::UserDefaults::standard().removeObjectForKey(Y4NewsGridDataProxy::kLastTimeKey);
        {
            auto firstRun = makeProxy();
            loads.clear();
            announce(grid);
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_TRUE(loads[0].isFreshData);
            EXPECT_EQ(loads[0].dataTime, pf::Date::fromUnix(1765000000.123)) << "the grid's own time";
        }
        ASSERT_TRUE(pf::UserDefaults::standard().synchronize());
        if (writtenBefore) {
            const std::string path = pf::UserDefaults::standard().filePath();
            std::string text = pf::readFileText(path).value_or("");
            const auto at = text.find("2025-12-06T05:46:40Z");
            ASSERT_NE(at, std::string::npos) << text;
            text.replace(at, 20, "2025-12-06T05:46:40.123Z");
            ASSERT_TRUE(pf::writeFileAtomically(path, text));
        }
        // Reads the file again, so that the new proxy compares with the edited text and not with
        // the value in memory.
        pf::UserDefaults::standard().reload();
        auto proxy = makeProxy();
        // Fractions are dropped, not rounded: 1765000000999 stays in second 1765000000, where
        // rounding would give 1765000001 and a fresh grid.
        for (const auto& [gts, fresh] :
             {std::pair{1765000000123LL, false}, std::pair{1765000000999LL, false}, std::pair{1765000001000LL, true}}) {
            loads.clear();
            announce({{"gts", gts}});
            ASSERT_EQ(loads.size(), 1u) << gts;
            EXPECT_EQ(loads[0].isFreshData, fresh) << gts;
            EXPECT_EQ(queued().size(), 1u) << gts << ": data-ok alone, nothing older";
        }
    }
}

TEST_F(Y4NewsGridDataProxyTest, AppUpdateMakesTheNextGridFresh) {
    {
        auto firstRun = makeProxy();
        announce({{"gts", 7000}});
    }
    pf::Sandbox::setBundleVersion("2.1");
    // Constructed directly because makeProxy would throw away the "app-update" event looked for
    // below.
    auto proxy = std::make_unique<Y4NewsGridDataProxy>(std::make_shared<Y4GridDataEventReporter>());
    EXPECT_TRUE(proxy->isAppUpdate());
    const auto events = queued();
    bool sawUpdate = false;
    for (const auto& e : events)
        if (e["eid"] == "app-update") {
            sawUpdate = true;
            EXPECT_EQ(e["p2"], "2.1");
        }
    EXPECT_TRUE(sawUpdate);
    loads.clear();
    // 7000 is already the kept time, so by time alone this grid would not be fresh; the update
    // overrides the comparison.
    announce({{"gts", 7000}});
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].isFreshData);
    EXPECT_FALSE(Y4NewsGridDataProxy(nullptr).isAppUpdate()) << "same version on the next start";

    // 12.3456 seconds is 12345.6 milliseconds, and the fraction is cut off, not rounded up to
    // 12346.
    Y4NewsGridDataProxy::updateNewsTimestamp(pf::Date::fromUnix(12.3456));
    EXPECT_EQ(Y4News::getCustomNewsTs(), 12345);
}

} // namespace
