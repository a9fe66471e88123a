/*
 * Drives the child mode control through the number gate inside it and checks which of its two
 * blocks runs. The fixture makes the gate's random source return 4, so the right answer is known
 * to be 4, 4, 4. Keys go to the gate, the gate's result reaches the control, and the control calls
 * the confirm or the cancel block once. After a cancel, numbersDidNotMatch() tells the two reasons
 * apart.
 */
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "support/ShellTestEnv.h"

namespace {

class Y4ChildModeInstructionsControlTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        Y4ParentalGateView::setRandomSource([] { return 4u; }); // "Four Four Four"
    }
    void TearDown() override {
        // The source is shared by all gates, so an empty one is put back lest the fixed 4 reach
        // later tests.
        Y4ParentalGateView::setRandomSource({});
        ShellTestEnv::TearDown();
    }
};

// The user's blocks see one answer; the cancel block tells a wrong answer from a closed gate, and
// removing the control inside a block is safe.
TEST_F(Y4ChildModeInstructionsControlTest, AnswersOnceThroughItsBlocks) {
    struct Case {
        std::vector<std::string> keys; // empty: the gate is closed
        std::string outcome;
        bool didNotMatch;
    };
    for (const Case& c :
         {Case{{"4", "4", "4"}, "confirm", false}, Case{{"4", "4", "1"}, "cancel", true}, Case{{}, "cancel", false}}) {
        SCOPED_TRACE(c.outcome + std::to_string(c.keys.size()));
        std::vector<std::string> outcomes;
        auto control = Y4ChildModeInstructionsControl::initWithUniversalSettings();
        EXPECT_EQ(control->switchText(), "Want to proceed?\nSwitch this to ON:");
        // The control stores the blocks, so a shared_ptr captured in them would make the control
        // own itself and never be freed.
        std::weak_ptr<Y4ChildModeInstructionsControl> weak = control;
        control->setOnConfirmBlock([&outcomes, weak] {
            outcomes.push_back("confirm");
            if (auto c = weak.lock())
                c->removeFromSuperview();
        });
        control->setOnCancelBlock([&outcomes, weak] {
            outcomes.push_back("cancel");
            if (auto c = weak.lock())
                c->removeFromSuperview();
        });
        window->addSubview(control);
        // Holding the gate keeps it usable after a block has removed the control from the window.
        auto gate = control->gate();
        if (c.keys.empty())
            gate->closePressed();
        for (const auto& k : c.keys)
            gate->btnPressed(k);
        gate->closePressed(); // a second ending after the answer changes nothing
        // Comparing the whole list catches a second call as well as a wrong one.
        EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
        EXPECT_FALSE(control->superview());
        EXPECT_EQ(control->numbersDidNotMatch(), c.didNotMatch);
    }
}

TEST_F(Y4ChildModeInstructionsControlTest, TheFramedFormKeepsItsPartsAndStillTakesTheWholeScreen) {
    auto image = pf::Image::filled(4, 4, pf::Color::rgb(1, 2, 3));
    auto control =
        Y4ChildModeInstructionsControl::initWithCornerImageAndTextAndFrame(image, "Proceed?", pf::Rect(10, 20, 30, 40));
    EXPECT_EQ(control->cornerImage(), image);
    EXPECT_EQ(control->switchText(), "Proceed?");
    // The 30 x 40 frame passed in is not used: the control covers the screen from the origin.
    EXPECT_EQ(control->frame(), pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()));
    ASSERT_TRUE(control->gate());
    EXPECT_EQ(control->gate()->superview().get(), control.get());
    std::vector<std::string> outcomes;
    control->setOnConfirmBlock([&] { outcomes.push_back("confirm"); });
    // The third right key confirms by itself, with no further press.
    for (const char* k : {"4", "4", "4"})
        control->gate()->btnPressed(k);
    EXPECT_EQ(outcomes, std::vector<std::string>{"confirm"});
}

} // namespace
