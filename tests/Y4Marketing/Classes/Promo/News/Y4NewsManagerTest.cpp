/*
 * Runs the automatic and the manual news managers on grids posted as notifications, with creative
 * images served locally. A proxy picks up the posted grid and hands the nC part to automatic news
 * and the gC part to manual news; a manager builds a context, prepares its images through the
 * shared pool and announces the outcome, which the fixture records as short strings. Restarts are
 * imitated by dropping manager and proxy and creating new ones over the same stored defaults. The
 * gts value decides whether a grid is fresh, and fresh data resets what was remembered about the
 * old one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "PromoEventsTestEnv.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsContext.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4GridDataEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsContext.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"
#include "support/LocalHttpServer.h"

namespace {

using nlohmann::json;

class Y4NewsManagerTest : public corvo::test::PromoEventsTestEnv {
protected:
    void SetUp() override {
        PromoEventsTestEnv::SetUp();
        Y4AppsGrid::sharedAppsGrid();
        activate({"promo-main", "promo-data", "promo-parse"});
        // A manager with nothing stored takes 1 as the session of the last show. Counting the
        // current session as 3 keeps the two apart, so new news isn't held back as shown in this
        // session.
        pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 3);
        m_server.server().Get(R"(/img/(\w+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("png", "image/png");
        });
        // Images that arrive only once the gate opens.
        m_server.server().Get(R"(/held/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
            // The request stays blocked here until the gate opens, which keeps a preparation
            // unfinished for as long as a test needs it.
            m_server.gate().wait();
            res.set_content("png", "image/png");
        });
        m_server.start();
        // The pool belongs to the fixture and not to a manager, so it outlives the restarts made
        // within a test.
        m_pool = std::make_shared<Y4PromoCreativeImageHandlerPool>();
        m_pool->setCachePool(std::make_shared<Y4PromoCreativeImageCachePool>());
        auto& center = pf::NotificationCenter::defaultCenter();
        center.addObserver(this, "NEWS_READY", nullptr, [this](const pf::Notification& n) {
            signals.push_back(std::string("ready:") + (n.userInfo()["readyKey"].get<bool>() ? "YES" : "NO"));
        });
        // Signals from the different notifications share one list, so their relative order can be
        // checked as well as their presence.
        center.addObserver(this, "NEWS_PENDING", nullptr, [this](const pf::Notification& n) {
            signals.push_back(std::string("pending:") + (n.userInfo()["pendingKey"].get<bool>() ? "YES" : "NO"));
        });
        // A notification without an object means that there is no button to show; it is recorded
        // apart from a button that is ready.
        center.addObserver(this, "manualNewsButtonReady", nullptr, [this](const pf::Notification& n) {
            signals.push_back(n.object ? "button" : "button:none");
        });
    }
    void TearDown() override {
        // The gate has to open before the server stops, or a handler still waiting in /held would
        // have nothing left to release it.
        m_server.gate().open();
        m_server.stop();
        // The observers capture this, so they must be gone before the fixture is destroyed.
        pf::NotificationCenter::defaultCenter().removeObserver(this);
        PromoEventsTestEnv::TearDown();
    }

    // The app id is written only when given. A creative that has one is dropped as soon as that
    // app's URL scheme is registered, which is how the tests leave a grid without valid creatives.
    json creative(const std::string& id, const std::string& app = "") {
        json c = {{"id", id},
                  {"ts", 1000},
                  {"bIU", m_server.url("/img/" + id)},
                  {"cU", "http://c"},
                  {"btIU", m_server.url("/img/btn" + id)}};
        if (!app.empty())
            c["aAId"] = app;
        return c;
    }
    // A null part is left out of the grid altogether instead of being sent as null. gts is the
    // grid's timestamp: repeating it means the same data, a higher one means fresh data.
    json grid(std::int64_t gts, const json& nC, const json& gC = nullptr) {
        json pc = json::object();
        if (!nC.is_null())
            pc["nC"] = nC;
        if (!gC.is_null())
            pc["gC"] = gC;
        return {{"gts", gts}, {"pc", pc}};
    }
    std::shared_ptr<Y4NewsGridDataProxy> proxy() {
        return std::make_shared<Y4NewsGridDataProxy>(std::make_shared<Y4GridDataEventReporter>());
    }
    // Posting delivers the grid before it returns: several tests read the current context on the
    // next line without running the loop.
    static void announce(const json& g) {
        pf::NotificationCenter::defaultCenter().post("Y4GridJsonUpdate", nullptr, json{{"jsonDict", g}});
    }
    // Looks through the whole list and removes nothing, so a signal left from an earlier step
    // satisfies it at once. Clear the list before waiting for the same signal again.
    bool waitFor(const std::string& signal) {
        return pf::RunLoop::main().runUntil(
            [&] { return std::find(signals.begin(), signals.end(), signal) != signals.end(); });
    }

    corvo::test::LocalHttpServer m_server;
    std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_pool;
    std::vector<std::string> signals;
};

TEST_F(Y4NewsManagerTest, AutomaticNewsIsShownOncePerDataAndSession) {
    auto dataProxy = proxy();
    auto manager = Y4AutoNewsManager::create(dataProxy, std::make_shared<Y4AutoNewsEventReporter>(), m_pool);
    // Creating the manager already announces pending news, before a grid has arrived.
    EXPECT_EQ(signals, std::vector<std::string>{"pending:YES"});
    const json nC = {{"cs", {creative("a1"), creative("a2")}}, {"pS", "first"}};
    announce(grid(5000, nC));
    ASSERT_TRUE(waitFor("ready:YES"));
    EXPECT_FALSE(manager->isNewsPending());
    const auto context = manager->currentNewsContext();
    EXPECT_TRUE(manager->validateNewsContext(nullptr));
    queued();

    // The same grid again leaves everything in place.
    signals.clear();
    announce(grid(5000, nC));
    // The condition is never true, so this simply runs the loop for 0.05 s, giving an unwanted
    // signal or a replaced context time to appear.
    pf::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(manager->currentNewsContext(), context);
    EXPECT_TRUE(manager->isNewsReady());
    EXPECT_TRUE(signals.empty());

    // Shown in session 3; a restart with the same grid drops it as already shown.
    EXPECT_TRUE(manager->setNewsShownWithShown(context, true));
    // The stored time moves forward only: 1 is accepted over nothing, and 0.5 is then refused
    // because it is earlier.
    EXPECT_TRUE(manager->setLastNewsShownTimeDefaults(pf::Date::fromUnix(1)));
    EXPECT_FALSE(manager->setLastNewsShownTimeDefaults(pf::Date::fromUnix(0.5)));
    // Both go before new ones are made; an old proxy left alive would also receive the grids
    // posted below.
    manager.reset();
    dataProxy.reset();
    auto restartedProxy = proxy();
    auto restarted = Y4AutoNewsManager::create(restartedProxy, std::make_shared<Y4AutoNewsEventReporter>(), m_pool);
    // The session number 3 comes from the stored defaults, since this manager hasn't shown
    // anything itself.
    EXPECT_EQ(restarted->lastNewsShownSessionId(), 3);
    announce(grid(5000, nC));
    EXPECT_FALSE(restarted->currentNewsContext());
    const auto events = eids();
    EXPECT_NE(std::find(events.begin(), events.end(), "already-shown"), events.end());

    // A later grid brings it back, but not in the session it was shown in.
    signals.clear();
    announce(grid(6000, nC));
    // The context gets prepared even though it may not be shown now, so the test waits for the
    // prepared context and not for a ready signal, which doesn't come.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return restarted->sessionNewsReadyContext() != nullptr; }));
    // Prepared but held back: the last show was in session 3 and the current session is still 3,
    // which the show-skip event reports as same-session.
    EXPECT_FALSE(restarted->isNewsReady());
    bool skipped = false;
    for (const auto& e : queued())
        skipped = skipped || (e["eid"] == "show-skip" && e["p2"] == "same-session");
    EXPECT_TRUE(skipped);
    // The fresh grid also removed the stored shown mark; otherwise the next restart would drop
    // this news as already shown.
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey(Y4AutoNewsManager::kShownKey));

    // With a rewarded push request, the news may be shown in this session.
    announce([&] {
        auto g = grid(7000, nC);
        g["rewardedPushRequest"] = true;
        return g;
    }());
    // The request sets the last shown session back to 1, which differs from the current 3, so the
    // same-session check no longer holds the news back.
    ASSERT_TRUE(waitFor("ready:YES"));
    std::weak_ptr<Y4NewsGridDataProxy> weakProxy = restartedProxy;
    std::weak_ptr<Y4AutoNewsManager> weakManager = restarted;
    // Once the test lets go, both objects must be freed. A callback or an observer holding a
    // strong reference to either would keep it alive and fail the two checks.
    restarted.reset();
    restartedProxy.reset();
    EXPECT_TRUE(weakManager.expired());
    EXPECT_TRUE(weakProxy.expired());
}

// The server may send the request as a number: 1 is a request, 0 and a text are none.
TEST_F(Y4NewsManagerTest, ARewardedPushRequestReadsANumberAsABoolean) {
    auto dataProxy = proxy();
    auto manager = Y4AutoNewsManager::create(dataProxy, std::make_shared<Y4AutoNewsEventReporter>(), m_pool);
    const json nC = {{"cs", {creative("r1")}}};
    for (const auto& [request, session] : {std::pair{json(1), 1}, std::pair{json(0), 3}, std::pair{json("true"), 3}}) {
        // Set back to 3 for each case, so that a 1 left by the request before it can't pass for
        // the result of this one.
        manager->setNewsLastShownSessionId(3);
        auto g = grid(8000, nC);
        g["rewardedPushRequest"] = request;
        // The grid goes straight to the manager and not through a notification, so using the same
        // gts of 8000 three times doesn't matter here.
        manager->initNewsDataWithTimeAndFreshData(std::make_shared<const json>(g), pf::Date::now(), true);
        EXPECT_EQ(manager->lastNewsShownSessionId(), session) << request.dump();
    }
}

TEST_F(Y4NewsManagerTest, ManualNewsRemembersOpensAndImpressionsUntilFreshData) {
    auto dataProxy = proxy();
    auto manager = Y4ManualNewsManager::create(dataProxy, std::make_shared<Y4ManualNewsEventReporter>(), m_pool);
    const json gC = {{"cs", {creative("m1"), creative("m2")}}};
    announce(grid(5000, nullptr, gC));
    ASSERT_TRUE(waitFor("ready:YES"));
    // Each of the two creatives has a button of its own, and each button is announced when its
    // image is in, apart from the ready signal of the news.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return std::count(signals.begin(), signals.end(), "button") == 2; }));
    auto context = std::dynamic_pointer_cast<Y4ManualNewsContext>(manager->currentNewsContext());
    ASSERT_TRUE(context);
    // The setters answer whether the value changed: the first 1 is a change, the second isn't. A
    // negative count is refused with an exception instead of being stored.
    EXPECT_TRUE(manager->setContextOpenCount(context, 1));
    EXPECT_FALSE(manager->setContextOpenCount(context, 1));
    EXPECT_TRUE(manager->setContextLastNextShownCreativePosition(context, 2));
    EXPECT_THROW(manager->setContextOpenCount(context, -1), std::invalid_argument);
    const auto& button = *context->buttonsPreparer()->buttonHandlers()[0];
    // An impression counts once for a button, so the second call for the same one returns false.
    EXPECT_TRUE(manager->setButtonImpression(button));
    EXPECT_FALSE(manager->setButtonImpression(button));

    // A restart with the same grid keeps all three.
    manager.reset();
    dataProxy.reset();
    // The test keeps no reference to this proxy, so the grids posted below arrive only because the
    // manager holds on to it.
    auto again = Y4ManualNewsManager::create(proxy(), std::make_shared<Y4ManualNewsEventReporter>(), m_pool);
    announce(grid(5000, nullptr, gC));
    context = std::dynamic_pointer_cast<Y4ManualNewsContext>(again->currentNewsContext());
    ASSERT_TRUE(context);
    EXPECT_EQ(context->openCount(), 1);
    EXPECT_EQ(context->lastNextShownCreativePosition(), 2);
    // False here means that the impression was found again after the restart, although this button
    // handler is a new object.
    EXPECT_FALSE(again->setButtonImpression(*context->buttonsPreparer()->buttonHandlers()[0]));

    // Fresh data resets them.
    announce(grid(6000, nullptr, gC));
    // The context has to be fetched again: fresh data replaces the object, and the old pointer
    // would still show the old counts.
    context = std::dynamic_pointer_cast<Y4ManualNewsContext>(again->currentNewsContext());
    EXPECT_EQ(context->openCount(), 0);
    EXPECT_EQ(context->lastNextShownCreativePosition(), 0);
    EXPECT_TRUE(again->buttonImpressions().empty());

    // Every creative advertises an installed app: no news, and the grid button shows none.
    pf::Application::shared().registerURLScheme("gamea");
    signals.clear();
    queued();
    announce(grid(7000, nullptr, {{"cs", {creative("m1", "gamea"), creative("m2", "gamea")}}}));
    EXPECT_FALSE(again->currentNewsContext());
    // Late completions of the replaced contexts announce nothing once no news is current.
    pf::RunLoop::main().runUntil([] { return false; }, 0.1);
    // Checked first because the comparison steps back two places from the end. Only the last two
    // signals are compared, as buttons of the replaced contexts may have been announced before
    // them.
    ASSERT_GE(signals.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(signals.end() - 2, signals.end()),
              (std::vector<std::string>{"ready:NO", "button:none"}));
    const auto events = eids();
    EXPECT_NE(std::find(events.begin(), events.end(), "no-valid-creatives"), events.end());
}

// A preparation still waiting for its images keeps its done callback; the news must not hang on to itself there.
TEST_F(Y4NewsManagerTest, NewsStillPreparingGoesWithItsManager) {
    // Replaces both image URLs with gated ones, so neither kind of news can finish preparing.
    auto held = [&](const std::string& id) {
        auto c = creative(id);
        c["bIU"] = m_server.url("/held/" + id);
        c["btIU"] = m_server.url("/held/btn" + id);
        return c;
    };
    auto dataProxy = proxy();
    auto automatic = Y4AutoNewsManager::create(dataProxy, std::make_shared<Y4AutoNewsEventReporter>(), m_pool);
    auto manual = Y4ManualNewsManager::create(dataProxy, std::make_shared<Y4ManualNewsEventReporter>(), m_pool);
    announce(grid(5000, {{"cs", {held("a1")}}}, {{"cs", {held("m1")}}}));
    // Weak pointers watch the contexts without keeping them alive; a strong copy here would defeat
    // the test.
    std::weak_ptr<Y4NewsContext> automaticNews = automatic->currentNewsContext();
    std::weak_ptr<Y4NewsContext> manualNews = manual->currentNewsContext();
    ASSERT_FALSE(automaticNews.expired());
    ASSERT_FALSE(manualNews.expired());
    // The automatic news and the grid button wait for their images.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_server.gate().waiting() >= 2; }));
    // The gate is still closed at this point, so the contexts have to go without their images ever
    // arriving.
    automatic.reset();
    manual.reset();
    dataProxy.reset();
    // One turn of the loop lets blocks already queued on the main queue run and release what they
    // hold.
    pf::RunLoop::main().runOnce();
    EXPECT_TRUE(automaticNews.expired());
    EXPECT_TRUE(manualNews.expired());
}

// The stored session number is narrowed to 32 bits before 0 is taken for none: a number past that range
// is its nearest end, never 0.
TEST_F(Y4NewsManagerTest, AStoredSessionPastItsRangeIsItsNearestEnd) {
    // 4294967296 is 2 to the power of 32. Cutting off its upper half would leave 0, which counts
    // as none and would read as session 1; held to the range it becomes 2147483647. The negative
    // value goes to the lowest number in the same way.
    const std::pair<std::int64_t, std::int32_t> cases[] = {{0, 1},
                                                           {5, 5},
                                                           {4294967296LL, std::numeric_limits<std::int32_t>::max()},
                                                           {-4294967296LL, std::numeric_limits<std::int32_t>::min()}};
    for (const auto& [stored, expected] : cases) {
        pf::UserDefaults::standard().setInteger(Y4AutoNewsManager::kLastShownSessionIdKey, stored);
        auto manager = Y4AutoNewsManager::create(proxy(), std::make_shared<Y4AutoNewsEventReporter>(), m_pool);
        EXPECT_EQ(manager->lastNewsShownSessionId(), expected) << stored;
    }
}

TEST_F(Y4NewsManagerTest, AppUpdateDeletesTheImageCache) {
    { auto first = proxy(); }
    // The short-lived proxy above ran under the old version, which gives the next one an earlier
    // version to compare with.
    const auto folder = pf::Sandbox::cachesPath() + "/promocreatives";
    std::filesystem::create_directories(folder);
    pf::UserDefaults::standard().setInteger(Y4AutoNewsManager::kLastShownSessionIdKey, 3);
    // The version must change before the second proxy is created, since that is where the update
    // is noticed.
    pf::Sandbox::setBundleVersion(pf::Sandbox::bundleVersion() + ".1");
    auto updated = proxy();
    ASSERT_TRUE(updated->isAppUpdate());
    auto manager = Y4AutoNewsManager::create(updated, std::make_shared<Y4AutoNewsEventReporter>(), m_pool);
    // Creating the manager is enough to delete the folder; no grid has been posted yet.
    EXPECT_FALSE(std::filesystem::exists(folder));
    // The stored 3 is gone after the update, and the manager is back at the value it uses when
    // nothing is stored.
    EXPECT_EQ(manager->lastNewsShownSessionId(), 1);
    std::weak_ptr<Y4NewsGridDataProxy> weakProxy = updated;
    std::weak_ptr<Y4AutoNewsManager> weakManager = manager;
    manager.reset();
    updated.reset();
    EXPECT_TRUE(weakManager.expired());
    EXPECT_TRUE(weakProxy.expired());
}

} // namespace
