// The launch chain and main launch sequence of the application delegate, its reactions to the
// grid's notices, push handling and the interstitial time gate, on virtual time with a small main
// screen in place of the parrot scene.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/FirstStart/Y4ConvertOnStartViewController.h"
#include "Classes/Engine/FirstStart/Y4SoundsConvertOperation.h"
#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/TarvoltNews.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Classes/Sharing/Y4YouTubeSessionManager.h"
#include "Classes/Utils/LZMASDK/Util/7z/SevenZipFixture.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Services/PushNotifications.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/LaunchOptions.h"
#include "Platform/UI/UiTestEnv.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/UI/Y4UINavigationController.h"
#include "Y4Marketing/Classes/UI/Y4UIWindow.h"
#include "support/CaseName.h"
#include "support/SlowBuild.h"

namespace {

using nlohmann::json;

// The main screen without its voice controller and scene: it only counts the delegate's calls.
class TestScreen : public MurrelViewController {
public:
    // The factory does not load a nib, so there is nothing to set up here. The view callbacks
    // below call Y4ViewController directly, which keeps the general controller bookkeeping but
    // leaves out whatever MurrelViewController adds in those steps.
    void initWithNibNameBundle(const std::string&, const std::string&) override {}
    void viewDidLoad() override { Y4ViewController::viewDidLoad(); }
    void viewWillAppear(bool animated) override { Y4ViewController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { Y4ViewController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { Y4ViewController::viewWillDisappear(animated); }
    void viewDidDisappear(bool animated) override { Y4ViewController::viewDidDisappear(animated); }
    // These three do not forward to MurrelViewController, so a call from the delegate or the
    // navigation controller has no effect beyond its counter.
    void navigationControllerDidShowMe() override { ++shownByNavigation; }
    void mediaGalleryReady() override { ++galleryReady; }
    void initAds() override { ++initAdsCalls; }

    int shownByNavigation = 0;
    int galleryReady = 0;
    int initAdsCalls = 0;
};

// Fixture that launches the real delegate against a temporary bundle. A test first prepares stored
// state (defaults, files, badge), then calls launch() to look at what happened inside the launch
// call itself, or launchSettled() to look at the state after the microphone flow has ended.
// Calling resetProcess() between two launches imitates a restart of the app.
class MurrelAppDelegateLaunchTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        // Bundle path and version are process-wide, so the old values are kept here and put back
        // in TearDown; otherwise later tests in the same binary would run against a deleted
        // folder.
        m_previousBundle = pf::Sandbox::bundlePath();
        m_previousVersion = pf::Sandbox::bundleVersion();
        m_bundle = corvo::test::makeTempDir("corvo-launch-bundle");
        pf::Sandbox::setBundlePath(m_bundle);
        pf::Sandbox::setBundleVersion("1.0.0");
        pf::createDirectories(pf::joinPath(m_bundle, "SoundsM4A"));
        resetProcess();
        // Offline is the default for these tests. The grid tests depend on it: without a network
        // the grid is announced from inside the launch sequence instead of at some later time.
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
        MurrelAppDelegate::setDiscardsConsoleOutput(false);
        // The delegate builds its main screen through this factory. It notes the nib name asked
        // for and keeps a reference to each screen, so a test can inspect a screen even after the
        // delegate has replaced it.
        MurrelAppDelegate::setMainViewFactory([this](const std::string& nib) {
            nibs.push_back(nib);
            auto screen = MurrelViewController::make<TestScreen>();
            screens.push_back(screen);
            return screen;
        });
    }
    void TearDown() override {
        // Order matters: the screens go first, then the factory, whose lambda captures this
        // fixture, then the shared objects. The bundle folder is removed last, when the reset has
        // already let go of the launched app.
        screens.clear();
        MurrelAppDelegate::setMainViewFactory(nullptr);
        resetProcess();
        pf::Reachability::setStandIn(std::nullopt);
        pf::Sandbox::setBundlePath(m_previousBundle);
        pf::Sandbox::setBundleVersion(m_previousVersion);
        pf::removeAll(m_bundle);
        UiTestEnv::TearDown();
    }

    // A process that has launched nothing yet (the sandbox and defaults stay).
    static void resetProcess() {
        // The main view factory is not affected by these resets: tests that launch twice still get
        // a TestScreen the second time without installing it again. Stored defaults and files are
        // kept too, which is what makes the second launch a restart and not a first start.
        MurrelAppDelegate::resetForTests();
        pf::Application::resetForTests();
        Y4SettingsController::resetSharedControllerForTests();
        Y4MicrophonePermissionPopupDialogViewController::resetForTests();
        Y4News::resetSharedForTests();
        Y4EventReporting::resetForTests();
        AppsGridNews::resetSharedForTests();
        Y4NativePromoManager::resetForTests();
        Y4SessionCounter::resetForTests();
        Y4AppsGridPush::resetForTests();
        Y4Velhaven::resetForTests();
        Y4InterstitialAdsController::resetForTests();
        Y4PremiumAdManager::resetForTests();
        Y4VontalAdManager::resetForTests();
        Y4YouTubeSessionManager::resetForTests();
        pf::LocalNotifications::resetForTests();
        pf::PushNotifications::resetForTests();
        pf::AlertView::resetForTests();
        pf::AudioSession::shared().resetForTests();
    }

    // The first-start preparation has nothing left to do.
    static void preparedAssets() {
        // Preparation counts as done when the sound folder and the animations folder exist and the
        // stored animations version equals the current one. The folders may be empty; no test here
        // needs files in them to get past the preparation screen.
        pf::ViewController::make<Y4ConvertOnStartViewController>()->setNewAnimationsFolderPath();
        pf::createDirectories(Y4SoundsConvertOperation::soundResourcesPath());
        pf::createDirectories(SoundAnimation::getAnimationsFolderFullPath());
        pf::UserDefaults::standard().setDouble(Y4ConvertOnStartViewController::kAnimationsVersionKey,
                                               Y4ConvertOnStartViewController::kAnimationsVersion);
    }
    // Microphone access asked on an earlier start and granted: the flow ends at the next turn.
    static void micAlreadyGranted() {
        pf::UserDefaults::standard().setBool(Y4MicrophonePermissionPopupDialogViewController::kRecPermPromptKey, true);
        // The answer lives in the shared audio session, which resetProcess() clears, while the
        // prompt flag above is a stored default and survives. A second launch in one test
        // therefore has to set the answer again, as launchSettled() does.
        pf::AudioSession::shared().setRecordPermissionAnswer(true);
    }
    // getDelegate() hands out the shared delegate, so a test may fetch it beforehand and set child
    // mode or the microphone dialog flag; this launch then uses the same object. No run loop turn
    // happens after finishLaunching, so what is visible on return was done synchronously.
    std::shared_ptr<MurrelAppDelegate> launch(const json& options = json::object()) {
        auto delegate = MurrelAppDelegate::getDelegate();
        pf::Application::shared().setDelegate(delegate);
        pf::Application::shared().finishLaunching(options);
        return delegate;
    }
    // Launched and settled, with nothing left for the chain to wait for.
    std::shared_ptr<MurrelAppDelegate> launchSettled(const json& options = json::object()) {
        preparedAssets();
        micAlreadyGranted();
        auto delegate = launch(options);
        // A tenth of a second is enough for the microphone answer to arrive at the next turn, yet
        // far below the 3 s the interstitial set-up waits, so that set-up is still pending when
        // this returns.
        runFor(0.1);
        return delegate;
    }
    // The newest screen, or null while the delegate has not built one. Tests that switch the app
    // id use the vector directly, because there the earlier screens matter as well.
    std::shared_ptr<TestScreen> screen() const { return screens.empty() ? nullptr : screens.back(); }
    static std::string docs(const char* name) { return pf::joinPath(pf::Sandbox::documentsPath(), name); }
    // Compares identity, not type. A null controller would match a window that has no root, so the
    // presence of the controller or of the main screen is checked separately where it matters.
    static bool rootIs(const std::shared_ptr<MurrelAppDelegate>& d, const std::shared_ptr<pf::ViewController>& c) {
        return d->window() && d->window()->rootViewController() == c;
    }
    // Starts counting a notification and returns an index for posts(): the first call in a test
    // gives 0, the second 1. It has to run before the action under test, since earlier posts are
    // not replayed. The lambda shares ownership of the counter, and the counter's address serves
    // as the observer's identity.
    int countPosts(const char* name) {
        auto counter = std::make_shared<int>(0);
        pf::NotificationCenter::defaultCenter().addObserver(counter.get(), name, nullptr,
                                                            [counter](const pf::Notification&) { ++*counter; });
        m_counters.push_back(counter);
        return static_cast<int>(m_counters.size()) - 1;
    }
    int posts(int counter) const { return *m_counters[static_cast<std::size_t>(counter)]; }

    std::vector<std::string> nibs;
    // In order of creation: index 0 is the screen of the launch, later entries come from app id
    // switches. The strong references keep replaced screens alive for the checks.
    std::vector<std::shared_ptr<TestScreen>> screens;

private:
    std::string m_bundle;
    std::string m_previousBundle;
    std::string m_previousVersion;
    std::vector<std::shared_ptr<int>> m_counters;
};

// ---- The launch chain -----------------------------------------------------------------------------

TEST_F(MurrelAppDelegateLaunchTest, FacebookUrlSkipsTheMicrophoneScreenAndLaunchesAtOnce) {
    // Microphone access is deliberately not prepared and the run loop is not turned, so a main
    // screen at this point can exist only because the microphone step was left out.
    preparedAssets();
    auto d = launch({{pf::LaunchOptions::kURL, "fb4711://authorize#access_token=abc"}});
    EXPECT_FALSE(Y4MicrophonePermissionPopupDialogViewController::hasRunThisProcess());
    EXPECT_FALSE(d->micVc());
    ASSERT_TRUE(screen()) << "the main screen is built inside the launch call";
    // The test device is a tablet unless a test picks the phone profile, hence the iPad nib.
    EXPECT_EQ(nibs, std::vector<std::string>{"ParlinoViewControllerIpad"});
    EXPECT_EQ(d->appViewController(), screen());
    ASSERT_TRUE(d->navController());
    EXPECT_TRUE(rootIs(d, d->navController()));
    EXPECT_TRUE(d->window()->isKeyWindow());
    EXPECT_EQ(d->navController()->topViewController(), screen());
    EXPECT_TRUE(d->navController()->isNavigationBarHidden());
    EXPECT_EQ(d->navController()->barStyle(), pf::BarStyle::BlackTranslucent);
    EXPECT_EQ(d->navController()->navigationBar()->backgroundColor(), pf::Color::black(0.5));
    EXPECT_EQ(screen()->shownByNavigation, 1) << "the navigation controller's showing reaches the screen";
    EXPECT_TRUE(screen()->didStartViaOpenURL());
    EXPECT_EQ(d->startUrl(), "fb4711://authorize#access_token=abc");
    EXPECT_EQ(d->currentAppID(), "");
    EXPECT_TRUE(d->isSingleSignOnStart());
    // A sign-on return also switches the microphone hint dialog off; the next test shows that
    // another Facebook URL leaves it on.
    EXPECT_TRUE(d->dontShowMicFixItDialog());
    EXPECT_TRUE(pf::Application::shared().isStatusBarHidden());
    EXPECT_TRUE(d->reachObserver());
    EXPECT_TRUE(Y4VontalAdManager::didInitAds());
    EXPECT_TRUE(std::dynamic_pointer_cast<TarvoltNews>(Y4News::sharedNews()));
    EXPECT_TRUE(std::dynamic_pointer_cast<AppsGridNews>(Y4AppsGrid::sharedAppsGrid()));
    // Child mode travels to the grid as text in this parameter: "0" here, "1" in the child mode
    // test below.
    EXPECT_EQ(AppsGridNews::sharedAppsGridNews()->getOptionalParameterForKey("cm"), "0");
    EXPECT_TRUE(Y4NativePromoManager::isEnabled());
}

TEST_F(MurrelAppDelegateLaunchTest, OtherFacebookUrlSkipsTheMicrophoneScreenWithoutASignOnStart) {
    preparedAssets();
    // Stands for a sharing flow left over from an earlier run, so that its removal can be seen
    // after the launch.
    pf::UserDefaults::standard().setString(Y4FacebookSsoManager::kLastFlowClassKey, "Y4FacebookVideoSharingFlow");
    // The scheme begins with fb like a sign-on return, but this is not an authorize URL. The
    // microphone screen is skipped all the same, while the sign-on flag and the dialog suppression
    // stay off.
    auto d = launch({{pf::LaunchOptions::kURL, "fbshare://story"}});
    EXPECT_FALSE(Y4MicrophonePermissionPopupDialogViewController::hasRunThisProcess());
    ASSERT_TRUE(screen());
    EXPECT_FALSE(d->isSingleSignOnStart());
    EXPECT_FALSE(d->dontShowMicFixItDialog());
    EXPECT_FALSE(pf::UserDefaults::standard().stringForKey(Y4FacebookSsoManager::kLastFlowClassKey))
        << "outside a sign-on return the stored flow classes are cleared";
}

TEST_F(MurrelAppDelegateLaunchTest, WaitingMicrophoneScreenIsTheRootUntilItIsDone) {
    preparedAssets();
    micAlreadyGranted();
    auto d = launch();
    ASSERT_TRUE(d->micVc()) << "the permission answer comes at the next turn";
    EXPECT_TRUE(rootIs(d, d->micVc()));
    EXPECT_FALSE(screen());
    runFor(0.1);
    // The delegate lets go of the microphone controller once the flow is done, and the navigation
    // controller takes its place as the root of the same window.
    EXPECT_FALSE(d->micVc());
    ASSERT_TRUE(screen());
    EXPECT_TRUE(rootIs(d, d->navController()));
    EXPECT_FALSE(d->didStartViaOpenUrl());
    EXPECT_FALSE(screen()->didStartViaOpenURL());
    EXPECT_FALSE(d->startUrl());
}

TEST_F(MurrelAppDelegateLaunchTest, MicrophoneFlowThatEndsAtOnceNeverBecomesTheRoot) {
    preparedAssets();
    // The flag is set before the launch and no permission answer is prepared. With it the flow
    // finishes within the launch call. Unlike the Facebook case, where the step is skipped, it
    // does run, which hasRunThisProcess() tells apart.
    MurrelAppDelegate::getDelegate()->setDontShowMicFixItDialog(true);
    auto d = launch();
    EXPECT_TRUE(Y4MicrophonePermissionPopupDialogViewController::hasRunThisProcess());
    EXPECT_FALSE(d->micVc());
    ASSERT_TRUE(screen());
    EXPECT_TRUE(rootIs(d, d->navController()));
}

TEST_F(MurrelAppDelegateLaunchTest, FirstStartPreparesBehindItsScreenAndTheNextStartGoesStraightOn) {
    // preparedAssets() is left out on purpose, so the preparation is really due. The archive holds
    // one folder with a small but valid JPEG, enough to see below that its content reached the
    // animations folder.
    const auto jpeg = pf::Image::filled(8, 8, pf::Color{0.2, 0.4, 0.6, 1})->jpegData(0.8);
    ASSERT_TRUE(corvo::test::writeSevenZipFixture(pf::joinPath(pf::Sandbox::bundlePath(), "AnimationsCorvoIpad.7z"),
                                                  {{"idle", "", corvo::test::SevenZipFixtureEntry::Folder},
                                                   {"idle/0001.jpg", std::string(jpeg.begin(), jpeg.end())}}));
    // The Facebook URL takes the microphone screen out of the chain, which leaves the preparation
    // as the one thing standing before the main screen.
    auto d = launch({{pf::LaunchOptions::kURL, "fb1://authorize"}});
    ASSERT_TRUE(d->window());
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4ConvertOnStartViewController>(d->window()->rootViewController()))
        << "the preparation screen works as the root";
    EXPECT_FALSE(screen());
    // How long the unpacking takes is not fixed, so this waits for the result and not for a set
    // time. The limit of 30 s is stretched by a factor for slow builds.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return screen() != nullptr; }, 30.0 * corvo::test::kSlowBuildFactor));
    EXPECT_TRUE(rootIs(d, d->navController()));
    EXPECT_TRUE(pf::fileExists(pf::joinPath(SoundAnimation::getAnimationsFolderFullPath(), "idle/0001.jpg")));

    // Without clearing the list, screen() would return the screen of the first launch and the
    // check below would pass for the wrong reason. The unpacked files and the stored version stay,
    // so the second launch finds its preparation done.
    screens.clear();
    resetProcess();
    auto next = launch({{pf::LaunchOptions::kURL, "fb1://authorize"}});
    EXPECT_TRUE(screen()) << "nothing left to prepare: the main screen is built inside the launch call";
    EXPECT_TRUE(rootIs(next, next->navController()));
}

// ---- Display class and bundle version -------------------------------------------------------------

struct VersionCase {
    const char* name;
    // Content of displayRes.txt before the launch; nullopt means the file is not written at all,
    // as on a first start. The same holds for the version below and bversion.txt.
    std::optional<std::string> storedDisplay;
    std::optional<std::string> storedVersion;
    // Expected outcome: the grid's data file is gone after the launch.
    bool gridDeleted;
    // Expected outcome for a file that stays: its modification time was moved far into the past.
    // It has no meaning when gridDeleted is set, and the test does not look at it then.
    bool gridBackDated;
};

class MurrelAppDelegateVersionTest : public MurrelAppDelegateLaunchTest,
                                     public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MurrelAppDelegateVersionTest, StateFilesDecideWhatIsRefreshed) {
    const auto& c = GetParam();
    const std::string grid = Y4AppsGrid::dataFilePath();
    // The grid file has to exist before the launch, or its absence afterwards would say nothing
    // about deletion.
    ASSERT_TRUE(pf::writeFileAtomically(grid, std::string("{}")));
    if (c.storedDisplay) {
        ASSERT_TRUE(pf::writeFileAtomically(docs("displayRes.txt"), *c.storedDisplay));
    }
    if (c.storedVersion) {
        ASSERT_TRUE(pf::writeFileAtomically(docs("bversion.txt"), *c.storedVersion));
    }
    launchSettled({{pf::LaunchOptions::kURL, "fb1://authorize"}});

    // Whatever was stored before, both state files end up with the current values: the display
    // class of the test device and the version SetUp gave the bundle.
    EXPECT_EQ(pf::readFileText(docs("displayRes.txt")), "1024");
    EXPECT_EQ(pf::readFileText(docs("bversion.txt")), "1.0.0");
    EXPECT_EQ(pf::fileExists(grid), !c.gridDeleted);
    if (!c.gridDeleted) {
        // Back-dated files carry 2001-12-24, less than a year after the reference date.
        const double modified = std::stod(Y4AppsGrid::getGridLastTimeUpdatedStr());
        // One year is 365 * 86400 = 31,536,000 s. The back-dated day lies 357 days after the
        // reference date, about 30,844,800 s, and so falls below the limit; a file that was left
        // alone has a later time and does not.
        EXPECT_EQ(modified < 365 * 86400.0, c.gridBackDated) << "modified " << modified;
    }
}

// A version change outweighs the rest: 0.9.0 against 1.0.0 removes the grid file although the
// display class is the same. 960 against 1024 with an equal version keeps the file and back-dates
// it. Missing state files are treated like a new version.
INSTANTIATE_TEST_SUITE_P(
    Cases, MurrelAppDelegateVersionTest,
    ::testing::Values(VersionCase{"FirstStart", std::nullopt, std::nullopt, true, false},
                      VersionCase{"NewVersion", std::string("1024"), std::string("0.9.0"), true, false},
                      VersionCase{"NewDisplayOnly", std::string("960"), std::string("1.0.0"), false, true},
                      VersionCase{"Unchanged", std::string("1024"), std::string("1.0.0"), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Login data -----------------------------------------------------------------------------------

TEST_F(MurrelAppDelegateLaunchTest, PendingLoginDataResetClearsBothSessionsOnce) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool("clear_login_data", true);
    defaults.setString(Y4FacebookSsoManager::kLastLinkFlowClassKey, "Y4FacebookLinkSharingFlow");
    auto d = launchSettled();
    EXPECT_EQ(Y4YouTubeSessionManager::logoutCount(), 1);
    EXPECT_FALSE(defaults.stringForKey(Y4FacebookSsoManager::kLastLinkFlowClassKey));
    // The launch clears the flag itself. As it is a stored default it survives resetProcess(), so
    // this is what keeps the next launch from logging out again.
    EXPECT_FALSE(defaults.boolForKey("clear_login_data"));
    EXPECT_FALSE(d->shouldResetSettings());

    // The reset also sets the logout count back to zero, so the number below belongs to the second
    // launch alone.
    resetProcess();
    launchSettled();
    EXPECT_EQ(Y4YouTubeSessionManager::logoutCount(), 0) << "nothing pending at the next launch";
}

// ---- Grid notices and ads -------------------------------------------------------------------------

TEST_F(MurrelAppDelegateLaunchTest, GridAnnouncedDuringLaunchAndAgainReactsOncePerRunWhereItShould) {
    // Both observers are registered ahead of the launch because the first announcement is posted
    // while the launch call is still running.
    const int offers = countPosts("y4n_updateAppProviderOffers");
    const int loaded = countPosts("y4n_gridHasBeenLoaded");
    auto d = launchSettled();
    ASSERT_TRUE(screen());
    // Offline, the grid is announced from inside the launch sequence, before the screen exists.
    EXPECT_TRUE(d->gridHasBeenLoaded());
    EXPECT_EQ(posts(offers), 1);
    EXPECT_EQ(posts(loaded), 1);
    EXPECT_EQ(screen()->galleryReady, 0);
    EXPECT_TRUE(MurrelAppDelegate::precachingStarted());
    const auto premium = Y4PremiumAdManager::sharedManager()->premiumRichMediaAd();
    EXPECT_TRUE(premium) << "the premium ad is set up once the grid is there";

    auto grid = AppsGridNews::sharedAppsGridNews();
    grid->setFullScreenAdsTimespan(30);
    grid->setFullScreenAdProvidersList(std::make_shared<const json>(json::array({"house", "net1"})));
    pf::NotificationCenter::defaultCenter().post("Y4GridHasBeenLoaded", nullptr, json{{"isCached", false}});
    // Comparing the counts before and after the second announcement separates the two kinds of
    // reaction: the offers notice is limited to once per run and stays at 1, while the loaded
    // notice goes out each time and reaches 2. The screen exists by now and is told for the first
    // time.
    EXPECT_EQ(posts(offers), 1);
    EXPECT_EQ(posts(loaded), 2);
    EXPECT_EQ(screen()->galleryReady, 1);
    EXPECT_EQ(Y4PremiumAdManager::sharedManager()->premiumRichMediaAd(), premium) << "once per run";

    auto interstitials = Y4InterstitialAdsController::sharedController();
    // Measured from the launch this makes 0.1 + 2.8 = 2.9 s, measured from the second announcement
    // 2.8 s, both short of 3 s. The next 0.3 s carries both past it, to 3.2 and 3.1 s.
    runFor(2.8);
    EXPECT_TRUE(interstitials->adProviders().empty()) << "the interstitial set-up waits 3 s";
    runFor(0.3);
    EXPECT_EQ(interstitials->adProviders(), (std::vector<std::string>{"house", "net1"}));
    EXPECT_EQ(interstitials->delegate(), std::static_pointer_cast<Y4InterstitialAdsControllerDelegate>(screen()));
    // One request although the grid was announced twice.
    EXPECT_EQ(interstitials->loadRequestCount(), 1);
    EXPECT_TRUE(MurrelAppDelegate::interstitialLoadingStarted());

    // A provider update refreshes the list and tells the screen, but loading never starts twice.
    grid->setFullScreenAdProvidersList(std::make_shared<const json>(json::array({"net2"})));
    pf::NotificationCenter::defaultCenter().post("Y4AdProvidersUpdated");
    EXPECT_EQ(screen()->initAdsCalls, 1);
    EXPECT_EQ(interstitials->adProviders(), std::vector<std::string>{"net2"});
    // Longer than the 3 s delay, so a second set-up triggered by the update would have made its
    // load request by now.
    runFor(5);
    EXPECT_EQ(interstitials->loadRequestCount(), 1);
}

TEST_F(MurrelAppDelegateLaunchTest, ChildModeKeepsProvidersAndDelegateFromTheInterstitials) {
    // Has to precede the launch, since the launch sequence is what hands the child mode parameter
    // to the grid.
    MurrelAppDelegate::getDelegate()->setChildMode(true);
    auto d = launchSettled();
    EXPECT_EQ(AppsGridNews::sharedAppsGridNews()->getOptionalParameterForKey("cm"), "1");
    // An interval and a provider are supplied so that child mode is the reason for the empty
    // result, not missing data. The 4 s that follow exceed the delay of the set-up.
    AppsGridNews::sharedAppsGridNews()->setFullScreenAdsTimespan(30);
    AppsGridNews::sharedAppsGridNews()->setFullScreenAdProvidersList(std::make_shared<const json>(json::array({"a"})));
    d->adProvidersUpdated();
    runFor(4);
    auto interstitials = Y4InterstitialAdsController::sharedController();
    EXPECT_TRUE(interstitials->adProviders().empty());
    EXPECT_FALSE(interstitials->delegate());
    EXPECT_EQ(interstitials->loadRequestCount(), 0);
}

class MurrelAppDelegatePushSessionTest : public MurrelAppDelegateLaunchTest,
                                         public ::testing::WithParamInterface<int> {};

// Push registration is asked for from the third app session on, once per run.
TEST_P(MurrelAppDelegatePushSessionTest, PushRegistrationFromTheThirdSession) {
    const int session = GetParam();
    // The launch counts itself as a session, so the stored number is one lower: for session 3 the
    // defaults hold 2 and the launch makes it 3. The assertion below checks this premise before
    // the flag is judged.
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, session - 1);
    launchSettled();
    ASSERT_EQ(Y4SessionCounter::getCount(), session);
    EXPECT_EQ(pf::UserDefaults::standard().boolForKey(Y4AppsGridPush::kTriedBeforeKey), session >= 3);
}

// 1 and 2 lie below the threshold, 3 is the threshold itself and 7 shows that later sessions still
// ask.
INSTANTIATE_TEST_SUITE_P(Sessions, MurrelAppDelegatePushSessionTest, ::testing::Values(1, 2, 3, 7),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("session", p);
                         });

// ---- Push notifications ---------------------------------------------------------------------------

TEST_F(MurrelAppDelegateLaunchTest, PushAtLaunchFollowsTheIconBadge) {
    // The badge decides push mode; the payload reaches the grid request either way.
    auto d = launchSettled({{pf::LaunchOptions::kRemoteNotification, {{"pnd", "p-1"}, {"aps", {{"badge", 1}}}}}});
    // The payload mentions a badge, but the icon badge was not raised before this launch, and that
    // number is the one that counts.
    EXPECT_FALSE(d->didReceivePushNotification());
    EXPECT_EQ(AppsGridNews::sharedAppsGridNews()->pushPayloadDataToSend(), "p-1");
    // The history is compared and not just the final number, because the badge is first set to 1
    // and then to 0 in this launch.
    EXPECT_EQ(pf::LocalNotifications::badgeNumberHistory(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(d->canRegisterForPush());

    resetProcess();
    // Must follow the reset, which would otherwise wipe the badge. No payload is passed this time:
    // the icon badge alone switches push mode on, and the launch clears it afterwards.
    pf::LocalNotifications::setApplicationIconBadgeNumber(3);
    auto next = launchSettled();
    EXPECT_TRUE(next->didReceivePushNotification());
    EXPECT_TRUE(AppsGridNews::sharedAppsGridNews()->sendRewardedPushParam());
    EXPECT_EQ(pf::LocalNotifications::applicationIconBadgeNumber(), 0);
}

TEST_F(MurrelAppDelegateLaunchTest, PushWhileRunningShowsAnAlertOnlyWithoutABadge) {
    auto d = launchSettled();
    d->applicationDidReceiveRemoteNotification({{"aps", {{"alert", "New toys!"}}}});
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "New toys!");
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->buttonTitles(), std::vector<std::string>{"OK"});
    EXPECT_TRUE(MurrelAppDelegate::doesAlertViewExist());
    EXPECT_FALSE(d->didReceivePushNotification());

    // Removes the first alert, so that an empty list below speaks for the second push alone.
    pf::AlertView::resetForTests();
    // The icon badge is raised by hand before the push is delivered; handling the push sets it
    // back to 0.
    pf::LocalNotifications::setApplicationIconBadgeNumber(2);
    d->applicationDidReceiveRemoteNotification({{"aps", {{"alert", "x"}, {"badge", 2}}}});
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(d->didReceivePushNotification());
    EXPECT_EQ(pf::LocalNotifications::applicationIconBadgeNumber(), 0);

    // The flag stays set after a push, so it is lowered by hand before the next payload can be
    // judged. The icon badge is already 0 from the step before.
    d->setDidReceivePushNotification(false);
    d->applicationDidReceiveRemoteNotification({{"other", 1}});
    EXPECT_FALSE(d->didReceivePushNotification()) << "no aps and no badge change nothing";
}

TEST_F(MurrelAppDelegateLaunchTest, LaunchCancelsScheduledLocalNotifications) {
    pf::LocalNotification comeBack;
    comeBack.fireDate = 1000;
    comeBack.alertBody = "Come back!";
    // Scheduled before the launch, like a reminder left behind by an earlier run.
    pf::LocalNotifications::scheduleLocalNotification(comeBack);
    launchSettled();
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());
}

// ---- Interstitial time gate -----------------------------------------------------------------------

struct GateCase {
    const char* name;
    // Smallest number of seconds between two full-screen ads, as the grid would deliver it.
    int timespan;
    std::optional<double> fsatsAgo; // seconds before now; none: never stored
    bool childMode;
    bool allowed;
};

class MurrelAppDelegateGateTest : public MurrelAppDelegateLaunchTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(MurrelAppDelegateGateTest, CanShowInterstitialAd) {
    const auto& c = GetParam();
    runFor(1000); // a clock well past the reference date's small values
    MurrelAppDelegate::getDelegate()->setChildMode(c.childMode);
    AppsGridNews::sharedAppsGridNews()->setFullScreenAdsTimespan(c.timespan);
    // Without a value the fsats key stays unset, which the gate takes as no ad shown yet.
    if (c.fsatsAgo)
        pf::UserDefaults::standard().setDouble("fsats", pf::Date::now().secondsSinceReference - *c.fsatsAgo);
    // The gate is static and works without a launch; it draws on the child mode flag, the grid's
    // interval and the stored time.
    EXPECT_EQ(MurrelAppDelegate::canShowInterstitialAd(), c.allowed);
}

// An interval of 4 is refused even though no ad was shown, so values below 5 turn the ads off.
// With 5, an ad 3 s ago blocks and one 6 s ago does not. Child mode refuses although its interval
// and history would allow an ad.
INSTANTIATE_TEST_SUITE_P(Cases, MurrelAppDelegateGateTest,
                         ::testing::Values(GateCase{"IntervalBelowFive", 4, std::nullopt, false, false},
                                           GateCase{"NeverShown", 5, std::nullopt, false, true},
                                           GateCase{"ShownJustNow", 5, 3.0, false, false},
                                           GateCase{"IntervalPassed", 5, 6.0, false, true},
                                           GateCase{"ChildMode", 60, std::nullopt, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MurrelAppDelegateLaunchTest, ResetInterstitialAdTimeStartsTheInterval) {
    runFor(1000);
    AppsGridNews::sharedAppsGridNews()->setFullScreenAdsTimespan(10);
    MurrelAppDelegate::resetInterstitialAdTime();
    EXPECT_FALSE(MurrelAppDelegate::canShowInterstitialAd());
    // Half a second past the 10 s interval, so the result does not hang on how the exact limit is
    // treated.
    runFor(10.5);
    EXPECT_TRUE(MurrelAppDelegate::canShowInterstitialAd());
}

// ---- Orientation ----------------------------------------------------------------------------------

TEST_F(MurrelAppDelegateLaunchTest, WindowOrientationsByDevice) {
    auto d = MurrelAppDelegate::getDelegate();
    EXPECT_EQ(d->applicationSupportedInterfaceOrientationsForWindow(), 30u);
    // The profile changes while the same delegate stays in use, so the window mask has to be
    // worked out on each call and not remembered. 30 is 2 + 4 + 8 + 16; the phone's 26 lacks the
    // 4, which is the bit of orientation 2.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(d->applicationSupportedInterfaceOrientationsForWindow(), 26u);
    // The delegate's own mask is narrower than the window's: 2 is the bit of orientation 1, in
    // line with the two answers below.
    EXPECT_EQ(d->supportedInterfaceOrientations(), 2u);
    EXPECT_TRUE(d->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_FALSE(d->shouldAutorotateToInterfaceOrientation(2));
}

// ---- The built bundle's information file -----------------------------------------------------------

class MurrelAppDelegateBundleTest : public corvo::test::TestEnv {};

// The launch compares the bundle version and the grid names the app by its scheme: both come from
// the generated Info.plist, not from fallbacks.
TEST_F(MurrelAppDelegateBundleTest, InfoPlistNamesVersionAndScheme) {
    const std::string previous = pf::Sandbox::bundlePath();
    const std::string previousVersion = pf::Sandbox::bundleVersion();
    pf::Sandbox::setBundlePath(pf::Sandbox::buildBundlePath());
    // A value that differs from the real version on purpose: if the plist were not read, the
    // version check below would see this text and fail.
    pf::Sandbox::setBundleVersion("0.0.0-fallback");
    EXPECT_EQ(Y4AppsGridItem::getAppVersion(), CORVO_VERSION);
    EXPECT_EQ(Y4AppsGridItem::getAppURLScheme(), "y4corvo");
    EXPECT_EQ(Y4AppsGridItem::getBundleID(), "com.y4vontal.corvo");
    // The checks above are EXPECTs, which do not leave the test on failure, so the process-wide
    // version and path are restored in either case.
    pf::Sandbox::setBundleVersion(previousVersion);
    pf::Sandbox::setBundlePath(previous);
}

} // namespace

namespace {

// Switching the app id from the running main screen: the screen pauses, a new main screen is built
// for the id and replaces the stack ("Frostel" comes in under the old top, which is popped).
TEST_F(MurrelAppDelegateLaunchTest, SwitchingTheAppIdRebuildsTheMainScreenForIt) {
    auto d = launchSettled({{pf::LaunchOptions::kURL, "fb1://authorize"}});
    auto first = screen();
    ASSERT_TRUE(first);
    // Gives the delegate a start URL to lose: the switch must clear it, or the new screen would be
    // treated as opened by a URL that belonged to the old one.
    d->setStartUrl(std::string("corvo://start"));
    first->switchToAppID(std::string("Other"));
    runFor(1);
    EXPECT_TRUE(first->isSwitchingAppID());
    // The first screen is still held by the fixture's list, so index 1 is the one built for the
    // new id. The navigation stack, in contrast, holds just the new screen.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(d->currentAppID(), "Other");
    EXPECT_EQ(SoundAnimation::defaultAppID(), "Other");
    EXPECT_FALSE(d->startUrl());
    EXPECT_EQ(d->appViewController(), screens[1]);
    ASSERT_EQ(d->navController()->viewControllers().size(), 1u);
    EXPECT_EQ(d->navController()->topViewController(), screens[1]);

    // This id takes the other route into the stack, described above, but must end the same way:
    // one controller, the new screen. The delegate keeps the id in the spelling it was given.
    screens[1]->switchToAppID(std::string("frostel"));
    runFor(1);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(d->currentAppID(), "frostel");
    ASSERT_EQ(d->navController()->viewControllers().size(), 1u) << "the old top was popped";
    EXPECT_EQ(d->navController()->topViewController(), screens[2]);
}

} // namespace
