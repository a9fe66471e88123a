// The game screen as host of the ad layer: the banner's providers and place, its visibility around
// full-screen ads, and interstitials over the screen.
#include <gtest/gtest.h>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewControllerTestSupport.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "support/RecordingWebView.h"

namespace murreltest {
namespace {

using nlohmann::json;

class MurrelViewControllerAdsTest : public MurrelFixture {
protected:
    void SetUp() override {
        MurrelFixture::SetUp();
        MurrelAppDelegate::resetForTests();
        AppsGridNews::resetSharedForTests();
        Y4AdManager::resetForTests();
        Y4InterstitialAdsController::resetForTests();
        Y4SimulatedAdNetwork::resetForTests();
        Y4VontalAdManager::initAds();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        pf::createDirectories(pf::Sandbox::libraryPath());
        // The simulated network fills a request after 0.5 s. That delay sets how far the tests run
        // the clock: 1 s for an interstitial, 0.6 s for a reloaded premium ad.
        pf::writeFileAtomically(Y4SimulatedAdNetwork::configPath(),
                                json{{"mopub", {{"result", "fill"}, {"delay", 0.5}}}}.dump());
        auto grid = AppsGridNews::sharedAppsGridNews();
        grid->setAdProvidersList(std::make_shared<const json>(json{"Adam", "mopub"}));
        // A timespan between full-screen ads has to be set here: the interstitial test expects a
        // second ad to be refused right after the first.
        grid->setFullScreenAdsTimespan(30);
    }
    void TearDown() override {
        // The base fixture goes down first and the shared ad controller, grid and app delegate are
        // reset after it. The forced Wi-Fi state is cleared too, so it does not reach tests of
        // other fixtures.
        MurrelFixture::TearDown();
        Y4InterstitialAdsController::resetForTests();
        pf::Reachability::setStandIn(std::nullopt);
        AppsGridNews::resetSharedForTests();
        MurrelAppDelegate::resetForTests();
    }
};

TEST_F(MurrelViewControllerAdsTest, BannerShowsAtTheBottomOnceLoadedAndAdamWaitsForTheChildModeQuestion) {
    start();
    auto banner = screen->bannerAd();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isHidden()) << "hidden until an ad loaded";
    json names = json::array();
    for (const auto& n : banner->adProviders())
        names.push_back(n);
    EXPECT_EQ(names.front(), "Adam") << "the child-mode question was asked on an earlier start";
    // The provider list is worked out when it is asked for. With the key removed from a running
    // screen the front entry changes at once, and setting the key again brings the full list back.
    pf::UserDefaults::standard().removeObjectForKey(MurrelViewController::kDidAskForChildModeKey);
    EXPECT_EQ(screen->getAdProvidersList().front(), "mopub") << "adam stays out before the child-mode question";
    pf::UserDefaults::standard().setBool(MurrelViewController::kDidAskForChildModeKey, true);

    // The house ad goes first; this bundle has no house images, so the networks come with the next
    // sequence, after the refresh interval.
    runFor(31.5);
    ASSERT_TRUE(banner->isAdLoaded());
    EXPECT_FALSE(banner->isHidden());
    EXPECT_TRUE(screen->bannerIsVisible());
    const double screenHeight = Y4BaseViewController::currentOrientationScreenSize().height;
    // The banner is 728 wide on a 768 wide screen, so centring gives x = (768 - 728) / 2 = 20. Its
    // height of 90 puts its top at the screen height less 90.
    EXPECT_EQ(banner->frame(), (pf::Rect{20, screenHeight - 90, 728, 90})) << "centred at the bottom";

    // Turning ads off hides the banner and also pauses its ads. No time is run before the last
    // check, so turning them on again has to show the ad that is already loaded.
    screen->showAds(false);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(banner->adsPaused());
    screen->showAds(true);
    EXPECT_FALSE(banner->isHidden());

    pf::UserDefaults::standard().setBool("y4_did_ask_for_child_mode", true);
    // Once the question has been asked, the list is the configured one in its configured order.
    EXPECT_EQ(screen->getAdProvidersList(), (json{"Adam", "mopub"}));
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests().at(0).childDirected) << "child-directed unless the grid says no";
}

TEST_F(MurrelViewControllerAdsTest, TheDevelopersVastReloadMakesTheirPickTheConfigurationsVastList) {
    start();
    auto grid = Y4AppsGrid::sharedAppsGrid();
    ASSERT_TRUE(grid);
    // The list starts with a value the developer's pick does not contain, so a match afterwards
    // can only come from the notification. The screen has to be started first, as it is what
    // reacts to the post.
    grid->setVastAdProvidersList(std::make_shared<const json>(json{"stale"}));
    pf::NotificationCenter::defaultCenter().post("y4_vast_ads_devel_reload");
    json expected = json::array();
    for (const auto& name : Y4AdDebugView::getDevelVASTAdProviders())
        expected.push_back(name);
    ASSERT_TRUE(grid->vastAdProvidersList());
    EXPECT_EQ(*grid->vastAdProvidersList(), expected);
    // Keeps the test from passing when nothing was replaced: if the pick were the starting list,
    // the comparison above would hold without any reload.
    EXPECT_NE(expected, json{"stale"});
}

TEST_F(MurrelViewControllerAdsTest, InterstitialPausesTheSceneAndHidesTheBannerWhileItShows) {
    start();
    auto interstitials = Y4InterstitialAdsController::sharedController();
    interstitials->setAdProviders({"MoPub"});
    interstitials->setDelegate(screen->interstitialDelegate());
    interstitials->startLoadingNewAd();
    // One second is past the 0.5 s fill delay, so the interstitial is ready without the clock
    // reaching the banner's first network ad.
    runFor(1);
    ASSERT_TRUE(interstitials->isAdReady());
    ASSERT_TRUE(screen->displayInterstitalAdWithDelegate(screen, screen->interstitialDelegate()));
    EXPECT_EQ(screen->shownInterstitialsCount(), 1);
    EXPECT_TRUE(screen->animationsPaused());
    EXPECT_TRUE(screen->bannerAd()->isHidden());
    EXPECT_FALSE(screen->displayInterstitalAd(screen)) << "the time floor holds the next one back";

    MurrelAppDelegate::getDelegate()->setChildMode(true);
    EXPECT_FALSE(MurrelAppDelegate::canShowInterstitialAd()) << "none in child mode";
}

// Gives the premium ad manager its two search words and names "idle" as the one floater position.
// An "idle" ad therefore lies over a running scene, while a "guitar" ad takes the whole screen and
// pauses it.
struct PremiumHost : Y4PremiumAdHost {
    std::vector<std::string> getRichMediaAdHtmlSearchQueries() override { return {"idle", "guitar"}; }
    bool isRichMediaFloaterAdPos(const std::string& p) override { return p == "idle"; }
};

TEST_F(MurrelViewControllerAdsTest, APremiumAdHidesTheBannerWhileItIsOnScreen) {
    Y4PremiumAdManager::resetForTests();
    auto host = std::make_shared<PremiumHost>();
    Y4PremiumAdManager::setHost(host);
    AppsGridNews::sharedAppsGridNews()->setAdRichMediaTimespan(60);
    // Replaces the fixture's configuration before the screen starts. The network still fills after
    // 0.5 s, but now has a premium page whose text holds both of the host's words, so the same
    // page can serve either position.
    pf::writeFileAtomically(
        Y4SimulatedAdNetwork::configPath(),
        json{{"mopub",
              {{"result", "fill"}, {"delay", 0.5}, {"premium", {{"html", "<html><body>idle guitar</body></html>"}}}}}}
            .dump());
    // Installed before any ad loads, so the premium ad's page is a recording web view. Its load
    // ends when the test calls finish(), not by itself.
    corvo::test::RecordingWebView::Install web;
    start();
    auto manager = Y4PremiumAdManager::sharedManager();
    manager->initAndLoadNewAd();
    // The long run is for the banner, whose networks come only after the refresh interval; the
    // hiding checks below mean nothing unless it is visible first.
    runFor(31.5);
    auto banner = screen->bannerAd();
    ASSERT_FALSE(banner->isHidden());
    auto page = manager->premiumRichMediaAd()->adView();
    ASSERT_TRUE(page && web.last());
    web.last()->finish(); // the page has loaded
    runFor(0.1);
    ASSERT_TRUE(manager->premiumRichMediaAd()->isAdReady());

    ASSERT_TRUE(screen->showFloaterAd("idle"));
    EXPECT_TRUE(banner->isHidden()) << "a shown premium ad keeps the banner away";
    EXPECT_FALSE(screen->animationsPaused()) << "a floater leaves the scene running";
    EXPECT_EQ(page->superview(), screen->view());
    EXPECT_TRUE(Y4PremiumAdManager::closeRichMediaFloaterAdIfShown());
    EXPECT_FALSE(banner->isHidden()) << "back once the floater is removed";

    // A guitar ad takes the controls and pauses the scene; one that never expands goes after 5 s.
    pf::UserDefaults::standard().removeObjectForKey("rmts");
    manager->reloadPremiumAd();
    // Just past the 0.5 s fill delay, so web.last() is the page of the reloaded ad and not the
    // floater's.
    runFor(0.6);
    web.last()->finish();
    runFor(0.1);
    ASSERT_TRUE(screen->showPremiumAd("guitar"));
    EXPECT_TRUE(screen->animationsPaused());
    EXPECT_TRUE(screen->recordVideoButton()->isHidden());
    EXPECT_TRUE(banner->isHidden());
    runFor(5.1);
    EXPECT_FALSE(manager->isAdShown());
    EXPECT_FALSE(screen->animationsPaused());
    EXPECT_FALSE(screen->recordVideoButton()->isHidden()) << "the controls come back with the scene";
    EXPECT_FALSE(banner->isHidden());
    // The fixture's own TearDown does not reset the premium manager, and the host belongs to this
    // test, so the test resets it itself.
    Y4PremiumAdManager::resetForTests();
}

TEST_F(MurrelViewControllerAdsTest, TheDevelopersInterstitialComesOverTheScreenWithTheScreenAsItsDelegate) {
    start();
    auto interstitials = Y4InterstitialAdsController::sharedController();
    interstitials->setAdProviders({"MoPub"});
    interstitials->startLoadingNewAd();
    runFor(1);
    ASSERT_TRUE(interstitials->isAdReady());
    // No delegate was set on the controller, unlike in the pause test above. The debug call has to
    // make the screen the delegate itself, or the scene would run on and the banner would stay.
    ASSERT_TRUE(screen->debugShowInterstitialAd());
    EXPECT_EQ(screen->shownInterstitialsCount(), 1);
    EXPECT_TRUE(screen->animationsPaused()) << "the screen, as delegate, paused for it";
    EXPECT_TRUE(screen->bannerAd()->isHidden());
}

TEST_F(MurrelViewControllerAdsTest, ABannersClosedModalViewHidesTheStatusBarAgainAndResumes) {
    start();
    // The bar is shown by hand first, so finding it hidden at the end proves that the dismissal
    // hid it. The two callbacks are called directly and need no loaded ad.
    pf::Application::shared().setStatusBarHidden(false);
    screen->Y4AdWillPresentModalView(*screen->bannerAd());
    EXPECT_TRUE(screen->animationsPaused());
    screen->Y4AdDidDismissModalView(*screen->bannerAd());
    EXPECT_TRUE(pf::Application::shared().isStatusBarHidden());
    EXPECT_FALSE(screen->animationsPaused());
}

} // namespace
} // namespace murreltest
