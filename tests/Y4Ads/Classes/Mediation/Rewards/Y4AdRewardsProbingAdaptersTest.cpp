/*
 * Runs rewarded-video adapters against scripted networks and checks when a load becomes ready,
 * fails or is refused, and what the host hears when a video is shown, rewarded and closed. A test
 * scripts its network first, then starts the controller with list entries, moves time on with
 * runFor and reads the outcome from the controller, the recorded events and the host's calls.
 * Events add up over a test, so a count taken after a second load still includes the first. Many
 * waits stop just before and just after a deadline, so their exact lengths matter.
 */
#include <gtest/gtest.h>

#include "Platform/Services/DeviceIdentifiers.h"
#include "RewardsTestEnv.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProbingAdapters.h"
#include "support/CaseName.h"

namespace {

using corvo::test::RewardsTestEnv;

class ProbingAdapterTest : public RewardsTestEnv {
protected:
    void SetUp() override {
        RewardsTestEnv::SetUp();
        // count() reads what is recorded here, so recording starts before a test can begin a load.
        recordAdEvents();
        // Vungle, Supersonic and AppOnboard need iOS 8.
        setSystemVersion("8.1");
    }
    // Copies the list into a new shared object, so callers can pass a temporary.
    void rewardedList(const nlohmann::json& list) {
        m_grid->setAdRewardsProvidersList(std::make_shared<nlohmann::json>(list));
    }
    static void network(const std::string& name, const nlohmann::json& entry) { scriptNetworks({{name, entry}}); }
    // Both times are in the seconds that runFor advances. With fill(0.5, 3) the ad arrives after
    // half a second and the video runs for three. Tests that leave the duration at 0 and show the
    // ad end the video themselves through the library's finish().
    static nlohmann::json fill(double delay, double duration = 0) {
        return {{"result", "fill"}, {"delay", delay}, {"duration", duration}};
    }
    // Compares whole strings, so a failure is counted only under its exact reason: asking for
    // "...:other" does not find a load that ended in "...:timeout".
    static long count(const std::string& summary) {
        const auto events = eventSummary();
        return std::count(events.begin(), events.end(), summary);
    }
};

// ---- Vungle -----------------------------------------------------------------------------------

class Y4AdRewardsVungleTest : public ProbingAdapterTest {
protected:
    void SetUp() override {
        ProbingAdapterTest::SetUp();
        // The ids come from this list, which lets the tests start with the bare name VungleClips.
        rewardedList({R"(VungleClips:{"appId":"v","placement":"RV1"})"});
    }
};

TEST_F(Y4AdRewardsVungleTest, StartingLoadWaitsForPlayabilityLaterLoadsGetOneSecond) {
    // The 2 s delay lies beyond the one-second check. The first load must survive it and is ready
    // at 2.5 s; the reload further down must fail on it.
    network("vungle", fill(2));
    start({"VungleClips"});
    runFor(1.5);
    EXPECT_EQ(count("video-load-failed:VungleClips:other"), 0) << "no quick check on the load that starts";
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());

    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    EXPECT_EQ(m_screen->view()->subviews().size(), 1u) << "the video covers the screen";
    Y4VungleDelegateWrapper::library()->finish(true);
    // The short run lets callbacks that are still queued reach the host before its calls are
    // compared.
    runFor(0.01);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown VungleClips", "reward 1", "closed"}));

    controller()->loadNewRewardedAd(); // the library is still caching its next ad
    // The two waits enclose the one-second check: at 0.9 s the reload is still loading, at 1.1 s
    // it has failed.
    runFor(0.9);
    EXPECT_TRUE(controller()->isAdLoading());
    runFor(0.2);
    EXPECT_EQ(count("video-load-failed:VungleClips:other"), 1);
    // Moves to 3.1 s after the reload, past the 2 s delay. By then the load has already been given
    // its outcome, and the playability report must not turn that failure into a ready ad.
    runFor(2);
    EXPECT_FALSE(controller()->isAdReady()) << "the late playability report is not a load outcome";
}

// The library's completed view rewards as a true boolean or as a non-zero number; anything else
// only closes the ad.
TEST_F(Y4AdRewardsVungleTest, ACompletedViewRewardsAsATrueBooleanOrANonZeroNumber) {
    network("vungle", fill(0.5));
    start({"VungleClips"});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    auto vungle = Y4AdRewardsVungle::sharedVungle();
    // A negative number counts as completed too, since only zero is excluded. The text "1", null,
    // a missing key and an array do not count.
    const std::vector<std::pair<nlohmann::json, bool>> cases = {
        {{{"completedView", true}}, true}, {{{"completedView", 1}}, true},      {{{"completedView", 2.5}}, true},
        {{{"completedView", -1}}, true},   {{{"completedView", false}}, false}, {{{"completedView", 0}}, false},
        {{{"completedView", 0.0}}, false}, {{{"completedView", "1"}}, false},   {{{"completedView", nullptr}}, false},
        {nlohmann::json::object(), false}, {{{"completedView", {1}}}, false},
    };
    for (const auto& [info, rewards] : cases) {
        // Cleared for each case so that a reward from the case before cannot satisfy this one.
        m_host->calls.clear();
        vungle->vungleWillCloseRewardedVideoWithInfo(info);
        runFor(0.01);
        EXPECT_EQ(std::count(m_host->calls.begin(), m_host->calls.end(), "reward 1"), rewards ? 1 : 0) << info.dump();
        // Searching backwards from position 0 is a starts-with test, so a close line with more
        // text after "closed" passes as well. A case without reward must still end in a close.
        EXPECT_EQ(m_host->calls.back().rfind("closed", 0), 0u) << info.dump();
    }
}

TEST_F(Y4AdRewardsVungleTest, ReadyAdThatBecomesUnplayableAsksForAGuardedReload) {
    network("vungle", fill(0.5));
    start({"VungleClips"});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    // The load start time shows whether a reload went through. The first unplayable report comes 1
    // s after the start and leaves the time unchanged; the second comes at 6 s, past the 5 s
    // guard, and moves it forward.
    const double started = controller()->lastNewAdLoadStart();
    auto vungle = Y4AdRewardsVungle::sharedVungle();
    vungle->vungleRewardedVideoPlayableChanged(false);
    EXPECT_EQ(controller()->lastNewAdLoadStart(), started) << "refused within 5 s of the load start";
    runFor(5);
    vungle->vungleRewardedVideoPlayableChanged(false);
    EXPECT_GT(controller()->lastNewAdLoadStart(), started);
}

// ---- Supersonic -------------------------------------------------------------------------------

class Y4AdRewardsSupersonicTest : public ProbingAdapterTest {};

TEST_F(Y4AdRewardsSupersonicTest, AdAvailableAtLoadIsReadyAtOnceAndLaterAvailabilityChangesNothing) {
    network("supersonic", fill(0.5));
    const std::string name = R"(SupersonicClips:{"appId":"k"})";
    start({name});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());

    controller()->loadNewRewardedAd();
    auto adapter = Y4AdRewardsSupersonic::sharedSupersonic();
    // The library still has the ad from the first load, so the adapter finishes within the load
    // call itself instead of waiting for an availability report. That is why it is no longer
    // loading on the very next line.
    EXPECT_FALSE(adapter->isLoading());
    runFor(0.02);
    EXPECT_TRUE(controller()->isAdReady());
    adapter->rewardedVideoHasChangedAvailability(false);
    EXPECT_TRUE(controller()->isAdReady());
    EXPECT_EQ(count("video-load-failed:SupersonicClips:other"), 0);
    // One loaded event for each of the two loads; the availability change in between adds none.
    EXPECT_EQ(count("video-loaded:SupersonicClips"), 2);
}

TEST_F(Y4AdRewardsSupersonicTest, CloseReachesTheControllerAfterFourTenths) {
    network("supersonic", fill(0.5, 3));
    start({R"(SupersonicClips:{"appId":"k"})"});
    runFor(1);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    // The video ends at 3 s and the close follows at 3.4 s. The checks at 3.3 s and 3.5 s lie on
    // either side, so the reward is seen to arrive before the close.
    runFor(3.3);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown SupersonicClips", "reward 1"}));
    runFor(0.2);
    EXPECT_EQ(m_host->calls.back(), "closed");
}

// The library starts with the advertising identifier as its user id and writes its own lines to the
// ad log through the adapter.
TEST_F(Y4AdRewardsSupersonicTest, StartsWithTheAdvertisingIdAndLogsTheLibrarysLines) {
    // Logging and the identifier are set up before start(), because the library takes its user id
    // and writes its init line while starting.
    logAds();
    pf::DeviceIdentifiers::setAdvertising(true, "8B1F3C2A-4D5E-4F60-9A7B-0C1D2E3F4A5B", true);
    network("supersonic", fill(0.5));
    start({R"(SupersonicClips:{"appId":"k"})"});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    EXPECT_EQ(Y4SimulatedRewardedLibrary::forNetwork("supersonic")->userId(), "8B1F3C2A-4D5E-4F60-9A7B-0C1D2E3F4A5B");
    const auto log = adLog();
    EXPECT_NE(log.find("Supersonic: init with app key k"), std::string::npos) << log;
    EXPECT_NE(log.find("Supersonic: ad available for DefaultRewardedVideo"), std::string::npos) << log;
}

// ---- Domob ------------------------------------------------------------------------------------

class Y4AdRewardsDomobTest : public ProbingAdapterTest {};

TEST_F(Y4AdRewardsDomobTest, OnlyLoadsAfterTheFirstArmTheThreeSecondCheck) {
    // With a 30 s delay no ad arrives during the test, which ends about 23 s in. Both loads
    // therefore have to fail by their own deadlines.
    network("domob", fill(30));
    start({R"(DomobClips:{"publisherId":"p"})"});
    runFor(19.9);
    EXPECT_EQ(count("video-load-failed:DomobClips:other"), 0);
    // The first load passes 3 s without a failure and ends only at the 20 s timeout, reported as
    // "timeout". The short check of the next load reports "other", which tells the two deadlines
    // apart.
    runFor(0.2);
    EXPECT_EQ(count("video-load-failed:DomobClips:timeout"), 1);

    controller()->loadNewRewardedAd();
    runFor(2.9);
    EXPECT_EQ(count("video-load-failed:DomobClips:other"), 0);
    runFor(0.2);
    EXPECT_EQ(count("video-load-failed:DomobClips:other"), 1);
}

// ---- Unity Ads --------------------------------------------------------------------------------

class Y4AdRewardsUnityAdsTest : public ProbingAdapterTest {};

TEST_F(Y4AdRewardsUnityAdsTest, QuickCheckAfterEveryLoadIgnoresALaterReady) {
    network("unityads", fill(2));
    start({R"(ApplifierClips:{"appId":"u"})"});
    // Unlike Vungle and Domob, the check applies to the load that starts the library as well: the
    // ad is due at 2 s and the load has failed by 1.1 s.
    runFor(1.1);
    EXPECT_EQ(count("video-load-failed:ApplifierClips:other"), 1);
    runFor(1);
    EXPECT_FALSE(controller()->isAdReady()) << "the later ready is ignored";

    // The ad that came too late for the first load is still held by the library, so the second
    // load finds it at its one-second check.
    controller()->loadNewRewardedAd();
    runFor(1.1);
    EXPECT_TRUE(controller()->isAdReady());
}

TEST_F(Y4AdRewardsUnityAdsTest, SkippedVideoClosesWithoutReward) {
    network("unityads", fill(0.5));
    start({R"(ApplifierClips:{"appId":"u"})"});
    runFor(1.1);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    // A skipped video still reports to the host, as "reward 0", and that line comes before the
    // close.
    Y4UnityAdsDelegateWrapper::library()->finish(false);
    runFor(0.01);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown ApplifierClips", "reward 0", "closed"}));
}

TEST_F(Y4AdRewardsUnityAdsTest, ErrorThreeWhileDisplayingCountsAsShown) {
    network("unityads", fill(0.5));
    start({R"(ApplifierClips:{"appId":"u"})"});
    runFor(1.1);
    Y4UnityAdsDelegateWrapper::sharedWrapper()->unityAdsDidError(3);
    EXPECT_FALSE(controller()->isAdShown()) << "neither loading nor displaying: ignored";
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    Y4UnityAdsDelegateWrapper::library()->finish(true);
    runFor(0.01);
    // No time passes between this load and the error, so the error meets a load in progress rather
    // than the idle state of the first call.
    controller()->loadNewRewardedAd();
    Y4UnityAdsDelegateWrapper::sharedWrapper()->unityAdsDidError(3);
    EXPECT_TRUE(controller()->isAdShown());
}

// ---- AppOnboard -------------------------------------------------------------------------------

struct StartCase {
    // Seconds until the library has an ad: 0.5 falls inside the one-second window, 1.5 outside it.
    double delay;
    // Expected state at 1.05 s. False also means that exactly one failed load is expected.
    bool ready;
};

class Y4AdRewardsAppOnboardTest : public ProbingAdapterTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override {
        ProbingAdapterTest::SetUp();
        pf::DeviceIdentifiers::setAdvertising(true, "ABCD", true);
        // The "-13plus" ending is part of the provider key, so it appears in the event summaries
        // as well.
        rewardedList({R"(AppOnboardClips-13plus:{"appId":"ao","placement":"Z1"})"});
    }
};

TEST_P(Y4AdRewardsAppOnboardTest, LoadThatStartsTheLibraryGetsOneSecond) {
    network("apponboard", fill(GetParam().delay));
    start({"AppOnboardClips-13plus"});
    runFor(1.05);
    EXPECT_EQ(controller()->isAdReady(), GetParam().ready);
    // The two counts mirror each other: a load ends in one loaded event or one failure, not both.
    EXPECT_EQ(count("video-load-failed:AppOnboardClips-13plus:other"), GetParam().ready ? 0 : 1);
    EXPECT_EQ(count("video-loaded:AppOnboardClips-13plus"), GetParam().ready ? 1 : 0) << "reported once";
}

INSTANTIATE_TEST_SUITE_P(Values, Y4AdRewardsAppOnboardTest,
                         ::testing::Values(StartCase{0.5, true}, StartCase{1.5, false}), [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("start_after", p.delay, "s");
                         });

TEST_F(ProbingAdapterTest, AppOnboardRefusesBelowThirteen) {
    // The identifier and list entry match those of the AppOnboard fixture, where a load can
    // succeed, so the refusal points to the age-gate answer.
    pf::DeviceIdentifiers::setAdvertising(true, "ABCD", true);
    rewardedList({R"(AppOnboardClips-13plus:{"appId":"ao","placement":"Z1"})"});
    Y4AdManager::setAgeGateResponse(2);
    EXPECT_FALSE(Y4AdRewardsAppOnboard::sharedAppOnboard()->loadAd());
}

// ---- system gates -----------------------------------------------------------------------------

struct SystemGateCase {
    const char* key;   // the provider key of the events
    const char* entry; // the list entry with its ids
};

class Y4AdRewardsSystemGateTest : public ProbingAdapterTest, public ::testing::WithParamInterface<SystemGateCase> {};

TEST_P(Y4AdRewardsSystemGateTest, RefusesBelowIOS8) {
    pf::DeviceIdentifiers::setAdvertising(true, "ABCD", true);
    rewardedList({GetParam().entry});
    const std::string requested = std::string("video-requested:") + GetParam().key;
    // Set before start(), because start() already begins the first load.
    setSystemVersion("7.1");
    start({GetParam().entry});
    EXPECT_EQ(count(requested), 0);
    runFor(6);
    setSystemVersion("8.1");
    // The same controller and adapter now make a request, so the system version is looked at again
    // for a later load and one refusal does not switch the provider off for good.
    controller()->loadNewRewardedAd();
    EXPECT_EQ(count(requested), 1);
}

INSTANTIATE_TEST_SUITE_P(Adapters, Y4AdRewardsSystemGateTest,
                         ::testing::Values(SystemGateCase{"VungleClips",
                                                          R"(VungleClips:{"appId":"v","placement":"RV1"})"},
                                           SystemGateCase{"SupersonicClips", R"(SupersonicClips:{"appId":"s"})"},
                                           SystemGateCase{"AppOnboardClips-13plus",
                                                          R"(AppOnboardClips-13plus:{"appId":"ao","placement":"Z1"})"}),
                         [](const auto& info) { return corvo::test::caseName(info.param.key); });

TEST_F(Y4AdRewardsUnityAdsTest, RefusesWhereTheLibraryDoesNotRun) {
    network("unityads", {{"supported", false}});
    rewardedList({R"(ApplifierClips:{"appId":"u"})"});
    start({R"(ApplifierClips:{"appId":"u"})"});
    EXPECT_EQ(count("video-requested:ApplifierClips"), 0);
    // Beyond the missing event, this shows that the refusal comes before anything is asked of the
    // network.
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
}

// ---- Chartboost -------------------------------------------------------------------------------

class Y4AdRewardsChartboostTest : public ProbingAdapterTest {};

// The ids are inside the entry itself, so tests using it need no separate rewarded list.
const char* kChartboost = R"(ChartboostClips:{"appId":"a","appSignature":"s"})";

TEST_F(Y4AdRewardsChartboostTest, AnAdCachedAfterTwentySecondsIsNeverPolledReady) {
    network("chartboost", fill(25));
    // The second entry gives the controller somewhere to go, which makes its timeout visible as a
    // change of the current id.
    start({kChartboost, "s2s:b:1:"});
    runFor(20.1);
    EXPECT_EQ(currentId(), "s2s:b:1:") << "the controller's timeout moved on";
    runFor(10);
    // At 30.1 s the library has held its ad since 25 s, yet the adapter does not know: it learns
    // of an ad by polling, and the polling ended before the ad came.
    EXPECT_TRUE(Y4CBDelegateWrapper::library()->isReady(Y4AdRewardsChartboost::kLocation));
    EXPECT_FALSE(Y4AdRewardsChartboost::sharedChartboost()->didLoadAd()) << "polling stopped at 20 s";
}

TEST_F(Y4AdRewardsChartboostTest, PollsEverySecondThenShowsThroughTheFanOut) {
    network("chartboost", fill(3.5, 10));
    start({kChartboost});
    // Polls fall on whole seconds, so an ad cached at 3.5 s is missed by the poll at 3 s and found
    // by the one at 4 s. The checks at 3.9 s and 4.1 s enclose that poll.
    runFor(3.9);
    EXPECT_FALSE(controller()->isAdReady());
    runFor(0.2);
    ASSERT_TRUE(controller()->isAdReady()) << "found by the first poll after the cache";
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    // The 10 s duration keeps the video open here, so a second show must be turned down without
    // disturbing the first. The host later hears a single "shown".
    EXPECT_FALSE(Y4AdRewardsChartboost::sharedChartboost()->displayAd()) << "a show is under way";
    runFor(10);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown ChartboostClips", "reward 1", "closed"}));
}

TEST_F(Y4AdRewardsChartboostTest, NoIdsNoLoad) {
    EXPECT_FALSE(Y4AdRewardsChartboost::sharedChartboost()->loadAd());
    // The load is refused before the adapter registers with the shared wrapper, so a provider
    // without ids leaves no delegate behind.
    EXPECT_EQ(Y4CBDelegateWrapper::sharedWrapper()->delegateCount(), 0u);
}

} // namespace
