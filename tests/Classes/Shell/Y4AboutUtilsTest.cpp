/*
 * Checks two helpers that lay child mode hints over a screen: a bubble beside the info button,
 * inside a full-size button that catches taps around it, and an alert that fades in with
 * instructions.
 */
#include "Classes/Shell/Y4AboutUtils.h"

#include <gtest/gtest.h>

#include "Classes/Shell/Y4ChildModeBubble.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4TapAlertView.h"
#include "support/ShellTestEnv.h"

namespace {

// Counts the requests only; the helper leaves taking the bubble away to its owner.
struct AboutUtilsOwner : Y4ChildModeBubbleDelegate {
    int closes = 0;
    void closeAboutBubble() override { ++closes; }
};

class Y4AboutUtilsTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        screen = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(screen);
    }
    std::shared_ptr<pf::ViewController> screen;
};

TEST_F(Y4AboutUtilsTest, BubbleSitsBesideTheInfoButtonAndATapBesideItAsksToClose) {
    auto owner = std::make_shared<AboutUtilsOwner>();
    const pf::Rect info(680, 900, 60, 60);
    auto button = Y4AboutUtils::showAboutChildModeBubbleOnControllerAndAboutButtonFrame(screen, owner, info);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->superview(), screen->view());
    EXPECT_EQ(button->frame(), screen->view()->frame());
    ASSERT_EQ(button->subviews().size(), 1u);
    auto bubble = std::dynamic_pointer_cast<Y4ChildModeBubble>(button->subviews()[0]);
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->frame().x(), 0);
    // The bubble starts at the left edge and shares the info button's centre line, here 900 + 60 /
    // 2 = 930.
    EXPECT_DOUBLE_EQ(bubble->frame().midY(), info.midY());
    pf::HeadlessBackend backend;
    // A point near the top of the covering button, far from the bubble around y = 930, so the tap
    // reaches the button.
    tapView(backend, *button, {10, 10});
    EXPECT_EQ(owner->closes, 1);
}

TEST_F(Y4AboutUtilsTest, HintFadesInAndKeepsTheInformationSign) {
    auto root = addRootView();
    Y4AboutUtils::showInfoInstructionAlertOnView(root);
    ASSERT_FALSE(root->subviews().empty());
    // The alert is looked for as the last subview, the one drawn on top.
    auto alert = std::dynamic_pointer_cast<Y4TapAlertView>(root->subviews().back());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alpha(), 1) << "the model value is the end of the fade";
    bool found = false;
    for (const auto& v : alert->subviews())
        if (auto label = std::dynamic_pointer_cast<pf::Label>(v))
            found = found || label->text() == "To switch Child Mode to OFF, press the button \u2139 in the app.";
    EXPECT_TRUE(found);
}

} // namespace
