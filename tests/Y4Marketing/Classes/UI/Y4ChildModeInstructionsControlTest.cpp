#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ShellTestEnv.h"

namespace {

class Y4ChildModeInstructionsControlTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        Y4ParentalGateView::setRandomSource([] { return 4u; }); // "Four Four Four"
    }
    void TearDown() override {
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
        auto gate = control->gate();
        if (c.keys.empty())
            gate->closePressed();
        for (const auto& k : c.keys)
            gate->btnPressed(k);
        gate->closePressed(); // a second ending after the answer changes nothing
        EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
        EXPECT_FALSE(control->superview());
        EXPECT_EQ(control->numbersDidNotMatch(), c.didNotMatch);
    }
}

} // namespace
