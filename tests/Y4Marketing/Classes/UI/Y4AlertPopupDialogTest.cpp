/*
 * Shows one-button, two-button and untitled dialogs, plus an alert that closes on a tap, in a
 * headless window and checks their layout, answers and removal. Several tests go through show(),
 * which makes a dialog, gives it buttons and a delegate and then shows it, in that order. A press
 * travels from the backend's touch through the button to the delegate, after which the overlay
 * leaves the list of active overlays. Tests that touch or draw a dialog first use runFor() to get
 * past its slide-up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4TapAlertView.h"
#include "support/ShellTestEnv.h"

using namespace pf;

namespace {

struct AlertPopupDialogOwner : Y4PopupDialogDelegate {
    // Keeps all indexes in order rather than the last one, so a press reported twice would show up
    // as two entries.
    std::vector<std::int32_t> answers;
    void dialogButtonWithIndexSelected(Y4PopupDialog&, std::int32_t index) override { answers.push_back(index); }
};

class Y4AlertPopupDialogTest : public corvo::test::ShellTestEnv {
protected:
    std::shared_ptr<Y4AlertPopupDialog>
    show(std::optional<std::string> title, std::vector<std::string> buttons,
         const std::string& subtitle = "Do you want to use this app in Child Mode?") {
        auto dialog = View::make<Y4AlertPopupDialog>(std::move(title), subtitle);
        // Buttons come before showDialog(), which throws std::logic_error when there are none.
        dialog->setButtons(std::move(buttons));
        dialog->setDelegate(owner);
        dialog->showDialog();
        return dialog;
    }
    // Held by the fixture, so the delegate is still there when a press arrives long after show()
    // has returned.
    std::shared_ptr<AlertPopupDialogOwner> owner = std::make_shared<AlertPopupDialogOwner>();
};

// The owner hears which button was pressed (on touch down), then the dialog and its overlay go,
// even though the owner let go of the dialog right after showing it.
TEST_F(Y4AlertPopupDialogTest, ButtonPressReportsItsIndexAndCloses) {
    addRootView();
    HeadlessBackend backend;
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        owner->answers.clear();
        std::weak_ptr<Y4AlertPopupDialog> weak;
        std::shared_ptr<Button> button;
        {
            // The strong reference ends with this block, so the weak pointer then tells whether
            // the dialog lives on by itself.
            auto dialog = show("Child Mode", {"YES", "NO"});
            weak = dialog;
            button = index == 0 ? dialog->button1() : dialog->button2();
        }
        ASSERT_TRUE(weak.lock()) << "a shown dialog keeps itself alive";
        EXPECT_EQ(Y4KeyOverlayView::allActiveWindowViews().size(), 1u);
        runFor(0.5); // the slide-up ends; buttons take touches again
        // A null target view gives screen coordinates, which the backend's touches take. The point
        // is worked out before the press, while the button is still on screen.
        const Point p = button->convertPointToView({10, 10}, nullptr);
        backend.touchDown(p);
        // Checked between down and up: an answer sent on release would leave the list empty here.
        EXPECT_EQ(owner->answers, std::vector<std::int32_t>{index});
        backend.touchUp(p);
        button.reset();
        EXPECT_TRUE(Y4KeyOverlayView::allActiveWindowViews().empty());
        // The overlay must be gone at once, but the dialog's release is checked only after the run
        // loop has had a turn.
        runFor(0.1);
        EXPECT_FALSE(weak.lock()) << "closed dialogs are freed";
    }
}

TEST_F(Y4AlertPopupDialogTest, ClosesWithoutADelegate) {
    addRootView();
    auto dialog = View::make<Y4AlertPopupDialog>(std::nullopt, "Sorry");
    dialog->setButtons({"OK"});
    dialog->showDialog();
    ASSERT_TRUE(dialog->superview());
    // Calls the handler directly, with no touch: closing must not depend on there being a delegate
    // to answer.
    dialog->buttonWithIndexSelected(0);
    EXPECT_FALSE(dialog->window());
    EXPECT_FALSE(dialog->isShown());
    EXPECT_TRUE(Y4KeyOverlayView::allActiveWindowViews().empty());
}

TEST_F(Y4AlertPopupDialogTest, RefusesToShowWithoutButtons) {
    addRootView();
    auto dialog = View::make<Y4AlertPopupDialog>("Title", "Sub");
    EXPECT_THROW(dialog->showDialog(), std::logic_error);
}

// The tablet's art is the phone's double-size popup at scale 1: 560 x 360 with 200 x 60 buttons.
TEST_F(Y4AlertPopupDialogTest, LaysOutFromTheImagesOnATablet) {
    addRootView();
    auto dialog = show("Child Mode", {"YES", "NO"});
    const Rect t = dialog->titleLabel()->frame();
    // The margin is a tenth of the 560 width and the title takes eight tenths: 56 and 448. Its
    // bottom edge, 56 + 72 = 128, is where the separator starts.
    EXPECT_EQ(t, Rect(56, 56, 448, 72));
    EXPECT_EQ(dialog->separatorView()->frame().y(), t.maxY());
    EXPECT_DOUBLE_EQ(dialog->separatorView()->center().x, 280);
    const Rect s = dialog->subtitleLabel()->frame();
    EXPECT_EQ(s.y(), t.maxY() + 20);
    EXPECT_DOUBLE_EQ(s.midX(), 280);
    const Rect b1 = dialog->button1()->frame(), b2 = dialog->button2()->frame();
    EXPECT_EQ(b1, Rect(56, s.maxY() + 20, 200, 60));
    // Ends at the title's right edge, 56 + 448 = 504, so a 200 wide button starts at x = 304.
    EXPECT_EQ(b2, Rect(504 - 200, b1.y(), 200, 60));
    // Fitted to the buttons: y + 1.5 x height + 10.
    EXPECT_EQ(dialog->bounds().size, Size(560, b1.y() + 90 + 10));
    EXPECT_EQ(dialog->backgroundView()->frame(), dialog->bounds());
    EXPECT_EQ(dialog->button1()->titleLabel()->font().pointSize(), dialog->titleLabel()->font().pointSize());
    EXPECT_EQ(dialog->button1()->titleColorForState(ControlState::Normal), Color::white());
    EXPECT_EQ(dialog->titleLabel()->textColor(), Color::rgb(50, 50, 50));
}

TEST_F(Y4AlertPopupDialogTest, WithoutTitleHasNoTitleSpaceAndNoSeparator) {
    addRootView();
    auto dialog = show(std::nullopt, {"OK"});
    const Rect t = dialog->titleLabel()->frame();
    // Without a title the label keeps a position but has no height and stays out of the view tree;
    // the subtitle's gap of 20 is counted from that position.
    EXPECT_EQ(t.height(), 0);
    EXPECT_FALSE(dialog->titleLabel()->superview());
    EXPECT_FALSE(dialog->separatorView()->superview());
    EXPECT_EQ(dialog->subtitleLabel()->frame().y(), t.y() + 20);
}

TEST_F(Y4AlertPopupDialogTest, OneTitleCentresOneButtonAndExtraTitlesAreIgnored) {
    addRootView();
    auto one = show("One", {"OK"});
    EXPECT_DOUBLE_EQ(one->button1()->center().x, one->bounds().width() / 2);
    EXPECT_FALSE(one->button2());
    one->closeDialog();
    auto three = show("Three", {"A", "B", "C"});
    ASSERT_TRUE(three->button2());
    EXPECT_EQ(three->button2()->currentTitle(), "B");
    int buttons = 0;
    // Counts the button views themselves, since button1() and button2() alone couldn't reveal a
    // third.
    for (const auto& v : three->backgroundView()->subviews())
        buttons += dynamic_cast<Button*>(v.get()) != nullptr;
    EXPECT_EQ(buttons, 2);
}

TEST_F(Y4AlertPopupDialogTest, PhoneUsesThePlainArt) {
    // Set before the window, root view and dialog are made, so that all three are built for the
    // phone.
    Device::setProfile(DeviceProfile::Phone);
    window = View::make<Window>();
    window->makeKeyAndVisible();
    addRootView();
    auto dialog = show("Child Mode", {"YES", "NO"});
    EXPECT_EQ(dialog->bounds().width(), 280);
    EXPECT_EQ(dialog->button1()->frame().size, Size(100, 30));
    // The same tenths as on the tablet, taken from a width of 280: margin 28, width 224.
    EXPECT_EQ(dialog->titleLabel()->frame(), Rect(28, 38, 224, 36));
    runFor(0.5);
    HeadlessBackend backend;
    backend.savePng(home() + "/shell_alert_popup_phone.png");
}

// The dialog slides up into the middle of the dimmed screen.
TEST_F(Y4AlertPopupDialogTest, Screenshot) {
    addRootView();
    HeadlessBackend backend;
    auto dialog = show("Child Mode", {"YES", "NO"});
    dialog->setTag(Y4AlertPopupDialog::kChildModeTag);
    runFor(0.5);
    // Drawn once the slide-up is over. The dialog then spans x from 104 to 664, so the pixel read
    // at (20, 500) is scene under the dimming, with a fifth of its colour left.
    auto screen = backend.renderScreen();
    ASSERT_TRUE(screen);
    screen->writePng(home() + "/shell_alert_popup.png");
    const Rect f = dialog->convertRectToView(dialog->bounds(), nullptr);
    EXPECT_NEAR(f.midX(), 384, 1);
    EXPECT_NEAR(f.midY(), 20 + 1004 / 2.0, 1);
    // Outside the dialog the scene shows through the 80 % black.
    EXPECT_TRUE(corvo::test::near(corvo::test::rgbAt(*screen, 20, 500), {24, 34, 18}, 3))
        << corvo::test::rgbAt(*screen, 20, 500);
}

TEST_F(Y4AlertPopupDialogTest, TapAlertClosesOnAnyTap) {
    auto root = addRootView();
    HeadlessBackend backend;
    struct Listener : Y4TapAlertViewDelegate {
        int closed = 0;
        void tapAlertViewDidClose(Y4TapAlertView&) override { ++closed; }
    };
    auto listener = std::make_shared<Listener>();
    // A null image and no colour select the default look. In a 400 x 200 frame, nine tenths is 360
    // x 180, which leaves margins of 20 and 10.
    auto alert = Y4TapAlertView::initWithFrameWithMessageWithBackImageWithTextColorWithTextOffset(
        Rect(100, 200, 400, 200), "No internet connection", nullptr, std::nullopt, {0, 0});
    alert->setDelegate(listener);
    root->addSubview(alert);
    // Without a background image the label takes 90 % of the frame, centred, in white.
    EXPECT_EQ(alert->messageLabel()->frame(), Rect(20, 10, 360, 180));
    EXPECT_EQ(alert->messageLabel()->textColor(), Color::white());
    EXPECT_EQ(alert->messageLabel()->numberOfLines(), 3);
    // The label ends at x = 380, so this tap lands beside it: the whole alert must react, not just
    // its text.
    tapView(backend, *alert, {390, 190}); // a corner, far from the text
    EXPECT_FALSE(alert->superview());
    EXPECT_EQ(listener->closed, 1);
}

} // namespace
