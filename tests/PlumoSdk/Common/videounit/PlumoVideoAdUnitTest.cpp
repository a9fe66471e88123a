// The video ad unit as the ad layer uses it, against a started publisher: loads under the daily caps,
// shows over a host screen, and the host's notices and reward.
#include <gtest/gtest.h>

#include <type_traits>

#include <algorithm>
#include <atomic>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideo.h"
#include "PlumoSdk/Common/videounit/PlumoVideoAdUnit.h"
#include "PlumoSdk/support/FeedbackRecorder.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/PublisherFixture.h"
#include "PlumoSdk/support/ScriptedVideoMedia.h"
#include "support/SlowBuild.h"

namespace {

using namespace plumo::test;
using VideoAdUnitStrings = std::vector<std::string>;

// Serves as load and show delegate at once, so notices from both sides land in one list in the
// order they arrive, each with its ad unit id.
struct VideoAdUnitHost : PlumoVideoAdUnitLoadDelegate, PlumoVideoAdUnitShowDelegate {
    VideoAdUnitStrings heard;
    // The latest reward object, null until one is issued.
    std::shared_ptr<PlumoReward> reward;
    void loadSucceeded(const std::string& id) override { heard.push_back("loaded " + id); }
    void loadFailed(const std::string& id) override { heard.push_back("failed " + id); }
    void issueRewardAdUnitId(const std::shared_ptr<PlumoReward>& r, const std::string& id) override {
        reward = r;
        heard.push_back("reward " + id);
    }
    void unitClosed(const std::string& id) override { heard.push_back("closed " + id); }
    void unitWillShow(const std::string& id) override { heard.push_back("willShow " + id); }
    void unitDidShow(const std::string& id) override { heard.push_back("didShow " + id); }
    void unitWillHide(const std::string& id) override { heard.push_back("willHide " + id); }
};

class PlumoVideoAdUnitTest : public PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // The publisher and the manager are process-wide, so state from an earlier test is dropped
        // before this one configures anything.
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoVideoAdUnitManager::resetSharedManagerForTests();
        // Points the production address at the loopback backend; it has to be in place before
        // start() makes the publisher ask for its configuration.
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", true);
        pf::Application::shared().registerURLScheme("plumoalpha");
        pf::Application::shared().registerURLScheme("plumodelta");
        window = pf::View::make<pf::Window>();
        parent = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(parent);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        parent.reset();
        window.reset();
        // Resets the shared objects again so that nothing of this test, such as a registered
        // delegate, reaches the next one.
        PlumoVideoAdUnitManager::resetSharedManagerForTests();
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        PlumoTestEnv::TearDown();
    }
    void start(nlohmann::json unitConfig = {{"offersType", "ANY"}}) {
        // Clicks go to the loopback peer, never out.
        auto config = publisherConfigJson(backend.base() + "/click");
        // Sets the whole entry, so a cap that the caller leaves out is absent from the
        // configuration. Tests that need caps have to name them.
        config["videoAdUnitConfig"] = std::move(unitConfig);
        // The answer is registered before the publisher starts, because starting sends the request
        // for it.
        backend.answer("/rest/publisher/v2/devices/", 200, config.dump());
        publisher().setApiKey("key");
        auto f = recorder();
        publisher().startWithTaskFeedback(f);
        // First virtual time for the timers, then a real wait for the answer over the network. A
        // failed assertion leaves only start(), not the test that called it.
        runFor(1.5);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
    }
    static PlumoDefaultPublisher& publisher() { return PlumoDefaultPublisher::sharedInstance(); }
    static PlumoVideoAdUnitManager& manager() { return PlumoVideoAdUnitManager::sharedManager(); }
    std::vector<std::string> events() {
        // Tracking work runs on the worker and may pass through the main loop and queue more. Each
        // round waits for a marker operation added after the work already queued, then turns the
        // main loop briefly; three rounds let such follow-up work settle before the events are
        // read.
        for (int i = 0; i < 3; ++i) {
            // Atomic because the worker sets it while this thread reads it, and shared so that it
            // stays alive for the operation even if the wait gives up first.
            auto done = std::make_shared<std::atomic<bool>>(false);
            publisher().worker()->executor()->addOperation([done] { *done = true; });
            pf::RunLoop::main().runUntil([&] { return done->load(); });
            pf::RunLoop::main().runUntil([] { return false; }, 0.02);
        }
        return eventTypes(*publisher().worker()->trackingEventHelper());
    }
    // Shows the unit, plays its 10 s video to the end and closes the end screen.
    bool showAndWatch(const std::string& id = PlumoVideoAdUnit::kAdUnitId) {
        // A refusal ends here, before any time has run. The result tells only whether the show was
        // accepted.
        if (!unit->showUnitWithDelegateFromParent(id, host, parent))
            return false;
        runFor(0.5);
        medias.latest().becomeReady(10);
        runFor(10.1);
        // The screen is not handed out by the unit, so it is found as the controller that the
        // parent presents.
        auto screen = std::dynamic_pointer_cast<PlumoRewardedVideo>(parent->presentedViewController());
        if (screen)
            screen->wantsToDismissEndScreen();
        runFor(0.5);
        return true;
    }
    std::int64_t dailyCount(const std::string& id) {
        // Reads the stored counts, not the manager's memory. The -1 for a unit without an entry
        // keeps "never counted" apart from a count of 0.
        const auto d = pf::UserDefaults::standard().dictionaryForKey(PlumoVideoAdUnitManager::kDailyCapKey);
        return d && d->count(id) ? d->at(id).asInteger() : -1;
    }

    LoopbackBackend backend;
    ScriptedVideoMedias medias;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> parent;
    std::shared_ptr<VideoAdUnitHost> host = std::make_shared<VideoAdUnitHost>();
    std::shared_ptr<PlumoVideoAdUnit> unit = PlumoVideoAdUnit::init();
};

// The manager's own rules: daily caps, test mode, store openings, late rewards.
class PlumoVideoAdUnitManagerTest : public PlumoVideoAdUnitTest {};

// Loading and showing hand the unit to the manager as a shared owner: a unit made other than through
// its factory (a plain object, a copy) could not load, so none can be made.
static_assert(!std::is_default_constructible_v<PlumoVideoAdUnit>);
static_assert(!std::is_copy_constructible_v<PlumoVideoAdUnit>);

TEST_F(PlumoVideoAdUnitTest, APlayThroughTellsTheHostEveryStepAndRewardsOnce) {
    start();
    unit->loadUnitWithDelegate("VIDEO_AD", host);
    // No time has run since the call: a load answers its delegate before it returns.
    EXPECT_EQ(host->heard, VideoAdUnitStrings{"loaded VIDEO_AD"});
    host->heard.clear();

    ASSERT_TRUE(unit->showUnitWithDelegateFromParent("VIDEO_AD", host, parent));
    EXPECT_EQ(host->heard, VideoAdUnitStrings{"willShow VIDEO_AD"}) << "heard before the show returns";
    runFor(0.5);
    medias.latest().becomeReady(10);
    // Enough for the 10 s video to end and the reward to go out; the two hiding notices come only
    // after the end screen is dismissed.
    runFor(10.1);
    std::dynamic_pointer_cast<PlumoRewardedVideo>(parent->presentedViewController())->wantsToDismissEndScreen();
    runFor(0.5);
    EXPECT_EQ(host->heard, (VideoAdUnitStrings{"willShow VIDEO_AD", "didShow VIDEO_AD", "reward VIDEO_AD",
                                               "willHide VIDEO_AD", "closed VIDEO_AD"}));
    ASSERT_TRUE(host->reward);
    EXPECT_EQ(host->reward->plumoPoints(), 20u);
    EXPECT_EQ(host->reward->virtualCurrencyAmount(), 30u);
    // Closing also removes the delegate from the manager, so nothing that comes later can reach
    // this host.
    EXPECT_FALSE(manager().registeredDelegate("VIDEO_AD"));

    const auto offer = manager().adUnitOffers("VIDEO_AD")->front();
    EXPECT_TRUE(offer->videoOffer);
    EXPECT_EQ(offer->lo, 1u);
    EXPECT_EQ(offer->lu, 2u);
    // The tracking events are read once the screen has gone, so that the closing event is among
    // them. Each listed type must occur exactly once; other types are allowed.
    const auto types = events();
    for (const char* type : {"VIDEO_PREQUALIFICATION_START", "VIDEO_PREQUALIFICATION_WATCHED",
                             "VIDEO_PREQUALIFICATION_CLOSED", "IMPRESSION"})
        EXPECT_EQ(std::count(types.begin(), types.end(), type), 1) << type;
}

TEST_F(PlumoVideoAdUnitManagerTest, TheDailyCapStopsLoadsAndShowsUntilTheNextCalendarDay) {
    // The offer's cap of 5 is set above the unit's total of 2, so the total alone is what stops
    // the third round.
    start({{"offersType", "ANY"}, {"totalDailyCap", 2}, {"offerDailyCap", 5}});
    ASSERT_TRUE(showAndWatch());
    unit->loadUnitWithDelegate("VIDEO_AD", host);
    ASSERT_TRUE(showAndWatch());
    // Two shows and one load give 2: shows count against the cap, loads do not.
    EXPECT_EQ(dailyCount("VIDEO_AD"), 2);
    host->heard.clear();
    unit->loadUnitWithDelegate("VIDEO_AD", host);
    EXPECT_EQ(host->heard, VideoAdUnitStrings{"failed VIDEO_AD"});
    EXPECT_FALSE(unit->showUnitWithDelegateFromParent("VIDEO_AD", host, parent));

    // The last show was yesterday: the counts start again.
    pf::UserDefaults::standard().setInteger(PlumoVideoAdUnitManager::kCapsTsKey,
                                            PlumoUtils::currentTimeMillis() - 26LL * 3600 * 1000);
    // The 26 hours exceed even a 25-hour day at a clock change, so the stored time surely falls on
    // an earlier calendar day, whatever the hour at which the test runs.
    host->heard.clear();
    unit->loadUnitWithDelegate("VIDEO_AD", host);
    EXPECT_EQ(host->heard, VideoAdUnitStrings{"loaded VIDEO_AD"});
    // The stored offer counts are already gone after the load, before another show: loading is
    // enough to start the new day.
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey(PlumoVideoAdUnitManager::kOffersCapKey));
    ASSERT_TRUE(showAndWatch());
    // A count of 1 shows that the old total of 2 was discarded and not added to.
    EXPECT_EQ(dailyCount("VIDEO_AD"), 1);
}

TEST_F(PlumoVideoAdUnitManagerTest, TestModeLoadsBeyondTheRulesAndCountsApartWithoutLosingTheOtherUnit) {
    // With "NONE" the ordinary unit cannot load at all, while the test unit loads and shows twice,
    // once more than the cap of 1.
    start({{"offersType", "NONE"}, {"totalDailyCap", 1}});
    unit->loadUnitWithDelegate("VIDEO_AD", host);
    EXPECT_EQ(host->heard, VideoAdUnitStrings{"failed VIDEO_AD"});
    for (int i = 0; i < 2; ++i) {
        host->heard.clear();
        unit->loadUnitWithDelegate("VIDEO_AD_TEST", host);
        EXPECT_EQ(host->heard, VideoAdUnitStrings{"loaded VIDEO_AD_TEST"});
        ASSERT_TRUE(showAndWatch("VIDEO_AD_TEST"));
    }
    EXPECT_EQ(dailyCount("VIDEO_AD_TEST"), 2);
    // Counted directly on the manager, because this configuration refuses to load the ordinary
    // unit. The offer's ident comes first, the ad unit's id second.
    manager().incrementDailyCapWithAdUnitId("plumobeta", "VIDEO_AD");
    EXPECT_EQ(dailyCount("VIDEO_AD_TEST"), 2) << "one unit's count keeps the other's";
    EXPECT_EQ(dailyCount("VIDEO_AD"), 1);
    // Offers are counted separately within each unit: the same offer stands at 2 under the test
    // unit and at 1 under the other.
    EXPECT_EQ(manager().getOffersCap("VIDEO_AD_TEST")->at("plumobeta"), 2);
    EXPECT_EQ(manager().getOffersCap("VIDEO_AD")->at("plumobeta"), 1);
}

TEST_F(PlumoVideoAdUnitTest, ALaterLoadWithoutADelegateKeepsTheFirst) {
    start();
    unit->loadUnitWithDelegate("VIDEO_AD", host);
    // The null delegate does not clear the registered one, so the host hears the second load as
    // well.
    unit->loadUnitWithDelegate("VIDEO_AD", nullptr);
    EXPECT_EQ(host->heard, (VideoAdUnitStrings{"loaded VIDEO_AD", "loaded VIDEO_AD"}));
    unit->loadUnitWithDelegate("", host);
    EXPECT_EQ(host->heard.size(), 2u) << "an empty id is refused without a word";
}

TEST_F(PlumoVideoAdUnitTest, ShowsThatCannotHappenAnswerNoAndTellNothing) {
    // Each refusal is tested by itself: first without a configuration, then started but without a
    // parent, then with a parent but offline.
    EXPECT_FALSE(unit->showUnitWithDelegateFromParent("VIDEO_AD", host, parent)) << "no configuration";
    start();
    EXPECT_FALSE(unit->showUnitWithDelegateFromParent("VIDEO_AD", host, nullptr));
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    EXPECT_FALSE(unit->showUnitWithDelegateFromParent("VIDEO_AD", host, parent));
    EXPECT_TRUE(host->heard.empty());
    // A refused show must not use up the daily cap, so no count has been stored.
    EXPECT_EQ(dailyCount("VIDEO_AD"), -1);
}

TEST_F(PlumoVideoAdUnitManagerTest, AStoreOpeningThatIsCancelledOrRefusedStillAnswersTheScreen) {
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = "plumobeta";
    std::vector<bool> answers;
    // Not started: the publisher cancels the opening.
    manager().onClickAdUnitIdOfferCompleted(true, "VIDEO_AD", offer, [&](bool ok) { answers.push_back(ok); });
    // The answer is there as soon as the call returns. The screen depends on it, since it keeps
    // its overlay up until the completion is called.
    EXPECT_EQ(answers, std::vector<bool>{false});

    // Another opening still runs: this one is refused at once.
    start();
    // This opening is started on the publisher directly, past the manager, so that the click below
    // finds the publisher busy.
    const auto running = recorder();
    publisher().startAppOffer(offer, "VIDEO_AD", nullptr, running);
    // Without an opening under way the next answer would prove nothing, so the test stops here if
    // there is none.
    ASSERT_TRUE(publisher().startingAppOffer());
    manager().onClickAdUnitIdOfferCompleted(false, "VIDEO_AD", offer, [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    // Lets the running opening end before TearDown resets the publisher beneath it.
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return running->ended(); }, 30 * corvo::test::kSlowBuildFactor));
}

TEST_F(PlumoVideoAdUnitManagerTest, ARewardAfterTheScreenHasGoneIsDropped) {
    start();
    ASSERT_TRUE(showAndWatch());
    // Removes the regular notices of the completed show, including its reward, so that anything
    // heard from here on comes from the late one.
    host->heard.clear();
    auto offer = manager().adUnitOffers("VIDEO_AD")->front();
    // Called on the manager directly, as a late report would be. The close has already taken the
    // host's delegate away, so the reward finds no receiver.
    manager().issueRewardAdUnitId(offer, "VIDEO_AD");
    EXPECT_TRUE(host->heard.empty());
}

} // namespace
