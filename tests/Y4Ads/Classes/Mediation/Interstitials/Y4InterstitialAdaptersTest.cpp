/*
 * Exercises the interstitial adapters against the simulated networks: which unit they request or
 * refuse, how long they keep the network's ad object, and what they tell the network libraries.
 * Adapters are looked up by provider name, given ids through the ad manager and sometimes
 * parameters or a delegate, then asked for an ad. Requests are recorded at once, while answers and
 * some clean-up arrive only as runFor moves virtual time on. The request record, library states
 * and ad manager settings are static, so they outlive a single adapter and are reset by the
 * fixture between tests.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "../AdsTestEnv.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"

namespace {

using corvo::test::AdsTestEnv;

// One row of the request table, filled by position. The system release comes last so that most
// rows can leave it out, whereas both flags must be written to reach the unit.
struct RequestCase {
    std::string name;
    std::string provider;
    nlohmann::json appIds;
    // Null keeps setDynamicParams from being called at all, which is different from passing an
    // empty object.
    nlohmann::json dynamic; // the queue entry's parameters (null: none)
    bool hardcodedOff = false;
    bool trackingOff = false;
    std::string unit;   // the unit the network is asked for; "" when the adapter refuses
    std::string system = ""; // the profile's system release ("": the default 7.1)
};

class Y4InterstitialAdapterRequestTest : public AdsTestEnv, public ::testing::WithParamInterface<RequestCase> {
protected:
    // The controller's static state is cleared first, while the grid and ad manager settings that
    // the base class takes down next are still in place.
    void TearDown() override {
        Y4InterstitialAdsController::resetForTests();
        AdsTestEnv::TearDown();
    }
};

// Ids, switches and system release are all set before the adapter is created, so a row holds
// whether an adapter reads them when it is built or when it is asked for an ad.
TEST_P(Y4InterstitialAdapterRequestTest, AsksTheNetworkFor) {
    const auto& c = GetParam();
    Y4AdManager::setAdsSiteIds(c.appIds);
    if (c.hardcodedOff)
        pf::UserDefaults::standard().setString(Y4AdManager::kDisableHardcodedIdsKey, "yes");
    if (c.trackingOff)
        Y4AdManager::setAdTrackingDisabled(true);
    if (!c.system.empty())
        setSystemVersion(c.system);
    auto adapter = Y4InterstitialAdapters::adapterForProvider(c.provider);
    // A provider name the lookup doesn't know has to stop the test here, because the pointer is
    // used right after.
    ASSERT_TRUE(adapter);
    if (!c.dynamic.is_null())
        adapter->setDynamicParams(c.dynamic);
    // The unit decides both checks. AdMobOn5 has unit "", so the request must return false and
    // nothing may reach the network, even though the row does supply an app id; AdMobAppId must
    // return true and send "app".
    EXPECT_EQ(adapter->requestNewAd(), !c.unit.empty());
    if (c.unit.empty()) {
        EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
        return;
    }
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].unitId, c.unit);
}

// Rows that differ in a single input isolate its effect. FacebookAllowed and FacebookOptedOut
// differ only in the opt-out flag, and MMediaOn6 and MMediaOn7 only in the release, where 6.1 is
// refused and 7.0 accepted. Rows without a release run on 7.1, so an adapter that came to need a
// newer system would fail in its plain rows too.
const RequestCase kRequestCases[] = {
    // The queue entry's placement wins over the app's id, and is all that is left with built-in ids off.
    {"AdMobDynamicWins", "AdMob", {{"admob_interstitial_id", "app"}}, {{"placement", "dyn"}}, false, false, "dyn"},
    {"AdMobAppId", "AdMob", {{"admob_interstitial_id", "app"}}, nullptr, false, false, "app"},
    {"MoPubDynamicWins", "MoPub", {{"mopub_interstitial_id", "app"}}, {{"placement", "dyn"}}, false, false, "dyn"},
    {"AppLovinDynamicSdkKey", "AppLovin", {{"applovin_sdk_key", "app"}}, {{"sdkKey", "dyn"}}, false, false, "dyn"},
    {"AdMobBuiltInOff", "AdMob", {{"admob_interstitial_id", "app"}}, nullptr, true, false, ""},
    {"MoPubBuiltInOff", "MoPub", {{"mopub_interstitial_id", "app"}}, nullptr, true, false, ""},
    {"MMediaBuiltInOff", "MillenialMedia", {{"millenialmedia_interstitial_id", "app"}}, nullptr, true, false, ""},
    {"AppLovinBuiltInOff", "AppLovin", {{"applovin_sdk_key", "app"}}, nullptr, true, false, ""},
    {"FacebookBuiltInOff", "Facebook", {{"fb_interstitial_id", "app"}}, nullptr, true, false, ""},
    {"InMobiBuiltInOff", "InMobi", {{"inmobi_interstitial_pos_id", "123"}}, nullptr, true, false, ""},
    {"BuiltInOffKeepsTheDynamicId",
     "AdMob",
     {{"admob_interstitial_id", "app"}},
     {{"placement", "dyn"}},
     true,
     false,
     "dyn"},
    // The user's ad-tracking opt-out keeps the age-gated networks out.
    {"FacebookOptedOut", "Facebook", {{"fb_interstitial_id", "app"}}, nullptr, false, true, ""},
    {"FacebookAllowed", "Facebook", {{"fb_interstitial_id", "app"}}, nullptr, false, false, "app"},
    {"MoPubTwitterOptedOut", "mopub-twitter", {{"mopub_twitter_interstitial_id", "app"}}, nullptr, false, true, ""},
    {"AdX13PlusOptedOut", "adx-13plus", {{"adx13plus_interstitial_id", "app"}}, nullptr, false, true, ""},
    {"AppLovin13PlusOptedOut", "applovin-13plus", {{"applovin_13plus_sdk_key", "app"}}, nullptr, false, true, ""},
    {"InMobi13PlusOptedOut", "inmobi-13plus", {{"inmobi_interstitial_13plus_pos_id", "123"}}, nullptr, false, true, ""},
    {"AdMobIgnoresTheOptOut", "AdMob", {{"admob_interstitial_id", "app"}}, nullptr, false, true, "app"},
    // InMobi placements are numbers; "0" or text is no placement.
    {"InMobiZero", "InMobi", {{"inmobi_interstitial_pos_id", "0"}}, nullptr, false, false, ""},
    {"InMobiText", "InMobi", {{"inmobi_interstitial_pos_id", "abc"}}, nullptr, false, false, ""},
    {"InMobiNumber", "InMobi", {{"inmobi_interstitial_pos_id", "123"}}, nullptr, false, false, "123"},
    // Networks whose libraries need a newer system than the profile's.
    {"InMobiOn6", "InMobi", {{"inmobi_interstitial_pos_id", "123"}}, nullptr, false, false, "", "6.1"},
    {"InMobiOn8", "InMobi", {{"inmobi_interstitial_pos_id", "123"}}, nullptr, false, false, "123", "8.1"},
    {"MMediaOn6", "MillenialMedia", {{"millenialmedia_interstitial_id", "mm"}}, nullptr, false, false, "", "6.1"},
    {"MMediaOn7", "MillenialMedia", {{"millenialmedia_interstitial_id", "mm"}}, nullptr, false, false, "mm", "7.0"},
    {"NexageOn6", "Nexage", {{"nexage_interstitial_pos", "nx"}}, nullptr, false, false, "", "6.1"},
    {"AdMobOn5", "AdMob", {{"admob_interstitial_id", "app"}}, nullptr, false, false, "", "5.1"},
    {"FacebookOn5", "Facebook", {{"fb_interstitial_id", "app"}}, nullptr, false, false, "", "5.1"},
};

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Adapters, Y4InterstitialAdapterRequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

// A Millennial Media adapter keeps its interstitial object from request to request; a dismissal
// drops it, so the next request makes a new one.
struct ReuseRecorder : Y4InterstitialAdsDelegate {
    // Callbacks in the order they arrive, so that the test can compare the whole sequence at once.
    std::vector<std::string> heard;
    std::shared_ptr<pf::ViewController> parent = pf::ViewController::make<pf::ViewController>();
    void interstitalAdReady(Y4InterstitialAdsProviderBase&) override { heard.push_back("ready"); }
    void interstitalAdFailed(Y4InterstitialAdsProviderBase&) override { heard.push_back("failed"); }
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override { heard.push_back("dismissed"); }
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) override { heard.push_back("shown"); }
    // Left out of the record on purpose of the comparison: one display then adds one "shown"
    // entry, the one from the will-be-shown callback.
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override {}
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return parent; }
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) override { return false; }
};

class Y4InterstitialAdapterReuseTest : public AdsTestEnv, public ::testing::WithParamInterface<std::string> {};

// Makes three requests around one display. The first two must share an object, closing the shown
// ad must drop it, and the third must get another. Each wait of 1 s outlasts the 0.5 s fill, so
// every request is answered before the next step.
TEST_P(Y4InterstitialAdapterReuseTest, MMediaKeepsItsObjectUntilADismissal) {
    // The one "*" entry serves all four providers this test runs with, whichever network they go
    // through.
    scriptNetworks({{"*", {{"result", "fill"}, {"delay", 0.5}}}});
    // Ids for all four providers are set together, so the same body works for each parameter.
    Y4AdManager::setAdsSiteIds({{"millenialmedia_interstitial_id", "mm"},
                                {"millenialmedia_interstitial_premium_id", "mmp"},
                                {"nexage_interstitial_pos", "nx"},
                                {"nexage_rtb_interstitial_pos", "nxr"},
                                {"nexage_dcn", "site"}});
    // The cast is needed for networkAd, which the test uses to compare object identity.
    auto adapter =
        std::dynamic_pointer_cast<Y4NetworkInterstitialAdapter>(Y4InterstitialAdapters::adapterForProvider(GetParam()));
    ASSERT_TRUE(adapter);
    ReuseRecorder recorder;
    recorder.parent->view()->setFrame(pf::Rect{0, 0, 768, 1024});
    adapter->setDelegate(&recorder);

    ASSERT_TRUE(adapter->requestNewAd());
    // Keeping this reference also keeps the old object alive after the adapter drops it, so the
    // later object cannot turn up at the same address and make the comparison misleading.
    const auto first = adapter->networkAd();
    runFor(1);
    ASSERT_TRUE(adapter->requestNewAd());
    EXPECT_EQ(adapter->networkAd(), first);
    runFor(1);
    ASSERT_TRUE(adapter->displayAd());
    first->close();
    // Checked with no time run in between: this family lets go of its object during the close
    // itself, unlike MoPub, whose clean-up comes later.
    EXPECT_EQ(adapter->networkAd(), nullptr);
    ASSERT_TRUE(adapter->requestNewAd());
    EXPECT_NE(adapter->networkAd(), first);
    runFor(1);
    // Two "ready" entries belong to the two requests before the display and the last one to the
    // request after the dismissal, which matches the three recorded requests.
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"ready", "ready", "shown", "dismissed", "ready"}));
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 3u);
    // The recorder was declared after the adapter and so is destroyed first; detaching it keeps
    // the adapter from holding a pointer to a dead object.
    adapter->setDelegate(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Family, Y4InterstitialAdapterReuseTest,
                         ::testing::Values("MillenialMedia", "MillenialMedia-premium", "Nexage", "Nexage-RTB"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may not contain a hyphen, so "MillenialMedia-premium"
                             // becomes "MillenialMediapremium". The cast is there because isalnum
                             // is undefined for negative char values.
                             std::string name;
                             for (char ch : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

// What the network libraries are told beside the request.
struct InterstitialAdaptersQuietDelegate : Y4InterstitialAdsDelegate {
    void interstitalAdReady(Y4InterstitialAdsProviderBase&) override {}
    void interstitalAdFailed(Y4InterstitialAdsProviderBase&) override {}
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override {}
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) override {}
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override {}
    // Enough for tests that never display an ad; those that do derive from this type and return a
    // real controller.
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return nullptr; }
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) override { return childDirected; }
    // Read when the adapter asks, so a test can change the answer between two requests.
    bool childDirected = false;
};

// Shares one delegate among the adapters of a test. As a fixture member it outlives adapters held
// in the test body, so those need no detaching; tests that bring their own delegate fetch the
// adapter directly.
class Y4InterstitialAdapterLibraryTest : public AdsTestEnv {
protected:
    // Callers often use the result as a temporary. That works because their checks read the
    // network's request record or the library state, not the adapter.
    std::shared_ptr<Y4InterstitialAdsProviderBase> adapter(const std::string& provider) {
        auto a = Y4InterstitialAdapters::adapterForProvider(provider);
        a->setDelegate(&m_delegate);
        return a;
    }
    InterstitialAdaptersQuietDelegate m_delegate;
};

// Both requests are made with the same user data in place, so the difference between them can only
// come from the adapter.
TEST_F(Y4InterstitialAdapterLibraryTest, OnlyAdX13PlusCarriesBirthdayAndGender) {
    setUserData({{"aGBY", "2000"}, {"aGG", 1}});
    Y4AdManager::setAdsSiteIds({{"adx13plus_interstitial_id", "plus"}, {"adx_interstitial_id", "adx"}});
    ASSERT_TRUE(adapter("adx-13plus")->requestNewAd());
    ASSERT_TRUE(adapter("AdX")->requestNewAd());
    const auto& requests = Y4SimulatedAdNetwork::requests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_TRUE(requests[0].targeting.birthday);
    // The birth year "2000" turns into 1 January 2000, 00:00 UTC: 10957 days after the epoch times
    // 86400 seconds is 946684800.
    EXPECT_EQ(requests[0].targeting.birthday->timeIntervalSince1970(), 946684800.0);
    EXPECT_EQ(requests[0].targeting.gender, 1);
    // The plain AdX request keeps the empty targeting: no birthday, and gender 0 instead of the 1
    // from the user data.
    EXPECT_FALSE(requests[1].targeting.birthday);
    EXPECT_EQ(requests[1].targeting.gender, 0);
}

TEST_F(Y4InterstitialAdapterLibraryTest, AgeGateLinesNameTheAdapterClass) {
    // Logging has to be on before the requests, since the lines looked for are written while they
    // are refused.
    logAds();
    Y4AdManager::setAdTrackingDisabled(true);
    Y4AdManager::setAdsSiteIds({{"fb_interstitial_id", "f"}, {"mopub_twitter_interstitial_id", "t"}});
    EXPECT_FALSE(adapter("Facebook")->requestNewAd());
    EXPECT_FALSE(adapter("mopub-twitter")->requestNewAd());
    const auto log = adLog();
    EXPECT_NE(log.find("Y4InterstitialAdsFB: Age gate FAILED"), std::string::npos) << log;
    EXPECT_NE(log.find("Y4InterstitialAdsMoPubTwitter: Age gate FAILED"), std::string::npos) << log;
}

// Two providers share one library state. Creating the first adapter starts the library and
// creating the second must leave the start count at 1. The site id has a shorter life: it is
// absent after the start, set by the Nexage request, and gone again once the answer has arrived.
TEST_F(Y4InterstitialAdapterLibraryTest, MillennialMediaLibraryStartedOnceWithCoppaOn) {
    scriptNetworks({{"nexage", {{"interstitial", {{"result", "fill"}, {"delay", 0.5}}}}}});
    // A reference, not a copy, so the checks below see each change the adapters make.
    auto& lib = Y4SimulatedAdNetwork::library("millenialmedia");
    EXPECT_FALSE(lib.started);
    Y4AdManager::setAdsSiteIds({{"nexage_interstitial_pos", "pos"}, {"nexage_dcn", "dcn1"}});
    auto first = adapter("Nexage");
    auto second = adapter("MillenialMedia");
    EXPECT_EQ(lib.starts, 1);
    EXPECT_EQ(lib.logLevel, 15);
    EXPECT_TRUE(lib.coppaCompliant);
    EXPECT_FALSE(lib.siteId);
    ASSERT_TRUE(first->requestNewAd());
    EXPECT_EQ(lib.siteId, "dcn1");
    // Runs past the 0.5 s fill, so the answer has been delivered when the site id is checked.
    runFor(1);
    EXPECT_FALSE(lib.siteId) << "the answer clears the site id";
}

// The library state stays as the last request left it, so the second request must actively turn
// the child-directed setting from true back to false. Debug mode is switched on between the two,
// which is why the test devices go from none to two.
TEST_F(Y4InterstitialAdapterLibraryTest, FacebookChildDirectedAndTestDevicesInDebugMode) {
    Y4AdManager::setAdsSiteIds({{"fb_interstitial_id", "f"}});
    m_delegate.childDirected = true;
    ASSERT_TRUE(adapter("Facebook")->requestNewAd());
    auto& lib = Y4SimulatedAdNetwork::library("facebook");
    EXPECT_TRUE(lib.coppaCompliant);
    EXPECT_TRUE(lib.testDevices.empty());
    Y4AdManager::setDebugMode(true);
    m_delegate.childDirected = false;
    ASSERT_TRUE(adapter("Facebook")->requestNewAd());
    EXPECT_FALSE(lib.coppaCompliant);
    EXPECT_EQ(lib.testDevices.size(), 2u);
}

// The level must be set anew and not just the first time: the same library states go from 70 to 0
// for MoPub and from -1 to 2 for InMobi once debug mode is on and new adapters have made requests.
TEST_F(Y4InterstitialAdapterLibraryTest, LibraryLoggingFollowsDebugMode) {
    Y4AdManager::setAdsSiteIds({{"mopub_interstitial_id", "m"}, {"inmobi_interstitial_pos_id", "12"}});
    ASSERT_TRUE(adapter("MoPub")->requestNewAd());
    ASSERT_TRUE(adapter("InMobi")->requestNewAd());
    EXPECT_EQ(Y4SimulatedAdNetwork::library("mopub").logLevel, 70);
    EXPECT_EQ(Y4SimulatedAdNetwork::library("inmobi").logLevel, -1);
    Y4AdManager::setDebugMode(true);
    ASSERT_TRUE(adapter("MoPub")->requestNewAd());
    ASSERT_TRUE(adapter("InMobi")->requestNewAd());
    EXPECT_EQ(Y4SimulatedAdNetwork::library("mopub").logLevel, 0);
    EXPECT_EQ(Y4SimulatedAdNetwork::library("inmobi").logLevel, 2);
}

// The request with an explicit unit: what the MoPub and InMobi families' requests end in.
TEST_F(Y4InterstitialAdapterLibraryTest, RequestWithAnInterstitialIdAsksForThatUnit) {
    auto mopub = std::dynamic_pointer_cast<Y4NetworkInterstitialAdapter>(adapter("MoPub"));
    // No id means a refusal before anything is sent, even on an adapter that is otherwise ready to
    // ask.
    EXPECT_FALSE(mopub->requestNewAdWithInterstitialId(std::nullopt));
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
    EXPECT_TRUE(mopub->requestNewAdWithInterstitialId("unit-9"));
    auto inmobi = std::dynamic_pointer_cast<Y4NetworkInterstitialAdapter>(adapter("InMobi"));
    // The zero rule for InMobi placements applies to an id passed in directly as well, not just to
    // configured ones.
    EXPECT_FALSE(inmobi->requestNewAdWithInterstitialId("0"));
    // The same adapter object refuses "77" on 6.1 and accepts it on 7.1, so the release is checked
    // at each request and not remembered from construction.
    setSystemVersion("6.1");
    EXPECT_FALSE(inmobi->requestNewAdWithInterstitialId("77"));
    setSystemVersion("7.1");
    EXPECT_TRUE(inmobi->requestNewAdWithInterstitialId("77"));
    const auto& sent = Y4SimulatedAdNetwork::requests();
    // Five calls but two entries: the three refusals leave no trace, so index 0 is the MoPub
    // request and index 1 the InMobi one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].unitId, "unit-9");
    EXPECT_NE(sent[0].keywords.find("y4"), std::string::npos) << "MoPub keywords go with it";
    EXPECT_EQ(sent[1].unitId, "77");
}

// Here creating the adapter is what starts the library, and only on a new enough system. Having
// been held back on 6.1 must not stick: the next adapter, created on 7.0, starts it. No request is
// needed for either step.
TEST_F(Y4InterstitialAdapterLibraryTest, MillennialMediaLibraryWaitsForSeven) {
    setSystemVersion("6.1");
    auto first = adapter("MillenialMedia");
    EXPECT_FALSE(Y4SimulatedAdNetwork::library("millenialmedia").started);
    setSystemVersion("7.0");
    auto second = adapter("MillenialMedia");
    EXPECT_TRUE(Y4SimulatedAdNetwork::library("millenialmedia").started);
}

TEST_F(Y4InterstitialAdapterLibraryTest, InMobiRequestStartsTheLibraryWithTheDefaultAccount) {
    // Only a placement is configured and no account, which is what makes the library start with
    // the default account id.
    Y4AdManager::setAdsSiteIds({{"inmobi_interstitial_pos_id", "12"}});
    const auto& lib = Y4SimulatedAdNetwork::library("inmobi");
    EXPECT_FALSE(lib.started);
    ASSERT_TRUE(adapter("InMobi")->requestNewAd());
    EXPECT_TRUE(lib.started);
    EXPECT_EQ(lib.appId, Y4AdManager::kDefaultInMobiAccountId);
}

// AppLovin presents over the key window's root screen, whatever screen the controller names.
TEST_F(Y4InterstitialAdapterLibraryTest, AppLovinShowsOverTheKeyWindow) {
    // Clears application state left by earlier code, so that the window made below is the key
    // window.
    pf::Application::resetForTests();
    scriptNetworks({{"applovin", {{"interstitial", {{"result", "fill"}, {"delay", 0.1}}}}}});
    Y4AdManager::setAdsSiteIds({{"applovin_sdk_key", "k"}});
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Names a controller that is deliberately not the key window's root. If the adapter used it,
    // the ad's view would end up under this controller's view and the checks below would fail.
    struct Parent : InterstitialAdaptersQuietDelegate {
        std::shared_ptr<pf::ViewController> p = pf::ViewController::make<pf::ViewController>();
        std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return p; }
    } delegate;
    auto applovin =
        std::dynamic_pointer_cast<Y4NetworkInterstitialAdapter>(Y4InterstitialAdapters::adapterForProvider("AppLovin"));
    applovin->setDelegate(&delegate);
    ASSERT_TRUE(applovin->requestNewAd());
    runFor(0.5);
    ASSERT_TRUE(applovin->displayAd());
    const auto shown = applovin->networkAd()->shownView();
    ASSERT_TRUE(shown);
    // The pair of checks covers both sides: the ad is in the root's view, and the controller the
    // delegate offered has gained no subview.
    EXPECT_EQ(shown->superview(), root->view());
    EXPECT_TRUE(delegate.p->view()->subviews().empty());
    EXPECT_FALSE(applovin->isAdReady()) << "the shown ad is used up";
    // The ad was never closed and is still up, so the delegate is detached before the window goes.
    // The final reset keeps this window from counting as the key window in a later test.
    applovin->setDelegate(nullptr);
    window.reset();
    pf::Application::resetForTests();
}

// Follows a MoPub dismissal in time. After the close nothing is reported at 0.15 s, and by 0.25 s
// exactly one dismissal has arrived, the adapter has dropped its object and the count is in the
// log. Shortening or lengthening the clean-up delay beyond those two points breaks the test.
TEST_F(Y4InterstitialAdapterLibraryTest, MoPubCleanUpLogsTheControllersCount) {
    logAds();
    scriptNetworks({{"mopub", {{"interstitial", {{"result", "fill"}, {"delay", 0.1}}}}}});
    Y4AdManager::setAdsSiteIds({{"mopub_interstitial_id", "m"}});
    auto parent = pf::ViewController::make<pf::ViewController>();
    struct Parent : InterstitialAdaptersQuietDelegate {
        std::shared_ptr<pf::ViewController> p;
        int dismissed = 0;
        std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return p; }
        void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override { ++dismissed; }
    } delegate;
    delegate.p = parent;
    auto mopub = Y4InterstitialAdapters::adapterForProvider("MoPub");
    mopub->setDelegate(&delegate);
    ASSERT_TRUE(mopub->requestNewAd());
    runFor(0.5);
    ASSERT_TRUE(mopub->displayAd());
    // Fetched only to close the ad as its user would. The extra reference must be released again
    // before the clean-up runs, because it would raise the count that the log line is expected to
    // give as 1.
    auto network = std::dynamic_pointer_cast<Y4NetworkInterstitialAdapter>(mopub)->networkAd();
    network->close();
    network.reset();
    runFor(0.15);
    EXPECT_EQ(delegate.dismissed, 0) << "the library finishes its own clean-up first";
    runFor(0.1);
    EXPECT_EQ(delegate.dismissed, 1);
    // Checked after the dismissal was reported, so it shows that the adapter no longer holds the
    // object by then.
    EXPECT_FALSE(std::dynamic_pointer_cast<Y4NetworkInterstitialAdapter>(mopub)->networkAd());
    EXPECT_NE(adLog().find("cleanUpMoPub RC=1"), std::string::npos) << adLog();
    mopub->setDelegate(nullptr);
}

} // namespace
