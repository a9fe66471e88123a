/*
 * Runs the network adapters under the real controller against simulated ad libraries. A test
 * scripts the network's answer, starts a list entry whose name carries its parameters as JSON,
 * lets time pass, and checks the controller's state, the requests sent and the host's calls. The
 * adapters reached through their shared getters last from one start to the next, so some tests
 * start twice to see what carries over. Others call an adapter directly to deliver a report that
 * the simulated library would not send by itself.
 */
#include <gtest/gtest.h>

#include "RewardsTestEnv.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsCallbackAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsPlumo.h"
#include "support/SlowBuild.h"

namespace {

using corvo::test::RewardsTestEnv;

class CallbackAdapterTest : public RewardsTestEnv {
protected:
    void SetUp() override {
        RewardsTestEnv::SetUp();
        pf::DeviceIdentifiers::setAdvertising(true, "ABCD", true);
        recordAdEvents();
    }
    // Builds the script of a network that has an ad: delay is the time until the load is answered,
    // duration the length of the show, both in seconds.
    static nlohmann::json fill(double delay, double duration = 0) {
        return {{"result", "fill"}, {"delay", delay}, {"duration", duration}};
    }
    // Filters by network, so a test can count one adapter's loads and read the unit it asked for.
    static std::vector<Y4SimulatedAdNetwork::Request> requestsOf(const std::string& network) {
        std::vector<Y4SimulatedAdNetwork::Request> out;
        for (const auto& r : Y4SimulatedAdNetwork::requests())
            if (r.network == network)
                out.push_back(r);
        return out;
    }
};

// One list entry that must not lead to a request, together with the age gate answer that is stored
// before it is started.
struct RefusalCase {
    const char* label;
    const char* name;
    int ageGate; // 0: none stored
};

class Y4AdRewardsProviderBaseRefusalTest : public CallbackAdapterTest,
                                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Y4AdRewardsProviderBaseRefusalTest, LoadIsRefusedWithoutIdOrBehindAClosedGate) {
    // Stored before start(), because start() asks for the load at once and the adapter would
    // otherwise meet an open gate.
    if (GetParam().ageGate)
        Y4AdManager::setAgeGateResponse(GetParam().ageGate);
    start({GetParam().name});
    auto current = controller()->currentProvider();
    // A refused adapter stays the current provider. The controller is just not loading, and
    // nothing has reached the network.
    ASSERT_TRUE(current) << "the name is in the table";
    EXPECT_FALSE(controller()->isAdLoading());
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
}

// Three cases close the gate with answer 2 although their parameters are complete. The others
// leave it unset and fail on the parameters: no JSON after the name for "MopubClips" and
// "AdMobClips-2nd", and a placement that is not a number for InMobi.
INSTANTIATE_TEST_SUITE_P(
    Values, Y4AdRewardsProviderBaseRefusalTest,
    ::testing::Values(RefusalCase{"MopubNoId", "MopubClips", 0},
                      RefusalCase{"Mopub13PlusUnderAge", R"(MopubClips-13plus:{"placement":"m"})", 2},
                      RefusalCase{"FacebookUnderAge", R"(FacebookClips:{"placement":"f"})", 2},
                      RefusalCase{"AdmobSecondNeedsPlacement", "AdMobClips-2nd", 0},
                      RefusalCase{"InmobiNotANumber", R"(InmobiClips:{"placement":"abc"})", 0},
                      RefusalCase{"Applovin13PlusUnderAge", R"(ApplovinClips-13plus:{"sdkKey":"k"})", 2}),
    [](const auto& info) { return std::string(info.param.label); });

class Y4AdRewardsMopubTest : public CallbackAdapterTest {};

TEST_F(Y4AdRewardsMopubTest, LoadsWithKeywordsShowsRewardsAndCloses) {
    logAds();
    scriptNetworks({{"mopub", fill(1, 4)}});
    start({R"(MopubClips:{"placement":"unit-1"})"});
    // The network answers after 1 s and the adapter passes it on 0.01 s later. At 1.005 s the ad
    // is therefore not ready, and at 1.015 s it is.
    runFor(1.005);
    EXPECT_FALSE(controller()->isAdReady()) << "the load is reported 0.01 s later";
    runFor(0.01);
    ASSERT_TRUE(controller()->isAdReady());
    const auto sent = requestsOf("mopub");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].unitId, "unit-1");
    EXPECT_NE(sent[0].keywords.find("y4"), std::string::npos) << sent[0].keywords;

    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    runFor(4.01);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown MopubClips", "reward 1", "closed"}));
    // Every library report is logged, in the order the library sends them.
    const auto log = adLog();
    // Each search starts where the previous line was found, so the loop checks the order of the
    // reports and not just their presence.
    size_t at = 0;
    for (const char* line :
         {"MoPub rewarded: AdWillAppear", "MoPub rewarded: AdDidAppear", "MoPub rewarded: AdWillDisappear",
          "MoPub rewarded: AdShouldReward, reward:1", "MoPub rewarded: AdDidDisappear"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }

    // The closed ad is used up, so the next load has to send a second request.
    controller()->loadNewRewardedAd();
    EXPECT_EQ(requestsOf("mopub").size(), 2u);
}

TEST_F(Y4AdRewardsMopubTest, LogsTheLibrarysRewardButPaysItsOwnAmount) {
    logAds();
    auto answer = fill(0.5, 2);
    // The library reports 5 seeds. That amount only reaches the log, while the host still hears
    // "reward 1".
    answer["reward"] = {{"currency", "seeds"}, {"amount", 5}};
    scriptNetworks({{"mopub", answer}});
    start({R"(MopubClips:{"placement":"unit-1"})"});
    runFor(1);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    runFor(2.1);
    EXPECT_NE(adLog().find("MoPub rewarded: AdShouldReward, reward:5 seeds"), std::string::npos) << adLog();
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown MopubClips", "reward 1", "closed"}));
}

TEST_F(Y4AdRewardsMopubTest, OtherUnitsFailuresAreOnlyLoggedButAnyExpiryFails) {
    // The fill is 100 s away, so the adapter is still loading unit-1 while the reports below are
    // handed to it.
    scriptNetworks({{"mopub", fill(100)}});
    start({R"(MopubClips:{"placement":"unit-1"})", "s2s:b:1:"});
    auto mopub = Y4AdRewardsMopub::sharedMopub();
    mopub->adDidFail("unit-2", -1100);
    EXPECT_EQ(currentId(), "MopubClips");
    // Unlike the failure above, an expiry is not matched against the unit: "unit-2" is enough to
    // fail the current load and move the controller on to b.
    mopub->adDidExpire("unit-2");
    EXPECT_EQ(currentId(), "s2s:b:1:");
    EXPECT_EQ(Y4AdRewardsMopub::getMopubError(-1100), "MPRewardedVideoAdErrorNoAdsAvailable");
    EXPECT_FALSE(Y4AdRewardsMopub::getMopubError(-7));
}

TEST_F(Y4AdRewardsMopubTest, SecondClassTakesOverTheLibraryWithoutStartingItAgain) {
    scriptNetworks({{"mopub", fill(1)}});
    start({R"(MopubClips:{"placement":"unit-1"})"});
    start({R"(MopubClips-first:{"placement":"unit-2"})"});
    // Both MoPub classes use one library object. The second class must not start it again, but it
    // has to become its delegate, or the report for unit-2 would go to the first class.
    auto lib = Y4AdRewardsMopub::sharedMopub()->library();
    EXPECT_EQ(lib->startCount(), 1);
    // The cast brings the adapter's pointer to the delegate type before comparing. With several
    // base classes the address of that part can differ from the address of the object.
    EXPECT_EQ(lib->delegate().get(),
              static_cast<Y4SimulatedRewardedLibrary::Delegate*>(Y4AdRewardsMopubFirst::sharedMopub().get()));
    runFor(1.1);
    EXPECT_TRUE(controller()->isAdReady()) << "the first-look adapter hears its own unit";
    EXPECT_EQ(currentId(), "MopubClips-first");
}

TEST_F(CallbackAdapterTest, InMobiFirstLoadFixesThePlacement) {
    scriptNetworks({{"inmobi", fill(0.5)}});
    start({R"(InmobiClips:{"placement":"1234"})"});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    // The new placement is ignored. The adapter still holds the ad loaded for 1234 and reports it
    // ready again without a new request.
    start({R"(InmobiClips:{"placement":"9999"})"});
    runFor(0.02);
    EXPECT_TRUE(controller()->isAdReady()) << "the kept object still holds its ad";
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    // Ends the show so that the held ad is used up. The next start must then send a real request,
    // and that one still names 1234.
    Y4AdRewardsInMobi::sharedInmobi()->library()->finish(true);
    start({R"(InmobiClips:{"placement":"9999"})"});
    const auto sent = requestsOf("inmobi");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].unitId, "1234");
}

TEST_F(CallbackAdapterTest, AppLovin13PlusRefusesOnceTheGateCloses) {
    scriptNetworks({{"applovin", fill(0.5)}});
    start({R"(ApplovinClips-13plus:{"sdkKey":"k13"})"});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    Y4AdManager::setAgeGateResponse(2);
    // The adapter has already loaded once with the gate open, so this shows that the gate is
    // checked on every load and not just on the first.
    EXPECT_FALSE(Y4AdRewardsAppLovin13Plus::sharedAppLovin13Plus()->loadAd());
}

TEST_F(CallbackAdapterTest, FacebookReportsTheShowWithoutWaitingForTheLibrary) {
    auto entry = fill(0.5);
    // The ad arrives at 0.5 s and expires 0.5 s later, so at 1.5 s the library has nothing left to
    // present while the controller still counts the ad as ready.
    entry["expiry"] = 0.5;
    scriptNetworks({{"facebook", entry}});
    start({R"(FacebookClips:{"placement":"f"})"});
    runFor(1.5);
    ASSERT_TRUE(controller()->isAdReady()) << "the library's ad has expired meanwhile";
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    EXPECT_TRUE(controller()->isAdShown()) << "even though nothing could be presented";
    EXPECT_TRUE(m_screen->view()->subviews().empty());
}

TEST_F(CallbackAdapterTest, LeadboltLoadsOnTheNextTurnAndIgnoresOtherPlacements) {
    // No JSON follows the name, so there is no app id. The adapter accepts the load first and
    // finds that out only in the scheduled step, which is why the controller is loading for one
    // turn.
    start({"LeadboltClips"});
    EXPECT_TRUE(controller()->isAdLoading()) << "YES at once, even without an app id";
    runFor(0.02);
    EXPECT_FALSE(controller()->isAdLoading()) << "the missing id fails the scheduled load";

    scriptNetworks({{"leadbolt", fill(0.5, 2)}});
    start({R"(LeadboltClips:{"appId":"lb"})"});
    auto leadbolt = Y4AdRewardsLeadbolt::sharedLeadbolt();
    // A report for another placement must not make the pending load count as ready.
    leadbolt->moduleCached("elsewhere");
    EXPECT_FALSE(controller()->isAdReady());
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    // The entry gives no placement, so the adapter falls back to "video".
    EXPECT_EQ(requestsOf("leadbolt").at(0).unitId, "video");
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    runFor(2.1);
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"shown LeadboltClips", "reward 1", "closed"}));
}

// A closed ad gives up the library's module, and so does an adapter that goes with one loaded.
TEST_F(CallbackAdapterTest, LeadboltDestroysTheModuleOnCloseAndWhenItGoes) {
    scriptNetworks({{"leadbolt", fill(0.5, 2)}});
    start({R"(LeadboltClips:{"appId":"lb"})"});
    runFor(1);
    ASSERT_TRUE(controller()->displayLoadedAd(m_screen));
    auto lib = Y4SimulatedRewardedLibrary::forNetwork("leadbolt");
    // Still zero while the ad is on screen. Destroying the module is tied to the close, not to the
    // start of the show.
    EXPECT_EQ(lib->moduleDestroyCount(), 0);
    runFor(2.1);
    ASSERT_EQ(m_host->calls.back(), "closed");
    EXPECT_EQ(lib->moduleDestroyCount(), 1);

    // A separate adapter with no controller and its own placement, so that the test holds the only
    // reference and decides when it is destroyed.
    auto own = std::make_shared<Y4AdRewardsLeadbolt>();
    own->setDynamicParams(nlohmann::json{{"appId", "lb"}, {"placement", "own"}});
    ASSERT_TRUE(own->loadAd());
    // The load is scheduled for the next turn. Without this step the adapter would be destroyed
    // before it had asked for a module.
    runFor(0.02);
    own.reset(); // its load still under way
    EXPECT_EQ(lib->moduleDestroyCount(), 2);
    runFor(1);
    EXPECT_FALSE(lib->isReady("own")) << "the destroyed module's answer is dropped";
    // A use count of 1 shows that nothing else took a reference while the adapter was being built.
    // The temporary is destroyed at the end of this line, so the next check sees the count after
    // it has gone.
    EXPECT_EQ(std::make_shared<Y4AdRewardsLeadbolt>().use_count(), 1);
    EXPECT_EQ(lib->moduleDestroyCount(), 2) << "an adapter that loaded nothing destroys nothing";
}

} // namespace

namespace {

// Builds directly on the rewards fixture, so the test has to start recording the events itself.
class Y4AdRewardsPlumoTest : public corvo::test::RewardsTestEnv {};

TEST_F(Y4AdRewardsPlumoTest, LoadIsAskedOnTheNextTurnAndAnSdkWithoutOffersFails) {
    recordAdEvents();
    start({"PlumoClips"});
    auto plumo = Y4AdRewardsPlumo::sharedPlumo();
    EXPECT_TRUE(controller()->isAdLoading()) << "YES before the SDK's unit exists";
    EXPECT_FALSE(plumo->plumoVideoAdUnit());
    // One short turn is enough for the scheduled step to create the unit. The SDK's answer comes
    // later and is waited for separately.
    runFor(0.001);
    EXPECT_TRUE(plumo->plumoVideoAdUnit());
    // The SDK was never started, so it has no offers for the unit.
    pf::RunLoop::main().runUntil([&] { return !controller()->isAdLoading(); }, 10 * corvo::test::kSlowBuildFactor);
    // The wait ends as soon as loading stops. If the time limit ended it instead, the failure
    // event would not be there and this comparison would fail.
    EXPECT_EQ(eventSummary(),
              (std::vector<std::string>{"video-requested:PlumoClips", "video-load-failed:PlumoClips:other"}));
}

} // namespace
