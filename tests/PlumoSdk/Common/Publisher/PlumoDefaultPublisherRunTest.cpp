// The publisher once started: its worker, the stored state, the refresh, app sessions, offer starts,
// claims, the video ad unit's offers, notices and the custom notification.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/notifications/PlumoPublisherNotifications.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/FeedbackRecorder.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/PublisherFixture.h"
#include "support/SlowBuild.h"

namespace {

using namespace plumo::test;
using DefaultPublisherRunOffers = PlumoDefaultPublisher::Offers;

// Used both to set the backend's answer and to look up the requests it received, so the two cannot
// come to differ.
constexpr const char* kDefaultPublisherRunConfigPath = "/rest/publisher/v2/devices/";

// Counts the notices only; tests compare the number to see that one start does not announce its
// offers twice.
struct ModelListener : PlumoAppOffersModelDelegate {
    int changes = 0;
    void onAppOffersChange(const PlumoAppOffersModelEvent&) override { ++changes; }
};

class PlumoDefaultPublisherRunTest : public PlumoTestEnv {
protected:
    // Everything a publisher reads at its start is put in place before a test first starts one:
    // the backend's address, the device identifiers, the installed apps and the configuration to
    // serve.
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        pf::LocalNotifications::resetForTests();
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        pf::DeviceIdentifiers::setAdvertising(true, "ab-cd", true);
        // A registered scheme is what makes an app count as installed. plumoalpha and plumodelta
        // are there; plumogamma is left out, so the configuration's claim that it is installed
        // turns out to be outdated.
        pf::Application::shared().registerURLScheme("plumoalpha");
        pf::Application::shared().registerURLScheme("plumodelta");
        serve(publisherConfigJson());
    }
    // The publisher goes before the base environment is torn down, in the reverse order of SetUp.
    void TearDown() override {
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        pf::LocalNotifications::resetForTests();
        PlumoTestEnv::TearDown();
    }
    // A later call replaces the answer, so a test that needs another configuration calls this
    // before start().
    void serve(const nlohmann::json& config) { backend.answer(kDefaultPublisherRunConfigPath, 200, config.dump()); }
    static PlumoDefaultPublisher& publisher() { return PlumoDefaultPublisher::sharedInstance(); }
    // Starts the shared publisher and returns only once its feedback has ended or the wait has run
    // out. The outcome is left to the caller, since some tests expect an error. EXPECT is used
    // because ASSERT cannot leave a function that returns a value.
    std::shared_ptr<FeedbackRecorder> start() {
        publisher().setApiKey("key");
        auto f = recorder();
        publisher().startWithTaskFeedback(f);
        // The worker waits on the clock before its first step, so time has to pass first. The
        // answer then comes over a real connection, which is why the loop is turned again below.
        runFor(1.5);
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
        return f;
    }
    // Lets what the test started so far end, its answers handled on the main loop (a transfer counts
    // until its answer has been handled there, so a wait that holds the loop would wait for itself).
    void finishStartedWork() {
        // Compares with the count taken at the start of the test, so work left over from elsewhere
        // does not hold this up.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([this] { return pf::BackgroundWork::pending() <= pendingAtStart(); }));
    }
    // Waits for the worker's step alone, the main loop not turned: what the step posts stays queued.
    bool workerStepEnded() {
        return pf::BackgroundWork::waitUntilAtMost(pendingAtStart(), 10 * corvo::test::kSlowBuildFactor);
    }
    // Lets queued worker steps and their callbacks on the main thread finish.
    // (The queue's steps may ask the main thread whether an app is installed, so the main loop keeps running.)
    void settle() {
        // A step may post a callback to the main thread that queues another step, so one pass is
        // not enough. Each round waits for a marker queued behind the present work, then turns the
        // loop for 20 ms to run the callbacks. Three rounds cover a short chain of these; the
        // queue must not be suspended, or the marker never runs.
        for (int i = 0; i < 3; ++i) {
            // The flag is shared with the operation, so a marker that runs after the wait has
            // given up still writes to live memory.
            auto done = std::make_shared<std::atomic<bool>>(false);
            publisher().worker()->executor()->addOperation([done] { *done = true; });
            pf::RunLoop::main().runUntil([&] { return done->load(); });
            pf::RunLoop::main().runUntil([] { return false; }, 0.02);
        }
    }
    // Events are recorded by worker steps, so the queue is settled before reading. A worker must
    // exist, as it is dereferenced here and in settle().
    std::vector<std::string> events() {
        settle();
        return eventTypes(*publisher().worker()->trackingEventHelper());
    }
    // Sorted, so tests compare which offers there are and not their order in the model. A model
    // without a list gives an empty result.
    std::vector<std::string> offerIds(unsigned type) {
        std::vector<std::string> ids;
        for (const auto& o :
             publisher().appOffersModel()->currentOrderedAppOffersWithState(type).value_or(DefaultPublisherRunOffers{}))
            ids.push_back(o->ident);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Searches under state 0, the filter for which the first test sees offers of different kinds
    // together. The result is null when the id is not in the model.
    std::shared_ptr<PlumoAppOffer> offer(const std::string& id) {
        for (const auto& o :
             publisher().appOffersModel()->currentOrderedAppOffersWithState(0).value_or(DefaultPublisherRunOffers{}))
            if (o->ident == id)
                return o;
        return nullptr;
    }

    // Being a member, it outlives TearDown, so the publisher is reset while its backend still
    // stands.
    LoopbackBackend backend;
};

TEST_F(PlumoDefaultPublisherRunTest, FirstStartFetchesThenEnablesAndBuildsTheOffers) {
    std::vector<bool> heard;
    // Both listeners are set before the start, since the change to enabled happens during it and
    // would otherwise be missed.
    publisher().setOnEnableChangeListener([&](bool e) { heard.push_back(e); });
    auto listener = std::make_shared<ModelListener>();
    publisher().appOffersModel()->addAppOffersModelDelegate(listener);
    const auto f = start();
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(f->resultAs<bool>());
    EXPECT_TRUE(publisher().started());
    EXPECT_TRUE(publisher().enabled());
    // Two fetches take place, yet enabling is told once and the offers change once.
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(listener->changes, 1);
    // The installed advertiser gone from the device makes the first fetch ask once more.
    EXPECT_EQ(backend.requestsTo(kDefaultPublisherRunConfigPath).size(), 2u);
    // The second request reports the advertiser the first answer wrongly listed as installed.
    EXPECT_EQ(nlohmann::json::parse(backend.requestsTo(kDefaultPublisherRunConfigPath).back().body)["uninstalled"],
              nlohmann::json::array({"plumogamma"}));
    // Installed advertisers are connected; the one gone from the device is no offer; beta is offered.
    EXPECT_EQ(offerIds(0), (std::vector<std::string>{"plumoalpha", "plumobeta", "plumodelta"}));
    EXPECT_EQ(offerIds(4), std::vector<std::string>{"plumobeta"});
}

TEST_F(PlumoDefaultPublisherRunTest, ALaterStartAnswersFromTheStoredStateBeforeAnyFetch) {
    start();
    // Drops the instance but not the user defaults, which is how a new run of the app would find
    // things.
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    // With the backend failing, the offers found below can only come from what the first start
    // stored.
    backend.answer(kDefaultPublisherRunConfigPath, 500);
    const auto f = start();
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(f->resultAs<bool>());
    EXPECT_EQ(offerIds(4), std::vector<std::string>{"plumobeta"});
}

// The worker's answer to a start waits on the main loop; the publisher may go before it runs.
TEST_F(PlumoDefaultPublisherRunTest, AStartsAnswerThatComesAfterThePublisherWentDoesNothing) {
    // This first start leaves stored state behind, which lets the next one answer without a fetch.
    start();
    // Nothing of the first start may still be pending, or the wait on the worker's step below
    // would count it too.
    finishStartedWork();
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    publisher().setApiKey("key");
    auto f = recorder();
    publisher().startWithTaskFeedback(f);
    // The worker's wait on the clock ends without a turn of the main loop, so its answer stays queued.
    pf::RunLoop::main().manualClock()->advance(1.5);
    ASSERT_TRUE(workerStepEnded());
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    // Only now does the loop turn, so the queued answer runs after its publisher has gone. It must
    // neither touch the old object nor end the feedback.
    pf::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_FALSE(f->ended()) << "the start's end is not told once its publisher has gone";
    EXPECT_FALSE(publisher().started());
}

// A stop and a new start before the first start's answer is handled: that answer belongs to a worker
// gone, so it ends its own start cancelled and leaves the new start to finish on its own.
TEST_F(PlumoDefaultPublisherRunTest, AStartsAnswerForAWorkerStoppedSinceEndsOnlyThatStart) {
    start();
    finishStartedWork();
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    publisher().setApiKey("key");
    auto first = recorder();
    publisher().startWithTaskFeedback(first);
    pf::RunLoop::main().manualClock()->advance(1.5);
    ASSERT_TRUE(workerStepEnded());
    // The first start's answer is queued at this point but has not been handled, because the loop
    // has not turned since the clock moved.
    publisher().stop();
    auto second = recorder();
    publisher().startWithTaskFeedback(second);
    runFor(1.5);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return first->ended() && second->ended(); }));
    EXPECT_EQ(first->calls.back(), "cancel");
    // A cancelled start must not have been told finish earlier, which the check on the last call
    // alone would not show.
    EXPECT_EQ(std::count(first->calls.begin(), first->calls.end(), "finish"), 0);
    EXPECT_EQ(second->calls, (std::vector<std::string>{"start", "finish"}));
}

TEST_F(PlumoDefaultPublisherRunTest, AFailedFirstFetchIsAnErrorAndLeavesTheEmptyConfiguration) {
    backend.answer(kDefaultPublisherRunConfigPath, 500);
    const auto f = start();
    // Only the prefix is compared, so the error's code is left open.
    EXPECT_EQ(f->last().rfind("error", 0), 0u);
    EXPECT_FALSE(publisher().enabled());
    // Without any configuration the game wall still has its fallback to show.
    EXPECT_TRUE(publisher().isGameWallFallbackEnabled());
}

TEST_F(PlumoDefaultPublisherRunTest, AChangedSettingFetchesAtOnceWhileEnabled) {
    start();
    publisher().setAgeGateWithYear(true, 2005);
    settle();
    const auto requests = backend.requestsTo(kDefaultPublisherRunConfigPath);
    // Two requests come from the start and two from the changed setting. ASSERT guards the back()
    // below.
    ASSERT_EQ(requests.size(), 4u) << "each fetch asks twice while plumogamma is gone";
    EXPECT_EQ(requests.back().param("agy"), "2005");
    // The forced fetch has been carried out and is not left waiting for a later occasion.
    EXPECT_FALSE(publisher().pendingInitForce());
}

// One absence: how long the app was away, and whether the return should close the old session with
// an event.
struct SessionCase {
    double awaySeconds;
    bool eventSent;
};
class PlumoDefaultPublisherSessionTest : public PlumoDefaultPublisherRunTest,
                                         public ::testing::WithParamInterface<SessionCase> {};

TEST_P(PlumoDefaultPublisherSessionTest, AReturnWithinTheTimeoutContinuesTheSession) {
    start();
    auto& defaults = pf::UserDefaults::standard();
    const auto firstStart = defaults.integerForKey(PlumoDefaultPublisher::kAppSessionStartTsKey);
    // Gives the session a length of 100 seconds, so its end differs from its start.
    clock().advance(100);
    // Pausing is what stores the session's end; the time away is counted from there.
    publisher().pause();
    const auto end = defaults.integerForKey(PlumoPublisherNotifications::kAppSessionEndTsKey);
    clock().advance(GetParam().awaySeconds);
    publisher().handleAppSession();
    const auto types = events();
    const bool sent = std::count(types.begin(), types.end(), "CLIENT_PUBLISHER_SESSION") == 1;
    EXPECT_EQ(sent, GetParam().eventSent);
    const auto newStart = defaults.integerForKey(PlumoDefaultPublisher::kAppSessionStartTsKey);
    // The stored start moves exactly when the old session is reported. A continued session has to
    // keep its first start, or its length would come out too short later.
    EXPECT_EQ(newStart != firstStart, GetParam().eventSent);
    if (sent) {
        const auto all = publisher().worker()->trackingEventHelper()->getAllEvents().value();
        const auto e =
            std::find_if(all.begin(), all.end(), [](auto& e) { return e.type == "CLIENT_PUBLISHER_SESSION"; });
        // Comparing the sums leaves open which of the two fields holds the start and which the
        // end.
        EXPECT_EQ(e->paramater3 + e->paramater4, firstStart + end) << "start and end of the session";
    }
}

// The limit lies between 30 and 60 seconds, and an absence of 30 still continues the session.
INSTANTIATE_TEST_SUITE_P(Away, PlumoDefaultPublisherSessionTest,
                         ::testing::Values(SessionCase{10, false}, SessionCase{30, false}, SessionCase{60, true}),
                         [](const auto& info) {
                             return "For" + std::to_string(static_cast<int>(info.param.awaySeconds)) + "s";
                         });

TEST_F(PlumoDefaultPublisherRunTest, AStoredStartNotBeforeTheEndSendsNoSessionButRenewsTheStart) {
    start();
    auto& defaults = pf::UserDefaults::standard();
    // The absence of 60 seconds would be long enough for an event, as the case above shows, so it
    // is the start of 0 that holds it back. The start is still renewed, so the next session can be
    // measured.
    defaults.setInteger(PlumoDefaultPublisher::kAppSessionStartTsKey, 0);
    defaults.setInteger(PlumoPublisherNotifications::kAppSessionEndTsKey, nowMillis() - 60000);
    publisher().handleAppSession();
    const auto types = events();
    EXPECT_EQ(std::count(types.begin(), types.end(), "CLIENT_PUBLISHER_SESSION"), 0);
    EXPECT_EQ(defaults.integerForKey(PlumoDefaultPublisher::kAppSessionStartTsKey), nowMillis());
}

// A session end edited to the ends of its range is a long absence: a new session, no overflow.
TEST_F(PlumoDefaultPublisherRunTest, ASessionEndEditedToAnEndOfItsRangeStartsANewSession) {
    start();
    auto& defaults = pf::UserDefaults::standard();
    // Taking INT64_MIN from the present time would overflow a signed 64-bit value. The start is
    // put back to 1 on each round, otherwise the second could not show that it was renewed.
    for (const std::int64_t end : {INT64_MIN, INT64_MAX}) {
        defaults.setInteger(PlumoDefaultPublisher::kAppSessionStartTsKey, 1);
        defaults.setInteger(PlumoPublisherNotifications::kAppSessionEndTsKey, end);
        publisher().handleAppSession();
        EXPECT_EQ(defaults.integerForKey(PlumoDefaultPublisher::kAppSessionStartTsKey), nowMillis()) << end;
    }
}

// --- Offer starts

TEST_F(PlumoDefaultPublisherRunTest, AStartWhileAnotherIsInFlightIsIgnored) {
    start();
    // beta resolves through an unreachable tracker, so its start stays in the worker for a while.
    auto first = recorder();
    auto second = recorder();
    auto parent = pf::ViewController::make<pf::ViewController>();
    publisher().startAppOfferWithId("plumobeta", parent, first);
    EXPECT_EQ(parent->view()->subviews().size(), 1u) << "a spinner covers the wall while the start runs";
    publisher().startAppOffer(offer("plumoalpha"), nullptr, second);
    // An ignored start hears nothing at all, not even a cancel, so a host must not wait on its
    // feedback.
    EXPECT_TRUE(second->calls.empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return first->ended(); }));
    EXPECT_EQ(first->calls.front(), "start");
    // The spinner has to go when the start ends, however it ended, or the wall would stay covered.
    EXPECT_TRUE(parent->view()->subviews().empty());
    EXPECT_FALSE(publisher().startingAppOffer()) << "a failed start does not block the next one";
    auto third = recorder();
    publisher().startAppOffer(offer("plumoalpha"), nullptr, third);
    // Both calls are there without a turn of the loop: an installed app is opened within the call
    // itself.
    EXPECT_EQ(third->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "plumoalpha://start?customData=cd");
}

TEST_F(PlumoDefaultPublisherRunTest, InnerAppsGoToTheHostAndUnknownIdsCancel) {
    start();
    auto inner = std::make_shared<PlumoAppOffer>();
    inner->ident = "minigame";
    inner->innerApp = true;
    inner->locked = true;
    auto f = recorder();
    publisher().startAppOffer(inner, nullptr, f);
    // With no listener set there is nobody to start the inner app, and the feedback is left alone.
    EXPECT_TRUE(f->calls.empty());
    std::vector<std::pair<std::string, bool>> heard;
    publisher().setOnInnerAppStartListener([&](const std::string& id, bool locked) { heard.emplace_back(id, locked); });
    publisher().startAppOffer(inner, nullptr, f);
    // A locked app is still reported, with its flag, so the decision is the host's.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"minigame", true}}));
    publisher().startAppOfferWithId("nothere", nullptr, f);
    // The single cancel comes from the unknown id, which shows that neither inner start used this
    // feedback.
    EXPECT_EQ(f->calls, std::vector<std::string>{"cancel"});
}

TEST_F(PlumoDefaultPublisherRunTest, ADisabledPublisherCancelsStartsClaimsAndAdUnits) {
    // One recorder collects the answers of four calls in turn. The ad unit's load announces a
    // start before it cancels, the others cancel straight away, which makes five entries.
    auto f = recorder();
    publisher().startAppOfferWithId("plumobeta", nullptr, f);
    publisher().claimLocalReward("y4corvo://publisher", f);
    publisher().claimReward(std::nullopt, f);
    publisher().loadAdUnit("VIDEO_AD", 0, {}, false, f);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"cancel", "cancel", "cancel", "start", "cancel"}));
    publisher().onVideoStartEvent("plumobeta", true);
    // A notice on a publisher that was not started must not bring a worker into being.
    EXPECT_FALSE(publisher().worker());
}

TEST_F(PlumoDefaultPublisherRunTest, ClaimsThroughThePublisherPayAndRecordOnce) {
    start();
    std::vector<std::uint32_t> given;
    publisher().setOnGiveRewardListener([&](const auto& r) { given.push_back(r->plumoPoints()); });
    const std::string url = claimUrl(claimJson("plumoalpha", 40, nowMillis()));
    auto f = recorder();
    publisher().claimLocalReward(url, f);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "results", "finish"}));
    // Claiming alone does not reach the listener; the reward is handed over by this call, so the
    // 40 points appear once.
    publisher().fireGiveReward(f->resultAs<std::shared_ptr<PlumoReward>>());
    EXPECT_EQ(given, std::vector<std::uint32_t>{40});
    f = recorder();
    // The same link goes through the other entry point and is refused, so the two share the record
    // of what was paid.
    publisher().claimReward(url, f);
    EXPECT_EQ(f->last(), "error 8");
}

// --- Life cycle

// Every public operation in each order a host may call it around the life cycle: before start, after
// stop (which drops the worker and leaves the SDK enabled), and after stop and a new start. None
// reaches a worker that is gone, and a feedback given is answered.
enum class PublisherLifecycleState { BeforeStart, AfterStop, AfterStopAndStart };

// Declared ahead because the case struct names the fixture in a function pointer, while the
// fixture takes that struct as its parameter.
class PlumoDefaultPublisherLifecycleTest;

// One operation and what its feedback should hear. run is a plain function pointer, so the table's
// lambdas cannot capture and get the test passed in.
struct PublisherOperationCase {
    const char* name;
    void (*run)(PlumoDefaultPublisherLifecycleTest&, const std::shared_ptr<FeedbackRecorder>&);
    // Tells the test whether to wait for an answer; an operation that ignores the recorder would
    // only run into the time limit.
    bool takesFeedback;
    // By state: what the feedback heard (nullptr: only that it was answered); "throws" for the SDK's
    // exception.
    std::array<const char*, 3> expected;
};

// Without this the test framework would print the struct as raw bytes in its messages.
void PrintTo(const PublisherOperationCase& c, std::ostream* os) {
    *os << c.name;
}

// The using lines make protected members of the base public, since the table's lambdas are not
// members and could not call them otherwise.
class PlumoDefaultPublisherLifecycleTest
    : public PlumoDefaultPublisherRunTest,
      public testing::WithParamInterface<std::tuple<PublisherOperationCase, PublisherLifecycleState>> {
public:
    using PlumoDefaultPublisherRunTest::nowMillis;
    using PlumoDefaultPublisherRunTest::publisher;
};

// The three expected texts stand in the order of PublisherLifecycleState, whose value is used as
// the index. An empty text means that nothing was heard, and several calls are joined with commas.
const PublisherOperationCase kPublisherOperations[] = {
    {"Start",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         // Starting a publisher that is already running throws instead of answering, hence the
         // last column.
         t.publisher().startWithTaskFeedback(f);
     },
     true,
     {"start,finish", "start,finish", "throws"}},
    {"Stop",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) { t.publisher().stop(); },
     false,
     {"", "", ""}},
    {"PauseAndResume",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         t.publisher().pause();
         t.publisher().resume();
     },
     false,
     {"", "", ""}},
    {"CheckAndFetchNewConfig",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         // A forced fetch without a worker is cancelled, and with one it tells its end without a
         // start before it.
         t.publisher().checkAndFetchNewConfigWithTaskFeedback(true, f);
     },
     true,
     {"cancel", "cancel", "finish"}},
    {"Settings",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // Settings may be made at any time, so without a worker they must simply be taken in.
         t.publisher().setAgeGateWithYear(true, 1990);
         t.publisher().setUserGender(1);
         t.publisher().setTestVariant(std::string("b"));
         t.publisher().requestAppOffersOfType(2);
         t.publisher().forceGameWallFallback(true);
         t.publisher().setInnerApps(std::nullopt);
     },
     false,
     {"", "", ""}},
    {"StartAppOffer",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         // With a worker the result depends on a tracker that cannot be reached, so the table asks
         // only that an answer comes.
         t.publisher().startAppOfferWithId("plumobeta", nullptr, f);
     },
     true,
     {"cancel", "cancel", nullptr}},
    {"ClaimLocalReward",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         // The link is built when the operation runs, so its time stamp is current on the test's
         // clock.
         t.publisher().claimLocalReward(claimUrl(claimJson("plumoalpha", 40, t.nowMillis())), f);
     },
     true,
     {"cancel", "cancel", "start,results,finish"}},
    {"ClaimReward",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         t.publisher().claimReward(claimUrl(claimJson("plumoalpha", 40, t.nowMillis())), f);
     },
     true,
     {"cancel", "cancel", nullptr}},
    {"LoadAdUnit",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         t.publisher().loadAdUnit("VIDEO_AD", 0, {}, false, f);
     },
     true,
     {"start,cancel", nullptr, nullptr}},
    {"Notices",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // These notices have no feedback to check. The test is that they pass through quietly
         // when there is no worker to record them.
         auto& p = t.publisher();
         p.onGameWallButtonImpression();
         p.onGameWallImpression();
         p.onGameWallCloseImpression();
         p.onAppOffersImpression(std::string("plumobeta"));
         p.onVideoStartEvent("plumobeta", true);
         p.onVideoWatchedEvent("plumobeta", 50, 0);
         p.onVideoFailedEvent("plumobeta", "broken");
         p.onVideoPausedEvent(2, "plumobeta", "VIDEO_AD");
         p.onVideoClosedEvent("plumobeta", "VIDEO_AD");
         p.onBannerNotificationEvent(1, 1, 1);
         p.onNotificationsEnabledEvent(true);
     },
     false,
     {"", "", ""}},
    {"Notifications",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         auto& p = t.publisher();
         p.checkNotifications();
         p.scheduleReengagementNotifications();
         p.clearReengagementNotifications();
         p.scheduleCustomNotifications();
         p.updateCustomNotificationsAndGWOpenDate(std::nullopt, std::nullopt);
     },
     false,
     {"", "", ""}},
    {"Upkeep",
     [](PlumoDefaultPublisherLifecycleTest& t, const std::shared_ptr<FeedbackRecorder>&) {
         // Here too the point is the missing worker: a promo configuration, a send or a session
         // check may arrive before a start or after a stop.
         auto& p = t.publisher();
         p.processPromoConfiguration("{}");
         p.sendTrackingEvents();
         p.sendTrackingEventsWithPriority();
         p.checkAdvertisers(true);
         p.handleAppSession();
         p.prepareDeviceId();
     },
     false,
     {"", "", ""}},
};

// Joins the operation and the state, as in Start_BeforeStart. kStates must keep the order of the
// enum, because the state's value is its index.
std::string publisherLifecycleCaseName(
    const testing::TestParamInfo<std::tuple<PublisherOperationCase, PublisherLifecycleState>>& info) {
    static const char* const kStates[] = {"BeforeStart", "AfterStop", "AfterStopAndStart"};
    return std::string(std::get<0>(info.param).name) + "_" + kStates[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(PlumoDefaultPublisherLifecycleTest, NeverReachesAMissingWorkerAndAnswersEveryFeedback) {
    const auto& [operation, state] = GetParam();
    if (state != PublisherLifecycleState::BeforeStart) {
        start();
        publisher().stop();
        // These checks make sure the case really tests what it says: no worker, yet an SDK still
        // enabled, so enabled() alone cannot stand in for a check on the worker.
        ASSERT_FALSE(publisher().worker());
        ASSERT_TRUE(publisher().enabled()) << "stop leaves the SDK enabled";
        if (state == PublisherLifecycleState::AfterStopAndStart)
            start();
    }
    const auto f = recorder();
    std::string heard;
    // Only the SDK's own exception counts as an expected outcome; any other one fails the test.
    try {
        operation.run(*this, f);
        runFor(1.5); // as a start's first fetch needs
        if (operation.takesFeedback) {
            EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }, 5 * corvo::test::kSlowBuildFactor))
                << "the feedback waits";
        }
        // Two calls, start and then finish, come out as start,finish, the form used in the table.
        for (const auto& call : f->calls)
            heard += (heard.empty() ? "" : ",") + call;
    } catch (const PlumoException&) {
        heard = "throws";
    }
    // Null means the answer's content is left open; that it came was checked above.
    if (const char* expected = operation.expected[static_cast<int>(state)]) {
        EXPECT_EQ(heard, expected);
    }
    // settle() goes through the worker's queue, so it may run only where a worker exists.
    if (publisher().worker())
        settle();
}

INSTANTIATE_TEST_SUITE_P(PlumoDefaultPublisher, PlumoDefaultPublisherLifecycleTest,
                         testing::Combine(testing::ValuesIn(kPublisherOperations),
                                          testing::Values(PublisherLifecycleState::BeforeStart,
                                                          PublisherLifecycleState::AfterStop,
                                                          PublisherLifecycleState::AfterStopAndStart)),
                         publisherLifecycleCaseName);

// --- Stop with work still queued

// An operation still queued at a stop (or, for a start, its state load waiting for app time) is
// answered cancelled, once, and holds up nothing after a new start: the same operation is then
// carried out.
class PlumoDefaultPublisherStopTest;

// An operation to be caught by a stop, with the calls its feedback should hear in full.
// startedFirst tells whether the operation needs a running publisher.
struct PublisherStopCase {
    const char* name;
    bool startedFirst;
    void (*run)(PlumoDefaultPublisherStopTest&, const std::shared_ptr<FeedbackRecorder>&);
    std::vector<std::string> heard;
};

void PrintTo(const PublisherStopCase& c, std::ostream* os) {
    *os << c.name;
}

class PlumoDefaultPublisherStopTest : public PlumoDefaultPublisherRunTest,
                                      public testing::WithParamInterface<PublisherStopCase> {
public:
    using PlumoDefaultPublisherRunTest::publisher;
    using PlumoDefaultPublisherRunTest::start;
};

// Start is the case that begins unstarted, as a second start would throw. A forced fetch has not
// announced a start when it is cancelled, so its list holds the cancel alone.
const PublisherStopCase kPublisherStopCases[] = {
    {"Start",
     false,
     [](PlumoDefaultPublisherStopTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         t.publisher().startWithTaskFeedback(f);
     },
     {"start", "cancel"}},
    {"ForcedFetch",
     true,
     [](PlumoDefaultPublisherStopTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         t.publisher().checkAndFetchNewConfigWithTaskFeedback(true, f);
     },
     {"cancel"}},
    {"AppOfferStart",
     true, // the click is resolved on the queue
     [](PlumoDefaultPublisherStopTest& t, const std::shared_ptr<FeedbackRecorder>& f) {
         t.publisher().startAppOfferWithId("plumobeta", nullptr, f);
     },
     {"start", "cancel"}},
};

TEST_P(PlumoDefaultPublisherStopTest, AnOperationQueuedAtTheStopIsCancelledAndHoldsUpNothingAfter) {
    const auto& c = GetParam();
    // Needed by the Start case, which calls the publisher directly and not through the start()
    // helper that sets the key.
    publisher().setApiKey("key");
    if (c.startedFirst) {
        start();
        // Has to come before the queue is suspended, since settle() waits for a marker on that
        // same queue.
        settle();
        publisher().worker()->executor()->setSuspended(true); // what follows is still queued at the stop
    }
    const auto f = recorder();
    c.run(*this, f);
    // The loop is not turned between the operation and the stop, so no answer can slip in ahead of
    // the stop.
    publisher().stop();
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }, 5 * corvo::test::kSlowBuildFactor))
        << "the host waits";
    // More time passes after the answer, so that a second one, arriving late, would show up in the
    // comparison below.
    runFor(2);
    EXPECT_EQ(f->calls, c.heard);

    const auto again = recorder();
    // A case that needs a running publisher gets a new worker first, whose queue is not the
    // suspended one. For the Start case the operation is itself the new start.
    if (c.startedFirst) {
        start();
        c.run(*this, again);
    } else {
        c.run(*this, again);
        runFor(1.5);
    }
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return again->ended(); }, 5 * corvo::test::kSlowBuildFactor))
        << "the host waits";
    // Anything but a cancel will do: the offer's start is carried out but may end in an error at
    // its unreachable tracker.
    EXPECT_NE(again->last(), "cancel");
    settle();
}

INSTANTIATE_TEST_SUITE_P(PlumoDefaultPublisher, PlumoDefaultPublisherStopTest, testing::ValuesIn(kPublisherStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A promo configuration whose processing a stop dropped is kept, and the next start processes it.
TEST_F(PlumoDefaultPublisherRunTest, APromoConfigurationAStopDroppedIsProcessedByTheNextStart) {
    start();
    settle();
    // Holds the processing step back, so the stop finds it still queued.
    publisher().worker()->executor()->setSuspended(true);
    publisher().processPromoConfiguration("{}");
    publisher().stop();
    runFor(2);
    // The text itself is kept, not a parsed result, so the next start can process it from the
    // beginning.
    EXPECT_EQ(publisher().promoConfigurationJ(), "{}");
    start();
    settle();
    EXPECT_TRUE(publisher().promoConfiguration());
    // Emptied once processed, so a further start does not repeat the work.
    EXPECT_EQ(publisher().promoConfigurationJ(), "");
}

// --- Video ad unit

struct AdUnitCase {
    // dailyCount and counts are what the host says was already shown, in total and for each offer;
    // the publisher is given them with each load.
    const char* name;
    const char* offersType;
    int dailyCount;
    std::map<std::string, int> counts;
    bool testMode;
    std::vector<std::string> expected; // empty: cancelled
};

class PlumoDefaultPublisherAdUnitTest : public PlumoDefaultPublisherRunTest,
                                        public ::testing::WithParamInterface<AdUnitCase> {};

TEST_P(PlumoDefaultPublisherAdUnitTest, OffersOfTheUnit) {
    const auto& c = GetParam();
    auto j = publisherConfigJson();
    auto promo = advertiserEntry("plumoxp", "https://127.0.0.1:9/clicks/xp");
    // This makes plumoxp the cross-promo offer, while plumobeta, without the change, is the
    // regular one.
    promo["offerType"] = "CROSS_PROMO";
    auto noVideo = advertiserEntry("plumonovid", "https://127.0.0.1:9/clicks/nv");
    // Without a video section the offer cannot fill a video unit, so plumonovid is in none of the
    // expected lists.
    noVideo.erase("videoPrequalConfig");
    j["advertisers"] = {advertiserEntry("plumobeta", "https://127.0.0.1:9/clicks/beta"), promo, noVideo};
    // The offers are expected in the order of these priorities, plumobeta with 1 before plumoxp
    // with 2. The ids are not sorted below, so the order is part of the check.
    j["advertisers"][0]["priority"] = 1;
    j["advertisers"][1]["priority"] = 2;
    j["videoAdUnitConfig"]["offersType"] = c.offersType;
    serve(j);
    start();
    auto f = recorder();
    publisher().loadAdUnit("VIDEO_AD", c.dailyCount, c.counts, c.testMode, f);
    // A unit without offers is announced and then cancelled; it does not finish with an empty
    // list, so there is no result to read.
    if (c.expected.empty()) {
        EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "cancel"}));
        return;
    }
    ASSERT_EQ(f->last(), "finish");
    std::vector<std::string> ids;
    for (const auto& o : f->resultAs<DefaultPublisherRunOffers>())
        ids.push_back(o->ident);
    EXPECT_EQ(ids, c.expected);
}

// A daily count of 3 empties the unit, and 2 showings cap a single offer. Test mode never leaves
// it empty here: NONE still gives the regular offer, the daily cap is passed over, and with both
// offers capped at 4 and 3 showings the one shown least, plumoxp, is used.
INSTANTIATE_TEST_SUITE_P(
    Units, PlumoDefaultPublisherAdUnitTest,
    ::testing::Values(
        AdUnitCase{"Any", "ANY", 0, {}, false, {"plumobeta", "plumoxp"}},
        AdUnitCase{"CrossPromoOnly", "CROSS_PROMO", 0, {}, false, {"plumoxp"}},
        AdUnitCase{"RegularOnly", "REGULAR", 0, {}, false, {"plumobeta"}},
        AdUnitCase{"NoneCancels", "NONE", 0, {}, false, {}},
        AdUnitCase{"NoneInTestModeKeepsRegular", "NONE", 0, {}, true, {"plumobeta"}},
        AdUnitCase{"DailyCapReached", "ANY", 3, {}, false, {}},
        AdUnitCase{
            "TestModeIgnoresTheDailyCap", "ANY", 3, {{"plumobeta", 0}, {"plumoxp", 0}}, true, {"plumobeta", "plumoxp"}},
        AdUnitCase{"OfferCapped", "ANY", 0, {{"plumobeta", 2}}, false, {"plumoxp"}},
        AdUnitCase{"AllCapped", "ANY", 0, {{"plumobeta", 2}, {"plumoxp", 5}}, false, {}},
        AdUnitCase{
            "TestModeFallsBackToTheLeastShown", "ANY", 0, {{"plumobeta", 4}, {"plumoxp", 3}}, true, {"plumoxp"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Notices and notifications

TEST_F(PlumoDefaultPublisherRunTest, NoticesBecomeEvents) {
    start();
    publisher().onGameWallImpression();
    publisher().onVideoStartEvent("plumobeta", true);
    // The text carries more than an id, yet it makes one impression event.
    publisher().onAppOffersImpression(std::string("plumobeta,3"));
    // The impression itself marks the wall as open; no worker step has to run first.
    EXPECT_TRUE(publisher().notifications()->gameWallOpen());
    const auto types = events();
    for (const char* type : {"IMPRESSION_GW", "VIDEO_PREQUALIFICATION_START", "IMPRESSION"})
        EXPECT_EQ(std::count(types.begin(), types.end(), type), 1) << type;
}

// How long ago the wall was opened, and the text of the entry that should then be scheduled.
struct CustomCase {
    double wallOpenedSecondsAgo;
    const char* expectedText;
};
class PlumoDefaultPublisherCustomNotificationTest : public PlumoDefaultPublisherRunTest,
                                                    public ::testing::WithParamInterface<CustomCase> {};

TEST_P(PlumoDefaultPublisherCustomNotificationTest, TheEarliestEntryBeyondTheMarginIsScheduledOnce) {
    start();
    // The times are minutes counted from the opening of the wall, so after 30 minutes the first
    // entry is past and the second is due in another 30.
    const std::string json =
        R"({"a":{"time":5,"text":"five"},"b":{"time":60,"text":"hour","id":7},"c":{"time":1440,"text":"day"}})";
    const pf::Date opened{pf::Date::now().secondsSinceReference - GetParam().wallOpenedSecondsAgo};
    // Entries and opening time are put in while the feature is off. Switching it on comes last,
    // because that is what grants the one scheduling tested here.
    publisher().updateCustomNotificationsEnabled(false);
    publisher().updateCustomNotificationsAndGWOpenDate(json, opened);
    publisher().updateCustomNotificationsEnabled(true);
    publisher().scheduleReengagementNotifications();
    const auto& scheduled = pf::LocalNotifications::scheduledLocalNotifications();
    // ASSERT, because the next lines index the first element.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].alertBody, GetParam().expectedText);
    EXPECT_EQ(scheduled[0].soundName, "localpush_01.wav");
    EXPECT_EQ(scheduled[0].userInfo.at("plumoCustomNotification"), "plumoCustomNotification");
    // What was scheduled is also noted in the user defaults.
    EXPECT_TRUE(pf::UserDefaults::standard().arrayForKey("plumoScheduledCustomNotifications"));

    // One enabling allows one scheduling: the next request only cancels.
    publisher().scheduleReengagementNotifications();
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());
}

// Opened 30 minutes ago, the entry at 60 minutes is next. Opened 59 minutes and 55 seconds ago, it
// is due in 5 seconds, which is inside the margin, so the choice moves on to the entry at 1440
// minutes.
INSTANTIATE_TEST_SUITE_P(Wall, PlumoDefaultPublisherCustomNotificationTest,
                         ::testing::Values(CustomCase{30 * 60, "hour"}, CustomCase{59 * 60 + 55, "day"}),
                         [](const auto& info) { return std::string(info.param.expectedText); });

TEST_F(PlumoDefaultPublisherRunTest, ReengagementRewardIsTruncated) {
    auto j = publisherConfigJson();
    j["exchangeRate"] = 1.5;
    serve(j);
    start();
    // 33.34 times 1.5 is 50.01, and the fraction is dropped.
    EXPECT_EQ(publisher().adjustReengagementReward(33.34), 50);
}

} // namespace

namespace {

using namespace plumo::test;

class PlumoDefaultPublisherMessageTest : public PlumoDefaultPublisherRunTest {};

TEST_F(PlumoDefaultPublisherMessageTest, RandomMessagesCoverEveryKeyInTheUsersLanguageElseEnglish) {
    auto facts = pf::Device::current();
    facts.systemVersion = "8.0"; // re-engagement settings need user-notification settings
    pf::Device::setFacts(facts);
    pf::Locale::setPreferredLanguages({"de"});
    auto j = publisherConfigJson();
    // The keys cover the three outcomes for a German user: the first has a German text, the second
    // only an English one to fall back on, and the third has neither and gives no message.
    j["reengagementConfig"] = {{"randomNotificationsEnabled", true},
                               {"reengageNotificationAssets",
                                {{"rewardTextsWithAmount",
                                  {{"notification1", {{"en", "one %d"}, {"de", "eins %d"}}},
                                   {"notification2", {{"en", "two %d"}}},
                                   {"notification3", {{"fr", "trois %d"}}}}}}}};
    serve(j);
    start();
    std::map<std::string, int> seen;
    // Three equally likely keys give about 100 draws each, with a spread of about 8, so a bound of
    // 60 fails by chance only very rarely.
    for (int i = 0; i < 300; ++i)
        ++seen[publisher().getRandomReMessage().value_or("(none)")];
    // Has to stand before the lookups below, because operator[] adds a missing key to the map and
    // would change its size.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_GT(seen["eins %d"], 60);
    EXPECT_GT(seen["two %d"], 60);
    EXPECT_GT(seen["(none)"], 60) << "no text in the user's language nor in English";
    // The preferred languages are set for the whole process, so they are cleared here to keep them
    // from reaching other tests.
    pf::Locale::setPreferredLanguages({});
}

} // namespace
