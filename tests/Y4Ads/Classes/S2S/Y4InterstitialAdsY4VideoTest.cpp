/*
 * Checks the interstitial provider that plays a clip, from its load through its display to its
 * close, and its failure when the clip is unusable. The provider comes from the adapter factory,
 * its clip is scripted by a template on the loopback server, and its notices land in a recorder.
 * Loads answer through the run loop, so each is waited for before the calls are compared.
 */
#include <gtest/gtest.h>

#include "S2SAdapterTestEnv.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsY4Video.h"

namespace {

class Y4InterstitialAdsY4VideoTest : public corvo::test::S2SAdapterTestEnv {
protected:
    void SetUp() override {
        S2SAdapterTestEnv::SetUp();
        controller.root = root;
    }
    void TearDown() override {
        // A test may stop before it has a provider, so null is allowed for. The recorder is
        // detached before the release.
        if (provider)
            provider->setDelegate(nullptr);
        provider.reset();
        S2SAdapterTestEnv::TearDown();
    }
    corvo::test::ControllerRecorder controller;
    std::shared_ptr<Y4InterstitialAdsY4Video> provider;
};

TEST_F(Y4InterstitialAdsY4VideoTest, AClipNameShowsItsClipOnceAndAbandonsAnOlderLoad) {
    startServer({{"clip-acme.1", "<script>y4s2s.markAsNonVideo(); y4s2s.loadAd('<div>playable</div>');</script>"}});
    provider = std::dynamic_pointer_cast<Y4InterstitialAdsY4Video>(
        Y4InterstitialAdapters::serverToServerAdapterForName("s2s:acme_clip:1:{}"));
    ASSERT_TRUE(provider);
    // The _clip ending selects this provider and is then cut off: acme_clip:1:{} becomes
    // acme:1:{}, which leads to the template clip-acme.1.
    EXPECT_EQ(provider->s2sParams(), "acme:1:{}");
    provider->setDelegate(&controller);

    // A second load before the first answered abandons the first: one notice only.
    EXPECT_TRUE(provider->requestNewAd());
    EXPECT_TRUE(provider->requestNewAd());
    ASSERT_TRUE(waitFor([&] { return !controller.calls.empty(); }));
    // Gives a second ready up to a second to appear. The result is ignored, because the comparison
    // below fails if one came.
    pf::RunLoop::main().runUntil([&] { return controller.calls.size() > 1; }, 1);
    EXPECT_EQ(controller.calls, std::vector<std::string>{"ready"});
    EXPECT_TRUE(provider->isAdReady());

    EXPECT_TRUE(provider->displayAd());
    runFor(1);
    ASSERT_TRUE(waitFor([&] { return controller.calls.size() >= 2; }));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"ready", "willBeShown"}));
    EXPECT_TRUE(provider->isVideoPlaying());
    EXPECT_FALSE(provider->requestNewAd()) << "no load while the clip is on screen";

    // Its playable closes: dismissed, without a reward notice, and no longer ready.
    auto playable = provider->videoClip()->playableInterstitial();
    // Calls the closing callback by hand in place of a user closing the playable.
    playable->interstitialDidDisappear(*playable->mraidController());
    EXPECT_EQ(controller.calls.back(), "dismissed");
    EXPECT_FALSE(provider->isAdReady());
    EXPECT_FALSE(provider->isVideoPlaying());
}

TEST_F(Y4InterstitialAdsY4VideoTest, AFailedClipFailsTheProvider) {
    // The text 'undefined', which a script gets when it turns a missing value into a string, is
    // taken as a failed ad and not shown as HTML.
    startServer({{"clip-bad.1", "<script>y4s2s.loadAd('undefined');</script>"}});
    provider = std::dynamic_pointer_cast<Y4InterstitialAdsY4Video>(
        Y4InterstitialAdapters::serverToServerAdapterForName("s2s:bad_clip:1"));
    provider->setDelegate(&controller);
    provider->requestNewAd();
    ASSERT_TRUE(waitFor([&] { return !controller.calls.empty(); }));
    EXPECT_EQ(controller.calls, std::vector<std::string>{"failed"});
    EXPECT_FALSE(provider->isAdReady());
}

} // namespace
