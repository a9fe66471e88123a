/*
 * Checks the shared wrappers that stand between an ad library and the adapters listening to it.
 * The Vungle tests write the two provider lists, start the library through the wrapper and read
 * which units were requested. The Unity and Chartboost tests register small adapters and call the
 * wrapper directly, to see who hears a report and in which order. Those two run without a fixture,
 * so they reset their wrapper at both ends to keep its registrations from reaching another test.
 */
#include <gtest/gtest.h>

#include "RewardsTestEnv.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"

namespace {

using corvo::test::RewardsTestEnv;

class FanOutTest : public RewardsTestEnv {
protected:
    // Writes both lists on each call, so a side passed as {} has no entries. The wrapper takes its
    // app id and placements from these lists, so they are set before it is asked for anything.
    void lists(const nlohmann::json& rewarded, const nlohmann::json& interstitial) {
        m_grid->setAdRewardsProvidersList(std::make_shared<nlohmann::json>(rewarded));
        m_grid->setFullScreenAdProvidersList(std::make_shared<nlohmann::json>(interstitial));
    }
    // Gives the requests in the order they were sent, as "network:unit", so one comparison shows
    // both what was loaded and that nothing else was.
    static std::vector<std::string> requestedUnits() {
        std::vector<std::string> units;
        for (const auto& r : Y4SimulatedAdNetwork::requests())
            units.push_back(r.network + ":" + r.unitId);
        return units;
    }
};

class Y4AdManagerHelperListsTest : public FanOutTest {};

TEST_F(Y4AdManagerHelperListsTest, NetworkGettersReadTheirPrefixFromTheirList) {
    lists({R"(VungleClips:{"placement":"RV1"})", R"(AppOnboard:{"appId":"ao","placement":"AR"})"},
          {R"(vungle:{"appId":"is-app","placement":"IS1"})"});
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(Y4AdManagerHelper::getVungleRewardedVideoIDs(), (nlohmann::json{{"placement", "RV1"}}));
    EXPECT_EQ(Y4AdManagerHelper::getAppOnboardRewardedVideoIDs(),
              (nlohmann::json{{"placement", "AR"}, {"appId", "ao"}}));
    EXPECT_EQ(Y4AdManagerHelper::getVungleInterstitialIDs(),
              (nlohmann::json{{"placement", "IS1"}, {"appId", "is-app"}}));
    // AppOnboard stands only in the rewarded list, so its interstitial getter must come back empty
    // and not borrow from the other list.
    EXPECT_FALSE(Y4AdManagerHelper::getAppOnboardInterstitialIDs());
}

class Y4VungleDelegateWrapperTest : public FanOutTest {};

TEST_F(Y4VungleDelegateWrapperTest, InterstitialAppIdWinsAndTheRewardedPlacementStartsFirst) {
    // Both sides carry an app id here, which is the only way to see which one wins.
    lists({R"(VungleClips:{"appId":"rv-app","placement":"RV1"})"}, {R"(vungle:{"appId":"is-app","placement":"IS1"})"});
    auto w = Y4VungleDelegateWrapper::sharedWrapper();
    EXPECT_EQ(w->getAppId(), "is-app");
    ASSERT_TRUE(w->initVungleSDK());
    EXPECT_EQ(w->startedPlacements(), (std::vector<std::string>{"RV1", "IS1"}));
    EXPECT_FALSE(w->wasInitialized()) << "until the library reports its start";
    // The library reports its start on a later turn of the run loop, so initVungleSDK() returning
    // true does not yet mean that the wrapper is initialized.
    runFor(0.01);
    EXPECT_TRUE(w->wasInitialized());
    EXPECT_EQ(requestedUnits(), std::vector<std::string>{"vungle:RV1"})
        << "a start by the rewarded side loads no interstitial";
}

TEST_F(Y4VungleDelegateWrapperTest, InterstitialPlacementLoadsOnStartOnlyWhenAsked) {
    lists({}, {R"(vungle:{"appId":"is-app","placement":"IS1"})"});
    auto w = Y4VungleDelegateWrapper::sharedWrapper();
    // Asked for before the start. The wrapper has to remember the wish until the library reports
    // back, and only then requests IS1.
    w->setToLoadInterstitial();
    ASSERT_TRUE(w->initVungleSDK());
    EXPECT_EQ(w->startedPlacements(), std::vector<std::string>{"IS1"});
    runFor(0.01);
    EXPECT_EQ(requestedUnits(), std::vector<std::string>{"vungle:IS1"});
}

TEST_F(Y4VungleDelegateWrapperTest, WithoutAppIdOrPlacementTheLibraryIsNotStarted) {
    // There is a placement but no app id in either list, which is enough to make the start fail
    // before the library is touched.
    lists({R"(VungleClips:{"placement":"RV1"})"}, {});
    EXPECT_FALSE(Y4VungleDelegateWrapper::sharedWrapper()->initVungleSDK());
    EXPECT_FALSE(Y4VungleDelegateWrapper::library()->isStarted());
}

// Unregisters itself from inside the callback, the moment when the wrapper could drop the last
// reference to it. The result is static so that the test can read it after the listener has been
// released.
struct SelfRemovingListener : Y4VungleAdapterDelegate {
    std::weak_ptr<SelfRemovingListener> self;
    static bool& aliveAfterLeaving() {
        static bool alive = false;
        return alive;
    }
    void vungleRewardedVideoPlayableChanged(bool) override {
        Y4VungleDelegateWrapper::sharedWrapper()->removeRVDelegate();
        aliveAfterLeaving() = !self.expired();
    }
};

TEST_F(Y4VungleDelegateWrapperTest, ReportsGoByPlacementAndKeepTheListenerAliveWhileItHearsThem) {
    lists({R"(VungleClips:{"appId":"a","placement":"RV1"})"}, {});
    scriptNetworks({{"vungle", {{"result", "fill"}, {"delay", 1}}}});
    auto w = Y4VungleDelegateWrapper::sharedWrapper();
    // The library is not started through initVungleSDK() here, so the test connects the wrapper as
    // its delegate by hand. Without this no report would arrive.
    Y4VungleDelegateWrapper::library()->setDelegate(w);
    auto listener = std::make_shared<SelfRemovingListener>();
    listener->self = listener;
    w->addRVDelegate(listener);
    std::weak_ptr<SelfRemovingListener> weak = listener;
    // From here on only the registration keeps the listener alive, so the weak pointer shows
    // exactly when the wrapper lets go.
    listener.reset();
    // The flag is static and could still hold a value from an earlier run.
    SelfRemovingListener::aliveAfterLeaving() = false;
    Y4VungleDelegateWrapper::library()->load("OTHER");
    runFor(1.5);
    EXPECT_FALSE(weak.expired()) << "a report for another placement reaches nobody";
    Y4VungleDelegateWrapper::library()->load("RV1");
    runFor(1.5);
    EXPECT_TRUE(SelfRemovingListener::aliveAfterLeaving());
    // The listener lives through its own callback and is released once the report is over, so
    // leaving does not leak it.
    EXPECT_TRUE(weak.expired());
}

// Both recorders write to one log, so the order between the two sides is visible too. The log
// pointer must be set before a recorder is registered, because the callbacks use it without a
// check.
struct UnityRecorder : Y4UnityAdsAdapterDelegate {
    std::vector<std::string>* log;
    void unityAdsISReady() override { log->push_back("IS ready"); }
    void unityAdsISDidError(int code) override { log->push_back("IS error " + std::to_string(code)); }
    void unityAdsRVReady() override { log->push_back("RV ready"); }
    void unityAdsRVDidError(int code) override { log->push_back("RV error " + std::to_string(code)); }
};

TEST(Y4UnityAdsDelegateWrapperTest, PlacementsPickTheSideAndErrorsReachBoth) {
    Y4UnityAdsDelegateWrapper::resetForTests();
    std::vector<std::string> log;
    auto is = std::make_shared<UnityRecorder>();
    auto rv = std::make_shared<UnityRecorder>();
    is->log = rv->log = &log;
    auto w = Y4UnityAdsDelegateWrapper::sharedWrapper();
    w->addISDelegate(is);
    w->addRVDelegate(rv);
    // The zone name alone picks the side: the first goes to the rewarded adapter, the second to
    // the interstitial one, and the unknown third to neither. An error carries no zone, so both
    // hear it, the interstitial side first.
    w->unityAdsReady("rewardedVideoZone");
    w->unityAdsReady("defaultVideoAndPictureZone");
    w->unityAdsReady("elsewhere");
    w->unityAdsDidError(7);
    EXPECT_EQ(log, (std::vector<std::string>{"RV ready", "IS ready", "IS error 7", "RV error 7"}));
    Y4UnityAdsDelegateWrapper::resetForTests();
}

// Answers a single query and leaves the others to the base class, so the wrapper has to look
// further for those.
struct CBInterstitial : Y4ChartboostAdapterDelegate {
    std::optional<bool> shouldDisplayInterstitial() override { return true; }
};
struct CBRewarded : Y4ChartboostAdapterDelegate {
    int completes = 0;
    std::optional<bool> shouldDisplayRewardedVideo() override { return true; }
    void didCompleteRewardedVideo(int) override { ++completes; }
};

TEST(Y4CBDelegateWrapperTest, QueriesAreAnsweredByTheFirstAdapterThatAnswersThem) {
    Y4CBDelegateWrapper::resetForTests();
    auto w = Y4CBDelegateWrapper::sharedWrapper();
    EXPECT_FALSE(w->shouldDisplayRewardedVideo()) << "no adapter: NO";
    auto is = std::make_shared<CBInterstitial>();
    auto rv = std::make_shared<CBRewarded>();
    // The interstitial adapter is registered first and has no answer about rewarded videos. The
    // wrapper must therefore pass over it and ask the next one, not take silence for a no.
    w->addDelegate(is);
    w->addDelegate(rv);
    w->addDelegate(rv);
    EXPECT_EQ(w->delegateCount(), 2u) << "registered once";
    EXPECT_TRUE(w->shouldDisplayRewardedVideo());
    EXPECT_TRUE(w->shouldDisplayInterstitial());
    EXPECT_FALSE(w->shouldRequestInterstitial());
    w->forEach([](Y4ChartboostAdapterDelegate& d) { d.didCompleteRewardedVideo(1); });
    // A second registration of the same adapter would have made this 2.
    EXPECT_EQ(rv->completes, 1);

    rv.reset();
    EXPECT_FALSE(w->shouldDisplayRewardedVideo()) << "an adapter that is gone hears nothing";
    w->removeDelegate(is.get());
    // Only the interstitial adapter was removed by hand. The count still reaches zero, because an
    // adapter that has been destroyed is not counted.
    EXPECT_EQ(w->delegateCount(), 0u);
    Y4CBDelegateWrapper::resetForTests();
}

} // namespace
