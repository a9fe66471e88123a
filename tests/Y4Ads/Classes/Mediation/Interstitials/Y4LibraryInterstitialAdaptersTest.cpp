/*
 * Checks how each ad network's interstitial adapter turns its library's answers into ready, shown,
 * dismissed and failed calls, and exactly when. The fixture scripts a simulated library, points
 * the adapter at a recording delegate and moves virtual time forward; the timeline table then
 * compares everything heard with an exact list of stamped lines. Ids and scripts must be in place
 * before the adapter is asked for an ad, because the request acts on them. Further tests look at
 * what the libraries are started with, when a module is given up, how the queue reacts to a lost
 * ad, and whether an adapter is handed out as one shared instance.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "../AdsTestEnv.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4LibraryInterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsController.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"

namespace {

using corvo::test::AdsTestEnv;

// What the controller would hear, stamped with the virtual time since the case began.
struct LibraryRecorder : Y4InterstitialAdsDelegate {
    std::vector<std::string> heard;
    std::shared_ptr<pf::ViewController> parent;
    // Start of the case on the main run loop's clock; the fixture sets it at the end of its own
    // setup, so stamps begin at 0.00.
    double t0 = 0;
    // The stamp is part of the compared text. With two decimals, a step deferred by 10 ms stays
    // visible: an answer after 0.5 s that follows such a step reads "0.51 ready", not "0.50
    // ready".
    void note(const std::string& what) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.2f ", pf::RunLoop::main().now() - t0);
        heard.push_back(stamp + what);
    }
    void interstitalAdReady(Y4InterstitialAdsProviderBase&) override { note("ready"); }
    void interstitalAdFailed(Y4InterstitialAdsProviderBase&) override { note("failed"); }
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override { note("dismissed"); }
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) override { note("shown"); }
    // Left silent on purpose of the timelines: "shown" comes from interstitalAdWillBeShown, so
    // noting this call too would add lines that no expected list contains.
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override {}
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return parent; }
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) override { return false; }
};

// Declared ahead because the drive functions in NetworkCase take the fixture by reference, while
// the fixture itself is defined further down.
class LibraryInterstitialTest;

// One row of the timeline table. The whole heard list must equal expected, so an event that is
// missing, extra, late or out of order fails the case.
struct NetworkCase {
    std::string name;
    std::string provider;   // the controller's provider name
    nlohmann::json ids;     // the app's ids
    nlohmann::json library; // AdNetworks.json
    // Runs after the adapter has been created and given its delegate, so it only needs to make
    // requests, move time on and add notes.
    std::function<void(LibraryInterstitialTest&)> drive;
    std::vector<std::string> expected;
};

// The members are public because the drive lambdas live outside the class and call request(),
// until() and the rest through a plain reference.
class LibraryInterstitialTest : public AdsTestEnv {
public:
    void SetUp() override {
        AdsTestEnv::SetUp();
        resetLibraries();
        // The Vungle and AppOnboard libraries need iOS 8.
        onSystem("8.1");
        m_recorder = std::make_shared<LibraryRecorder>();
        m_recorder->parent = pf::ViewController::make<pf::ViewController>();
        m_recorder->parent->view()->setFrame(pf::Rect{0, 0, 768, 1024});
        // Taken last among the recorder's settings, and used by both note() and until(), so that
        // stamps and waiting points share one origin.
        m_recorder->t0 = pf::RunLoop::main().now();
        // Puts the Unity Ads invalidation notification into the same list as the delegate calls,
        // which lets a case check the order between the two.
        m_invalidateObserver = pf::NotificationCenter::defaultCenter().observe(
            "y4_ad_unityads_invalidate_ad", nullptr, [this](const pf::Notification&) { note("invalidate"); });
    }
    void TearDown() override {
        // The observer's callback captures this fixture, so it is cancelled before anything it
        // uses goes away.
        m_invalidateObserver.cancel();
        // The adapter was given a raw pointer to the recorder, and a shared adapter can outlive
        // m_adapter. The delegate is therefore cleared before the fixture lets go; the check
        // covers a test that never called use().
        if (m_adapter)
            m_adapter->setDelegate(nullptr);
        m_adapter.reset();
        resetLibraries();
        AdsTestEnv::TearDown();
    }
    // Called from both SetUp and TearDown, so a case neither inherits controller state from an
    // earlier test nor leaves its own behind.
    static void resetLibraries() {
        Y4InterstitialAdsController::resetForTests();
        Y4AdRewardsController::resetForTests();
    }

    void use(const std::string& provider) {
        m_adapter = Y4InterstitialAdapters::adapterForProvider(provider);
        ASSERT_TRUE(m_adapter);
        m_adapter->setDelegate(m_recorder.get());
    }
    void note(const std::string& what) { m_recorder->note(what); }
    static void onSystem(const std::string& version) { setSystemVersion(version); }
    static void script(const nlohmann::json& config) { scriptNetworks(config); }
    // The adapter is called while the note's text is being built, so anything it reports
    // synchronously is listed before the "request:" line. A "ready" that follows the line at the
    // same stamp therefore came after the call had returned.
    void request() { note(std::string("request:") + (m_adapter->requestNewAd() ? "YES" : "NO")); }
    // Has the same ordering as request(): the expected lists show "1.00 shown" ahead of "1.00
    // display:YES" because the delegate hears of the showing before displayAd() returns.
    void display() { note(std::string("display:") + (m_adapter->displayAd() ? "YES" : "NO")); }
    // Runs the run loop up to this many seconds after the case began.
    void until(double t) { runFor(t - (pf::RunLoop::main().now() - m_recorder->t0)); }
    static void interstitialLists(const std::vector<std::string>& names, const std::shared_ptr<Y4AppsGrid>& grid) {
        // The names become a JSON array of strings, each one a provider name, a colon and that
        // provider's parameters as JSON text.
        grid->setFullScreenAdProvidersList(std::make_shared<nlohmann::json>(names));
    }

    std::shared_ptr<LibraryRecorder> m_recorder;
    std::shared_ptr<Y4InterstitialAdsProviderBase> m_adapter;
    pf::Subscription m_invalidateObserver;
};

class Y4LibraryInterstitialTimelineTest : public LibraryInterstitialTest,
                                          public ::testing::WithParamInterface<NetworkCase> {};

// Ids, provider list and script are set before use() and drive(), so the first request already
// finds them.
TEST_P(Y4LibraryInterstitialTimelineTest, ControllerHears) {
    const auto& c = GetParam();
    Y4AdManager::setAdsSiteIds(c.ids);
    // The Vungle and AppOnboard rows have empty ids; their app id and placement appear only in
    // this list. It is set for every row, whichever provider the row tests.
    interstitialLists(
        {R"(vungle:{"appId":"vapp","placement":"IS1"})", R"(apponboard:{"appId":"oapp","placement":"Z1"})"}, m_grid);
    scriptNetworks(c.library);
    use(c.provider);
    c.drive(*this);
    EXPECT_EQ(m_recorder->heard, c.expected);
}

using T = LibraryInterstitialTest;
// Defined above kCases because namespace-scope objects in one source file are initialised from top
// to bottom, and the table copies this value.
const nlohmann::json kChartboostIds = {{"chartboost_appid", "app"}, {"chartboost_signature", "sig"}};
// Builds the scripted answer to an interstitial load. For example answer("fill", 0.2, 0, 2) gives
// a fill 0.2 s after the load whose ad stays up for 2 s once shown; code matters for the "error"
// result.
nlohmann::json answer(const std::string& result, double delay, int code = 0, double duration = 0) {
    return {{"interstitial", {{"result", result}, {"delay", delay}, {"code", code}, {"duration", duration}}}};
}

// The library lays its ads out for the app's orientation, whatever the device does.
NetworkCase leadboltOrientationCase(const std::string& name, bool landscapeApp) {
    const std::string orientation = landscapeApp ? "landscape" : "portrait";
    return {name,
            "Leadbolt",
            {{"leadbolt_directdeal_id", "key"}},
            {{"leadbolt", answer("fill", 0.5)}},
            [landscapeApp](T& t) {
                // Set before the request, and read back at 1 s, after the ad reported ready at
                // 0.51: 0.01 s for the deferred load plus the scripted 0.5 s.
                Y4AdManager::setIsLandscapeApp(landscapeApp);
                t.request();
                t.until(1);
                t.note("orientation:" + Y4SimulatedRewardedLibrary::forNetwork("leadbolt")->adOrientation());
            },
            {"0.00 request:YES", "0.51 ready", "1.00 orientation:" + orientation}};
}

// Rows with the same provider differ mainly in script and waiting points. Each one runs past the
// last moment at which something could be heard, so that an unwanted late event would show up in
// the list.
const NetworkCase kCases[] = {
    // ---- Chartboost: the cache is polled every second for up to 20 s
    {"ChartboostLateAnswerIsFoundByTheNextPoll",
     "ChartBoost",
     kChartboostIds,
     {{"chartboost", answer("fill", 3.5)}},
     [](T& t) {
         // The library has its ad at 3.5 s. The polls at 1, 2 and 3 s find nothing and the one at
         // 4 s does, hence "4.00 ready".
         t.request();
         t.until(25);
     },
     {"0.00 request:YES", "4.00 ready"}},
    {"ChartboostStopsPollingAfter20Seconds",
     "ChartBoost",
     kChartboostIds,
     {{"chartboost", answer("fill", 30)}},
     [](T& t) {
         // The ad arrives at 30 s, after polling has ended, and the wait goes on to 40 s to prove
         // that it stays unheard. Running out of polls is not reported as a failure either.
         t.request();
         t.until(40);
     },
     {"0.00 request:YES"}},
    {"ChartboostNoFillFails",
     "ChartBoost",
     kChartboostIds,
     {{"chartboost", answer("nofill", 0.5)}},
     [](T& t) {
         // A failure does not wait for the next poll: it is heard at 0.50, when the library
         // answers, and not at 1.00.
         t.request();
         t.until(5);
     },
     {"0.00 request:YES", "0.50 failed"}},
    {"ChartboostWithoutSignatureRefuses",
     "ChartBoost",
     {{"chartboost_appid", "app"}},
     {},
     [](T& t) { t.request(); },
     {"0.00 request:NO"}},
    {"ChartboostUnaskedDisplayIsALoadAndIsDeclined",
     "ChartBoost",
     kChartboostIds,
     {{"chartboost", answer("fill", 30)}},
     [](T& t) {
         t.request();
         t.until(0.5);
         // Being asked for permission to display counts as the ad having loaded, so "ready" is
         // noted during this call and before the answer NO. Waiting to 40 s shows that no second
         // "ready" follows.
         const bool shown = Y4CBDelegateWrapper::sharedWrapper()->shouldDisplayInterstitial();
         t.note(std::string("library may display:") + (shown ? "YES" : "NO"));
         t.until(40);
     },
     {"0.00 request:YES", "0.50 ready", "0.50 library may display:NO"}},
    {"ChartboostShowsOnlyWhenAskedAndRequestsNothingWhileLoaded",
     "ChartBoost",
     kChartboostIds,
     {{"chartboost", answer("fill", 0.2, 0, 2)}},
     [](T& t) {
         t.request();
         t.until(1.5);
         // The fill came at 0.2 s but was found by the poll at 1 s, so by 1.5 s an ad is loaded
         // and a further request is declined. It is displayed at 1.50 and, lasting 2 s, dismissed
         // at 3.50.
         const bool again = Y4CBDelegateWrapper::sharedWrapper()->shouldRequestInterstitial();
         t.note(std::string("library may request:") + (again ? "YES" : "NO"));
         t.display();
         t.until(4);
     },
     {"0.00 request:YES", "1.00 ready", "1.50 library may request:NO", "1.50 shown", "1.50 display:YES",
      "3.50 dismissed"}},

    // ---- DoMob: the first request waits for the library, later ones give up after 3 s
    {"DoMobFirstRequestHasNoQuickTimeout",
     "DoMob",
     {{"domob_interstitial_id", "pub"}},
     {{"domob", answer("fill", 5)}},
     [](T& t) {
         // The answer takes 5 s, longer than the 3 s limit on later requests, and is still
         // accepted because this is the first request.
         t.request();
         t.until(6);
     },
     {"0.00 request:YES", "5.00 ready"}},
    {"DoMobLaterRequestsFailAfter3Seconds",
     "DoMob",
     {{"domob_interstitial_id", "pub"}},
     {{"domob", answer("nofill", 0.5)}},
     [](T& t) {
         t.request();
         t.until(1);
         // The first request has already been answered, so the new script applies to the second.
         // That one starts at 1 s and fails at 4 s, while its fill would not have come before 6 s.
         T::script({{"domob", answer("fill", 5)}});
         t.request();
         t.until(4.5);
     },
     {"0.00 request:YES", "0.50 failed", "1.00 request:YES", "4.00 failed"}},
    {"DoMobLoadedAdIsReportedAgainOnTheNextTurn",
     "DoMob",
     {{"domob_interstitial_id", "pub"}},
     {{"domob", answer("fill", 0.5)}},
     [](T& t) {
         t.request();
         t.until(1);
         // An ad is already loaded, so there is no new 0.5 s wait. "ready" carries the same stamp
         // as the request but comes after it, since it is delivered on a later turn.
         t.request();
         t.until(1.5);
     },
     {"0.00 request:YES", "0.50 ready", "1.00 request:YES", "1.00 ready"}},

    {"DoMobVideoClosesOnlyAfterItsUnrewardedTime",
     "DoMob",
     {{"domob_interstitial_id", "pub"}},
     {{"domob", answer("fill", 0.5)}},
     [](T& t) {
         t.request();
         t.until(1);
         t.display();
         t.until(3);
         auto manager = Y4SimulatedRewardedLibrary::forNetwork("domob", "interstitial");
         manager->shownView()->onClose(); // 2 s in: the close box does not answer yet
         t.until(6.5);
         // This close comes 5.5 s after the showing at 1.00 and is accepted, giving "6.50
         // dismissed"; the earlier one at 3 s left no line.
         manager->shownView()->onClose();
         t.until(7);
     },
     {"0.00 request:YES", "0.50 ready", "1.00 shown", "1.00 display:YES", "6.50 dismissed"}},

    // ---- Leadbolt: the load is deferred; a display that fails becomes a short show
    {"LeadboltLoadsAfter10msAndClosesAfterTheLibrary",
     "Leadbolt",
     {{"leadbolt_directdeal_id", "key"}},
     {{"leadbolt", answer("fill", 0, 0, 1)}},
     [](T& t) {
         // With no scripted delay, the 0.01 s is the deferral alone. The ad shown at 0.50 lasts 1
         // s, and its dismissal is passed on another 0.01 s later, at 1.51.
         t.request();
         t.until(0.5);
         t.display();
         t.until(3);
     },
     {"0.00 request:YES", "0.01 ready", "0.50 shown", "0.50 display:YES", "1.51 dismissed"}},
    {"LeadboltFailedDisplayIsShownAndClosedHalfASecondLater",
     "Leadbolt",
     {{"leadbolt_directdeal_id", "key"}},
     {{"leadbolt", answer("fill", 0.5)}},
     [](T& t) {
         t.request();
         t.until(1);
         // Takes the ad away behind the adapter's back after it has reported ready. The display
         // still answers YES and is heard as shown, then dismissed at 1.50, so the delegate gets a
         // complete show.
         Y4SimulatedRewardedLibrary::forNetwork("leadbolt")->dropCachedAd("inapp");
         t.display();
         t.until(3);
     },
     {"0.00 request:YES", "0.51 ready", "1.00 shown", "1.00 display:YES", "1.50 dismissed"}},
    leadboltOrientationCase("LeadboltLaysAdsOutForAPortraitApp", false),
    leadboltOrientationCase("LeadboltLaysAdsOutForALandscapeApp", true),
    {"LeadboltIgnoresAnotherPlacement",
     "Leadbolt",
     {{"leadbolt_directdeal_id", "key"}},
     {{"leadbolt", answer("nofill", 2)}},
     [](T& t) {
         t.request();
         t.until(0.5);
         // Announces a cached ad under a different placement while the adapter waits for its own.
         // No "ready" may follow; the only outcome is the scripted refusal, 2 s after the load
         // that began at 0.01.
         pf::NotificationCenter::defaultCenter().post(Y4InterstitialAdsLeadboltDirectDeal::kModuleCached, nullptr,
                                                      nlohmann::json{{"placement", "other"}});
         t.until(3);
     },
     {"0.00 request:YES", "2.01 failed"}},
    {"LeadboltMissingKeyFailsAfterSayingYes",
     "Leadbolt",
     nlohmann::json::object(),
     {},
     [](T& t) {
         // The key is looked at only in the deferred load, so the request itself says YES and the
         // failure follows 0.01 s later.
         t.request();
         t.until(1);
     },
     {"0.00 request:YES", "0.01 failed"}},

    // ---- Supersonic: started once, the load follows the start
    {"SupersonicStartsThenLoadsAndShows",
     "Supersonic",
     {{"supersonic_key", "key"}},
     {{"supersonic", answer("fill", 0.5, 0, 1)}},
     [](T& t) {
         t.request();
         t.until(1);
         t.display();
         t.until(3);
     },
     {"0.00 request:YES", "0.50 ready", "1.00 shown", "1.00 display:YES", "2.00 dismissed"}},

    {"SupersonicStartFailureFails",
     "Supersonic",
     {{"supersonic_key", "key"}},
     {{"supersonic", {{"start", "error"}}}},
     [](T& t) {
         // The start fails without delay, yet the failure is listed after "request:YES", so the
         // caller has its answer before the delegate hears anything.
         t.request();
         t.until(1);
     },
     {"0.00 request:YES", "0.00 failed"}},

    // ---- Vungle: readiness follows the cached ad's playability
    {"VungleFirstRequestStartsTheLibraryAndWaitsForPlayability",
     "vungle",
     nlohmann::json::object(),
     {{"vungle", answer("fill", 1)}},
     [](T& t) {
         t.request();
         t.until(2);
         // The library is running and the ad is still cached, so the second request is answered
         // 0.01 s later and does not wait for the scripted 1 s again.
         t.request();
         t.until(2.5);
     },
     {"0.00 request:YES", "1.00 ready", "2.00 request:YES", "2.01 ready"}},
    {"VungleRefusesOnIOS7",
     "vungle",
     nlohmann::json::object(),
     {{"vungle", answer("fill", 1)}},
     [](T& t) {
         // Overrides the version chosen in SetUp before the first request, which must then be
         // refused with no later event.
         t.onSystem("7.1");
         t.request();
         t.until(2);
     },
     {"0.00 request:NO"}},
    {"VungleUnplayableAdFails",
     "vungle",
     nlohmann::json::object(),
     {{"vungle", answer("nofill", 1)}},
     [](T& t) {
         t.request();
         t.until(2);
     },
     {"0.00 request:YES", "1.00 failed"}},

    {"VungleLoadRefusedByTheRunningLibraryIsNo",
     "vungle",
     nlohmann::json::object(),
     {{"vungle", {{"load", "error"}}}},
     [](T& t) {
         t.request();
         t.until(1);
         // The first request only starts the library and says YES. By now it is running, so the
         // load is attempted at once and its refusal becomes the return value, with no "failed"
         // call.
         t.request();
         t.until(2);
     },
     {"0.00 request:YES", "1.00 request:NO"}},

    // ---- AppOnboard: 1 s quick timeout once the library runs
    {"AppOnboardFirstRequestWaitsForTheLibrary",
     "appOnboard-13plus",
     nlohmann::json::object(),
     {{"apponboard", answer("fill", 2)}},
     [](T& t) {
         t.request();
         t.until(3);
     },
     {"0.00 request:YES", "2.00 ready"}},
    {"AppOnboardLaterRequestsTimeOutAfter1Second",
     "appOnboard-13plus",
     nlohmann::json::object(),
     {{"apponboard", answer("nofill", 0.5)}},
     [](T& t) {
         t.request();
         t.until(1);
         // The first answer came at 0.5 s and left the library running, so this request is under
         // the quick timeout: it fails at 2.00, one second after it was made.
         t.request();
         t.until(3);
     },
     {"0.00 request:YES", "0.50 failed", "1.00 request:YES", "2.00 failed"}},
    {"AppOnboardRefusesOnIOS7",
     "appOnboard-13plus",
     nlohmann::json::object(),
     {{"apponboard", answer("fill", 0.5)}},
     [](T& t) {
         t.onSystem("7.1");
         t.request();
         t.until(2);
     },
     {"0.00 request:NO"}},
    {"AppOnboardRefusesWithout13PlusAds",
     "appOnboard-13plus",
     nlohmann::json::object(),
     {},
     [](T& t) {
         // The age answer is changed before the request, and the adapter for the 13-plus provider
         // then refuses outright instead of failing later.
         Y4AdManager::setAgeGateResponse(2);
         t.request();
     },
     {"0.00 request:NO"}},

    // ---- Unity Ads: 1 s quick timeout; code 3 is an ad being shown
    {"UnityAdsReadyWithinASecond",
     "Applifier",
     {{"applifier_app_id", "game"}},
     {{"unityads", answer("fill", 0.5)}},
     [](T& t) {
         t.request();
         t.until(2);
     },
     {"0.00 request:YES", "0.50 ready"}},
    {"UnityAdsTimesOutAfter1SecondAndDropsTheRewardedAd",
     "Applifier",
     {{"applifier_app_id", "game"}},
     {{"unityads", answer("fill", 3)}},
     [](T& t) {
         // The fill would come at 3 s, but the adapter gives up at 1 s. The invalidation is posted
         // before the failure is reported, and the wait to 4 s shows that the late fill produces
         // no "ready".
         t.request();
         t.until(4);
     },
     {"0.00 request:YES", "1.00 invalidate", "1.00 failed"}},
    {"UnityAdsErrorCode3IsReportedAsShown",
     "Applifier",
     {{"applifier_app_id", "game"}},
     {{"unityads", answer("error", 0.5, 3)}},
     [](T& t) {
         // Only the code separates this row from the next: 3 is heard as "shown", while 7 is an
         // ordinary failure.
         t.request();
         t.until(2);
     },
     {"0.00 request:YES", "0.50 shown"}},
    {"UnityAdsOtherErrorFails",
     "Applifier",
     {{"applifier_app_id", "game"}},
     {{"unityads", answer("error", 0.5, 7)}},
     [](T& t) {
         t.request();
         t.until(2);
     },
     {"0.00 request:YES", "0.50 failed"}},
};

// GoogleTest needs these names to be unique and made of letters and digits, so a new row's name
// must keep to that.
INSTANTIATE_TEST_SUITE_P(Networks, Y4LibraryInterstitialTimelineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NetworkCase>& info) { return info.param.name; });

// What the shared libraries are started with and what they log.
class Y4LibraryInterstitialStartTest : public LibraryInterstitialTest {};

TEST_F(Y4LibraryInterstitialStartTest, ChartboostStartsWithAppIdAndSignature) {
    Y4AdManager::setAdsSiteIds(kChartboostIds);
    use("ChartBoost");
    request();
    auto lib = Y4CBDelegateWrapper::library();
    EXPECT_EQ(lib->appId(), "app");
    EXPECT_EQ(lib->signature(), "sig");
    // New parameters on an adapter that has already started its library: the next request must
    // hand them over, and the library object fetched earlier shows the new signature.
    m_adapter->setDynamicParams(nlohmann::json{{"appId", "dynApp"}, {"appSignature", "dynSig"}});
    request();
    EXPECT_EQ(lib->signature(), "dynSig");
}

TEST_F(Y4LibraryInterstitialStartTest, SupersonicLibraryLinesGoToTheAdLog) {
    logAds();
    // The identifier must be set before the request, since the library receives it as its user id
    // when it is started.
    pf::DeviceIdentifiers::setAdvertising(true, "8B1F3C2A-4D5E-4F60-9A7B-0C1D2E3F4A5B", true);
    Y4AdManager::setAdsSiteIds({{"supersonic_key", "key"}});
    scriptNetworks({{"supersonic", answer("fill", 0.5)}});
    use("Supersonic");
    request();
    runFor(1);
    EXPECT_EQ(Y4SimulatedRewardedLibrary::forNetwork("supersonic", "interstitial")->userId(),
              "8B1F3C2A-4D5E-4F60-9A7B-0C1D2E3F4A5B")
        << "the advertising identifier is the user id";
    // The log is searched for fragments, so line prefixes and unrelated entries do not matter; the
    // whole log is printed if a fragment is absent.
    const auto log = adLog();
    EXPECT_NE(log.find("Supersonic: init with app key key"), std::string::npos) << log;
    EXPECT_NE(log.find("Supersonic: load interstitial"), std::string::npos) << log;
    EXPECT_NE(log.find("Supersonic: ad available for interstitial"), std::string::npos) << log;
}

class Y4InterstitialAdsLeadboltDirectDealTest : public LibraryInterstitialTest {};

// A closed ad gives up the library's module, and so does an adapter that goes with one loaded.
TEST_F(Y4InterstitialAdsLeadboltDirectDealTest, TheModuleIsDestroyedOnCloseAndWhenTheAdapterGoes) {
    Y4AdManager::setAdsSiteIds({{"leadbolt_directdeal_id", "key"}});
    scriptNetworks({{"leadbolt", answer("fill", 0, 0, 1)}});
    use("Leadbolt");
    request();
    runFor(0.5);
    auto lib = Y4SimulatedRewardedLibrary::forNetwork("leadbolt");
    ASSERT_TRUE(lib->isReady("inapp"));
    display();
    // Showing the ad does not destroy the module. The ad lasts 1 s, so the 2 s that follow take in
    // its close and the count becomes 1.
    EXPECT_EQ(lib->moduleDestroyCount(), 0);
    runFor(2);
    EXPECT_EQ(lib->moduleDestroyCount(), 1) << "closing gives up the module";

    // Created directly instead of through the provider lookup, so this test holds the only
    // reference it knows of and reset() can end the adapter's life while an ad is loaded.
    auto own = std::make_shared<Y4InterstitialAdsLeadboltDirectDeal>();
    ASSERT_TRUE(own->requestNewAd());
    runFor(0.5);
    ASSERT_TRUE(lib->isReady("inapp"));
    own.reset();
    EXPECT_EQ(lib->moduleDestroyCount(), 2);
    // The library has to lose its ad along with the module, otherwise a later adapter would find
    // one that no longer belongs to anybody.
    EXPECT_FALSE(lib->isReady("inapp"));
}

class Y4VungleInterstitialQueueTest : public LibraryInterstitialTest {};

TEST_F(Y4VungleInterstitialQueueTest, LosingTheReadyAdRestartsTheWholeQueue) {
    interstitialLists({R"(vungle:{"appId":"vapp","placement":"IS1"})"}, m_grid);
    scriptNetworks({{"vungle", answer("fill", 1)}});
    // The SDK side is initialised after the provider list and the script are set, and before the
    // controller begins loading.
    Y4VontalAdManager::initAds();
    auto controller = Y4InterstitialAdsController::sharedController();
    controller->setAdProviders({"vungle"});
    controller->startLoadingNewAd();
    runFor(2);
    ASSERT_TRUE(controller->isAdReady());
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);

    Y4VungleDelegateWrapper::library()->dropCachedAd("IS1");
    EXPECT_FALSE(controller->isAdReady());
    // Checked without running the loop in between, so the new request must already have been made
    // by this point. Its 1 s answer then arrives within the following 2 s.
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 2u) << "the queue asked the library again";
    runFor(2);
    EXPECT_TRUE(controller->isAdReady());
}

TEST_F(Y4VungleInterstitialQueueTest, LosingAnAdThatIsNotCurrentOnlyLogs) {
    interstitialLists({R"(vungle:{"appId":"vapp","placement":"IS1"})"}, m_grid);
    scriptNetworks({{"vungle", answer("fill", 1)}});
    use("vungle");
    request();
    runFor(2);
    // The adapter is used on its own here, with the recorder as its delegate and no controller
    // queue loading. The loss must reach the delegate neither as a failure nor as a second
    // "ready".
    Y4VungleDelegateWrapper::library()->dropCachedAd("IS1");
    runFor(1);
    EXPECT_EQ(m_recorder->heard, (std::vector<std::string>{"0.00 request:YES", "1.00 ready"}));
}

struct SharedAdapterCase {
    std::string name;
    std::string provider;
    // Calls the adapter class's own accessor; the result is converted to the base pointer so that
    // it can be compared with what the provider lookup returns.
    std::function<std::shared_ptr<Y4InterstitialAdsProviderBase>()> shared;
};

class Y4LibraryInterstitialSharedTest : public AdsTestEnv, public ::testing::WithParamInterface<SharedAdapterCase> {
protected:
    void TearDown() override {
        // Shared adapters outlive a single test, so they are dropped while the environment they
        // were created in is still up.
        Y4InterstitialAdapters::resetSharedAdaptersForTests();
        AdsTestEnv::TearDown();
    }
};

TEST_P(Y4LibraryInterstitialSharedTest, TheQueueAndTheClassOperationHandOutOneInstance) {
    const auto& c = GetParam();
    const auto first = c.shared();
    ASSERT_TRUE(first);
    // The lookup by provider name and the class accessor must agree; two instances would each keep
    // their own load state and delegate for the same library.
    EXPECT_EQ(Y4InterstitialAdapters::adapterForProvider(c.provider), first);
    EXPECT_EQ(c.shared(), first);
    Y4InterstitialAdapters::resetSharedAdaptersForTests();
    // The old instance is still held by first, so a new one cannot occupy the same address and the
    // comparison is reliable.
    EXPECT_NE(c.shared(), first) << "a reset starts a new instance";
}

// The test name is kept apart from the provider name because a name such as "appOnboard-13plus"
// contains a hyphen, which GoogleTest does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(
    Adapters, Y4LibraryInterstitialSharedTest,
    ::testing::Values(
        SharedAdapterCase{"ChartBoost", "ChartBoost", [] { return Y4InterstitialAdsChartBoost::sharedController(); }},
        SharedAdapterCase{"DoMob", "DoMob", [] { return Y4InterstitialAdsDoMob::sharedDomob(); }},
        SharedAdapterCase{"Leadbolt", "Leadbolt",
                          [] { return Y4InterstitialAdsLeadboltDirectDeal::sharedController(); }},
        SharedAdapterCase{"Supersonic", "Supersonic", [] { return Y4InterstitialAdsSupersonic::sharedSupersonic(); }},
        SharedAdapterCase{"Vungle", "vungle", [] { return Y4InterstitialAdsVungle::sharedVungle(); }},
        SharedAdapterCase{"AppOnboard", "appOnboard-13plus",
                          [] { return Y4InterstitialAdsAppOnboard::sharedAppOnboard(); }}),
    [](const ::testing::TestParamInfo<SharedAdapterCase>& info) { return info.param.name; });

// The base class hands out nothing, so an adapter without its own accessor does not end up sharing
// an instance by accident.
TEST(Y4InterstitialAdsProviderBaseTest, AnAdapterOfItsOwnIsNotShared) {
    EXPECT_FALSE(Y4InterstitialAdsProviderBase::sharedController());
}

} // namespace
