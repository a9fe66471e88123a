/*
 * Runs the default game wall manager with the shared publisher against a loopback backend and
 * checks what the host hears: availability, visibility, rewards and the question before closing.
 * The fixture points the SDK at the backend and installs a recording host; start() then runs an
 * SDK start from a JSON configuration. After that, tests act through the offers model, the
 * publisher or the presented screen, and read the host's records, the database or the tracked
 * events. Wall and publisher are both singletons, so a simulated app restart resets the two before
 * it fetches the wall again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseTestSupport.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/gamewall/PlumoDefaultGameWall.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallV2.h"
#include "PlumoSdk/Common/notifications/PlumoPublisherNotifications.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"
#include "PlumoSdk/support/PublisherFixture.h"

namespace {

using namespace plumo::test;

// start() scripts a 200 with the configuration under this path, the failed start a 500.
constexpr const char* kDefaultGameWallConfigPath = "/rest/publisher/v2/devices/";

// Keeps callbacks in the order they arrive, so tests can compare whole sequences such as visible,
// willClose, hidden. Rewards go to their own list and therefore cannot end the wait in start(),
// which looks for a non-empty heard.
struct DefaultGameWallHost : PlumoGameWallManager {
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<PlumoReward>> rewards;
    // The answer given to the close question; false makes the host refuse.
    bool allowClose = true;
    void onGiveReward(const std::shared_ptr<PlumoReward>& r) override { rewards.push_back(r); }
    void onAvailableChange(bool a) override { heard.push_back(a ? "available" : "unavailable"); }
    void onVisibleChange(bool v) override { heard.push_back(v ? "visible" : "hidden"); }
    bool onGameWallWillClose() override {
        heard.push_back("willClose");
        return allowClose;
    }
};

class PlumoDefaultGameWallTest : public PlumoGameWallTestEnv {
protected:
    // The backend address and the advertising id have to be in place before a test calls
    // startPlumo: the start asks the backend for its configuration, and without an id it is
    // cancelled. The wall is reset first so that no state of an earlier test's manager is carried
    // over.
    void SetUp() override {
        PlumoGameWallTestEnv::SetUp();
        PlumoDefaultGameWall::resetSharedInstanceForTests();
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", true);
        pf::Application::shared().registerURLScheme("plumoalpha");
        pf::Application::shared().registerURLScheme("plumodelta");
        wall = PlumoDefaultGameWall::sharedInstance();
        wall->setManager(host);
    }
    void TearDown() override {
        // Fixture members are destroyed only after TearDown, so without this the fixture would
        // hold the window beyond the teardown of the environment.
        window.reset();
        PlumoDefaultGameWall::resetSharedInstanceForTests();
        PlumoGameWallTestEnv::TearDown();
    }
    static PlumoDefaultPublisher& publisher() { return PlumoDefaultPublisher::sharedInstance(); }
    static std::shared_ptr<PlumoReward> reward() { return std::make_shared<PlumoReward>(10, "plumobeta", 7); }
    static std::shared_ptr<PlumoAppOffersModel> model() { return publisher().appOffersModel(); }
    // Starts the SDK and waits until the start has told the host.
    void start(nlohmann::json config) {
        // The offers' icons come from the loopback peer too, never from outside.
        for (const char* list : {"advertisers", "installedAdvertisers"})
            for (auto& entry : config[list])
                entry["assets"]["sizeIconUrls"]["large"] =
                    backend.url("/icons/" + entry["applicationId"].get<std::string>() + ".png");
        // Scripted before startPlumo, so the answer is ready when the request arrives.
        backend.answer(kDefaultGameWallConfigPath, 200, config.dump());
        wall->startPlumo("key");
        runFor(1.5);
        // Both halves matter: a host that was told something is not enough while the publisher is
        // still disabled. heard has to be empty when start() is called, or the first half holds at
        // once; tests that start a second time clear it for this reason.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !host->heard.empty() && publisher().enabled(); }));
        runFor(0.5);
    }
    // Both lists stay present but empty, so the icon loop in start() has nothing to visit.
    static nlohmann::json withoutOffers() {
        auto config = publisherConfigJson();
        config["advertisers"] = nlohmann::json::array();
        config["installedAdvertisers"] = nlohmann::json::array();
        return config;
    }
    // Rebuilds the model from config and tells its delegates, as a refresh of the publisher does.
    static void rebuild(const nlohmann::json& json) {
        std::optional<pf::Error> error;
        // The inner call runs first and returns the event, which is then fired at the delegates.
        // The wall learns of changed offers this way without a new start or a request.
        const auto m = model();
        m->fireAppOffersModelEvent(
            m->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error), std::nullopt,
                                   false, false, nullptr));
    }
    // Searches the current list by ident and returns null if it is absent; a missing list counts
    // as empty. value_or returns by value, so the list lives as long as the loop that walks it.
    static std::shared_ptr<PlumoAppOffer> offer(const std::string& id) {
        for (const auto& o : model()->currentOrderedAppOffersWithState(0).value_or(PlumoAppOffersModel::Offers{}))
            if (o->ident == id)
                return o;
        return nullptr;
    }
    static std::vector<std::string> events() {
        const auto worker = publisher().worker();
        // The flag is atomic because the worker's executor sets it while the main loop polls it.
        // It is shared so that the queued operation still has a valid target if runUntil gives up
        // and this function returns first.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Tracking happens on the worker, so a marker is queued there and awaited before the
        // events are read; reading at once could miss events still waiting in the queue.
        worker->executor()->addOperation([done] { *done = true; });
        pf::RunLoop::main().runUntil([&] { return done->load(); });
        return eventTypes(*worker->trackingEventHelper());
    }
    std::shared_ptr<pf::ViewController> parent() {
        // Stored in the fixture because a local window would lose its owner when this function
        // returns, while the caller gets only the controller.
        window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
        auto vc = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(vc);
        window->makeKeyAndVisible();
        return vc;
    }

    LoopbackBackend backend;
    // Owned by the fixture. Tests pass an empty weak pointer to setManager to play a host that is
    // absent.
    std::shared_ptr<DefaultGameWallHost> host = std::make_shared<DefaultGameWallHost>();
    std::shared_ptr<PlumoDefaultGameWall> wall;
    std::shared_ptr<pf::Window> window;
};

// Showing hands the manager to the wall as a shared owner: a manager made other than through its
// factory (a plain object, a copy) could not be shown, so none can be made.
static_assert(!std::is_default_constructible_v<PlumoDefaultGameWall>);
static_assert(!std::is_copy_constructible_v<PlumoDefaultGameWall>);

TEST_F(PlumoDefaultGameWallTest, OneSharedManagerAndNothingAvailableBeforeTheStart) {
    EXPECT_EQ(PlumoDefaultGameWall::sharedInstance(), wall);
    // init() moves the shared slot to the new manager, but wall still points to the earlier one,
    // so the checks on availability and rewards below read that earlier manager.
    const auto other = PlumoDefaultGameWall::init();
    EXPECT_EQ(PlumoDefaultGameWall::sharedInstance(), other) << "every new manager becomes the shared one";
    EXPECT_FALSE(wall->isAvailable());
    EXPECT_FALSE(wall->isVisible());
    EXPECT_TRUE(wall->getPendingRewards().empty());
}

TEST_F(PlumoDefaultGameWallTest, AStartWithOffersMakesTheWallAvailableAndOffersGoneTakeItAway) {
    start(publisherConfigJson());
    EXPECT_TRUE(wall->isAvailable());
    ASSERT_FALSE(host->heard.empty());
    EXPECT_EQ(host->heard.back(), "available");
    host->heard.clear();

    rebuild(publisherConfigJson());
    EXPECT_TRUE(host->heard.empty()) << "still offers: nothing to tell";
    // Offers going from some to none is the change that gets reported. The second rebuild without
    // offers finds the wall already unavailable and adds no entry.
    rebuild(withoutOffers());
    EXPECT_FALSE(wall->isAvailable());
    EXPECT_EQ(host->heard, std::vector<std::string>{"unavailable"});
    rebuild(withoutOffers());
    EXPECT_EQ(host->heard, std::vector<std::string>{"unavailable"}) << "reported once";
}

// The two sources of availability behave differently. A rebuilt model can only lower it, and stays
// silent when offers come back; the publisher's enable listener raises it when offers exist, and
// reports on each call without comparing with the previous state.
TEST_F(PlumoDefaultGameWallTest, OnlyTheEnableListenerOrAStartRaisesAvailability) {
    start(withoutOffers());
    EXPECT_FALSE(wall->isAvailable());
    EXPECT_EQ(host->heard.back(), "unavailable") << "enabled, but no offer";
    host->heard.clear();

    rebuild(publisherConfigJson());
    EXPECT_FALSE(wall->isAvailable()) << "a change of offers cannot raise it";
    EXPECT_TRUE(host->heard.empty());

    // The listener is called directly, which isolates it from a real start: two calls with true
    // give two "available" entries, although the second changes nothing.
    const auto enable = publisher().onEnableChangeListener();
    enable(true);
    enable(true);
    EXPECT_TRUE(wall->isAvailable());
    EXPECT_EQ(host->heard, (std::vector<std::string>{"available", "available"})) << "told every time";
    enable(false);
    EXPECT_FALSE(wall->isAvailable());
}

TEST_F(PlumoDefaultGameWallTest, ACancelledOrFailedStartReportsUnavailable) {
    pf::DeviceIdentifiers::setAdvertising(true, std::nullopt, true);
    wall->startPlumo("key");
    // Checked right after startPlumo returns, without running the loop: the cancellation is
    // reported before the call comes back.
    EXPECT_EQ(host->heard, std::vector<std::string>{"unavailable"}) << "no advertising id: cancelled";

    // Only the publisher is renewed; the wall and its host stay. heard is emptied so that the
    // report of the failed request cannot be confused with that of the cancelled start.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", true);
    host->heard.clear();
    backend.answer(kDefaultGameWallConfigPath, 500);
    wall->startPlumo("key");
    runFor(1.5);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !host->heard.empty(); }));
    EXPECT_EQ(host->heard, std::vector<std::string>{"unavailable"});
    EXPECT_FALSE(wall->isAvailable());
}

TEST_F(PlumoDefaultGameWallTest, RewardsGoToTheHostOrWaitUntilAsked) {
    wall->setManager(std::weak_ptr<PlumoGameWallManager>());
    wall->startPlumo("key");
    const auto first = reward(), second = reward();
    publisher().fireGiveReward(first);
    // A null reward leaves no trace: the pending list below holds exactly first and second, in the
    // order they were fired.
    publisher().fireGiveReward(nullptr);
    publisher().fireGiveReward(second);
    wall->setManager(host);
    EXPECT_TRUE(host->rewards.empty()) << "a delegate set later does not get the kept rewards";
    // Shared pointers compare by identity, so these must be the very objects that were fired, not
    // equal copies. The call also empties the list, as the next line shows.
    EXPECT_EQ(wall->getPendingRewards(), (PlumoDefaultGameWall::Rewards{first, second}));
    EXPECT_TRUE(wall->getPendingRewards().empty());

    const auto third = reward();
    publisher().fireGiveReward(third);
    EXPECT_EQ(host->rewards, (PlumoDefaultGameWall::Rewards{third}));
    EXPECT_TRUE(wall->getPendingRewards().empty());
}

TEST_F(PlumoDefaultGameWallTest, AWaitingRewardOutlivesAQuitUntilTheHostTakesIt) {
    start(withoutOffers());
    wall->setManager(std::weak_ptr<PlumoGameWallManager>());
    // Of the two amounts, 37 is the one read back later as the virtual currency.
    publisher().fireGiveReward(std::make_shared<PlumoReward>(25, 37, "plumobeta", PlumoReward::Texts{}, false, 7));

    // The app quits before the host asked; the next run starts the SDK again.
    PlumoDefaultGameWall::resetSharedInstanceForTests();
    // With wall and publisher both gone, no reward is left in memory, so the one found below has
    // to come from storage. It is a rebuilt object, which is why its values are compared and not
    // its pointer.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    wall = PlumoDefaultGameWall::sharedInstance();
    wall->setManager(host);
    host->heard.clear();
    start(withoutOffers());
    // The host was set before this start, yet a stored reward is not pushed to it; it waits for
    // getPendingRewards.
    EXPECT_TRUE(host->rewards.empty());
    const auto kept = wall->getPendingRewards();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->appId(), "plumobeta");
    EXPECT_EQ(kept[0]->virtualCurrencyAmount(), 37u);
    EXPECT_TRUE(wall->getPendingRewards().empty()) << "handed over once";

    // A third run, since an empty answer within the same run could come from memory alone.
    PlumoDefaultGameWall::resetSharedInstanceForTests();
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    wall = PlumoDefaultGameWall::sharedInstance();
    wall->setManager(host);
    host->heard.clear();
    start(withoutOffers());
    EXPECT_TRUE(wall->getPendingRewards().empty()) << "and forgotten on disk";
}

// SQL that makes one step of taking the waiting rewards fail, and the SQL that undoes it. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct FailingStoreCase {
    const char* name;
    std::vector<std::string> breakIt;
    std::vector<std::string> mendIt;
};

class PlumoDefaultGameWallFailingStoreTest : public PlumoDefaultGameWallTest,
                                             public ::testing::WithParamInterface<FailingStoreCase> {};

// A reward must be neither lost nor given twice. If the stored rewards cannot be read or removed,
// the call returns an empty list and they stay stored; once the store works again, the next call
// returns the single reward of 37, and the one after that nothing.
TEST_P(PlumoDefaultGameWallFailingStoreTest, HandsOverNothingAndKeepsTheRewardsForTheNextCall) {
    start(withoutOffers());
    wall->setManager(std::weak_ptr<PlumoGameWallManager>());
    publisher().fireGiveReward(std::make_shared<PlumoReward>(25, 37, "plumobeta", PlumoReward::Texts{}, false, 7));
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");

    // Changes the publisher's database file directly while the SDK is running, so the failure
    // appears between two calls of the same wall.
    ASSERT_TRUE(runSql(path, GetParam().breakIt));
    EXPECT_TRUE(wall->getPendingRewards().empty()) << "nothing was removed, so nothing is handed over";
    ASSERT_TRUE(runSql(path, GetParam().mendIt));
    const auto kept = wall->getPendingRewards();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->virtualCurrencyAmount(), 37u);
    EXPECT_TRUE(wall->getPendingRewards().empty()) << "handed over once";

    // Nor after a restart.
    PlumoDefaultGameWall::resetSharedInstanceForTests();
    // Proves that the late removal also reached the disk: a row left behind would turn up again in
    // this run.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    wall = PlumoDefaultGameWall::sharedInstance();
    wall->setManager(host);
    host->heard.clear();
    start(withoutOffers());
    EXPECT_TRUE(host->rewards.empty());
    EXPECT_TRUE(wall->getPendingRewards().empty());
}

// ReadFails renames the table away, so statements on state find no table. RemoveFails leaves
// reading intact, but its triggers abort a DELETE as well as an UPDATE of the waitingRewards row,
// so the rewards are found and cannot be taken out.
INSTANTIATE_TEST_SUITE_P(
    Steps, PlumoDefaultGameWallFailingStoreTest,
    ::testing::Values(FailingStoreCase{"ReadFails",
                                       {"ALTER TABLE state RENAME TO state_off"},
                                       {"ALTER TABLE state_off RENAME TO state"}},
                      FailingStoreCase{"RemoveFails",
                                       {"CREATE TRIGGER keep_d BEFORE DELETE ON state WHEN old.key = 'waitingRewards' "
                                        "BEGIN SELECT RAISE(ABORT, 'kept'); END",
                                        "CREATE TRIGGER keep_u BEFORE UPDATE ON state WHEN old.key = 'waitingRewards' "
                                        "BEGIN SELECT RAISE(ABORT, 'kept'); END"},
                                       {"DROP TRIGGER keep_d", "DROP TRIGGER keep_u"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoDefaultGameWallTest, ShowPresentsTheWallOnceAndHideDismissesIt) {
    const auto vc = parent();
    wall->showWithParent(vc);
    const auto presented = std::dynamic_pointer_cast<PlumoGameWallV2>(vc->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(wall->isVisible());
    EXPECT_EQ(wall->parent(), vc);
    wall->showWithParent(vc);
    EXPECT_EQ(vc->presentedViewController(), presented) << "a second show while visible does nothing";
    EXPECT_EQ(host->heard, std::vector<std::string>{"visible"});

    wall->hide();
    // The dismissal is checked only after the loop has had time to run.
    runFor(0.1);
    EXPECT_FALSE(vc->presentedViewController());
    EXPECT_FALSE(wall->isVisible());
    EXPECT_FALSE(wall->parent());
    wall->hide();
    // Two shows and two hides leave one entry each, so the repeated calls were silent.
    EXPECT_EQ(host->heard, (std::vector<std::string>{"visible", "hidden"}));
}

TEST_F(PlumoDefaultGameWallTest, TheWallsCloseButtonAsksTheHostFirst) {
    const auto vc = parent();
    wall->showWithParent(vc);
    runFor(0.1);
    host->allowClose = false;
    // The host is asked and refuses, so the wall stays up and no "hidden" follows the first
    // "willClose".
    wall->closePlumoGameWall();
    EXPECT_TRUE(wall->isVisible());
    EXPECT_TRUE(vc->presentedViewController());

    host->allowClose = true;
    const auto screen = std::dynamic_pointer_cast<PlumoGameWallV2>(vc->presentedViewController());
    ASSERT_TRUE(screen);
    // The screen's own close takes the same route through the manager and the host. The sequence
    // below is therefore visible, the refused question, the granted question, hidden.
    screen->closeOfferwall();
    runFor(0.1);
    EXPECT_FALSE(wall->isVisible());
    EXPECT_FALSE(vc->presentedViewController());
    EXPECT_EQ(host->heard, (std::vector<std::string>{"visible", "willClose", "willClose", "hidden"}));

    // Without a delegate the wall simply closes.
    wall->setManager(std::weak_ptr<PlumoGameWallManager>());
    // The same parent can present a wall again after the earlier one was dismissed.
    wall->showWithParent(vc);
    EXPECT_TRUE(vc->presentedViewController());
    wall->closePlumoGameWall();
    runFor(0.1);
    EXPECT_FALSE(wall->isVisible());
    EXPECT_FALSE(vc->presentedViewController());
}

TEST_F(PlumoDefaultGameWallTest, AnOpenWallIsAGameWallSessionAndItsTapsGoThroughTheStore) {
    // Clicks go to the loopback peer, which speaks no TLS: resolving beta's tracker fails.
    // Beta is a cross-promotion offer, which the wall lists beside the installed apps (no video cell).
    auto config = publisherConfigJson(backend.url("/click"));
    config["advertisers"][0]["offerType"] = "CROSS_PROMO";
    start(config);
    model()->setGwLayout({{0, {1}}});
    const auto vc = parent();
    wall->showWithParent(vc);
    runFor(0.1);
    const auto screen = std::dynamic_pointer_cast<PlumoGameWallV2>(vc->presentedViewController());
    ASSERT_TRUE(screen && screen->offers());
    const auto banners = publisher().notifications();
    EXPECT_TRUE(banners->gameWallOpen());
    EXPECT_TRUE(banners->displayEnabled()) << "the SDK's banners may show over the wall";
    // Each visible offer counts an impression on opening; the end of a scroll counts only offers not
    // counted yet; coming back to the app counts the visible ones anew.
    const auto impressions = [] {
        // events() waits for the worker first, so impressions still queued are counted too.
        const auto types = events();
        return std::count(types.begin(), types.end(), "IMPRESSION");
    };
    const auto opened = impressions();
    // Without this the comparisons below would prove nothing: with no impressions, 0 == 0 and 0 ==
    // 2 * 0 both hold.
    ASSERT_GT(opened, 0);
    screen->scrollViewDidEndDecelerating(*screen->contentScroll());
    EXPECT_EQ(impressions(), opened);
    // Posted by hand to play the return to the app. If opening counted 3 impressions, the total is
    // now 6; the return also adds the second IMPRESSION_GW counted at the end.
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidBecomeActiveNotification, nullptr, nullptr);
    EXPECT_EQ(impressions(), 2 * opened);

    // The store overlay stands while the start runs; a failed start ends it and leaves the host's own
    // notifications off.
    screen->appOfferClicked(offer("plumobeta"));
    EXPECT_TRUE(screen->appStoreOverlayIsShown());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !screen->appStoreOverlayIsShown(); }));
    EXPECT_FALSE(publisher().customNotificationsEnabled());
    // An installed app opens at once; the finished start turns the host's notifications back on.
    screen->appOfferClicked(offer("plumoalpha"));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !screen->appStoreOverlayIsShown(); }));
    // The URL uses the plumoalpha scheme that SetUp registered with the application.
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "plumoalpha://start?customData=cd");
    EXPECT_TRUE(publisher().customNotificationsEnabled());

    // allowClose is true by default, so the close goes through. Closing ends the session: the
    // banner flags and the host's notifications, which the finished start had just turned on, must
    // all be off again.
    screen->closeOfferwall();
    EXPECT_FALSE(wall->isVisible());
    EXPECT_FALSE(banners->gameWallOpen());
    EXPECT_FALSE(banners->displayEnabled());
    EXPECT_FALSE(publisher().customNotificationsEnabled());
    const auto types = events();
    EXPECT_EQ(std::count(types.begin(), types.end(), "IMPRESSION_GW"), 2) << "opened, and back in the app";
    EXPECT_EQ(std::count(types.begin(), types.end(), "IMPRESSION_GW_CLOSE"), 1);
}

} // namespace
