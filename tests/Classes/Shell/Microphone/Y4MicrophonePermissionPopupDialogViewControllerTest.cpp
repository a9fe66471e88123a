/*
 * Drives the screen that settles microphone access at launch, from the first asking popup to the
 * denied warning, the guide behind FIX IT and the advisory wait for Simplified Chinese. The
 * fixture makes the screen the window's root and gives it a delegate whose counter shows when the
 * flow has ended. A test sets the stored prompt flag and the audio session's permission first,
 * then calls handleMicPopupDialog and steps the loop with runFor, because popups and platform
 * answers arrive on later turns.
 */
#include <gtest/gtest.h>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Shell/Microphone/Y4MicrophonePermissionPopupDialogViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "support/ShellTestEnv.h"

using namespace pf;

namespace {

using MicrophonePermissionPopupDialogViewControllerScreen = Y4MicrophonePermissionPopupDialogViewController;

// A count and not a flag, so that reporting done twice for one flow would fail the checks for
// exactly 1.
struct Launch : Y4MicrophonePermissionPopupDialogDelegate {
    int done = 0;
    void micPopupDialogDone() override { ++done; }
};

class Y4MicrophonePermissionPopupDialogViewControllerTest : public corvo::test::ShellTestEnv {
protected:
    // The flow keeps state that outlives a screen, so it is reset before the new screen is made; a
    // run left finished by an earlier test would otherwise report done at once and show no popup.
    void SetUp() override {
        ShellTestEnv::SetUp();
        Y4SettingsController::resetSharedControllerForTests();
        MicrophonePermissionPopupDialogViewControllerScreen::resetForTests();
        MurrelAppDelegate::getDelegate()->setDontShowMicFixItDialog(false);
        screen = pf::ViewController::make<MicrophonePermissionPopupDialogViewControllerScreen>(
            Image::filled(768, 1024, Color::rgb(240, 200, 120)));
        screen->setDelegate(launch);
        window->setRootViewController(screen);
    }
    // The screen is let go before the shared state is reset, so nothing it does while being
    // destroyed can mark that state again.
    void TearDown() override {
        screen.reset();
        MicrophonePermissionPopupDialogViewControllerScreen::resetForTests();
        Y4SettingsController::resetSharedControllerForTests();
        ShellTestEnv::TearDown();
    }
    // The stored prompt flag is what tells a later start from a first one. It has to be set before
    // handleMicPopupDialog, which picks between asking and checking the permission.
    void laterStart() {
        UserDefaults::standard().setBool(MicrophonePermissionPopupDialogViewControllerScreen::kRecPermPromptKey, true);
    }
    std::shared_ptr<Launch> launch = std::make_shared<Launch>();
    std::shared_ptr<MicrophonePermissionPopupDialogViewControllerScreen> screen;
};

// First start: asking popup at the next turn, the platform's request on "OK", the answer
// remembered, then done.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, FirstStartAsksThenRequests) {
    // Prepares the answer the platform will give once it is asked; the popup itself still has to
    // come first.
    AudioSession::shared().setRecordPermissionAnswer(false);
    screen->handleMicPopupDialog();
    EXPECT_TRUE(screen->getIsShowingMicPopup());
    EXPECT_FALSE(screen->micPopup()) << "the popup waits for the next turn of the loop";
    runFor(0.01);
    ASSERT_TRUE(screen->micPopup());
    auto popup = screen->warningPopup();
    ASSERT_TRUE(popup);
    // State 0 is the asking form with OK; the denied warning further down is state 1 with FIX IT.
    EXPECT_EQ(popup->currentState(), 0);
    EXPECT_EQ(popup->button()->currentTitle(), "OK");
    EXPECT_EQ(popup->messageLabel()->text(), "I need microphone access to hear you!");
    runFor(5); // an asking popup never closes by itself
    EXPECT_TRUE(screen->micPopup());
    EXPECT_EQ(launch->done, 0);

    HeadlessBackend backend;
    // The tap takes the popup away at once, but the answer to the request comes a turn later. The
    // flag is checked on both sides of that turn to show that it is stored with the answer, not
    // with the tap.
    tapView(backend, *popup->button(), {20, 20});
    EXPECT_FALSE(screen->micPopup());
    EXPECT_FALSE(
        UserDefaults::standard().boolForKey(MicrophonePermissionPopupDialogViewControllerScreen::kRecPermPromptKey))
        << "not before the answer";
    runFor(0.01);
    EXPECT_TRUE(
        UserDefaults::standard().boolForKey(MicrophonePermissionPopupDialogViewControllerScreen::kRecPermPromptKey))
        << "even when denied";
    EXPECT_EQ(AudioSession::shared().recordPermission(), AudioSession::RecordPermission::Denied);
    EXPECT_EQ(launch->done, 1);
    EXPECT_FALSE(screen->getIsShowingMicPopup());
    // The flow runs once per process: asking again reports done at once.
    screen->handleMicPopupDialog();
    // No turn of the loop lies between the call and this check, so the count went from 1 to 2
    // inside the call itself.
    EXPECT_EQ(launch->done, 2);
    EXPECT_FALSE(screen->micPopup());
}

// With the flag stored and the permission granted, the platform is still asked, so done comes one
// turn later but no popup is made in between.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, LaterStartWithPermissionIsDoneWithoutPopup) {
    laterStart();
    AudioSession::shared().setRecordPermission(AudioSession::RecordPermission::Granted);
    screen->handleMicPopupDialog();
    EXPECT_EQ(launch->done, 0) << "the platform answers asynchronously";
    runFor(0.01);
    EXPECT_EQ(launch->done, 1);
    EXPECT_FALSE(screen->micPopup());
}

// Denied: the warning shows, closes itself after 3 s, and the launch goes on.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, LaterStartDeniedWarnsAndClosesAfterThreeSeconds) {
    laterStart();
    AudioSession::shared().setRecordPermission(AudioSession::RecordPermission::Denied);
    screen->handleMicPopupDialog();
    runFor(0.01);
    auto popup = screen->warningPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->currentState(), 1);
    EXPECT_TRUE(popup->crossView());
    EXPECT_EQ(popup->button()->currentTitle(), "FIX IT");
    EXPECT_EQ(popup->messageLabel()->text(), "I can\u2019t hear you! I need microphone access.");
    // The popup appears within the first 0.01 s, so this reaches about 2.91 s and the next step
    // about 3.11 s: one check on either side of the 3 s close.
    runFor(2.9);
    EXPECT_EQ(launch->done, 0);
    runFor(0.2);
    EXPECT_EQ(launch->done, 1);
    EXPECT_FALSE(screen->micPopup());
    // The overlay must leave the window as well; one left behind would lie over whatever the
    // launch shows next.
    EXPECT_TRUE(Y4KeyOverlayView::allActiveWindowViews().empty());
}

TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, AnyTouchClosesTheWarning) {
    laterStart();
    AudioSession::shared().setRecordPermission(AudioSession::RecordPermission::Denied);
    screen->handleMicPopupDialog();
    runFor(0.5); // shown and slid up
    HeadlessBackend backend;
    // Only about half a second has passed, well short of 3 s, so it is the touch and not the timer
    // that ends the flow.
    backend.tap({30, 60}); // far from the card
    EXPECT_EQ(launch->done, 1);
}

// "FIX IT" cancels the 3 s close and opens the guide on the same overlay; closing the guide
// removes the whole overlay.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, FixItOpensTheGuide) {
    laterStart();
    AudioSession::shared().setRecordPermission(AudioSession::RecordPermission::Denied);
    screen->handleMicPopupDialog();
    runFor(0.5);
    // Held here so that the overlay can still be examined after the screen has let go of it.
    auto overlay = screen->micPopup();
    auto popup = screen->warningPopup();
    ASSERT_TRUE(popup);
    HeadlessBackend backend;
    tapView(backend, *popup->button(), {20, 20});
    auto guide = screen->fixItPopup();
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->superview(), overlay);
    // Longer than the 3 s of the warning, so a close still pending would have fired by now and
    // raised the count.
    runFor(5);
    EXPECT_EQ(launch->done, 0) << "the warning's own close was cancelled";
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(guide->labels().size(), 3u);
    EXPECT_EQ(guide->labels()[0]->text(), "Settings");
    EXPECT_EQ(guide->labels()[2]->text(), "Microphone");
    EXPECT_EQ(guide->panel()->frame().size, Size(300, 340));
    backend.savePng(home() + "/shell_mic_fixit.png");
    tapView(backend, *guide->button(), {20, 20});
    EXPECT_FALSE(overlay->window());
    EXPECT_EQ(launch->done, 1);
}

// The language is set before a second screen is made, because the one from SetUp was built without
// it and the advisory is expected as soon as the screen is in the window.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, SimplifiedChineseWaitsTwoSecondsWithTheAdvisory) {
    Locale::setPreferredLanguages({"zh-Hans"});
    screen = pf::ViewController::make<MicrophonePermissionPopupDialogViewControllerScreen>(
        Image::filled(768, 1024, Color::rgb(240, 200, 120)));
    screen->setDelegate(launch);
    window->setRootViewController(screen);
    ASSERT_TRUE(screen->chineseInfo());
    // Centred across the 768 points of the screen, (768 - 384) / 2 = 192, with its top 385 above
    // the bottom edge: y = 639, and the text ends at 799.
    EXPECT_EQ(screen->chineseInfo()->frame(), Rect(192, 1024 - 385, 384, 160));
    EXPECT_EQ(screen->chineseInfo()->text(), MicrophonePermissionPopupDialogViewControllerScreen::kHealthAdvisory);
    EXPECT_TRUE(screen->chineseInfo()->superview());
    screen->handleMicPopupDialog();
    // 1.9 s and then 2.1 s in total, one check on either side of the 2 s wait.
    runFor(1.9);
    EXPECT_FALSE(screen->micPopup());
    runFor(0.2);
    EXPECT_TRUE(screen->micPopup());
}

// With the flag set, done is reported inside the call: there is no turn of the loop before the
// check.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, SignOnReturnEndsTheFlowAtOnce) {
    MurrelAppDelegate::getDelegate()->setDontShowMicFixItDialog(true);
    screen->handleMicPopupDialog();
    EXPECT_EQ(launch->done, 1);
    MurrelAppDelegate::getDelegate()->setDontShowMicFixItDialog(false);
}

TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, PortraitOnlyPolicy) {
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 6u);
    // The same screen object answers differently once the profile changes, so the mask has to
    // follow the current device and not the one it was made on. On the phone the 4 in 6 = 4 + 2
    // drops out.
    Device::setProfile(DeviceProfile::Phone);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2u);
}

// The warning popup on its own, as the game screen shows it: a delegate that does not answer
// keeps it open.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, WarningPopupAsksItsDelegate) {
    struct Mute : Y4MicWarningPopupDelegate {
        int closes = 0;
        void closeMicPopup() override { ++closes; }
        bool answersCloseMicPopup() const override { return false; }
    };
    // Declared before the popup and so destroyed after it; the popup is handed a plain pointer to
    // this local.
    Mute mute;
    auto popup = Y4MicWarningPopup::initWithState(1);
    popup->setDelegate(&mute);
    // Past the 3 s at which a warning would close. The count stays 0 because answersCloseMicPopup
    // returns false, so closeMicPopup must not be called.
    runFor(3.5);
    EXPECT_EQ(mute.closes, 0);
}

TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, Screenshot) {
    laterStart();
    AudioSession::shared().setRecordPermission(AudioSession::RecordPermission::Denied);
    screen->handleMicPopupDialog();
    // Long enough for the card to finish sliding up and short enough that the warning has not
    // closed itself.
    runFor(0.5);
    HeadlessBackend backend;
    ASSERT_TRUE(backend.savePng(home() + "/shell_mic_warning.png"));
}

// Views set on the screen are the ones it shows and takes away; the two text views it only
// carries are never made and never shown.
TEST_F(Y4MicrophonePermissionPopupDialogViewControllerTest, SetViewsAreTheOnesItUses) {
    EXPECT_FALSE(screen->chineseAppName());
    EXPECT_FALSE(screen->chineseGPIDInfo());
    auto name = View::make<TextView>();
    auto gpid = View::make<TextView>();
    screen->setChineseAppName(name);
    screen->setChineseGPIDInfo(gpid);
    EXPECT_EQ(screen->chineseAppName(), name);
    EXPECT_EQ(screen->chineseGPIDInfo(), gpid);
    auto background = View::make<ImageView>(Image::filled(8, 8, Color::rgb(1, 2, 3)));
    auto advisory = View::make<TextView>();
    screen->setBackgroundView(background);
    screen->setChineseInfo(advisory);
    EXPECT_EQ(screen->backgroundView(), background);
    EXPECT_EQ(screen->chineseInfo(), advisory);

    laterStart();
    AudioSession::shared().setRecordPermission(AudioSession::RecordPermission::Denied);
    screen->handleMicPopupDialog();
    runFor(0.01);
    EXPECT_TRUE(background->superview());
    EXPECT_TRUE(advisory->superview());
    EXPECT_FALSE(name->superview());
    EXPECT_FALSE(gpid->superview());

    auto own = screen->micPopup();
    ASSERT_TRUE(own);
    // This overlay puts itself into the window, so the check after closing shows that
    // closeMicPopup removes the view it was given last, not the one it made.
    auto other = Y4KeyOverlayView::initAndAddToKeyWindow();
    screen->setMicPopup(other);
    EXPECT_EQ(screen->micPopup(), other);
    screen->closeMicPopup();
    EXPECT_FALSE(other->superview());
    // The screen no longer knows its first overlay after setMicPopup, so the test has to take it
    // out of the window.
    own->removeFromSuperview();
}

} // namespace
