/*
 * Runs the advertiser worker, and the advertiser built on it, against a loopback backend: from
 * fetching a configuration through earning points to opening the publisher's claim URL. Work runs
 * on the worker's queue and is answered through feedback recorders, so a test turns the main run
 * loop until its recorder has ended. The first tests call the worker directly; the later ones go
 * through the shared advertiser and its rewarded session, including promo mode and stops with work
 * still queued. The last table tries each listed operation before a start, after a stop and after
 * a restart.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <tuple>
#include <type_traits>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfiguration.h"
#include "PlumoSdk/Common/Advertiser/PlumoDefaultAdvertiser.h"
#include "PlumoSdk/Common/Advertiser/Worker/PlumoAdvertiserWorker.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseTestSupport.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Network/PlumoPublisherBackendCommunication.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/FeedbackRecorder.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/PublisherFixture.h"
#include "support/SlowBuild.h"

namespace {

using namespace plumo::test;

constexpr const char* kPath = "/rest/advertiser/v1/devices/";

// Later tests rely on these numbers: a factor of 1.5 per earned point, a cap of 100 points and 2
// coins a point. Earning 10 gives 15 points and 30 coins; earning 80 gives 120, cut to 100. The
// lifecycle table's jump of 3601 seconds steps just past the refresh interval.
nlohmann::json advertiserConfigJson() {
    return {{"enabled", true},
            {"refreshInterval", 3600},
            {"plumoSdkLibVersion", "2.14.8"},
            {"adjustFactor", 1.5},
            {"campaignId", 9},
            {"publisher",
             {{"applicationId", "y4pub"},
              {"name", "Publisher"},
              {"startURI", "y4pub://publisher"},
              {"maxCappedAmount", 100},
              {"exchangeRate", 2},
              {"virtualCurrency", "coins"},
              {"claimSecret", "s3cret"}}}};
}

// The claim that an opened publisher URL carries.
nlohmann::json claimOf(const std::string& url) {
    // The 15 skipped characters are the parameter name with its equals sign. The rest of the URL
    // is taken as Base64, so the claim must be present and be the last parameter.
    const auto at = url.find("plumoclaimdata=");
    return nlohmann::json::parse(*PlumoUtils::decodeFromBase64(url.substr(at + 15)));
}

// Points the production API and the content delivery address at one loopback server, which answers
// with the enabled configuration unless a test sets another answer before it starts.
class PlumoAdvertiserWorkerTest : public PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        PlumoBackendUrls::set(PlumoBackendUrls::ContentDelivery, backend.base());
        PlumoPromoHelper::resetForTests();
        backend.answer(kPath, 200, advertiserConfigJson().dump());
    }
    void TearDown() override {
        // Stopped before the base class tears its environment down, so that no worker is still
        // running meanwhile.
        for (auto& w : workers)
            w->stop();
        PlumoTestEnv::TearDown();
    }
    // Key and id are set before the start. The worker also goes on the fixture's list, so it is
    // stopped even when a failed assertion leaves the test early.
    std::shared_ptr<PlumoAdvertiserWorker> makeWorker(const std::string& deviceId, bool isAdId) {
        auto w = PlumoAdvertiserWorker::init();
        w->setApiKey("key");
        w->setDeviceId(deviceId);
        w->setIsDeviceIdAdId(isAdId);
        w->start();
        workers.push_back(w);
        return w;
    }
    // Turns the main loop until the load is answered, because the answer is delivered there. The
    // recorder returned has ended, unless the expectation already failed.
    std::shared_ptr<FeedbackRecorder> load(const std::shared_ptr<PlumoAdvertiserWorker>& w) {
        auto f = recorder();
        w->postLoadStateWithTaskFeedback(f);
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
        return f;
    }
    // Declared before the workers and so destroyed after them.
    LoopbackBackend backend;
    std::vector<std::shared_ptr<PlumoAdvertiserWorker>> workers;
};

struct RestoreCase {
    bool isAdId;
    std::string deviceId;
};
class PlumoAdvertiserWorkerRestoreTest : public PlumoAdvertiserWorkerTest,
                                         public ::testing::WithParamInterface<RestoreCase> {};

// Every post hands the worker to its queue as a shared owner: only its factory makes one.
static_assert(!std::is_default_constructible_v<PlumoAdvertiserWorker>);
static_assert(!std::is_copy_constructible_v<PlumoAdvertiserWorker>);

TEST_P(PlumoAdvertiserWorkerRestoreTest, TheFirstFetchStoresTheDeviceIdAndALaterLoadRestoresIt) {
    const auto& c = GetParam();
    auto first = makeWorker(c.deviceId, c.isAdId);
    std::optional<pf::Error> error;
    // Called directly, not posted, so the outcome is the return value and no loop has to turn.
    ASSERT_TRUE(first->fetchNewConfig(nullptr, error));
    // The prefix records the kind of id: "AD-1" is stored as it is, "VENDOR-7" as
    // "plumovdid_VENDOR-7". A later load can tell the two apart by it.
    const std::string stored = (c.isAdId ? "" : "plumovdid_") + c.deviceId;
    EXPECT_EQ(first->originalAdvertisingId(), stored);
    EXPECT_EQ(first->advertiserStateStore()->loadAdvertisingId(error), stored);
    // A second fetch that wrote the id again would show up as CHANGED in the store.
    first->setDeviceId("CHANGED");
    ASSERT_TRUE(first->fetchNewConfig(nullptr, error));
    EXPECT_EQ(first->advertiserStateStore()->loadAdvertisingId(error), stored) << "stored once per installation";

    // Starts with another id and, in the vendor case, with the other kind too. The load has to
    // replace both from the stored value, and the worker's backend must report the restored id as
    // well.
    auto later = makeWorker("NEWER", true);
    const auto f = load(later);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    const auto state = f->resultAs<PlumoAdvertiserWorker::LoadedState>();
    EXPECT_TRUE(state.second->enabled());
    EXPECT_EQ(later->deviceId(), c.deviceId);
    EXPECT_EQ(later->isDeviceIdAdId(), c.isAdId);
    EXPECT_EQ(later->advertiserBackend()->deviceId(), c.deviceId);
}

INSTANTIATE_TEST_SUITE_P(Ids, PlumoAdvertiserWorkerRestoreTest,
                         ::testing::Values(RestoreCase{true, "AD-1"}, RestoreCase{false, "VENDOR-7"}),
                         [](const auto& info) { return info.param.isAdId ? "AdvertisingId" : "VendorId"; });

TEST_F(PlumoAdvertiserWorkerTest, ARefusalIsStoredAndCancelsEveryLaterLoad) {
    // A 404 counts as the backend's refusal.
    backend.answer(kPath, 404);
    auto w = makeWorker("AD-1", true);
    auto f = recorder();
    w->postFetchNewConfig(nullptr, f);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "cancel"})) << "rejected is no error, only no configuration";
    // One request: a refusal isn't retried.
    EXPECT_EQ(backend.requestsTo(kPath).size(), 1u);
    // A fresh worker shares no memory with the first, so it can know of the refusal only from
    // storage.
    EXPECT_EQ(load(makeWorker("AD-1", true))->calls, (std::vector<std::string>{"start", "cancel"}));
}

TEST_F(PlumoAdvertiserWorkerTest, LoadsWithoutAnyIdCancelAndWithoutConfigurationFinishEmpty) {
    // With no id set and none stored there is nothing to load for, so the load ends as a cancel.
    EXPECT_EQ(load(makeWorker("", true))->calls, (std::vector<std::string>{"start", "cancel"}));
    auto w = makeWorker("AD-1", true);
    // An id is stored but no configuration with it. The load finishes with an empty result, and
    // the worker keeps AD-1 instead of taking over AD-0.
    w->advertiserStateStore()->saveAdvertisingId("AD-0");
    const auto f = load(w);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(f->result.has_value());
    EXPECT_EQ(w->deviceId(), "AD-1");
}

TEST_F(PlumoAdvertiserWorkerTest, TheClaimUrlCarriesAClaimThePublisherAccepts) {
    // Plays the installed publisher app: its URL can be opened while the scheme is registered.
    pf::Application::shared().registerURLScheme("y4pub");
    auto w = makeWorker("AD-1", true);
    // The call returns an error, so a false value means the claim went out.
    EXPECT_FALSE(w->claimRewardWithPoints(30, "y4pub", "y4pub://publisher", "s3cret"));
    const std::string url = pf::Application::shared().openedURLs().back();
    EXPECT_EQ(url.rfind("y4pub://publisher?plumoclaimdata=", 0), 0u);
    // The first and the last equals sign are the same one, the one that ends the parameter name.
    EXPECT_EQ(url.find('='), url.rfind('=')) << "no Base64 padding";
    const auto claim = claimOf(url);
    EXPECT_EQ(claim["source"], PlumoUtils::getAppId());
    EXPECT_EQ(claim["amount"], 30);
    // An exact match, which needs the test's clock to stand still between the claim and this
    // check.
    EXPECT_EQ(claim["timestamp"], nowMillis());
    std::optional<pf::Error> error;
    // The same claim is read twice, with its own key and with another, so only the key can explain
    // the second failure.
    EXPECT_TRUE(PlumoClaimData::initWithJsonAndPublisherId(claim.dump(), "y4pub", "s3cret", 86400000, error));
    EXPECT_FALSE(PlumoClaimData::initWithJsonAndPublisherId(claim.dump(), "y4pub", "other", 86400000, error));
}

TEST_F(PlumoAdvertiserWorkerTest, AClaimToAMissingPublisherFailsAndLeavesAMark) {
    // No scheme is registered in this test, which is how a publisher that isn't installed looks to
    // the application.
    auto w = makeWorker("AD-1", true);
    const auto error = w->claimRewardWithPoints(30, "y4pub", "y4pub://publisher", "s3cret");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "ClaimRewardError"));
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("plumoAdvertiserMissingPublisher"), "missing");
}

// --- The advertiser

class PlumoDefaultAdvertiserTest : public PlumoAdvertiserWorkerTest {
protected:
    // The advertiser is shared by the whole process, so it is reset on both sides of a test: here
    // to drop what an earlier one left, and in TearDown before the base class takes the
    // environment away.
    void SetUp() override {
        PlumoAdvertiserWorkerTest::SetUp();
        PlumoDefaultAdvertiser::resetSharedInstanceForTests();
        pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", true);
        pf::Application::shared().registerURLScheme("y4pub");
    }
    void TearDown() override {
        PlumoDefaultAdvertiser::resetSharedInstanceForTests();
        PlumoAdvertiserWorkerTest::TearDown();
    }
    static PlumoDefaultAdvertiser& advertiser() { return PlumoDefaultAdvertiser::sharedInstance(); }
    // Returns once the start is answered. A cancel ends the recorder just as a finish does, so
    // tests that expect a refusal use it too.
    std::shared_ptr<FeedbackRecorder> start() {
        advertiser().setApiKey("key");
        auto f = recorder();
        advertiser().startWithTaskFeedback(f);
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
        return f;
    }
    // Earned points, ended and ready to claim.
    void earn(std::uint32_t amount) {
        std::optional<pf::Error> error;
        // Right after a first start a session is already running. The second half of the condition
        // lets that pass if the call refuses for it.
        ASSERT_TRUE(advertiser().startOrResumeRewardedSession(error) || advertiser().rewardedSession()->inProgress());
        // Gives the session some play time before it ends.
        clock().advance(90);
        advertiser().endRewardedSessionWithAmount(amount);
    }
};

TEST_F(PlumoDefaultAdvertiserTest, StartEnablesWhileThePublisherIsInstalledAndCapsRewards) {
    const auto f = start();
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(f->resultAs<bool>());
    EXPECT_TRUE(advertiser().rewardedSession()->inFirstRun());
    earn(80);
    const auto reward = advertiser().accumulatedReward();
    EXPECT_EQ(reward->plumoPoints(), 100u) << "80 x 1.5 = 120, capped";
    EXPECT_TRUE(reward->cappedReward());
    // The capped 100 points at 2 coins each; the uncapped 120 would give 240.
    EXPECT_EQ(reward->virtualCurrencyAmount(), 200u);
    EXPECT_EQ(reward->appId(), "y4pub");
    // Worked out for the given amount alone, 10 x 1.5 = 15, whatever the session holds.
    EXPECT_EQ(advertiser().virtualRewardForAmount(10)->plumoPoints(), 15u);
}

// Walks through the refusals in turn: code 2 while a session is in progress, 3 while a claim is
// under way, 4 with no points to claim. The paid claim sits between the last two.
TEST_F(PlumoDefaultAdvertiserTest, ClaimRefusalsAndAPaidClaim) {
    start();
    std::optional<pf::Error> error;
    EXPECT_FALSE(advertiser().claimRewardWithTaskFeedback(recorder(), error));
    EXPECT_EQ(error->code, 2) << "the first-run session is still running";
    earn(10);
    // The session counts points as earned. The factor comes in when a reward is built from them,
    // which gives the 15 further down.
    EXPECT_EQ(advertiser().rewardedSession()->totalPoints(), 10u);
    ASSERT_TRUE(advertiser().startOrResumeRewardedSession(error));
    advertiser().pauseRewardedSession();
    // Cleared so that the code checked next can't be left over from the refusal before.
    error.reset();
    EXPECT_FALSE(advertiser().claimRewardWithTaskFeedback(recorder(), error));
    EXPECT_EQ(error->code, 2) << "paused is still in progress";
    // Ends the paused session without adding to it; the 10 points earned before stay claimable.
    advertiser().endRewardedSessionWithAmount(0);

    auto f = recorder();
    error.reset();
    const auto reward = advertiser().claimRewardWithTaskFeedback(f, error);
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->plumoPoints(), 15u);
    // True as soon as the call returns, before the main loop has turned. Until the claim is
    // answered, a second claim and a new session are both refused.
    EXPECT_TRUE(advertiser().claimingInProgress());
    EXPECT_FALSE(advertiser().claimRewardWithTaskFeedback(recorder(), error));
    EXPECT_EQ(error->code, 3);
    error.reset();
    EXPECT_FALSE(advertiser().startOrResumeRewardedSession(error));
    EXPECT_EQ(error->code, 3);
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "RewardedSessionError"));

    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(claimOf(pf::Application::shared().openedURLs().back())["amount"], 15);
    EXPECT_FALSE(advertiser().claimingInProgress());
    // The points are gone once the claim has finished, so the same reward can't be claimed again.
    EXPECT_EQ(advertiser().rewardedSession()->totalPoints(), 0u);
    error.reset();
    EXPECT_FALSE(advertiser().claimRewardWithTaskFeedback(recorder(), error));
    EXPECT_EQ(error->code, 4) << "nothing left to claim";
}

TEST_F(PlumoDefaultAdvertiserTest, ASessionThatCannotBeSavedAfterAnEarnIsRecordedAsAFailedEarn) {
    auto config = advertiserConfigJson();
    // Switches on the recording of REWARD events, which are what the test reads back.
    config["eventsEnabled"] = true;
    config["eventsIntervalSeconds"] = 600;
    config["activeEventGroups"] = {"REWARD"};
    backend.answer(kPath, 200, config.dump());
    start();
    const auto worker = advertiser().worker();
    // Lets the saves left over from the start get written, so that they can't run into the trigger
    // and add failures of their own.
    worker->executor()->waitUntilAllOperationsAreFinished();
    // From here on SQLite refuses an insert of the row keyed 'session' in this table. The trigger
    // touches nothing else, so the events can still be stored and read.
    ASSERT_TRUE(runSql(PlumoDatabaseSupport::databasePathForName("advertiser"),
                       {"CREATE TRIGGER fail_session BEFORE INSERT ON state WHEN NEW.key = 'session' "
                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"}));
    earn(10);
    worker->executor()->waitUntilAllOperationsAreFinished();
    std::vector<std::string> seen;
    for (const auto& e : worker->trackingEventHelper()->getAllEvents().value_or(std::vector<PlumoTrackingEvent>{}))
        seen.push_back(e.type.value_or("") + " " + e.paramater2);
    // The earn is recorded first and its failed save follows as a second event. The first text
    // ends in a blank because that event's parameter is empty; 19 is SQLite's code for a
    // constraint failure, which RAISE(ABORT) yields.
    EXPECT_EQ(seen, (std::vector<std::string>{"CLIENT_EARN ", "CLIENT_EARN_FAILED Failed to save session: 19"}));
}

TEST_F(PlumoDefaultAdvertiserTest, AnUninstalledPublisherDisablesAndClearsTheReward) {
    start();
    earn(10);
    pf::Application::resetForTests(); // the publisher app is gone
    std::vector<bool> heard;
    advertiser().setOnEnableChangeListener([&](bool e) { heard.push_back(e); });
    // Resuming checks again whether the publisher is there. The listener hears the change once,
    // and the points go with it.
    advertiser().resume();
    EXPECT_FALSE(advertiser().enabled());
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(advertiser().rewardedSession()->totalPoints(), 0u);
    std::optional<pf::Error> error;
    // While the SDK is disabled the call throws instead of filling in the error.
    EXPECT_THROW(advertiser().startOrResumeRewardedSession(error), PlumoException);
}

TEST_F(PlumoDefaultAdvertiserTest, ARejectedAdvertiserCancelsStopsAndMarksItself) {
    backend.answer(kPath, 404);
    EXPECT_EQ(start()->calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_FALSE(advertiser().enabled());
    // A new instance, as after a restart of the app: it has to find the refusal in storage, and
    // the request count below shows that it did.
    PlumoDefaultAdvertiser::resetSharedInstanceForTests();
    EXPECT_EQ(start()->calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_FALSE(advertiser().started());
    EXPECT_EQ(backend.requestsTo(kPath).size(), 1u) << "a rejected advertiser asks the backend no more";
}

TEST_F(PlumoDefaultAdvertiserTest, AConnectionFromAnotherAppOfTheFamilyRunsInPromoMode) {
    // If promo mode asked the backend, this refusal would cancel the start.
    backend.answer(kPath, 404);
    // Another app of the family sent the user here, at 3 coins a point ("y4corvo" is this app).
    PlumoUtils::setKeychainConnections(R"({"y4corvo":{"appId":"y4pub","er":3.0}})");
    const auto f = start();
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(advertiser().promoEnabled());
    EXPECT_TRUE(advertiser().enabled());
    const auto reward = advertiser().virtualRewardForAmount(10);
    EXPECT_EQ(reward->appId(), "y4pub");
    // 10 points at the connection's 3 coins. No factor of 1.5 applies here, since that belongs to
    // a fetched configuration.
    EXPECT_EQ(reward->virtualCurrencyAmount(), 30u);
    EXPECT_EQ(reward->iconUrlWithSize(1), backend.url("/gw/y4pub_icon.png"));
    earn(10);
    // This connection carries no claim key: the claim goes out with the plain signature.
    pf::Application::shared().registerURLScheme("y4pub");
    std::optional<pf::Error> error;
    auto claiming = recorder();
    ASSERT_TRUE(advertiser().claimRewardWithTaskFeedback(claiming, error));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return claiming->ended(); }));
    EXPECT_EQ(claiming->last(), "finish");
    const auto claim = claimOf(pf::Application::shared().openedURLs().back());
    // The expected signature is rebuilt from the claim's own timestamp, so it doesn't depend on
    // the clock. The amount is the plain 10 points that were earned.
    EXPECT_EQ(claim["signature"], PlumoClaimData::signature("", PlumoUtils::getAppId(), "y4pub",
                                                            claim["timestamp"].get<std::int64_t>(), 10));
    EXPECT_EQ(backend.requestsTo(kPath).size(), 0u) << "promo mode talks to no advertiser backend";
}

TEST_F(PlumoDefaultAdvertiserTest, WithoutAClaimKeyTheClaimIsUnsignedAndTheLogSaysSo) {
    auto j = advertiserConfigJson();
    j["publisher"].erase("claimSecret");
    backend.answer(kPath, 200, j.dump());
    start();
    earn(10);
    std::optional<pf::Error> error;
    auto f = recorder();
    ASSERT_TRUE(advertiser().claimRewardWithTaskFeedback(f, error));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
    // A configuration without a claim key doesn't hold the claim back: it finishes and clears the
    // points like any other, and the log carries the notice.
    EXPECT_EQ(f->last(), "finish");
    EXPECT_EQ(advertiser().rewardedSession()->totalPoints(), 0u);
    const auto claim = claimOf(pf::Application::shared().openedURLs().back());
    EXPECT_EQ(claim["amount"], 15);
    EXPECT_EQ(claim["signature"], PlumoClaimData::signature("", PlumoUtils::getAppId(), "y4pub",
                                                            claim["timestamp"].get<std::int64_t>(), 15));
    PlumoLogger::cleanup();
    const auto log = pf::readFileText(pf::joinPath(PlumoLogger::logStorePath(), "plumo.log")).value_or("");
    EXPECT_NE(log.find("Reward claims are unsigned"), std::string::npos) << log;
}

// One process plays both apps in turn. The property list says which app is running, and the promo
// helper is reset after each switch so that it doesn't go on with the other app's state. What
// crosses over is the connection recorded at the tap and the URL opened for the claim.
TEST_F(PlumoDefaultAdvertiserTest, APromoModeClaimTravelsToThePublisherAndIsPaidOnce) {
    backend.answer(kPath, 404);
    // In the publisher app: the user taps the promoted app, and the connection records the claim key.
    writeInfoPlist({{"plumocorvo", "y4corvo"}});
    PlumoPromoHelper::resetForTests();
    ASSERT_TRUE(PlumoPromoHelper::markOfferClick("y4parlino", 1.5f, kClaimSecret));

    // In the promoted app: promo mode; the user earns points and claims them.
    writeInfoPlist({{"plumoparlino", "y4parlino"}});
    PlumoPromoHelper::resetForTests();
    // Seen from the promoted app, this makes the publisher an installed app that can receive the
    // claim.
    pf::Application::shared().registerURLScheme("y4corvo");
    start();
    ASSERT_TRUE(advertiser().promoEnabled());
    EXPECT_EQ(advertiser().publisherId(), "y4corvo");
    earn(10);
    std::optional<pf::Error> error;
    auto claim = recorder();
    ASSERT_TRUE(advertiser().claimRewardWithTaskFeedback(claim, error));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return claim->ended(); }));
    EXPECT_EQ(claim->last(), "finish");
    EXPECT_EQ(advertiser().rewardedSession()->totalPoints(), 0u);
    const std::string url = pf::Application::shared().openedURLs().back();
    ASSERT_EQ(url.rfind("y4corvo://publisher?plumoclaimdata=", 0), 0u) << url;

    // Back in the publisher app, opened by that link: paid once.
    writeInfoPlist({{"plumocorvo", "y4corvo"}});
    PlumoPromoHelper::resetForTests();
    auto publisher = PlumoPublisherWorker::init();
    publisher->setApiKey("key");
    publisher->setDeviceId("DEV");
    publisher->start();
    auto j = publisherConfigJson();
    j["extCrossPromoEnabled"] = true;
    std::optional<pf::Error> configError;
    const auto configuration = std::make_shared<PlumoPublisherConfiguration>(&j, nowMillis(), false, configError);
    const nlohmann::json promoJson = {{"pc", {{"gWC", {{"a", {{{"aId", "y4parlino"}, {"n", "Parlino"}}}}}}}}};
    const auto promo = std::make_shared<PlumoPromoConfiguration>(&promoJson);
    auto paid = recorder();
    // The next line checks the answer without turning the main loop, so it has to be there when
    // this call returns.
    publisher->postClaimAllRewards(url, configuration, paid, promo);
    ASSERT_EQ(paid->last(), "finish");
    const auto rewards = paid->resultAs<PlumoPublisherWorker::Rewards>();
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0]->plumoPoints(), 10u);
    // 10 points at the 1.5 recorded with the tap.
    EXPECT_EQ(rewards[0]->virtualCurrencyAmount(), 15u);
    auto again = recorder();
    // The very same link again, through the same worker. It has to be refused, or opening a link
    // twice would pay twice.
    publisher->postClaimAllRewards(url, configuration, again, promo);
    EXPECT_EQ(again->last(), "error 8");
    publisher->stop();
}

// --- Stop with work still queued

// A claim that a stop drops before it ran is answered cancelled, pays nothing and leaves no claim in
// progress: the points stay, and after a new start they are claimed and paid.
TEST_F(PlumoDefaultAdvertiserTest, AClaimAStopDropsIsCancelledUnpaidAndTheNextClaimGoesThrough) {
    start();
    earn(10);
    // Taken before the claim, so that a URL opened at any time during the stop would show as a
    // higher count.
    const auto opened = pf::Application::shared().openedURLs().size();
    advertiser().worker()->executor()->setSuspended(true); // the claim is still queued at the stop
    auto f = recorder();
    std::optional<pf::Error> error;
    ASSERT_TRUE(advertiser().claimRewardWithTaskFeedback(f, error));
    advertiser().stop();
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }, 5 * corvo::test::kSlowBuildFactor))
        << "the claim's host waits";
    // Leaves time for anything wrongly left over to surface, such as a second answer or an opened
    // URL.
    runFor(2);
    // No "start" comes first, because the claim never began to run.
    EXPECT_EQ(f->calls, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(advertiser().claimingInProgress());
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), opened) << "no claim left for the publisher";

    start();
    // The 10 points survived the stop and again read as 10 x 1.5.
    EXPECT_EQ(advertiser().accumulatedReward()->plumoPoints(), 15u);
    auto again = recorder();
    error.reset();
    ASSERT_TRUE(advertiser().claimRewardWithTaskFeedback(again, error)) << "refused with " << error->code;
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return again->ended(); }, 5 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(again->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(claimOf(pf::Application::shared().openedURLs().back())["amount"], 15);
}

// A start stopped before its state loaded ends cancelled, whichever of the two comes first on the
// worker's queue, and a start made at once after the stop goes on undisturbed by that answer.
TEST_F(PlumoDefaultAdvertiserTest, AStartStoppedBeforeItsStateLoadedEndsCancelledAndTheNextStartRuns) {
    advertiser().setApiKey("key");
    auto first = recorder();
    // The stop follows without the main loop turning in between, so this start can't have been
    // answered yet.
    advertiser().startWithTaskFeedback(first);
    advertiser().stop();
    auto second = recorder();
    advertiser().startWithTaskFeedback(second);
    // Waits for both: the second start ending alone would hide a first one that is never answered.
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return first->ended() && second->ended(); },
                                             5 * corvo::test::kSlowBuildFactor));
    // A late answer to the first start would have to disturb the second within this time.
    runFor(2);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(advertiser().worker());
    EXPECT_TRUE(advertiser().enabled());
}

// A state load that fails answers after a stop and a new start: that answer belongs to a worker gone,
// so it ends its own start cancelled and leaves the new start's session and answer alone.
TEST_F(PlumoDefaultAdvertiserTest, AFailedStateLoadForAWorkerStoppedSinceEndsOnlyThatStart) {
    const std::string database = PlumoDatabaseSupport::databasePathForName("advertiser");
    ASSERT_TRUE(pf::createDirectories(database)); // a folder where the file should be: every load fails
    advertiser().setApiKey("key");
    auto first = recorder();
    advertiser().startWithTaskFeedback(first);
    clock().advance(1.5);
    // The failed load's answer stays queued: the main loop is not turned while it runs.
    ASSERT_TRUE(pf::BackgroundWork::waitUntilAtMost(pendingAtStart(), 10 * corvo::test::kSlowBuildFactor));
    advertiser().stop();
    // With the folder gone the next start can create its database file, so only the first start
    // meets the failure.
    ASSERT_TRUE(pf::removeAll(database));
    auto second = recorder();
    advertiser().startWithTaskFeedback(second);
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return first->ended() && second->ended(); }));
    runFor(2);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(advertiser().enabled());
}

// The session saves still queued at a stop are written before the worker goes: the next start finds
// the session the advertiser held at the stop (its points and its play time).
class PlumoDefaultAdvertiserStopTest;

struct AdvertiserStopSaveCase {
    const char* name;
    // Leaves a session save queued (behind a suspended queue) just before the stop.
    void (*beforeStop)(PlumoDefaultAdvertiserStopTest&);
};

// GoogleTest would otherwise print the parameter as raw bytes in its messages.
void PrintTo(const AdvertiserStopSaveCase& c, std::ostream* os) {
    *os << c.name;
}

// The using declarations make protected helpers public, because the cases below call them from
// lambdas outside the class.
class PlumoDefaultAdvertiserStopTest : public PlumoDefaultAdvertiserTest,
                                       public testing::WithParamInterface<AdvertiserStopSaveCase> {
public:
    using PlumoDefaultAdvertiserTest::advertiser;
    using PlumoDefaultAdvertiserTest::clock;
    using PlumoDefaultAdvertiserTest::earn;
    // What is added from now on stays queued, and it is left to the stop to deal with it. The
    // tests never lift the suspension themselves.
    static void suspendWorker() { advertiser().worker()->executor()->setSuspended(true); }
    // Runs the main loop meanwhile: a queued step may ask the main thread to open a URL.
    static void settleWorker() {
        // A marker goes in behind the queued work, and once it has run the work before it is done.
        // The flag is shared with the operation, which could outlive this call if the wait times
        // out.
        auto done = std::make_shared<std::atomic<bool>>(false);
        advertiser().worker()->executor()->addOperation([done] { *done = true; });
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return done->load(); }, 5 * corvo::test::kSlowBuildFactor));
    }
};

const AdvertiserStopSaveCase kAdvertiserStopSaves[] = {
    {"PointsEarned",
     [](PlumoDefaultAdvertiserStopTest& t) {
         // Suspended before the earn, so the save made when the session ends is what the stop
         // finds in the queue.
         t.suspendWorker();
         t.earn(10);
     }},
    {"PointsClaimed", // the claimed points must not come back to be claimed twice
     [](PlumoDefaultAdvertiserStopTest& t) {
         t.earn(10);
         // Once the claim runs, the queue holds what follows: the save of the cleared reward.
         bool paid = false;
         // The first callback runs as the claim starts and suspends the queue from there; the
         // fourth hears the finish. It writes to a local by reference, so the wait below must see
         // it through before this function returns.
         const auto f =
             std::make_shared<PlumoBlockTaskFeedback>([] { PlumoDefaultAdvertiserStopTest::suspendWorker(); }, nullptr,
                                                      nullptr, [&paid](const std::any&) { paid = true; }, nullptr);
         std::optional<pf::Error> error;
         ASSERT_TRUE(t.advertiser().claimRewardWithTaskFeedback(f, error));
         ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return paid; }, 5 * corvo::test::kSlowBuildFactor));
     }},
    {"SessionRunning", // the stop pauses it and saves its play time
     [](PlumoDefaultAdvertiserStopTest& t) {
         t.earn(10);
         // Gets the earn's own saves written first, so that what the stop finds queued belongs to
         // the session started next.
         t.settleWorker();
         std::optional<pf::Error> error;
         ASSERT_TRUE(t.advertiser().startOrResumeRewardedSession(error));
         // The 60 seconds that would be missing from the restored play time if the stop lost its
         // save.
         t.clock().advance(60);
         t.suspendWorker();
     }},
};

TEST_P(PlumoDefaultAdvertiserStopTest, ASessionSaveQueuedAtTheStopIsFoundByTheNextStart) {
    start();
    GetParam().beforeStop(*this);
    advertiser().stop();
    // A copy, taken after the stop has paused the session. A pointer could end up showing what the
    // next start loaded, and the comparison would then prove nothing.
    const auto held = *advertiser().rewardedSession();
    start();
    const auto found = advertiser().rewardedSession();
    EXPECT_EQ(found->totalPoints(), held.totalPoints());
    EXPECT_DOUBLE_EQ(found->sessionTime(), held.sessionTime());
}

INSTANTIATE_TEST_SUITE_P(PlumoDefaultAdvertiser, PlumoDefaultAdvertiserStopTest,
                         testing::ValuesIn(kAdvertiserStopSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// Every public operation in each order a host may call it around the life cycle: before start, after
// stop (which drops the worker and leaves the SDK enabled), and after stop and a new start, with points
// earned in the last run. None reaches a worker that is gone; a feedback given is answered; what needs the SDK enabled
// throws while it is not.
enum class AdvertiserLifecycleState { BeforeStart, AfterStop, AfterStopAndStart };

class PlumoDefaultAdvertiserLifecycleTest;

struct AdvertiserOperationCase {
    const char* name;
    // What the operation answered ("" for nothing); whether a feedback was handed over.
    std::string (*run)(PlumoDefaultAdvertiserLifecycleTest&, const std::shared_ptr<FeedbackRecorder>&);
    // Tells the test whether to wait: a recorder that was never handed over would never end.
    bool takesFeedback;
    // By state: what it answered, then " | " and what its feedback heard; "throws" for the
    // not-enabled exception.
    std::array<const char*, 3> expected;
};

void PrintTo(const AdvertiserOperationCase& c, std::ostream* os) {
    *os << c.name;
}

// Opens up the protected helpers for the table's lambdas, as the stop test does.
class PlumoDefaultAdvertiserLifecycleTest
    : public PlumoDefaultAdvertiserTest,
      public testing::WithParamInterface<std::tuple<AdvertiserOperationCase, AdvertiserLifecycleState>> {
public:
    using PlumoDefaultAdvertiserTest::advertiser;
    using PlumoDefaultAdvertiserTest::clock;
    // Gives a refused reward a text of its own, so that it can't be mistaken for one of 0 points.
    static std::string points(const std::shared_ptr<PlumoReward>& reward) {
        return reward ? std::to_string(reward->plumoPoints()) : std::string("none");
    }
};

std::string advertiserLifecycleBool(bool b) {
    return b ? "yes" : "no";
}

// The three expected texts stand in the order of the enum. In both later states the session holds
// 10 earned points, which read as 15 with the factor of 1.5.
const AdvertiserOperationCase kAdvertiserOperations[] = {
    {"Start",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         // Starting works before the first start and again after a stop, but throws while the
         // advertiser is running.
         t.advertiser().startWithTaskFeedback(f);
         return std::string();
     },
     true,
     {" | start,finish", " | start,finish", "throws"}},
    {"Stop",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // Also covers a stop before any start and a second stop in a row: neither finds a worker,
         // and neither may throw.
         t.advertiser().stop();
         return std::string();
     },
     false,
     {" | ", " | ", " | "}},
    {"Pause",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         t.advertiser().pause();
         return std::string();
     },
     false,
     {" | ", " | ", " | "}},
    {"Resume",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         t.advertiser().resume();
         return std::string();
     },
     false,
     {" | ", " | ", " | "}},
    {"StartOrResumeRewardedSession",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         std::optional<pf::Error> error;
         // Answers yes after a stop as well: a session needs the SDK enabled, not a worker.
         return advertiserLifecycleBool(t.advertiser().startOrResumeRewardedSession(error));
     },
     false,
     {"throws", "yes | ", "yes | "}},
    {"PauseRewardedSession",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // No session runs in any of the three states, since earn has ended the last one, so there
         // is nothing to pause.
         return advertiserLifecycleBool(t.advertiser().pauseRewardedSession());
     },
     false,
     {"no | ", "no | ", "no | "}},
    {"EndRewardedSession",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // With no session in progress the 4 points aren't added: the answer stays 10 x 1.5 = 15
         // and doesn't become 14 x 1.5 = 21.
         return t.points(t.advertiser().endRewardedSessionWithAmount(4));
     },
     false,
     {"throws", "15 | ", "15 | "}},
    {"AccumulatedReward",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         return t.points(t.advertiser().accumulatedReward());
     },
     false,
     {"throws", "15 | ", "15 | "}},
    {"VirtualRewardForAmount",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // 2 x 1.5 = 3; the 10 points already earned play no part.
         return t.points(t.advertiser().virtualRewardForAmount(2));
     },
     false,
     {"throws", "3 | ", "3 | "}},
    {"ClearReward",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         t.advertiser().clearReward();
         // Reports the total that is left. Unlike the reward calls above, neither clearing nor
         // reading the session throws before a start.
         return std::to_string(t.advertiser().rewardedSession()->totalPoints());
     },
     false,
     {"0 | ", "0 | ", "0 | "}},
    {"ClaimReward",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         std::optional<pf::Error> error;
         const auto reward = t.advertiser().claimRewardWithTaskFeedback(f, error);
         // Built right after the call, before the main loop turns. After a stop the reward is
         // still returned, but its feedback is cancelled and no claim stays in progress. With a
         // worker the claim is still pending at this point, and its start and finish are heard
         // later.
         return t.points(reward) + (error ? " error " + std::to_string(error->code) : "") +
                (t.advertiser().claimingInProgress() ? " claiming" : "");
     },
     true,
     {"throws", "15 | cancel", "15 claiming | start,finish"}},
    {"CheckAndFetchNewConfig",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         t.clock().advance(3601); // a refresh is due
         // Without a worker there is nothing to fetch with, so the feedback is cancelled. With
         // one, a finish arrives and no start before it.
         t.advertiser().checkAndFetchNewConfigWithTaskFeedback(f);
         return std::string();
     },
     true,
     {" | cancel", " | cancel", " | finish"}},
    {"CheckIfEnabled",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // The scheme registered in SetUp keeps an enabled advertiser enabled. The check alone
         // doesn't enable one that was never started.
         t.advertiser().checkIfEnabled();
         return advertiserLifecycleBool(t.advertiser().enabled());
     },
     false,
     {"no | ", "yes | ", "yes | "}},
    {"SendTrackingEvents",
     [](PlumoDefaultAdvertiserLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // There is no answer to compare: what counts is that the call returns without throwing,
         // with or without a worker.
         t.advertiser().sendTrackingEvents();
         return std::string();
     },
     false,
     {" | ", " | ", " | "}},
};

std::string advertiserLifecycleCaseName(
    const testing::TestParamInfo<std::tuple<AdvertiserOperationCase, AdvertiserLifecycleState>>& info) {
    // Indexed by the enum's value, so the order must follow the enum, just as the expected texts
    // do. GoogleTest needs each joined name to be unique within the suite.
    static const char* const kStates[] = {"BeforeStart", "AfterStop", "AfterStopAndStart"};
    return std::string(std::get<0>(info.param).name) + "_" + kStates[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(PlumoDefaultAdvertiserLifecycleTest, NeverReachesAMissingWorkerAndAnswersEveryFeedback) {
    const auto& [operation, state] = GetParam();
    if (state != AdvertiserLifecycleState::BeforeStart) {
        start();
        // Points are earned once, in the last run of each state: here before the stop, in the
        // restart state only after the new start. Earning in both runs would make 20 points, and
        // the 15 in the table would no longer hold.
        if (state == AdvertiserLifecycleState::AfterStop)
            earn(10);
        advertiser().stop();
        ASSERT_FALSE(advertiser().worker());
        ASSERT_TRUE(advertiser().enabled()) << "stop leaves the SDK enabled";
        if (state == AdvertiserLifecycleState::AfterStopAndStart) {
            auto again = recorder();
            advertiser().startWithTaskFeedback(again);
            ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return again->ended(); }));
            ASSERT_TRUE(advertiser().worker());
            earn(10);
        }
    }
    const auto f = recorder();
    std::string outcome;
    try {
        outcome = operation.run(*this, f);
        // The wait turns the main loop, so answers that come after the call has returned are in
        // the recorder before they are joined below.
        if (operation.takesFeedback) {
            EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }, 5 * corvo::test::kSlowBuildFactor))
                << "the feedback waits";
        }
        // Joined for operations without a feedback too: the recorder stays empty there, and the
        // text ends right after the bar.
        std::string heard;
        for (const auto& call : f->calls)
            heard += (heard.empty() ? "" : ",") + call;
        outcome += " | " + heard;
    } catch (const PlumoException&) {
        // Replaces the whole text, so a throwing operation is compared without the bar or anything
        // its feedback may have heard.
        outcome = "throws";
    }
    EXPECT_EQ(outcome, operation.expected[static_cast<int>(state)]);
    // Lets work that the operation left queued run out while the recorder and the fixture still
    // exist.
    if (const auto worker = advertiser().worker())
        worker->executor()->waitUntilAllOperationsAreFinished();
}

// Pairs each row of the table with each state, so a new operation needs just a row with its three
// expected texts.
INSTANTIATE_TEST_SUITE_P(PlumoDefaultAdvertiser, PlumoDefaultAdvertiserLifecycleTest,
                         testing::Combine(testing::ValuesIn(kAdvertiserOperations),
                                          testing::Values(AdvertiserLifecycleState::BeforeStart,
                                                          AdvertiserLifecycleState::AfterStop,
                                                          AdvertiserLifecycleState::AfterStopAndStart)),
                         advertiserLifecycleCaseName);

} // namespace
