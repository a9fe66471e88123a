/*
 * Checks the popup that shows how to turn notifications on: who closes it and where its rows lie.
 * A touch on the background, the card or the button only asks the delegate, which has to do the
 * closing. The layout test measures each picture from the one above it, so it holds for other
 * picture sizes.
 */
#include "Classes/Shell/Y4PushPopup.h"

#include <gtest/gtest.h>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "support/ShellTestEnv.h"

namespace {

struct PushPopupOwner : Y4PushPopupDelegate {
    // Plays a delegate that may lack the closing method; with false the popup must not call it.
    bool answers = true;
    int closes = 0;
    void closePushRegFixItPopup() override { ++closes; }
    bool answersClosePushRegFixItPopup() const override { return answers; }
};

class Y4PushPopupTest : public corvo::test::ShellTestEnv {};

TEST_F(Y4PushPopupTest, AnyTouchAsksTheDelegateAndOneThatDoesNotAnswerLeavesItOpen) {
    auto popup = Y4PushPopup::init();
    PushPopupOwner owner;
    popup->setDelegate(&owner);
    window->addSubview(popup);
    pf::HeadlessBackend backend;
    tapView(backend, *popup, {5, 5}); // outside the card
    EXPECT_EQ(owner.closes, 1);
    tapView(backend, *popup->card(), {20, 20}); // on the card
    EXPECT_EQ(owner.closes, 2);
    popup->button()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(owner.closes, 3);
    owner.answers = false;
    tapView(backend, *popup, {5, 5});
    EXPECT_EQ(owner.closes, 3);
    // The owner only counts, so the popup is still in the window after three requests.
    EXPECT_TRUE(popup->superview());
}

TEST_F(Y4PushPopupTest, RowsFollowTheGuideAndTheAppIconTakesTheNotificationIconsSize) {
    auto popup = Y4PushPopup::init();
    const auto& card = *popup->card();
    EXPECT_EQ(card.frame().height(), 390);
    EXPECT_DOUBLE_EQ(card.center().x, popup->bounds().midX());
    const auto& p = popup->pictures(); // settings, arrow, notifications, arrow, app, arrow, switches
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[0]->frame().origin, pf::Point(30, 30));
    EXPECT_DOUBLE_EQ(p[1]->frame().y(), p[0]->frame().maxY() + 2);
    EXPECT_DOUBLE_EQ(p[2]->frame().y(), p[1]->frame().maxY());
    EXPECT_DOUBLE_EQ(p[4]->frame().y(), p[3]->frame().maxY() + 2);
    EXPECT_EQ(p[4]->frame().size, p[2]->frame().size) << "Icon-76 shown at the notification icon's size";
    // The last row moves up by 6 points, into the space of the arrow above it.
    EXPECT_DOUBLE_EQ(p[6]->frame().y(), p[5]->frame().maxY() - 6);
    ASSERT_EQ(popup->labels().size(), 3u);
    EXPECT_EQ(popup->labels()[0]->text(), "Settings");
    EXPECT_EQ(popup->labels()[1]->text(), "Notification Center");
    // The picture starts at 30, so the label begins 12 points past its right edge, with any
    // fraction dropped: a width of 57.5 gives 99.
    EXPECT_DOUBLE_EQ(popup->labels()[0]->frame().x(), std::trunc(p[0]->frame().width() + 42));
    const pf::Rect b = popup->button()->frame();
    EXPECT_DOUBLE_EQ(b.maxX(), card.bounds().width());
    EXPECT_DOUBLE_EQ(b.maxY(), card.bounds().height());
}

} // namespace
