/*
 * Takes a rewarded server-to-server ad from its load to its close, and checks that the shared
 * rewards controller builds the right provider from a configured name. The loopback server hands
 * out a template whose script calls y4s2s to deliver the ad's HTML, and the provider reports its
 * progress to a recorder. The answers arrive through the run loop, so a test waits for the
 * recorded calls to grow before it compares their order.
 */
#include <gtest/gtest.h>

#include "S2SAdapterTestEnv.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsController.h"
#include "Y4Ads/Classes/S2S/Y4AdRewardsS2S.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"

namespace {

// Writes the notices down in order, with the amount in the reward entry. It also supplies the
// parent screen for the ad, which stays null until the test sets root.
struct RewardsRecorder : Y4AdRewardsDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<pf::ViewController> root;
    void adRewardsAdReady(Y4AdRewardsProviderBase&) override { calls.push_back("ready"); }
    void adRewardsAdFailedToLoad(Y4AdRewardsProviderBase&) override { calls.push_back("failed"); }
    void adRewardsAdRewardCompleteAmountRewarded(Y4AdRewardsProviderBase&, int amount) override {
        calls.push_back("reward " + std::to_string(amount));
    }
    void adRewardsAdDissmised(Y4AdRewardsProviderBase&) override { calls.push_back("dismissed"); }
    void adRewardsAdWillBeShown(Y4AdRewardsProviderBase&) override { calls.push_back("willBeShown"); }
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return root; }
};

class Y4AdRewardsS2STest : public corvo::test::S2SAdapterTestEnv {
protected:
    void TearDown() override {
        // The controller test never fills provider, hence the check. The delegate is cut before
        // the release so that nothing reports to the recorder during the teardown.
        if (provider)
            provider->setDelegate(nullptr);
        provider.reset();
        S2SAdapterTestEnv::TearDown();
    }
    RewardsRecorder rewards;
    std::shared_ptr<Y4AdRewardsS2S> provider;
};

TEST_F(Y4AdRewardsS2STest, ARewardedPlayablePaysItsRewardBeforeItsCloseAndRefusesLoadsWhileShown) {
    startServer({{"clip-acme.1", "<script>var r = y4s2s.isRewarded(); y4s2s.markAsNonVideo();"
                                 "y4s2s.loadAd('<div>' + r + '</div>');</script>"}});
    rewards.root = root;
    provider = Y4AdRewardsS2S::initWithRewardsDelegate(&rewards);
    // The first two fields lead to the template served as clip-acme.1.
    provider->setS2sParams("acme:1:{}");
    provider->setAmountRewardedDefault(5);
    EXPECT_TRUE(provider->loadAd());
    ASSERT_TRUE(waitFor([&] { return !rewards.calls.empty(); }));
    EXPECT_EQ(rewards.calls, std::vector<std::string>{"ready"});
    EXPECT_TRUE(provider->videoClip()->isRewardedType());
    EXPECT_TRUE(provider->videoClip()->s2sInterface()->isRewardedClip());

    EXPECT_TRUE(provider->displayAd());
    runFor(1);
    // The first entry is the earlier ready, so a size of two means that the display has been
    // reported.
    ASSERT_TRUE(waitFor([&] { return rewards.calls.size() >= 2; }));
    EXPECT_EQ(rewards.calls.back(), "willBeShown");
    EXPECT_FALSE(provider->loadAd());

    auto playable = provider->videoClip()->playableInterstitial();
    // Calls the screen's closing callback by hand in place of a user closing it. The reward of 5
    // set above has to be recorded before the dismissal.
    playable->interstitialDidDisappear(*playable->mraidController());
    EXPECT_EQ(rewards.calls, (std::vector<std::string>{"ready", "willBeShown", "reward 5", "dismissed"}));
    EXPECT_FALSE(provider->isVideoPlaying());
}

TEST_F(Y4AdRewardsS2STest, TheRewardedControllerMakesOneForEachServerToServerName) {
    // The controller is shared by the whole process, so it is reset on both sides to keep this
    // provider list out of other tests.
    Y4AdRewardsController::resetForTests();
    auto controller = Y4AdRewardsController::sharedController();
    controller->setAdProviders({"s2s:acme_clip:1:{}"});
    controller->loadNewRewardedAd();
    auto made = std::dynamic_pointer_cast<Y4AdRewardsS2S>(controller->currentProvider());
    ASSERT_TRUE(made);
    // The s2s: prefix is dropped and the rest is kept as it stands, with _clip still in the name.
    EXPECT_EQ(made->s2sParams(), "acme_clip:1:{}");
    ASSERT_TRUE(made->videoClip());
    EXPECT_TRUE(made->videoClip()->isRewardedType());
    Y4AdRewardsController::resetForTests();
}

} // namespace
