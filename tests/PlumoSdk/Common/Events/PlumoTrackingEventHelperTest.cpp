/*
 * Tests how tracking events are stored and sent, and how the worker runs that and its other posted
 * jobs, with a loopback backend as the server. The helper's add methods filter events by active
 * group and write them to the publisher database; a send reads a batch, posts it and deletes it
 * once it went through. TestWorker ties database, state store, client and helper together. Tests
 * post work, wait for the worker's executor, then look at the requests received and the rows left.
 * Settings must be applied before events are added, because without active groups nothing is
 * stored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Core/PlumoAbstractWorker.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Network/PlumoPublisherBackendCommunication.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

// A worker whose start builds the real publisher stores and client; its configuration comes from
// the loopback backend.
class TestWorker : public PlumoAbstractWorker {
public:
    // Wires the parts in order of dependence: one database lies under both the state store and the
    // helper, and the helper sends through the same client the worker holds. All of them are
    // handed over before startWithName.
    static std::shared_ptr<TestWorker> started() {
        // The constructor is private, so std::make_shared could not reach it.
        auto w = std::shared_ptr<TestWorker>(new TestWorker());
        w->setApiKey("api-key");
        w->setDeviceId("DEVICE");
        auto db = std::make_shared<PlumoPublisherDatabase>("api-key");
        auto store = std::make_shared<PlumoPublisherStateStore>(db);
        auto client = std::make_shared<PlumoPublisherBackendCommunication>("plumoapp", "api-key", "", "UA");
        client->setDeviceId("DEVICE");
        client->setIsDeviceIdAdId(true);
        client->setProxyEnabled(true);
        auto helper = std::make_shared<PlumoTrackingEventHelper>(db, store, client, false);
        helper->setPublisherId("plumoapp");
        w->setDatabase(db);
        w->setStateStore(store);
        w->setBackendCommunication(client);
        w->setTrackingEventHelper(helper);
        w->startWithName("PublisherWorker");
        return w;
    }
    std::optional<nlohmann::json> fetchConfig(const std::shared_ptr<PlumoAbstractConfiguration>&,
                                              std::optional<pf::Error>& error) override {
        // The cast holds because started() installs exactly this client type.
        auto* c = static_cast<PlumoPublisherBackendCommunication*>(backendCommunication().get());
        return c
            ->fetchConfigForInstalledAdvertisersAndUnInstalledAdvertisersAndLastConfigTimestampAgeGateAgeGateYearAgeGateGenderTestVarGameWallFallbackUrlFallbackOffersTypeError(
                {}, {}, 0, {}, {}, {}, {}, {}, false, {}, error);
    }
    std::shared_ptr<PlumoAbstractConfiguration> createConfig(const nlohmann::json& d, std::int64_t ts,
                                                             std::optional<pf::Error>&) override {
        // A reply with the key "none" yields no configuration and no error, which lets a test
        // reach the path where a fetch is cancelled.
        if (d.contains("none"))
            return nullptr;
        return std::make_shared<PlumoAbstractConfiguration>(&d, ts, false);
    }
    // A follow-up posted by a running operation may need another wait, which is why some tests
    // call this in a loop.
    void waitIdle() { executor()->waitUntilAllOperationsAreFinished(); }

private:
    TestWorker() = default;
};

class PlumoTrackingEventHelperTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // The address is redirected before the worker and its client are made, so that their
        // requests go to the loopback.
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        backend.answer("/rest/event/v3/events", 200, "{}");
        worker = TestWorker::started();
        helper = worker->trackingEventHelper();
        // These are the defaults for the tests below. No batch size is given, so the built-in 50
        // applies, and the group of banner notification events is left out on purpose for the
        // filter test.
        configure({{"enabled", true},
                   {"eventsEnabled", true},
                   {"eventsIntervalSeconds", 600},
                   {"activeEventGroups", {"REWARD", "OFFERING", "PUBLISHER_SESSION", "OFFERING_EXTRAS_1"}},
                   {"passThrough", {{"IMPRESSION", "pt-imp"}}}});
    }
    void TearDown() override {
        // The worker stops before the environment is taken down, so none of its queued work runs
        // into a half-dismantled test.
        worker->stop();
        PlumoTestEnv::TearDown();
    }
    // Settings are applied directly, without a fetch and without saving anything in the state
    // store.
    void configure(const nlohmann::json& j) { worker->applyEventSettings(PlumoAbstractConfiguration(&j, 0, false)); }
    void addRewards(int n) {
        for (int i = 0; i < n; ++i)
            helper->addPublisherRewardClaimedAndIsHidden({10, "plumoadv", 7}, false);
    }
    // A request body is a JSON array with one element per event, so its length is the size of the
    // batch. The sizes come in the order the backend lists the requests.
    std::vector<size_t> batchSizes() {
        std::vector<size_t> sizes;
        for (const auto& r : backend.requestsTo("/rest/event/v3/events"))
            sizes.push_back(nlohmann::json::parse(r.body).size());
        return sizes;
    }
    // A read that returns no list counts as 0, the same as an empty table.
    size_t stored() { return helper->getAllEvents().value_or(std::vector<PlumoTrackingEvent>{}).size(); }

    plumo::test::LoopbackBackend backend;
    std::shared_ptr<TestWorker> worker;
    std::shared_ptr<PlumoTrackingEventHelper> helper;
};

TEST_F(PlumoTrackingEventHelperTest, OnlyEventsOfActiveGroupsOfAnEnabledHelperAreStored) {
    helper->addPublisherBannerNotificationActionEvent(1, 2, 3); // group 8 is off
    EXPECT_EQ(stored(), 0u);
    helper->addPublisherImpresionAndResAndServingIdAndPosAndCampaignId("plumoadv", 15, "srv", 2, 99);
    helper->addPublisherImpresion("plumoadv", 3, "srv", 99, true, 0, 1, 2, 3, "GAMEWALL_AD");
    helper->addPublisherRewardClaimedAndIsHidden({10, "plumoadv", 7}, true);
    helper->addPublisherGWImpression();
    helper->addPublisherAppSessionEndTimeDuration(1000, 2500, 1500);
    const auto events = *helper->getAllEvents();
    // A fatal check, because the lines below index up to events[4]. The five events stand in the
    // order of the five adds above.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].pt, "pt-imp");
    // In this form position 2 goes to paramater3 and the amount 15 to paramater4. It takes no lo,
    // so the default -1 is stored.
    EXPECT_EQ(events[0].paramater3, 2);
    EXPECT_EQ(events[0].paramater4, 15);
    EXPECT_EQ(events[0].lo, -1);
    EXPECT_EQ(events[1].paramater2, "video");
    EXPECT_EQ(events[1].lu, 1);
    EXPECT_EQ(events[2].type, "CLIENT_CLAIM");
    EXPECT_EQ(events[2].pt, "") << "pass-through is for impressions only";
    // The claimed reward {10, "plumoadv", 7} is spread over paramater1 (as text), advertiserId and
    // campaignId.
    EXPECT_EQ(events[2].paramater1, "10");
    EXPECT_EQ(events[2].paramater2, "false");
    EXPECT_EQ(events[2].paramater3, 1);
    EXPECT_EQ(events[2].advertiserId, "plumoadv");
    EXPECT_EQ(events[2].campaignId, 7);
    EXPECT_EQ(events[3].groupId, "OFFERING_EXTRAS_1");
    EXPECT_EQ(events[3].adUnitId, "GAMEWALL_AD");
    // The duration is stored as text: 1500, which is also the difference between 2500 and 1000.
    EXPECT_EQ(events[4].paramater2, "1500");
    // The session call takes no ids, so publisher and device id are the ones set in started().
    EXPECT_EQ(events[4].publisherId, "plumoapp");
    EXPECT_EQ(events[4].platform, "IPAD");
    EXPECT_EQ(events[4].sdkVersion, "2.14.8");
    EXPECT_EQ(events[4].advertisingId, "DEVICE");

    // Two ways to switch storing off, one at a time: first the groups are missing while events are
    // on, then the group is active while events are off. The count has to stay at 5 after both.
    configure({{"enabled", true}, {"eventsEnabled", true}, {"eventsIntervalSeconds", 600}});
    helper->addPublisherRewardClaimedAndIsHidden({1, "a", 0}, false);
    configure({{"enabled", true},
               {"eventsEnabled", false},
               {"eventsIntervalSeconds", 600},
               {"activeEventGroups", {"REWARD"}}});
    helper->addPublisherRewardClaimedAndIsHidden({1, "a", 0}, false);
    EXPECT_EQ(stored(), 5u) << "no groups, or events off: nothing stored";
}

TEST_F(PlumoTrackingEventHelperTest, BatchesOf50WithForcedFollowUps) {
    addRewards(120);
    // One post is enough for all 120 events. After a full batch the worker posts a forced
    // follow-up, and the force is what lets the last 20 go although they are not a full batch.
    worker->postSendTrackingEvents();
    // The worker's forced follow-ups queue behind; wait until all three batches went.
    for (int i = 0; i < 100 && batchSizes().size() < 3; ++i)
        worker->waitIdle();
    // The third request can reach the backend before its rows are deleted, so one more wait is
    // needed before the store is counted.
    worker->waitIdle();
    EXPECT_EQ(batchSizes(), (std::vector<size_t>{50, 50, 20}));
    EXPECT_EQ(stored(), 0u);
}

TEST_F(PlumoTrackingEventHelperTest, NotDueEventsStayUntilForcedOrDue) {
    std::optional<pf::Error> error;
    // Marks a send as just done, which starts the 600-second interval. With no time saved it would
    // read as 0, long ago, and the events would be due at once.
    worker->stateStore()->saveTrackingEventsSendTimestamp(nowMillis());
    addRewards(49);
    // 49 events are one short of a batch and the interval has not passed. Holding them back is not
    // an error, so the result is empty all the same.
    EXPECT_FALSE(helper->sendEventsToBackEnd(false, false));
    EXPECT_TRUE(batchSizes().empty());
    EXPECT_EQ(stored(), 49u);
    runFor(600);
    // 49 + 1 fills the batch of 50, and by now the 600 seconds are over as well.
    addRewards(1);
    EXPECT_FALSE(helper->sendEventsToBackEnd(false, false));
    EXPECT_EQ(batchSizes(), std::vector<size_t>{50}) << "a full batch goes at once";

    addRewards(49);
    // The send above started a new interval, so 49 events wait again until the first argument,
    // force, is true.
    EXPECT_FALSE(helper->sendEventsToBackEnd(false, false));
    EXPECT_EQ(batchSizes().size(), 1u);
    EXPECT_FALSE(helper->sendEventsToBackEnd(true, false));
    EXPECT_EQ(batchSizes().back(), 49u);
}

TEST_F(PlumoTrackingEventHelperTest, PriorityAndDevelopmentInterval) {
    worker->stateStore()->saveTrackingEventsSendTimestamp(nowMillis());
    helper->addPublisherGWImpression();
    EXPECT_FALSE(helper->sendEventsToBackEnd(false, false));
    // The second argument is priority. The same single event stayed put without it a line earlier,
    // and neither the interval nor the batch size has changed since.
    EXPECT_FALSE(helper->sendEventsToBackEnd(false, true));
    EXPECT_EQ(batchSizes(), std::vector<size_t>{1}) << "an ad-unit event goes at once with priority";

    // This user default replaces the configured 600 seconds by 60, counted from the send above:
    // after 59 seconds it is not yet time, after 60 it is.
    pf::UserDefaults::standard().setString("plumo_dgaeeee", "dev");
    addRewards(1);
    runFor(59);
    EXPECT_FALSE(helper->sendTime());
    runFor(1);
    EXPECT_TRUE(helper->sendTime());
}

TEST_F(PlumoTrackingEventHelperTest, AFailedSendKeepsTheEventsAndABatchSizeOf0DoesNotLoop) {
    backend.answer("/rest/event/v3/events", 500);
    addRewards(3);
    // A reply of 500 does not come back as an error from the send; it shows only in the events
    // still being stored.
    EXPECT_FALSE(helper->sendEventsToBackEnd(true, false));
    EXPECT_EQ(stored(), 3u);

    backend.answer("/rest/event/v3/events", 200);
    configure({{"enabled", true},
               {"eventsEnabled", true},
               {"eventsIntervalSeconds", 600},
               {"activeEventGroups", {"REWARD"}},
               {"eventsBatchSize", 0}});
    // The 3 events kept from the failed send plus 60 new ones make 63, which go as 50 and 13. A
    // size of 0 is taken as the default 50; used literally, it would never shrink the store and
    // the follow-ups would not end.
    addRewards(60);
    worker->postSendTrackingEventsWithForce(true);
    // A fixed number of waits leaves room for the follow-up and still ends if follow-ups kept
    // coming.
    for (int i = 0; i < 10; ++i)
        worker->waitIdle();
    EXPECT_EQ(stored(), 0u);
    const auto sizes = batchSizes();
    EXPECT_EQ(sizes.back(), 13u);
}

TEST_F(PlumoTrackingEventHelperTest, ABatchSizeOf0WaitsForAFullBatchOfTheDefaultSize) {
    configure({{"enabled", true},
               {"eventsEnabled", true},
               {"eventsIntervalSeconds", 600},
               {"activeEventGroups", {"REWARD"}},
               {"eventsBatchSize", 0}});
    worker->stateStore()->saveTrackingEventsSendTimestamp(nowMillis());
    // If 0 were used literally, 3 events would already count as a full batch. Only 3 + 47 = 50 may
    // trigger the send.
    addRewards(3);
    EXPECT_FALSE(helper->sendEventsToBackEnd(false, false));
    EXPECT_TRUE(batchSizes().empty()) << "3 events are not a batch, nor is the interval over";
    addRewards(47);
    EXPECT_FALSE(helper->sendEventsToBackEnd(false, false));
    EXPECT_EQ(batchSizes(), std::vector<size_t>{50});
}

// Each form of the general add puts every argument in its own field and the defaults in the rest.
struct GeneralAddCase {
    const char* name;
    std::function<void(PlumoTrackingEventHelper&)> add;
    // Expected contents of the stored event. Forms that do not take these arguments should leave
    // the texts empty and the four numbers at -1.
    std::string p5, p6;
    std::int32_t lo, lu, lx, ly;
    std::string adUnitId;
};

class PlumoTrackingEventHelperGeneralAddTest : public PlumoTrackingEventHelperTest,
                                               public ::testing::WithParamInterface<GeneralAddCase> {};

// All forms are called with the same leading arguments, checked here once. Their values differ
// from one another, so two swapped arguments would show.
TEST_P(PlumoTrackingEventHelperGeneralAddTest, EachArgumentLandsInItsOwnField) {
    GetParam().add(*helper);
    const auto events = helper->getAllEvents();
    ASSERT_TRUE(events && events->size() == 1);
    const PlumoTrackingEvent& e = events->front();
    EXPECT_EQ(e.type, "T");
    EXPECT_EQ(e.groupId, "REWARD");
    EXPECT_EQ(e.publisherId, "pub");
    EXPECT_EQ(e.advertiserId, "adv");
    EXPECT_EQ(e.paramater4, 4);
    EXPECT_EQ(e.paramater1, "one");
    EXPECT_EQ(e.paramater2, "two");
    EXPECT_EQ(e.paramater3, 3);
    EXPECT_EQ(e.servingId, "srv");
    EXPECT_EQ(e.campaignId, 77);
    // paramater5 is optional and paramater6 a plain string, hence the different comparisons for
    // the same kind of expectation.
    EXPECT_EQ(e.paramater5.value_or(""), GetParam().p5) << "an empty text is stored as none";
    EXPECT_EQ(e.paramater6, GetParam().p6);
    EXPECT_EQ(std::vector<std::int32_t>({e.lo, e.lu, e.lx, e.ly}),
              std::vector<std::int32_t>({GetParam().lo, GetParam().lu, GetParam().lx, GetParam().ly}));
    EXPECT_EQ(e.adUnitId, GetParam().adUnitId);
}

// The four forms take ever more arguments or a different selection of them. Only the last passes
// lo to ly, as 0, 1, 2 and 3, so that neither a swap nor a default of -1 goes unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Forms, PlumoTrackingEventHelperGeneralAddTest,
    ::testing::Values(
        GeneralAddCase{"Leading",
                       [](PlumoTrackingEventHelper& h) {
                           h.addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
                               "T", REWARD, "pub", "adv", 4, "one", "two", 3, "srv", 77);
                       },
                       "", "", -1, -1, -1, -1, ""},
        GeneralAddCase{
            "AdUnit",
            [](PlumoTrackingEventHelper& h) {
                h.addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
                    "T", REWARD, "pub", "adv", 4, "one", "two", 3, "srv", 77, "VIDEO_AD");
            },
            "", "", -1, -1, -1, -1, "VIDEO_AD"},
        GeneralAddCase{
            "P5P6",
            [](PlumoTrackingEventHelper& h) {
                h.addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6(
                    "T", REWARD, "pub", "adv", 4, "one", "two", 3, "srv", 77, "five", "six");
            },
            "five", "six", -1, -1, -1, -1, ""},
        GeneralAddCase{
            "Full",
            [](PlumoTrackingEventHelper& h) {
                h.addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
                    "T", REWARD, "pub", "adv", 4, "one", "two", 3, "srv", 77, "five", "six", 0, 1, 2, 3, "VIDEO_AD");
            },
            "five", "six", 0, 1, 2, 3, "VIDEO_AD"}),
    [](const auto& info) { return std::string(info.param.name); });

class PlumoAbstractWorkerTest : public PlumoTrackingEventHelperTest {};

TEST_F(PlumoAbstractWorkerTest, FetchesRunInOrderStoreTheConfigurationAndReportOnTheMainThread) {
    backend.answer("/rest/publisher/v2/devices/", 200,
                   R"({"enabled":true,"eventsEnabled":true,"eventsIntervalSeconds":30,"reportingId":"r1",
                       "activeEventGroups":["REWARD"],"eventsBaseUrl":"https://events.example"})");
    // Callbacks add to one list, so both their number and their order can be compared. A start
    // away from the main thread would be recorded under a different word.
    std::vector<std::string> heard;
    auto feedback = std::make_shared<PlumoBlockTaskFeedback>(
        [&] { heard.push_back(pf::RunLoop::main().isMainThread() ? "start" : "start-off-main"); },
        [&] { heard.push_back("cancel"); }, nullptr,
        [&](const std::any& r) {
            // any_cast throws unless the result holds exactly this shared_ptr type, so the cast
            // also checks what a finished fetch hands over.
            auto c = std::any_cast<std::shared_ptr<PlumoAbstractConfiguration>>(r);
            heard.push_back("finish " + c->eventsReportingId().value_or(""));
        },
        [&](const pf::Error& e) { heard.push_back("error " + std::to_string(e.code)); });
    // Both fetches are posted before either is waited for. The list must still show start and
    // finish in pairs, never two starts in a row.
    worker->postFetchNewConfig(nullptr, feedback);
    worker->postFetchNewConfig(nullptr, feedback);
    worker->waitIdle();
    // An idle worker is not enough: the callbacks arrive on the main run loop, which has to be run
    // before they are heard. Two fetches with two callbacks each make 4.
    pf::RunLoop::main().runUntil([&] { return heard.size() == 4; });
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish r1", "start", "finish r1"}));
    // The fetch alone has passed the new settings on to helper and client, with no call to
    // configure; the interval went from 600 to 30.
    EXPECT_EQ(helper->reportingId(), "r1");
    EXPECT_EQ(helper->eventIntervalSeconds(), 30u);
    EXPECT_EQ(worker->backendCommunication()->eventsBaseUrl(), "https://events.example");
    std::optional<pf::Error> error;
    // Reads the configuration back from the state store, which shows that the fetch saved it.
    const auto loaded = worker->loadConfig(error);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->eventsReportingId(), "r1");
    // The version is not in the reply above, so it was added on the way.
    EXPECT_EQ(loaded->plumoSdkLibVersion(), "2.14.8");

    heard.clear();
    // The "none" reply makes createConfig return null without an error, which is reported as a
    // cancel and not as a finish.
    backend.answer("/rest/publisher/v2/devices/", 200, R"({"none":true})");
    worker->postFetchNewConfig(nullptr, feedback);
    // This wait comes before the backend's answer is changed; otherwise the first fetch might
    // already get the 403.
    worker->waitIdle();
    backend.answer("/rest/publisher/v2/devices/", 403);
    worker->postFetchNewConfig(nullptr, feedback);
    worker->waitIdle();
    pf::RunLoop::main().runUntil([&] { return heard.size() == 4; });
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "cancel", "start", "error 403"}));
}

TEST_F(PlumoAbstractWorkerTest, PingOnlyWhileOnlineAndSwitchedOnAndNotTwiceWithinTheTimeout) {
    backend.answer("/rest/event/ping/default", 200, "ok", "text/plain");
    worker->postPingRequestWithTimeout(3600);
    worker->waitIdle();
    EXPECT_TRUE(backend.requestsTo("/rest/event/ping/default").empty()) << "the switch is off";
    // A ping that was not sent must not leave a time behind, or it would hold back the next one.
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey("plumoPingRequestTS"));

    PlumoAbstractBackendCommunication::setHttpFallback(true);
    worker->postPingRequestWithTimeout(3600);
    worker->waitIdle();
    // The switch is set again so that only the timeout can be what stops this second ping.
    PlumoAbstractBackendCommunication::setHttpFallback(true);
    worker->postPingRequestWithTimeout(3600);
    worker->waitIdle();
    EXPECT_EQ(backend.requestsTo("/rest/event/ping/default").size(), 1u);
    // The timeout is inclusive: exactly 3600 seconds after the first ping the next one goes out.
    runFor(3600);
    worker->postPingRequestWithTimeout(3600);
    worker->waitIdle();
    EXPECT_EQ(backend.requestsTo("/rest/event/ping/default").size(), 2u);
}

// A stored ping time from the far past is long enough ago: the difference to now is clamped, not
// wrapped into a negative one that would hold the ping back for good.
TEST_F(PlumoAbstractWorkerTest, APingStoredAtTheEarliestTimeIsLongAgo) {
    backend.answer("/rest/event/ping/default", 200, "ok", "text/plain");
    PlumoAbstractBackendCommunication::setHttpFallback(true);
    // With the smallest 64-bit integer stored, now minus that value is larger than 64 bits can
    // hold.
    pf::UserDefaults::standard().setInteger("plumoPingRequestTS", std::numeric_limits<std::int64_t>::min());
    worker->postPingRequestWithTimeout(3600);
    worker->waitIdle();
    EXPECT_EQ(backend.requestsTo("/rest/event/ping/default").size(), 1u);
}

TEST_F(PlumoAbstractWorkerTest, AfterStopNothingPostedRuns) {
    // One event is waiting and the send is forced, so only the stop can be the reason that no
    // request is made.
    addRewards(1);
    // TearDown calls stop again, so a second stop has to be harmless.
    worker->stop();
    worker->postSendTrackingEventsWithForce(true);
    worker->waitIdle();
    EXPECT_TRUE(batchSizes().empty());
}

} // namespace
