// The game screen's popups: the rate dialog's look given at construction and the popup chooser
// between the newsletter question, the rate dialog and a news alert.
#include <functional>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/NewsletterController.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Classes/Sharing/Y4AgeScreeningView.h"
#include "Classes/Shell/Microphone/Y4MicFixItPopup.h"
#include "Classes/Shell/Microphone/Y4MicWarningPopup.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "MurrelViewControllerTestSupport.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/MailComposer.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "support/RecordingWebView.h"

namespace {

using namespace murreltest;

// Base for the popup tests: a reachable network, settings that include child mode, popups in their
// first state and an apps grid the test can change. The first-start, chooser and settings fixtures
// build on it.
class MurrelViewControllerDialogsTest : public MurrelFixture {
protected:
    void SetUp() override {
        MurrelFixture::SetUp();
        Y4SettingsController::resetSharedControllerForTests();
        Y4CorvoSettingsController::install(); // the child-mode setting
        Y4RateThisApp::resetForTests();
        NewsletterController::resetForTests();
        pf::MailComposeViewController::resetForTests();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        useGrid(true);
    }
    // A grid whose run started from a cached grid or not.
    void useGrid(bool cachedStart) {
        // The file is written or removed before the grid is made, because the new grid tells by it
        // whether the run began from a cached grid. An empty JSON object is enough to count as
        // one.
        if (cachedStart)
            pf::writeFileAtomically(Y4AppsGrid::dataFilePath(), std::string("{}"));
        else
            pf::removeAll(Y4AppsGrid::dataFilePath());
        grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(grid);
    }
    void TearDown() override {
        // Child mode is switched off while the settings that hold it are still in place, so it
        // does not carry over into the next test.
        MurrelAppDelegate::getDelegate()->setChildMode(false);
        MurrelFixture::TearDown();
        Y4RateThisApp::resetForTests();
        NewsletterController::resetForTests();
        pf::MailComposeViewController::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        pf::Reachability::setStandIn(std::nullopt);
        // The settings cases switch event reporting and ad tracking off for the whole process, so
        // both are turned on again here.
        Y4EventManager::enableReporting();
        Y4AdManager::setAdTrackingDisabled(false);
    }
    // The same object as the shared grid, so that a case can change what the screen reads. The
    // first-start fixture installs another shared grid and leaves this one unused.
    std::shared_ptr<Y4AppsGrid> grid;
};

TEST_F(MurrelViewControllerDialogsTest, TheScreenStylesTheRateDialogWhenItIsMade) {
    for (const auto profile : {pf::DeviceProfile::Tablet, pf::DeviceProfile::Phone}) {
        pf::Device::setProfile(profile);
        // The dialog is reset on each turn, so its look must come from the screen made next and
        // not from the previous device's. Making the screen is enough; it is never started.
        Y4RateThisApp::resetForTests();
        auto made = MurrelViewController::make<TestScreen>();
        const auto& rate = Y4RateApp::sharedRateApp();
        const bool tablet = profile == pf::DeviceProfile::Tablet;
        // Of the values checked, the close button's offset alone depends on the device. The others
        // must be the same on tablet and phone.
        EXPECT_EQ(rate.closeButtonOffset(), (tablet ? pf::Size{-20, 20} : pf::Size{-5, 5}));
        EXPECT_EQ(rate.buttonFontName(), std::optional<std::string>("HelveticaNeue-Bold"));
        EXPECT_EQ(rate.labelColor(), pf::Color::rgb(50, 50, 50));
        EXPECT_EQ(rate.buttonShadowColor(), pf::Color::black(250.0 / 255.0));
        EXPECT_EQ(rate.buttonShadowOffset(), (pf::Size{0, 1}));
        EXPECT_EQ(rate.buttonLabelColor(), pf::Color::white());
    }
    // The loop ends on the phone, so the tablet profile is put back for whatever runs next.
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
}

// ---- The popup chooser ------------------------------------------------------------------------

enum class Shown { Nothing, Newsletter, Rate };

// One arrangement and the popup it should lead to. arrange changes the new grid after the screen
// has started; newsletter and rate are the two arguments given to the chooser, so they say what
// the caller asks for and not what is due.
struct ChooserCase {
    const char* name;
    std::function<void(Y4AppsGrid&)> arrange;
    bool newsletter, rate;
    Shown shown;
    // True unless a case says otherwise, since the rate dialog needs a start from a cached grid.
    // One case turns it off to show just that.
    bool cachedStart = true;
};

class MurrelViewControllerPopupChooserTest : public MurrelViewControllerDialogsTest,
                                             public ::testing::WithParamInterface<ChooserCase> {};

// An address to subscribe at is all the cases set to make the newsletter question possible. The
// review address below does the same for the rate dialog.
void newsletterDue(Y4AppsGrid& g) {
    g.setNewsletterSubscribeEmail(std::string("news@corvo.example"));
}
void rateAllowed(Y4AppsGrid& g) {
    g.setRateAppUrl(std::string("https://store.example/review"));
}

TEST_P(MurrelViewControllerPopupChooserTest, ShowsAtMostOneAndPausesForIt) {
    start();
    // The grid is replaced after the screen has started, so the chooser has to look up the shared
    // grid at the time of the call.
    useGrid(GetParam().cachedStart);
    GetParam().arrange(*grid);
    // Read after arrange, because one case sets the popup time itself. Only a change made by the
    // chooser counts below.
    const double before = pf::UserDefaults::standard().doubleForKey("popupTime");
    const bool answer = screen->showNewsletterOrNewsAlertAndShowRateThisApp(GetParam().newsletter, GetParam().rate);
    const Shown shown = GetParam().shown;
    // The answer, the pause and both popup flags are all checked against the one expected value. A
    // second popup, or a pause with nothing shown, therefore fails the case.
    EXPECT_EQ(answer, shown != Shown::Nothing);
    EXPECT_EQ(screen->animationsPaused(), shown != Shown::Nothing);
    EXPECT_EQ(NewsletterController::sharedNewsletter()->didShowNewsletterAlert(), shown == Shown::Newsletter);
    EXPECT_EQ(Y4RateThisApp::isShown(), shown == Shown::Rate);
    EXPECT_EQ(pf::UserDefaults::standard().doubleForKey("popupTime") != before, shown != Shown::Nothing)
        << "a shown popup restarts the spacing";
}

// The cases follow the chooser's order. The newsletter wins when both are possible, and the rate
// dialog comes when there is no subscribe address. Child mode or a popup shown just before stops
// both, and a due newsletter that the caller did not ask for stays away.
INSTANTIATE_TEST_SUITE_P(
    Cases, MurrelViewControllerPopupChooserTest,
    ::testing::Values(ChooserCase{"NewsletterFirst",
                                  [](Y4AppsGrid& g) {
                                      newsletterDue(g);
                                      rateAllowed(g);
                                  },
                                  true, true, Shown::Newsletter},
                      ChooserCase{"RateWhenTheNewsletterIsNotDue", rateAllowed, true, true, Shown::Rate},
                      ChooserCase{"RateOnlyAfterAStartFromTheCachedGrid", rateAllowed, false, true, Shown::Nothing,
                                  false},
                      ChooserCase{"NewsletterNotAskedFor", newsletterDue, false, false, Shown::Nothing},
                      ChooserCase{"NothingInChildMode",
                                  [](Y4AppsGrid& g) {
                                      newsletterDue(g);
                                      rateAllowed(g);
                                      MurrelAppDelegate::getDelegate()->setChildMode(true);
                                  },
                                  true, true, Shown::Nothing},
                      ChooserCase{"NothingRightAfterAnotherPopup",
                                  [](Y4AppsGrid& g) {
                                      newsletterDue(g);
                                      rateAllowed(g);
                                      MurrelAppDelegate::resetPopUpAlertTime();
                                  },
                                  true, true, Shown::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MurrelViewControllerDialogsTest, ClosingTheRateDialogResumesTheScene) {
    start();
    rateAllowed(*grid);
    ASSERT_TRUE(screen->showNewsletterOrNewsAlertAndShowRateThisApp(false, true));
    ASSERT_TRUE(screen->animationsPaused());
    // Lets the dialog finish appearing before it is told to close. The second run gives the
    // closing time to reach the screen, which then resumes the scene.
    runFor(1);
    Y4RateThisApp::sharedRateApp()->rateDialogFinished(false);
    runFor(1);
    EXPECT_FALSE(screen->animationsPaused());
    EXPECT_FALSE(Y4RateThisApp::sharedRateApp()->delegate()) << "the screen lets go of the dialog";
}

TEST_F(MurrelViewControllerDialogsTest, ANewsLinkHeldBackInChildModePassesTheGateFirst) {
    corvo::test::RecordingWebView::Install webViews;
    start();
    auto item = std::make_shared<Y4NewsItem>();
    item->setNewsHTMLUrlFullPage(std::string("http://127.0.0.1:9/news.html"));
    auto news = pf::ViewController::make<Y4HTMLNewsViewController>(item);
    // The screen is called as the news page would call it after holding back a link. It answers by
    // laying a gate over the news page's own view, where the loop below finds it by type.
    screen->appNewsDidPreventLinkOpenWithUrlForNews("https://apps.example/app", *news);
    std::shared_ptr<Y4ChildModeInstructionsControl> gate;
    for (const auto& v : news->view()->subviews())
        if (auto g = std::dynamic_pointer_cast<Y4ChildModeInstructionsControl>(v))
            gate = g;
    ASSERT_TRUE(gate);
    // Cancelling has two effects to check: the gate leaves the view, and the news page is closed
    // along with it.
    gate->onCancel();
    EXPECT_FALSE(gate->superview());
    EXPECT_TRUE(news->didCloseView()) << "a closed gate closes the news";
}

TEST_F(MurrelViewControllerDialogsTest, TheScreensOwnGateTellsTheChildModeHooks) {
    // Records the child-mode callbacks in order. The whole list is compared at the end, so a
    // missing, extra or misplaced call fails.
    struct Screen : TestScreen {
        std::vector<std::string> hooks;
        void childModeSelected() override { hooks.push_back("selected"); }
        void childModeNotSelected() override { hooks.push_back("not selected"); }
    };
    auto gated = MurrelViewController::make<Screen>();
    // Asking for the view loads it; the gate is then laid over it and fills the 768 by 1024
    // screen.
    gated->view();
    gated->showParentalGate();
    ASSERT_TRUE(gated->gw());
    EXPECT_EQ(gated->gw()->superview(), gated->view());
    EXPECT_EQ(gated->gw()->frame(), (pf::Rect{0, 0, 768, 1024}));
    // Kept by the test, so the gate's parent can still be read after the screen has dropped it. A
    // failed gate reports "not selected" and a passed one "selected".
    auto gate = gated->gw();
    gated->gateWayFailiureWithGate(*gate);
    EXPECT_FALSE(gate->superview());
    gated->showParentalGate();
    gated->gateWaySuccess();
    EXPECT_FALSE(gated->gw());
    EXPECT_EQ(gated->hooks, (std::vector<std::string>{"not selected", "selected"}));
}

// ---- The apps grid ----------------------------------------------------------------------------------

TEST_F(MurrelViewControllerDialogsTest, TheAppsGridPausesTheSceneAndClosingGivesItBack) {
    corvo::test::RecordingWebView::Install webViews;
    start();
    Y4AppsGrid::sharedAppsGrid()->setHtmlAppsGridUrl(std::string("http://127.0.0.1:9/grid.html"));
    for (const bool child : {false, true}) {
        // Set before the grid opens, because the opened page is checked for whether it may follow
        // links out of the app: yes in the first turn, no in the second.
        MurrelAppDelegate::getDelegate()->setChildMode(child);
        screen->showGrid();
        auto shown = std::dynamic_pointer_cast<Y4HTMLAppsGridViewController>(screen->presentedViewController());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->canOpenExternalLinks(), !child) << "no links out of the app in child mode";
        EXPECT_TRUE(screen->animationsPaused());
        // Dismissing the page and telling the screen that the grid closed are two separate steps
        // here. The scene must be running again at the end of a turn, or the pause check in the
        // next turn would prove nothing.
        screen->dismissViewControllerAnimated(false);
        runFor(0.5);
        screen->appGridDidClose();
        EXPECT_FALSE(screen->animationsPaused());
    }
}

TEST_F(MurrelViewControllerDialogsTest, OfflineTheGridIsNotOpenedAndTheSceneGoesOn) {
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    start();
    // The address is set even though the network is down, so being offline is the only reason left
    // for the grid not to open.
    Y4AppsGrid::sharedAppsGrid()->setHtmlAppsGridUrl(std::string("http://127.0.0.1:9/grid.html"));
    screen->showAppsGrid();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->animationsPaused());
}

// ---- First start: the age screen and the child-mode question ------------------------------------

struct ChildModeScreen : TestScreen {
    std::vector<std::string> hooks;
    void childModeSelected() override { hooks.push_back("selected"); }
    void childModeNotSelected() override { hooks.push_back("not selected"); }
};

class MurrelViewControllerFirstStartTest : public MurrelViewControllerDialogsTest {
protected:
    void SetUp() override {
        MurrelViewControllerDialogsTest::SetUp();
        // With the key gone the child-mode question is due again, as on a first start.
        pf::UserDefaults::standard().removeObjectForKey(MurrelViewController::kDidAskForChildModeKey);
        // The app's own grid, which the age screen reports to.
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        // Called for its side effect, as the result is dropped: the shared grid was just cleared,
        // and this makes the app's own one.
        AppsGridNews::sharedAppsGridNews();
    }
    // Takes the place of start() so that the screen records its child-mode callbacks. The same
    // object is stored in the fixture's screen and window, so the fixture's helpers and teardown
    // go on working.
    std::shared_ptr<ChildModeScreen> open() {
        auto s = MurrelViewController::make<ChildModeScreen>();
        window = pf::View::make<pf::Window>();
        window->setRootViewController(s);
        window->makeKeyAndVisible();
        screen = s;
        return s;
    }
    static bool asked() {
        return pf::UserDefaults::standard().boolForKey(MurrelViewController::kDidAskForChildModeKey);
    }
};

TEST_F(MurrelViewControllerFirstStartTest, TheChildModeQuestionComesOnceAndHoldsTheScene) {
    auto s = open();
    auto alert = s->childModeAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), Y4AlertPopupDialog::kChildModeTag);
    EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"YES", "NO"}));
    EXPECT_TRUE(asked()) << "set before the answer: leaving without one does not bring it back";
    EXPECT_TRUE(s->inInitialChildModeScene());
    EXPECT_TRUE(s->animationsPaused());
    s->resumeAnimations();
    EXPECT_TRUE(s->animationsPaused()) << "nothing resumes the scene under the question";
    // Buttons count from one in the order of the labels, so btn2 is "NO" and btn1, used in the
    // next test, is "YES".
    alert->btn2Pressed();
    EXPECT_FALSE(s->inInitialChildModeScene());
    EXPECT_EQ(s->hooks, std::vector<std::string>{"not selected"});
    EXPECT_FALSE(s->childModeAlert());

    // The next screen (or the next start) does not ask again.
    window.reset();
    auto again = open();
    EXPECT_FALSE(again->childModeAlert());
    EXPECT_FALSE(again->inInitialChildModeScene());
}

TEST_F(MurrelViewControllerFirstStartTest, YesChoosesChildMode) {
    auto s = open();
    ASSERT_TRUE(s->childModeAlert());
    s->childModeAlert()->btn1Pressed();
    EXPECT_EQ(s->hooks, std::vector<std::string>{"selected"});
}

TEST_F(MurrelViewControllerFirstStartTest, InChildModeAlreadyNothingIsAskedButTheKeyIsSet) {
    // Set before the screen opens, child mode makes the question needless. The key is stored all
    // the same, so a later start outside child mode finds it already asked.
    MurrelAppDelegate::getDelegate()->setChildMode(true);
    auto s = open();
    EXPECT_FALSE(s->childModeAlert());
    EXPECT_TRUE(asked());
    EXPECT_FALSE(s->inInitialChildModeScene());
}

TEST_F(MurrelViewControllerFirstStartTest, TheSetUpWaitsForTheAgeScreen) {
    // Without a stored age the age screen comes first and the rest waits in line: the views are
    // set up after it, and the child-mode question comes at the end of that set-up.
    pf::UserDefaults::standard().removeObjectForKey(Y4AgeScreeningView::kUserSelectedAgeKey);
    auto s = open();
    auto age = s->ageScreen();
    ASSERT_TRUE(age);
    EXPECT_EQ(age->superview(), s->view());
    EXPECT_TRUE(s->isShowingAgeScreeningPopup());
    EXPECT_FALSE(s->isInitViewsDone());
    EXPECT_FALSE(s->childModeAlert()) << "the question waits too";
    EXPECT_FALSE(asked());
    EXPECT_TRUE(age->closeButton()->isHidden());
    // A row is one more than the age it stands for, so row 31 is stored as 30.
    age->pickerViewDidSelectRow(31); // 30 years old
    age->okPressed();
    EXPECT_FALSE(age->superview());
    EXPECT_FALSE(s->ageScreen());
    EXPECT_FALSE(s->isShowingAgeScreeningPopup());
    EXPECT_TRUE(s->isInitViewsDone());
    EXPECT_TRUE(s->childModeAlert()) << "the set-up ends with the question";
    EXPECT_EQ(Y4AgeScreeningView::getUserSelectedAge(), 30);
}

TEST_F(MurrelViewControllerFirstStartTest, AnUnderAgeAnswerAlsoLetsTheSetUpGoOn) {
    pf::UserDefaults::standard().removeObjectForKey(Y4AgeScreeningView::kUserSelectedAgeKey);
    auto s = open();
    ASSERT_TRUE(s->ageScreen());
    // By the same rule as above, row 8 is an age of 7. A child's answer must not block the app:
    // the age screen goes and the set-up finishes as it does for an adult.
    s->ageScreen()->pickerViewDidSelectRow(8);
    s->ageScreen()->okPressed();
    EXPECT_FALSE(s->ageScreen());
    EXPECT_TRUE(s->isInitViewsDone());
}

// ---- The screen's own microphone popups -----------------------------------------------------------

template <class T> std::shared_ptr<T> overlayChild(const std::shared_ptr<Y4KeyOverlayView>& overlay) {
    // Stays null when there is no overlay or when it has no child of the wanted type. A caller can
    // therefore pass micPopup() unchecked and assert on the result alone.
    std::shared_ptr<T> found;
    if (overlay)
        for (const auto& v : overlay->subviews())
            if (auto t = std::dynamic_pointer_cast<T>(v))
                found = t;
    return found;
}

TEST_F(MurrelViewControllerDialogsTest, TheFirstStartMicPopupAsksAndRemembersTheRequest) {
    for (const bool grant : {true, false}) {
        // Each turn starts from a first run: no remembered prompt, an undetermined permission and
        // the answer the audio session is to give.
        pf::UserDefaults::standard().removeObjectForKey(MurrelViewController::kRecPermPromptKey);
        pf::AudioSession::shared().setRecordPermission(pf::AudioSession::RecordPermission::Undetermined);
        pf::AudioSession::shared().setRecordPermissionAnswer(grant);
        start();
        // The popup is opened directly, so the flag is set by hand; answering has to clear it.
        screen->setIsShowingMicPopup(true);
        screen->showMicPopupDialogFirstStart();
        auto popup = overlayChild<Y4MicWarningPopup>(screen->micPopup());
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->currentState(), Y4MicWarningPopup::kStateAsk);
        popup->buttonPressed();
        // The popup goes as soon as the button is pressed, before the permission answer is in. The
        // prompt is remembered after either answer, while recording is disabled only by a refusal.
        EXPECT_FALSE(screen->micPopup());
        runFor(0.1); // the answer comes on the main loop
        EXPECT_TRUE(pf::UserDefaults::standard().boolForKey(MurrelViewController::kRecPermPromptKey));
        EXPECT_FALSE(screen->isShowingMicPopup());
        EXPECT_EQ(screen->audioRecordingDisabled(), !grant);
        screen->pauseAnimations();
        // Window and screen are both dropped, so the next turn starts a new screen with the other
        // answer.
        window.reset();
        screen.reset();
    }
}

TEST_F(MurrelViewControllerDialogsTest, ARefusedMicShowsTheWarningAndItsGuide) {
    start();
    screen->setIsShowingMicPopup(true);
    // Delivers a refusal on a later start. Recording is disabled at once, while the warning needs
    // a turn of the loop, so the two are checked on either side of runFor.
    screen->requestRecordPermissionNotFirstStartDone(false);
    EXPECT_TRUE(screen->audioRecordingDisabled());
    EXPECT_FALSE(screen->micPopup()) << "the warning comes at the next turn of the loop";
    runFor(0.1);
    auto warning = overlayChild<Y4MicWarningPopup>(screen->micPopup());
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->currentState(), Y4MicWarningPopup::kStateWarn);
    warning->buttonPressed();
    // The overlay is looked up again because pressing the button changes its content from the
    // warning to the guide. Closing the guide must clear both the overlay and the showing flag.
    ASSERT_TRUE(overlayChild<Y4MicFixItPopup>(screen->micPopup())) << "FIX IT shows the guide";
    screen->closeMicFixView();
    EXPECT_FALSE(screen->micPopup());
    EXPECT_FALSE(screen->isShowingMicPopup());
}

TEST_F(MurrelViewControllerDialogsTest, AMicPopupOutlivingTheScreenCallsNothing) {
    start();
    screen->showMicPopupDialogWarning();
    // The test keeps the overlay and the warning, so the popup lives on after the screen and its
    // button can still be pressed.
    auto overlay = screen->micPopup();
    auto warning = overlayChild<Y4MicWarningPopup>(overlay);
    ASSERT_TRUE(warning);
    screen->pauseAnimations();
    std::weak_ptr<MurrelViewController> gone = screen;
    window.reset();
    screen.reset();
    // The application may hold the screen too, so it is reset before the weak pointer is checked.
    // The ASSERT then proves the screen is gone, without which the null delegate would say little.
    pf::Application::resetForTests();
    ASSERT_FALSE(gone.lock());
    EXPECT_EQ(warning->delegate(), nullptr);
    warning->buttonPressed(); // no screen to call
}

// ---- Reactions to the settings -----------------------------------------------------------------

struct SettingCase {
    const char* name;
    const char* key;
    bool value;
    // Tells whether the new value has taken effect. The tracking and analytics cases ignore the
    // screen they are given, because that state belongs to the shared ad and event managers.
    std::function<bool(MurrelViewController&)> holds;
};

class MurrelViewControllerSettingsTest : public MurrelViewControllerDialogsTest,
                                         public ::testing::WithParamInterface<SettingCase> {};

TEST_P(MurrelViewControllerSettingsTest, TheScreenFollowsAChangedSetting) {
    start();
    // The registry's own item where it has one, else a new one registered for the test.
    auto item = std::dynamic_pointer_cast<Y4SettingsItemBool>(Y4SettingsController::settingForKey(GetParam().key));
    if (!item) {
        // A new item gets the opposite of the tested value as its default, so setting the tested
        // value is a real change.
        item = Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName(GetParam().key, !GetParam().value, "test");
        Y4SettingsController::sharedController()->addSetting(item);
    }
    // The opposite value goes in first, without a change event, so the next line is certain to
    // change something and announce it. For "violence_enabled" and false, the item turns true
    // silently and then false with an event.
    item->setValueWithChangeEvent(!GetParam().value, false);
    item->setValue(GetParam().value);
    EXPECT_TRUE(GetParam().holds(*screen));
}

// The opt-out keys read the other way round from the first two: true switches tracking or
// analytics off, and false leaves it on.
INSTANTIATE_TEST_SUITE_P(
    Cases, MurrelViewControllerSettingsTest,
    ::testing::Values(SettingCase{"ViolenceOff", "violence_enabled", false,
                                  [](MurrelViewController& s) { return !s.violenceEnabled(); }},
                      SettingCase{"RecordedVideosOff", "user_recorded_videos", false,
                                  [](MurrelViewController& s) { return !s.mediaPreviewEnabled(); }},
                      SettingCase{"AdTrackingOptedOut", "opt_out_ad_tracking", true,
                                  [](MurrelViewController&) { return Y4AdManager::isAdTrackingDisabled(); }},
                      SettingCase{"AdTrackingBack", "opt_out_ad_tracking", false,
                                  [](MurrelViewController&) { return !Y4AdManager::isAdTrackingDisabled(); }},
                      SettingCase{"AnalyticsOff", "opt_out_all_analytics", true,
                                  [](MurrelViewController&) { return Y4EventManager::isReportingDisabled(); }},
                      SettingCase{"AnalyticsOn", "opt_out_all_analytics", false,
                                  [](MurrelViewController&) { return !Y4EventManager::isReportingDisabled(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
