/*
 * Runs the publisher worker against a loopback backend, its stored state and a movable clock, and
 * checks how claims, rewarding clicks, configuration fetches, offer starts and tracking events
 * end. A test builds a configuration from JSON, posts a task with a feedback recorder, and reads
 * the recorder's calls and results, often with the stored state and events as well. When a test
 * acts out a restart it replaces the worker and configuration while the store stays, which is how
 * a claim paid earlier is still recognised. Event checks drain the worker's queue first, and tasks
 * that wait on time or the network need the run loop before their recorder is read.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include <algorithm>
#include <limits>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Services/PushNotifications.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseSupport.h"
#include "PlumoSdk/Common/Database/PlumoDatabaseTestSupport.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/notifications/PlumoReengagement.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/support/FeedbackRecorder.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/PublisherFixture.h"

namespace {

using namespace plumo::test;
using Rewards = PlumoPublisherWorker::Rewards;

class PlumoPublisherWorkerTest : public PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // The address is redirected before the worker is made and started, so its requests go to
        // the loopback backend.
        PlumoBackendUrls::set(PlumoBackendUrls::ProductionApi, backend.base());
        worker = makeWorker();
        // This needs the worker from the line above, because config() also applies the event
        // settings to it.
        configuration = config();
        // alpha and delta are on the device; beta and gamma are not.
        pf::Application::shared().registerURLScheme("plumoalpha");
        pf::Application::shared().registerURLScheme("plumodelta");
    }
    void TearDown() override {
        // The worker is stopped before it is released and before the environment goes away, so
        // that no queued task runs into a torn-down environment.
        worker->stop();
        worker.reset();
        PlumoTestEnv::TearDown();
    }
    // Key and device id are set before start. A second worker made with the default key reads the
    // same stored state as the first, which the tests use to stand for an app restart; another key
    // stands for a host that changed it.
    static std::shared_ptr<PlumoPublisherWorker> makeWorker(const std::string& apiKey = "key") {
        auto w = PlumoPublisherWorker::init();
        w->setApiKey(apiKey);
        w->setDeviceId("DEV");
        w->setIsDeviceIdAdId(true);
        w->start();
        return w;
    }
    // The JSON is taken by value, so a test can go on changing its own copy between calls. Event
    // settings go to whichever worker is current, so a test that replaces the worker must call
    // this again afterwards.
    std::shared_ptr<PlumoPublisherConfiguration> config(nlohmann::json j = publisherConfigJson()) {
        std::optional<pf::Error> error;
        auto c = std::make_shared<PlumoPublisherConfiguration>(&j, nowMillis(), false, error);
        EXPECT_FALSE(error);
        worker->applyEventSettings(*c);
        return c;
    }
    // Events are recorded on the worker's queue. Without draining it first, the list could be read
    // before the last event is in.
    std::vector<std::string> events() {
        worker->executor()->waitUntilAllOperationsAreFinished();
        return eventTypes(*worker->trackingEventHelper());
    }
    // Returns without waiting, and its callers read the recorder straight away. Tasks that end
    // later, such as a state load, go through waitFor instead.
    std::shared_ptr<FeedbackRecorder> claim(const std::string& url) {
        auto f = recorder();
        worker->postClaimReward(url, configuration, f);
        return f;
    }
    // An assertion inside a helper returns from the helper only. After a timeout the test is
    // marked as failed, but the caller still goes on to its next line.
    void waitFor(const std::shared_ptr<FeedbackRecorder>& f) {
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return f->ended(); }));
    }

    LoopbackBackend backend;
    std::shared_ptr<PlumoPublisherWorker> worker;
    // Cross-promotion on, and a host promotion naming the parrot app.
    std::shared_ptr<PlumoPromoConfiguration> enableParrotPromotion() {
        // Replaces the fixture's configuration as a side effect, so it must be called before the
        // claim that is meant to use cross-promotion.
        auto j = publisherConfigJson();
        j["extCrossPromoEnabled"] = true;
        configuration = config(j);
        const nlohmann::json promoJson = {{"pc", {{"gWC", {{"a", {{{"aId", "y4parrot"}, {"n", "Parrot"}}}}}}}}};
        return std::make_shared<PlumoPromoConfiguration>(&promoJson);
    }
    std::shared_ptr<PlumoPublisherConfiguration> configuration;
};

// --- Claims carried by a URL

struct ClaimCase {
    // The link is built by a function and not stored as text, because a claim carries its time and
    // the cases are set up before the test's clock can be read. The points and currency are
    // compared only when the outcome is "finish".
    const char* name;
    std::function<std::string(long long now)> url;
    const char* outcome; // the feedback's last call
    std::uint32_t points = 0;
    std::uint32_t currency = 0;
};

class PlumoPublisherWorkerClaimTest : public PlumoPublisherWorkerTest,
                                      public ::testing::WithParamInterface<ClaimCase> {};

// Every post hands the worker to its queue as a shared owner: only its factory makes one.
static_assert(!std::is_default_constructible_v<PlumoPublisherWorker>);
static_assert(!std::is_copy_constructible_v<PlumoPublisherWorker>);

TEST_P(PlumoPublisherWorkerClaimTest, SingleClaimOutcome) {
    const auto& c = GetParam();
    const auto f = claim(c.url(nowMillis()));
    EXPECT_EQ(f->calls.front(), "start");
    EXPECT_EQ(f->last(), c.outcome);
    const auto types = events();
    if (std::string(c.outcome) == "finish") {
        const auto reward = f->resultAs<std::shared_ptr<PlumoReward>>();
        EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "results", "finish"}));
        EXPECT_EQ(reward->plumoPoints(), c.points);
        EXPECT_EQ(reward->virtualCurrencyAmount(), c.currency);
        EXPECT_EQ(reward->cappedReward(), c.points == 100);
        EXPECT_EQ(types, (std::vector<std::string>{"CLIENT_CLAIM"}));
    } else {
        // A refused claim is recorded as failed only, never as claimed.
        EXPECT_EQ(types, (std::vector<std::string>{"CLIENT_CLAIM_FAILED"}));
    }
}

// Currency is 1.5 times the points paid: 40 gives 60, and 7 gives 10.5, which becomes 10. A claim
// of 150 is cut to 100 points first and then converted, hence 150 in currency. The stale claim is
// 86400001 ms old, one millisecond more than a day. Signature failures and absent claim data end
// as "cancel", while a claim that is readable but refused for its age, points or advertiser ends
// as a numbered error.
INSTANTIATE_TEST_SUITE_P(
    Claims, PlumoPublisherWorkerClaimTest,
    ::testing::Values(
        ClaimCase{"Paid", [](long long now) { return claimUrl(claimJson("plumoalpha", 40, now)); }, "finish", 40, 60},
        ClaimCase{"CappedAtTheMaximum", [](long long now) { return claimUrl(claimJson("plumoalpha", 150, now)); },
                  "finish", 100, 150},
        ClaimCase{"SignedForTheSdkAppId",
                  [](long long now) {
                      return claimUrl(claimJson("plumoalpha", 7, now, kClaimSecret, PlumoUtils::getAppId()));
                  },
                  "finish", 7, 10},
        ClaimCase{"ForgedWithoutTheSecret",
                  [](long long now) { return claimUrl(claimJson("plumoalpha", 40, now, "guess")); }, "cancel"},
        ClaimCase{"SignedForAnotherPublisher",
                  [](long long now) { return claimUrl(claimJson("plumoalpha", 40, now, kClaimSecret, "y4other")); },
                  "cancel"},
        ClaimCase{"AmountChangedAfterSigning",
                  [](long long now) {
                      // Signed for 4 points and then changed to 400, so the signature carried
                      // along no longer fits the fields.
                      auto j = nlohmann::json::parse(claimJson("plumoalpha", 4, now));
                      j["amount"] = 400;
                      return claimUrl(j.dump());
                  },
                  "cancel"},
        ClaimCase{"Stale", [](long long now) { return claimUrl(claimJson("plumoalpha", 40, now - 86400001)); },
                  "error 2"},
        ClaimCase{"NoClaimData", [](long long) { return std::string("y4corvo://publisher?x=1"); }, "cancel"},
        ClaimCase{"NotJson", [](long long) { return claimUrl("{not json"); }, "error 3840"},
        ClaimCase{"ZeroPoints", [](long long now) { return claimUrl(claimJson("plumoalpha", 0, now)); }, "error 3"},
        ClaimCase{"AdvertiserGoneFromTheDevice",
                  [](long long now) { return claimUrl(claimJson("plumogamma", 40, now)); }, "error 5"},
        ClaimCase{"AdvertiserUnknown", [](long long now) { return claimUrl(claimJson("plumozeta", 40, now)); },
                  "error 6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoPublisherWorkerTest, AClaimLinkPaysOnceEvenInANewWorker) {
    const std::string url = claimUrl(claimJson("plumoalpha", 40, nowMillis()));
    EXPECT_EQ(claim(url)->last(), "finish");
    const auto replay = claim(url);
    EXPECT_EQ(replay->last(), "error 8");
    EXPECT_EQ(PlumoPublisherWorker::getRewardClaimedFailReason(*replay->error), "Claim already paid");
    EXPECT_EQ(events(), (std::vector<std::string>{"CLIENT_CLAIM", "CLIENT_CLAIM_FAILED"}));

    // The old worker stops before the new one starts, and config() comes last because it acts on
    // the current worker. The second refusal can then come only from the stored record, not from
    // the first worker's memory.
    worker->stop();
    worker = makeWorker();
    configuration = config();
    EXPECT_EQ(claim(url)->last(), "error 8");
    // A fresh claim from the same app is another link and pays.
    clock().advance(1);
    EXPECT_EQ(claim(claimUrl(claimJson("plumoalpha", 40, nowMillis())))->last(), "finish");
}

// A backend that hands out no claim secret: links carry the plain signature, which pays once and
// still checks the fields and the age.
TEST_F(PlumoPublisherWorkerTest, WithoutAClaimSecretThePlainSignaturePaysOnce) {
    auto j = publisherConfigJson();
    // With no secret in the configuration the worker expects the plain signature, which the helper
    // makes when it is given an empty secret.
    j.erase("claimSecret");
    configuration = config(j);
    const std::string url = claimUrl(claimJson("plumoalpha", 40, nowMillis(), ""));
    EXPECT_EQ(claim(url)->last(), "finish");
    EXPECT_EQ(claim(url)->last(), "error 8");
    EXPECT_EQ(claim(claimUrl(claimJson("plumoalpha", 40, nowMillis(), kClaimSecret)))->last(), "cancel")
        << "a keyed signature is not the plain one";
    // Dated one millisecond later, so this is a different claim from the one already paid, and the
    // refusal comes from the changed amount and not from the paid record.
    auto changed = nlohmann::json::parse(claimJson("plumoalpha", 4, nowMillis() + 1, ""));
    changed["amount"] = 400;
    EXPECT_EQ(claim(claimUrl(changed.dump()))->last(), "cancel");
    EXPECT_EQ(claim(claimUrl(claimJson("plumoalpha", 40, nowMillis() - 86400001, "")))->last(), "error 2");
}

TEST_F(PlumoPublisherWorkerTest, AHostWithANewApiKeyGoesOnPayingClaimsAndClicks) {
    const std::string paid = claimUrl(claimJson("plumoalpha", 40, nowMillis()));
    EXPECT_EQ(claim(paid)->last(), "finish");
    worker->publisherStateStore()->saveRewardingClickApp("plumoalpha");

    worker->stop();
    worker = makeWorker("another-key");
    configuration = config();
    // After 5.5 s the click saved under the old key would be worth 50 points if it still counted.
    clock().advance(5.5);
    const std::string fresh = claimUrl(claimJson("plumoalpha", 30, nowMillis()));
    EXPECT_EQ(claim(fresh)->last(), "finish");
    EXPECT_EQ(claim(fresh)->last(), "error 8");
    // The click remembered under the old key is set aside with its record; new clicks are kept again.
    EXPECT_FALSE(worker->publisherStateStore()->saveRewardingClickApp("plumodelta"));
    std::optional<pf::Error> error;
    // One entry means that just the new click is kept; plumoalpha's click did not come along into
    // the record of the new key.
    EXPECT_EQ(worker->publisherStateStore()->loadRewardingClickApps(error)->size(), 1u);
}

TEST_F(PlumoPublisherWorkerTest, AStoreErrorOfCodeOneIsAFailureNotMissingData) {
    std::optional<pf::Error> opened;
    // Loading once makes the store create its database, so that the table exists for the raw SQL
    // below to rename.
    worker->publisherStateStore()->loadPaidClaims(opened);
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");
    ASSERT_TRUE(runSql(path, {"ALTER TABLE state RENAME TO state_off"})); // "no such table", SQLite's code 1
    const std::string url = claimUrl(claimJson("plumoalpha", 40, nowMillis()));
    const auto single = claim(url);
    // The claim errors have a code 1 of their own, "No claim data", and a link without claim data
    // ends as "cancel". A database error with the same number must not be taken for it, so the
    // worker has to look at the domain as well as the code.
    EXPECT_EQ(single->calls, (std::vector<std::string>{"start", "error 1"}));
    ASSERT_TRUE(single->error);
    EXPECT_EQ(single->error->domain, "com.plumo.sdk.DatabaseError");
    auto all = recorder();
    worker->postClaimAllRewards(url, configuration, all, nullptr);
    EXPECT_EQ(all->calls, (std::vector<std::string>{"start", "error 1"})) << "the run ends at the failed claim";
}

// Makes every write of one state key fail, as a full disk would, until the returned cleanup runs.
std::function<void()> failWritesOf(PlumoPublisherWorker& worker, const std::string& key) {
    std::optional<pf::Error> opened;
    worker.publisherStateStore()->loadPaidClaims(opened); // the file and its tables exist
    const std::string path = PlumoDatabaseSupport::databasePathForName("publisher");
    // The trigger fires on inserts, including INSERT OR REPLACE, for the one key, so other state
    // can still be written; a plain UPDATE would not set it off. The key becomes part of the
    // trigger's name and must therefore be a plain identifier. RAISE(ABORT) undoes the statement
    // and reports a constraint error, SQLite's code 19, which the claim tests expect.
    EXPECT_TRUE(runSql(path, {"CREATE TRIGGER fail_" + key + " BEFORE INSERT ON state WHEN NEW.key = '" + key +
                              "' BEGIN SELECT RAISE(ABORT, 'disk is full'); END"}));
    // Path and key are copied into the cleanup, so it can run after this function has returned and
    // does not depend on the worker.
    return [path, key] { EXPECT_TRUE(runSql(path, {"DROP TRIGGER fail_" + key})); };
}

TEST_F(PlumoPublisherWorkerTest, AClaimThatCannotBeRecordedAsPaidIsNotPaid) {
    const std::string url = claimUrl(claimJson("plumoalpha", 75, nowMillis()));
    const auto restore = failWritesOf(*worker, "paidClaims");
    // Repeated attempts show that a failed one leaves nothing behind: the link is neither paid nor
    // marked as paid, so each attempt ends with the same error and not with "error 8".
    for (int i = 0; i < 3; ++i) {
        const auto f = claim(url);
        EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "error 19"})) << "attempt " << i;
    }
    restore();
    const auto f = claim(url);
    EXPECT_EQ(f->last(), "finish") << "the link is still good once the record can be written";
    EXPECT_EQ(f->resultAs<std::shared_ptr<PlumoReward>>()->plumoPoints(), 75u);
    EXPECT_EQ(claim(url)->last(), "error 8");
}

TEST_F(PlumoPublisherWorkerTest, APromoClaimThatCannotBeRecordedIsNotPaid) {
    auto promo = enableParrotPromotion();
    const std::string url = claimUrl(claimJson("y4parrot", 10, nowMillis()));
    const auto restore = failWritesOf(*worker, "paidClaims");
    auto f = recorder();
    worker->postClaimAllRewards(url, configuration, f, promo);
    // No "results" call may come before the error, or the host would hear of a reward that was
    // never recorded.
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "error 19"}));
    restore();
    f = recorder();
    worker->postClaimAllRewards(url, configuration, f, promo);
    ASSERT_EQ(f->resultAs<Rewards>().size(), 1u);
    EXPECT_EQ(f->resultAs<Rewards>()[0]->plumoPoints(), 10u);
}

TEST_F(PlumoPublisherWorkerTest, AClickThatCannotBeRemovedIsNotPaidAndPaysOnceLater) {
    auto store = worker->publisherStateStore();
    store->saveRewardingClickApp("plumoalpha");
    clock().advance(5.5);
    // Taking a click off the list is also a write of this key. If the reward were paid although
    // the removal failed, the click would still be stored and would pay again on the next run.
    const auto restore = failWritesOf(*worker, "rewardingClickApps");
    for (int i = 0; i < 2; ++i) {
        auto f = recorder();
        worker->postClaimAllRewards(std::nullopt, configuration, f, nullptr);
        // A click that cannot be removed does not end the run with an error, unlike a link that
        // cannot be recorded. It is skipped, stays stored and is tried again next time.
        EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
        EXPECT_TRUE(f->resultAs<Rewards>().empty()) << "attempt " << i;
    }
    EXPECT_TRUE(events().empty()) << "nothing was claimed";
    restore();
    auto f = recorder();
    worker->postClaimAllRewards(std::nullopt, configuration, f, nullptr);
    ASSERT_EQ(f->resultAs<Rewards>().size(), 1u);
    EXPECT_EQ(f->resultAs<Rewards>()[0]->appId(), "plumoalpha");
    f = recorder();
    worker->postClaimAllRewards(std::nullopt, configuration, f, nullptr);
    EXPECT_TRUE(f->resultAs<Rewards>().empty());
}

TEST_F(PlumoPublisherWorkerTest, ClaimsNeedStrategiesAndLocalSync) {
    auto j = publisherConfigJson();
    j["rewardStrategies"] = nlohmann::json::array();
    configuration = config(j);
    // An empty strategy list refuses the claim with an error. With strategies present but only the
    // rewarding click among them, a claim link is not accepted at all and ends as "cancel".
    EXPECT_EQ(claim(claimUrl(claimJson("plumoalpha", 40, nowMillis())))->last(), "error 4");
    j["rewardStrategies"] = {"LOCAL_REWARDING_CLICK"};
    configuration = config(j);
    EXPECT_EQ(claim(claimUrl(claimJson("plumoalpha", 40, nowMillis())))->last(), "cancel");
}

// Needs no fixture, since the reason is worked out from the error alone. The domain is looked at
// first and then the code: an unknown code gets the general text of its domain, and an error from
// a foreign domain such as the JSON parser gets "Claim data failure".
TEST(PlumoPublisherWorkerReasons, FailureReasonTexts) {
    const auto reason = [](const char* kind, int code) {
        return PlumoPublisherWorker::getRewardClaimedFailReason(plumo::makeError(kind, code));
    };
    EXPECT_EQ(reason("ClaimRewardError", 1), "No claim data");
    EXPECT_EQ(reason("ClaimRewardError", 2), "Claim data timeout");
    EXPECT_EQ(reason("ClaimRewardError", 7), "Advertiser reward strategy");
    EXPECT_EQ(reason("ClaimRewardError", 99), "Unknown error for claim reward");
    EXPECT_EQ(reason("SignatureError", 1), "Claim data signature missmatch");
    EXPECT_EQ(reason("SignatureError", 2), "Unknown error for signature");
    EXPECT_EQ(PlumoPublisherWorker::getRewardClaimedFailReason(pf::Error{"pf.json", 1, ""}), "Claim data failure");
}

// --- Rewarding clicks

struct ClickCase {
    // A negative value dates the click ahead of the clock, as happens when the device's clock is
    // set back after the click.
    long long elapsedMs;
    int points;
};
class PlumoPublisherWorkerClickPointsTest : public PlumoPublisherWorkerTest,
                                            public ::testing::WithParamInterface<ClickCase> {};

TEST_P(PlumoPublisherWorkerClickPointsTest, PointsGrowWithTheTimeSinceTheClick) {
    const auto entry = PlumoPublisherWorker::findAdvertiserInConfigurationWithAppId(configuration.get(), "plumoalpha");
    EXPECT_EQ(PlumoPublisherWorker::calculateRewardingClickPoints(*entry, nowMillis() - GetParam().elapsedMs),
              GetParam().points);
}

// Points start at 10 after one second and grow by 9 a second, with the fraction dropped: 5500 ms
// gives 10 + 4.5 × 9 = 50.5, so 50, and 10000 ms gives 10 + 9 × 9 = 91. One millisecond later the
// value jumps to the full 100. Under a second, or with a click dated ahead, there are no points.
INSTANTIATE_TEST_SUITE_P(Clicks, PlumoPublisherWorkerClickPointsTest,
                         ::testing::Values(ClickCase{5500, 50}, ClickCase{10001, 100}, ClickCase{10000, 91},
                                           ClickCase{999, 0}, ClickCase{1000, 10}, ClickCase{0, 0}, ClickCase{-5, 0}),
                         [](const auto& info) {
                             // A minus sign is not allowed in a test name, so the sign turns into
                             // a word: -5 becomes "Ahead5ms".
                             const long long ms = info.param.elapsedMs;
                             return (ms < 0 ? "Ahead" : "After") + std::to_string(ms < 0 ? -ms : ms) + "ms";
                         });

// Values at the ends of int from the server: their span, and points past int's range, stay defined.
TEST_F(PlumoPublisherWorkerTest, ClickPointsFromValuesAtTheEndsOfTheirRange) {
    auto j = publisherConfigJson();
    // A reference into j, so the changes below show up in the next points() call, which builds a
    // fresh configuration from j as it then stands.
    auto& alpha = j["installedAdvertisers"][0];
    const auto points = [&](long long elapsedMs) {
        const auto c = config(j);
        const auto entry = PlumoPublisherWorker::findAdvertiserInConfigurationWithAppId(c.get(), "plumoalpha");
        return PlumoPublisherWorker::calculateRewardingClickPoints(*entry, nowMillis() - elapsedMs);
    };
    // The span between these two is 4294967295, which does not fit in an int, so the subtraction
    // needs a wider type.
    alpha["clickRewardMinValue"] = INT32_MIN;
    alpha["clickRewardMaxValue"] = INT32_MAX;
    EXPECT_EQ(points(1000), INT32_MIN) << "at the minimum time";
    alpha["clickRewardMinValue"] = 0;
    // A minimum time two million seconds before the click makes five real seconds count as 2000005
    // seconds of growth, far past what an int can hold. The result has to be limited before it is
    // converted.
    alpha["clickRewardMinTimeSecs"] = -2000000;
    EXPECT_EQ(points(5000), INT32_MAX) << "past int's range";
}

// A rate from the server that takes the currency past its type gives its largest value.
TEST_F(PlumoPublisherWorkerTest, CurrencyPastItsRangeIsTheLargest) {
    auto j = publisherConfigJson();
    // Forty points at this rate come to 4e31. Converting a floating-point value that large to a
    // 32-bit integer is undefined in C++, so it has to be limited first.
    j["exchangeRate"] = 1e30;
    configuration = config(j);
    auto f = claim(claimUrl(claimJson("plumoalpha", 40, nowMillis())));
    ASSERT_EQ(f->last(), "finish");
    EXPECT_EQ(f->resultAs<std::shared_ptr<PlumoReward>>()->virtualCurrencyAmount(), UINT32_MAX);
}

TEST_F(PlumoPublisherWorkerTest, ClaimAllPaysDueClicksAndKeepsThoseNotYetDue) {
    auto store = worker->publisherStateStore();
    store->saveRewardingClickApp("plumoalpha");
    store->saveRewardingClickApp("plumogamma"); // no longer installed: refused and forgotten
    clock().advance(5.5);
    store->saveRewardingClickApp("plumodelta");
    clock().advance(0.5);

    // By now plumoalpha's click is 6 s old and worth 10 + 5 × 9 = 55 points, while plumodelta's is
    // half a second old, under the one-second minimum, and so must wait and not be dropped.
    auto f = recorder();
    worker->postClaimAllRewards(std::nullopt, configuration, f, nullptr);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "results", "finish"}));
    const auto rewards = f->resultAs<Rewards>();
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0]->appId(), "plumoalpha");
    EXPECT_EQ(rewards[0]->plumoPoints(), 55u);
    std::optional<pf::Error> error;
    // The click keeps its original time, 500 ms ago, so waiting for a later run does not start its
    // growth again.
    EXPECT_EQ(*store->loadRewardingClickApps(error), (nlohmann::json{{"plumodelta", nowMillis() - 500}}));
    auto types = events();
    // Sorted because the test does not fix which of the two clicks is handled first.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"CLIENT_CLAIM", "CLIENT_CLAIM_FAILED"}));

    // plumodelta's click is now 1500 ms old, past the minimum, so the click kept from the run
    // before pays.
    clock().advance(1);
    f = recorder();
    worker->postClaimAllRewards(std::nullopt, configuration, f, nullptr);
    ASSERT_EQ(f->resultAs<Rewards>().size(), 1u);
    EXPECT_EQ(f->resultAs<Rewards>()[0]->appId(), "plumodelta");
}

TEST_F(PlumoPublisherWorkerTest, ClaimAllWithAUrlAndNothingElseDue) {
    auto f = recorder();
    worker->postClaimAllRewards(std::nullopt, configuration, f, nullptr);
    // With nothing to pay, "results" is left out and the run still finishes, with an empty list
    // that callers can read.
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(f->resultAs<Rewards>().empty());

    f = recorder();
    worker->postClaimAllRewards(claimUrl(claimJson("plumoalpha", 40, nowMillis(), "guess")), configuration, f, nullptr);
    EXPECT_EQ(f->last(), "finish") << "a forged link is dropped, the run goes on";
    f = recorder();
    worker->postClaimAllRewards(claimUrl(claimJson("plumoalpha", 40, nowMillis() - 86400001)), configuration, f,
                                nullptr);
    EXPECT_EQ(f->last(), "error 2") << "a stale link ends the run";
}

TEST_F(PlumoPublisherWorkerTest, PromoClaimPaysAnAppOfTheHostsPromotionOnce) {
    auto promo = enableParrotPromotion();
    const std::string url = claimUrl(claimJson("y4parrot", 10, nowMillis()));
    auto f = recorder();
    worker->postClaimAllRewards(url, configuration, f, promo);
    ASSERT_EQ(f->resultAs<Rewards>().size(), 1u);
    const auto reward = f->resultAs<Rewards>()[0];
    EXPECT_EQ(reward->appId(), "y4parrot");
    // The promotion's 10 points are converted at the same rate as other claims: 10 × 1.5 = 15.
    EXPECT_EQ(reward->virtualCurrencyAmount(), 15u);
    EXPECT_EQ(reward->iconUrlWithSize(1),
              PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery) + "/gw/y4parrot_icon.png");

    f = recorder();
    worker->postClaimAllRewards(url, configuration, f, promo);
    EXPECT_EQ(f->last(), "error 8");
}

// --- State load, fetch and reconciliation

TEST_F(PlumoPublisherWorkerTest, FetchReconcilesInstalledAppsFetchesAgainOnMismatchAndClearsTheSets) {
    // The same answer serves both requests, so the mismatch is still there after the second. That
    // is what shows that the fetch stops at two.
    backend.answer("/rest/publisher/v2/devices/", 200, publisherConfigJson().dump());
    pf::Application::shared().registerURLScheme("plumobeta"); // offered, yet already installed
    worker->addPendingInstallAdvertiserId("plumobeta");
    // The second call returns false because the id is already pending, so a caller can tell a new
    // entry from a known one.
    EXPECT_FALSE(worker->addPendingInstallAdvertiserId("plumobeta"));

    std::optional<pf::Error> error;
    auto fetched = worker->fetchNewConfig(nullptr, error);
    ASSERT_TRUE(fetched) << error->description();
    const auto requests = backend.requestsTo("/rest/publisher/v2/devices/");
    ASSERT_EQ(requests.size(), 2u) << "a mismatch asks once more, never a third time";
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), nlohmann::json::object()) << "no reconciliation yet";
    // The comparison with the device needs a configuration, so it can go out only with the second
    // request. Three schemes are registered, and plumobeta appears although the configuration
    // merely offers it; plumogamma is listed as installed but has no scheme, so it is reported as
    // uninstalled.
    EXPECT_EQ(
        nlohmann::json::parse(requests[1].body),
        (nlohmann::json{{"installed", {"plumoalpha", "plumobeta", "plumodelta"}}, {"uninstalled", {"plumogamma"}}}));
    // Once reported, the ids are dropped from memory and from the store, or the next fetch would
    // report them again.
    EXPECT_TRUE(worker->pendingInstallAdvertiserIds().empty());
    EXPECT_TRUE(worker->unInstalledAdvertiserIds().empty());
    auto store = worker->publisherStateStore();
    EXPECT_FALSE(store->loadPendingInstallAppIds(error));
    EXPECT_FALSE(store->loadUnInstallAppIds(error));
}

TEST_F(PlumoPublisherWorkerTest, ADisabledConfigurationIsNotFetchedTwice) {
    auto j = publisherConfigJson();
    // The device still differs from this configuration, as plumogamma is not installed, yet being
    // disabled rules out the second request.
    j["enabled"] = false;
    backend.answer("/rest/publisher/v2/devices/", 200, j.dump());
    std::optional<pf::Error> error;
    ASSERT_TRUE(worker->fetchNewConfig(nullptr, error));
    EXPECT_EQ(backend.requestsTo("/rest/publisher/v2/devices/").size(), 1u);
}

TEST_F(PlumoPublisherWorkerTest, StateLoadWaitsThenReportsUninstalledIdsBeforeTheStoredState) {
    backend.answer("/rest/publisher/v2/devices/", 200, publisherConfigJson().dump());
    std::optional<pf::Error> error;
    // This fetch stores the configuration that the second worker loads below. The id sets are
    // saved after it, because a fetch clears them.
    ASSERT_TRUE(worker->fetchNewConfig(nullptr, error));
    auto store = worker->publisherStateStore();
    store->savePendingInstallAppIds({"plumobeta"});
    store->saveUnInstallAppIds({"plumogamma"});

    auto loader = makeWorker();
    auto f = recorder();
    loader->postLoadStateWithTaskFeedback(f);
    runFor(1.4);
    // runFor moves app time only. Turning the run loop for a moment of real time gives a load that
    // started too early the chance to show itself before the check.
    pf::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_TRUE(f->calls.empty()) << "the load waits 1.5 s";
    runFor(0.1);
    waitFor(f);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "results", "finish"}));
    // The uninstalled ids go out through "results", ahead of the final result, which carries the
    // configuration and the pending ids.
    EXPECT_EQ(std::any_cast<PlumoPublisherWorker::IdSet>(f->results), (PlumoPublisherWorker::IdSet{"plumogamma"}));
    const auto state = f->resultAs<PlumoPublisherWorker::LoadedState>();
    ASSERT_TRUE(state.first);
    EXPECT_TRUE(state.first->enabled());
    EXPECT_EQ(state.second, (PlumoPublisherWorker::IdSet{"plumobeta"}));
    EXPECT_FALSE(state.third);
    // TearDown stops the fixture's worker only, so the extra one must be stopped here.
    loader->stop();
}

TEST_F(PlumoPublisherWorkerTest, StateLoadWithNothingStoredFinishesEmpty) {
    worker->publisherStateStore()->savePendingInstallAppIds({"plumobeta"});
    auto f = recorder();
    worker->postLoadStateWithTaskFeedback(f);
    runFor(2);
    waitFor(f);
    // Pending ids alone are not a state to restore: without a stored configuration the load ends
    // with no result, and the worker does not take the ids over.
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(f->result.has_value());
    EXPECT_TRUE(worker->pendingInstallAdvertiserIds().empty());
}

// A worker stopped while its state load waits for app time ends that load at once, cancelled: the
// stop does not wait for time that no longer moves for it, and the start waiting on the load hears so.
TEST_F(PlumoPublisherWorkerTest, AStopDuringTheStateLoadsWaitEndsItCancelled) {
    // Counted before the load is posted, so that the comparison after the stop sees just the work
    // this test started.
    const auto base = pf::BackgroundWork::pending();
    auto f = recorder();
    worker->postLoadStateWithTaskFeedback(f);
    runFor(1);
    pf::RunLoop::main().runUntil([] { return false; }, 0.05); // the load is waiting by now
    worker->stop();
    EXPECT_EQ(pf::BackgroundWork::pending(), base) << "the waiting load has ended";
    runFor(1);
    pf::RunLoop::main().runUntil([] { return false; }, 0.05);
    // "start" is reported after the wait and not before it, so a load stopped while waiting is
    // heard as a lone "cancel".
    EXPECT_EQ(f->calls, std::vector<std::string>{"cancel"});
}

TEST_F(PlumoPublisherWorkerTest, WithoutSchemeTestsPendingClicksMismatchOnlyAfterTheInterval) {
    auto facts = pf::Device::current();
    // On this system version the worker does not test URL schemes, so what is installed has to be
    // inferred from the configuration: plumogamma counts as installed below although its scheme is
    // not registered.
    facts.systemVersion = "9.0";
    pf::Device::setFacts(facts);
    worker->setPendingInstallAdvertiserIds({"plumobeta"});
    auto j = publisherConfigJson();
    j["clickRefreshInterval"] = 60;
    auto c = config(j);
    EXPECT_FALSE(worker->checkAdvertisersForConfiguration(*c)) << "non-cross-promo entries count as installed";
    EXPECT_EQ(*worker->installedAdvertiserIds(),
              (PlumoPublisherWorker::IdSet{"plumoalpha", "plumodelta", "plumogamma"}));
    // Just past the interval of 60 s, the pending click on plumobeta has had its time and counts
    // as a mismatch, which calls for a fresh configuration.
    clock().advance(60.001);
    EXPECT_TRUE(worker->checkAdvertisersForConfiguration(*c));
}

TEST_F(PlumoPublisherWorkerTest, AClickRefreshIntervalAtTheEndOfItsRangeNeverEnds) {
    auto facts = pf::Device::current();
    facts.systemVersion = "9.0";
    pf::Device::setFacts(facts);
    worker->setPendingInstallAdvertiserIds({"plumobeta"});
    auto j = publisherConfigJson();
    // This many seconds cannot be held as whole milliseconds in 64 bits. The interval has to be
    // limited, since a wrapped value could seem to have ended already; a year later it must still
    // be running.
    j["clickRefreshInterval"] = 1e300;
    auto c = config(j);
    clock().advance(86400.0 * 365);
    EXPECT_FALSE(worker->checkAdvertisersForConfiguration(*c));
}

// A re-engagement reward whose points, at the server's rate, pass their type gives the largest.
TEST_F(PlumoPublisherWorkerTest, ReengagementPointsPastTheirRangeAreTheLargest) {
    auto facts = pf::Device::current();
    facts.systemVersion = "9.0"; // re-engagement needs user-notification settings
    pf::Device::setFacts(facts);
    // The publisher and the notification settings are shared by the whole process. A destructor
    // puts them back even when a failed assertion leaves the test early.
    struct Restore {
        ~Restore() {
            PlumoDefaultPublisher::resetSharedInstanceForTests();
            pf::LocalNotifications::resetForTests();
            pf::PushNotifications::resetForTests();
        }
    } restore;
    pf::PushNotifications::setUserAllowedTypes(pf::PushNotifications::kAlert);
    auto j = publisherConfigJson();
    j["exchangeRate"] = 0.25;
    j["reengagementConfig"] = {{"randomNotificationsEnabled", true}, {"baseAmount", 5e9}, {"adjustmentFactor", 0}};
    configuration = config(j);
    PlumoDefaultPublisher::resetSharedInstanceForTests();
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    publisher.setConfiguration(configuration);
    publisher.changeEnabled(true);
    EXPECT_EQ(PlumoReengagement::rewardUser(), -1) << "the first session is only remembered";
    clock().advance(86400.0 * 5);

    auto f = recorder();
    worker->postClaimAllRewards(std::nullopt, configuration, f, nullptr);
    const auto rewards = f->resultAs<Rewards>();
    ASSERT_EQ(rewards.size(), 1u);
    // The currency comes from the full amount, 5e9 × 0.25 = 1250000000. Working it out from the
    // points after they are limited to 4294967295 would give only about 1073741824.
    EXPECT_EQ(rewards[0]->virtualCurrencyAmount(), 1250000000u);
    EXPECT_EQ(rewards[0]->plumoPoints(), UINT32_MAX);
}

// --- Offer starts

TEST_F(PlumoPublisherWorkerTest, AConnectedAdvertiserOpensWithItsCustomData) {
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = "plumoalpha";
    auto f = recorder();
    worker->postStartAppOffer(offer, "GAMEWALL_AD", configuration, f, nullptr);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(f->resultAs<bool>());
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "plumoalpha://start?customData=cd");
    EXPECT_TRUE(worker->pendingInstallAdvertiserIds().empty());
    const auto types = events();
    // Looks for the event among the others, so further events recorded for the same start do not
    // fail the test.
    EXPECT_NE(std::find(types.begin(), types.end(), "OPEN"), types.end());
}

TEST_F(PlumoPublisherWorkerTest, AConnectedAppThatWillNotOpenGoesToItsStorePage) {
    auto facts = pf::Device::current();
    facts.systemVersion = "9.0"; // no scheme tests: the offer's own state says connected
    pf::Device::setFacts(facts);
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = "plumobeta";
    offer->state = 2;
    // plumobeta's scheme is not registered, so although the offer's state says connected, opening
    // it fails. The start falls back to the store page and must not end as an error.
    offer->configuration =
        PlumoPublisherWorker::findAdvertiserInConfigurationWithAppId(configuration.get(), "plumobeta");
    auto f = recorder();
    worker->postStartAppOffer(offer, "GAMEWALL_AD", configuration, f, nullptr);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "results", "finish"}));
    EXPECT_FALSE(f->resultAs<bool>());
    // The failed opening is taken as proof that the app is gone. The id is handed to the caller
    // and also saved, so that it outlasts this worker.
    EXPECT_EQ(std::any_cast<PlumoPublisherWorker::IdSet>(f->results), PlumoPublisherWorker::IdSet{"plumobeta"});
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "https://apps.tabletstore.example/app/id123?mt=8&ls=1");
    std::optional<pf::Error> error;
    EXPECT_EQ(*worker->publisherStateStore()->loadUnInstallAppIds(error), nlohmann::json::array({"plumobeta"}));
}

TEST_F(PlumoPublisherWorkerTest, StartErrors) {
    auto j = publisherConfigJson();
    j["disabledAdvertisers"] = {"plumoalpha"};
    configuration = config(j);
    // plumoalpha is installed and could be opened, so its error shows that the disabled list is
    // looked at before an app is opened. plumozeta is in no list of the configuration and gets the
    // other code.
    for (const auto& [id, code] : std::vector<std::pair<std::string, int>>{{"plumoalpha", 1}, {"plumozeta", 2}}) {
        auto offer = std::make_shared<PlumoAppOffer>();
        offer->ident = id;
        auto f = recorder();
        worker->postStartAppOffer(offer, "GAMEWALL_AD", configuration, f, nullptr);
        EXPECT_EQ(f->last(), "error " + std::to_string(code)) << id;
        EXPECT_EQ(f->error->domain, "com.plumo.sdk.AppOfferStartError");
    }
    auto f = recorder();
    // A null offer is cancelled without an error, and none of these starts may open a URL.
    worker->postStartAppOffer(nullptr, "GAMEWALL_AD", configuration, f, nullptr);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_TRUE(pf::Application::shared().openedURLs().empty());
}

TEST_F(PlumoPublisherWorkerTest, AClickThatCannotBeResolvedIsRecordedAndReported) {
    // The click tracker is unreachable: nothing listens on this port.
    configuration = config(publisherConfigJson("https://127.0.0.1:9"));
    auto offer = std::make_shared<PlumoAppOffer>();
    offer->ident = "plumobeta";
    offer->lx = 2;
    auto f = recorder();
    worker->postStartAppOffer(offer, "VIDEO_AD", configuration, f, nullptr);
    waitFor(f);
    EXPECT_EQ(f->calls.front(), "start");
    // Tests for the prefix only, because the number depends on how the connection failed.
    EXPECT_EQ(f->last().rfind("error", 0), 0u);
    // A click that never got through must not leave a pending install, or later checks would wait
    // for an app the user was never sent to.
    EXPECT_TRUE(worker->pendingInstallAdvertiserIds().empty());
    const auto all = worker->trackingEventHelper()->getAllEvents().value();
    const auto failed = std::find_if(all.begin(), all.end(), [](auto& e) { return e.type == "CLICK_URL_FAILED"; });
    ASSERT_NE(failed, all.end());
    EXPECT_EQ(failed->adUnitId, "VIDEO_AD");
    // The parameters have a fixed order. The lx of 2 set on the offer is passed on, the other
    // values are the offer's defaults, and the ad unit comes last.
    EXPECT_EQ(PlumoPublisherWorker::clickParams(*offer, std::string("VIDEO_AD")),
              "&cor=0&cvo=false&lo=0&lu=0&lx=2&ly=0&cvs=0&auId=VIDEO_AD");
}

TEST_F(PlumoPublisherWorkerTest, APromoOfferWithAnActionUrlOpensItAndStillSendsItsClick) {
    backend.answer("/promo-click", 200, "ok", "text/plain");
    auto offer = std::make_shared<PlumoPromoOffer>();
    offer->ident = "y4parrot";
    offer->startUri = "y4parrot://advertiser";
    offer->setActionUrl("https://apps.tabletstore.example/app/id42");
    offer->setClickUrl(backend.url("/promo-click?c=1"));
    auto f = recorder();
    worker->postStartPromoOffer(offer, configuration, nullptr, f);
    waitFor(f);
    EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "https://apps.tabletstore.example/app/id42");
    // The action URL opens without waiting for the click to be sent, so the queue is drained
    // before the backend's requests are counted.
    worker->executor()->waitUntilAllOperationsAreFinished();
    const auto clicks = backend.requestsTo("/promo-click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].param("cvo"), "false");
    // postStartPromoOffer takes no ad unit, so the parameter is left out altogether and not sent
    // empty.
    EXPECT_FALSE(clicks[0].has("auId"));
}

// --- Events

TEST_F(PlumoPublisherWorkerTest, ImpressionTextRecordsPairsUntilAPositionIsMissing) {
    auto j = publisherConfigJson();
    j["installedAdvertisers"][0]["applicationId"] = "a";
    configuration = config(j);
    // The text is read as pairs of id and position. The pair a,1 gives the one event; the pair
    // with an empty id gives none, and b has no position after it, which ends the reading. The
    // second call has an id alone and adds nothing.
    worker->postAddAppOffersImpressionEvent(std::string("a,1,,2,b"), configuration);
    worker->postAddAppOffersImpressionEvent(std::string("a"), configuration);
    worker->executor()->waitUntilAllOperationsAreFinished();
    const auto all = worker->trackingEventHelper()->getAllEvents().value();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, "IMPRESSION");
    EXPECT_EQ(all[0].advertiserId, "a");
}

// An impression carries the time since its configuration came, clamped: a configuration dated at the
// earliest time reads as long ago, not as a span wrapped round to a negative one.
TEST_F(PlumoPublisherWorkerTest, ImpressionsOfAConfigurationDatedAtTheEarliestTimeSayLongAgo) {
    auto j = publisherConfigJson();
    j["installedAdvertisers"][0]["applicationId"] = "a";
    // Taking this value away from the present time does not fit in 64 bits, and signed overflow is
    // undefined in C++, so the age has to be limited to the largest value.
    j["lastResponseTs"] = std::numeric_limits<std::int64_t>::min();
    configuration = config(j);
    ASSERT_EQ(configuration->configurationTimestamp(), std::numeric_limits<std::int64_t>::min());
    worker->postAddAppOffersImpressionEvent(std::string("a,1"), configuration);
    const auto offer = PlumoAppOffer::
        initWithIdNameL10nNamesShortNameL10nShortNamesDescriptionL10nDescriptionsSizeIconUrlsPriorityState(
            "a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
            0);
    // Impressions come in by two routes, as text above and as an offer list here, and each has to
    // limit the age, so the loop below checks both events.
    worker->postAddAppOffersImpressionEventArray({offer}, "unit", configuration, std::nullopt);
    worker->executor()->waitUntilAllOperationsAreFinished();
    const auto all = worker->trackingEventHelper()->getAllEvents().value();
    ASSERT_EQ(all.size(), 2u);
    for (const auto& event : all) {
        EXPECT_EQ(event.type, "IMPRESSION");
        EXPECT_EQ(event.paramater4, std::numeric_limits<std::int64_t>::max());
    }
}

TEST_F(PlumoPublisherWorkerTest, VideoEventsOnlyForConfiguredApps) {
    worker->postAddVideoStartEvent("plumobeta", configuration, true, "GAMEWALL_AD");
    worker->postAddVideoStartEvent("plumozeta", configuration, true, "GAMEWALL_AD");
    // Of the two sessions only the second, from 5000 to 65000, leaves an event; the one of 10 ms
    // leaves none. In the same way plumozeta, which is not in the configuration, adds no video
    // event.
    worker->postAppSessionEvent(0, 10, 1);
    worker->postAppSessionEvent(5000, 65000, 60);
    EXPECT_EQ(events(), (std::vector<std::string>{"VIDEO_PREQUALIFICATION_START", "CLIENT_PUBLISHER_SESSION"}));
}

} // namespace
