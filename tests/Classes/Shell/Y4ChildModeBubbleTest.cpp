/*
 * Drives the child mode bubble from its switch to the end of the parental gate. A flip puts an
 * overlay with the gate on screen and pauses the owner's animations; closing the gate puts the
 * switch back, while the right answer stores the new mode in the host. The fixture's host holds
 * that mode and its screen records the delegate calls, so the tests compare both the stored state
 * and the order of the calls.
 */
#include "Classes/Shell/Y4ChildModeBubble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "support/ShellTestEnv.h"

namespace {

struct ChildModeBubbleHost : Y4ShellHost {
    // Kept as state so that a test can choose the starting mode and see what the bubble stored.
    bool on = true;
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 2u; }
    bool childMode() const override { return on; }
    void setChildMode(bool v) override { on = v; }
};

struct ChildModeBubbleScreen : Y4ChildModeBubbleDelegate {
    // One list for the three callbacks, so that their order is checked as well as their number.
    std::vector<std::string> calls;
    void closeAboutBubble() override { calls.push_back("close"); }
    void pauseAnimations() override { calls.push_back("pause"); }
    void resumeAnimations() override { calls.push_back("resume"); }
};

class Y4ChildModeBubbleTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        Y4ShellHost::install(host);
        Y4ParentalGateView::setRandomSource([] { return 2u; }); // "Two Two Two"
        addRootView();
    }
    void TearDown() override {
        // The random source is static and would outlast this test, so it is cleared before the
        // environment goes.
        Y4ParentalGateView::setRandomSource({});
        ShellTestEnv::TearDown();
    }
    std::shared_ptr<Y4ChildModeBubble> show() {
        auto bubble = Y4ChildModeBubble::initWithDelegate(screen);
        window->addSubview(bubble);
        return bubble;
    }
    // Stands for a user's tap: the new position is set first, then the event is sent, so the
    // bubble's handler already reads the changed switch.
    static void flip(Y4ChildModeBubble& bubble) {
        auto& s = *bubble.childFriendlyModeSwitch();
        s.setOn(!s.isOn());
        s.sendActionsForControlEvents(pf::ControlEvent::ValueChanged);
    }
    static std::shared_ptr<Y4ParentalGateView> gateOf(const Y4ChildModeBubble& bubble) {
        // The overlay stays reachable through popUp() after it has left the screen, so tests for a
        // closed gate ask for its superview instead.
        if (!bubble.popUp())
            return nullptr;
        for (const auto& v : bubble.popUp()->subviews())
            if (auto gate = std::dynamic_pointer_cast<Y4ParentalGateView>(v))
                return gate;
        return nullptr;
    }

    std::shared_ptr<ChildModeBubbleHost> host = std::make_shared<ChildModeBubbleHost>();
    std::shared_ptr<ChildModeBubbleScreen> screen = std::make_shared<ChildModeBubbleScreen>();
};

TEST_F(Y4ChildModeBubbleTest, SwitchShowsChildModeAndAFailedGatePutsItBack) {
    auto bubble = show();
    EXPECT_TRUE(bubble->childFriendlyModeSwitch()->isOn());
    flip(*bubble);
    ASSERT_TRUE(gateOf(*bubble));
    EXPECT_TRUE(bubble->loadingGW());
    EXPECT_EQ(screen->calls, std::vector<std::string>{"pause"});
    bubble->closeBubble();
    EXPECT_EQ(screen->calls.size(), 1u) << "no closing while the gate slides in";
    // Half a second lets the gate finish sliding in; until then loadingGW() is true and
    // closeBubble() is ignored.
    runFor(0.5);
    EXPECT_FALSE(bubble->loadingGW());
    gateOf(*bubble)->closePressed();
    EXPECT_TRUE(host->on);
    EXPECT_TRUE(bubble->childFriendlyModeSwitch()->isOn());
    EXPECT_FALSE(bubble->popUp()->superview());
    EXPECT_FALSE(bubble->doNotShowParental());
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"pause", "resume"})) << "the bubble stays open";
}

TEST_F(Y4ChildModeBubbleTest, RightAnswerSwitchesChildModeAndOffClosesTheBubble) {
    for (bool startOn : {true, false}) {
        SCOPED_TRACE(startOn);
        host->on = startOn;
        screen->calls.clear();
        auto bubble = show();
        flip(*bubble);
        runFor(0.5);
        auto gate = gateOf(*bubble);
        ASSERT_TRUE(gate);
        // The fixed random source asks for 2 three times, so three presses complete the answer.
        for (int i = 0; i < 3; ++i)
            gate->btnPressed("2");
        EXPECT_EQ(host->on, !startOn);
        EXPECT_FALSE(bubble->popUp()->superview());
        // Both directions pass the gate, but only switching child mode off also closes the bubble,
        // after the animations resume.
        const std::vector<std::string> expected = startOn ? std::vector<std::string>{"pause", "resume", "close"}
                                                          : std::vector<std::string>{"pause", "resume"};
        EXPECT_EQ(screen->calls, expected);
        bubble->removeFromSuperview();
    }
}

// On systems before 5.0 the bubble is 10 points wider than its image, and the switch moves with it.
TEST_F(Y4ChildModeBubbleTest, OldSystemsGetTheExtraWidth) {
    // The device facts are shared by the whole process, so they are put back before the results
    // are compared.
    const pf::DeviceFacts saved = pf::Device::current();
    std::vector<double> widths, switchX;
    for (const char* version : {"4.3", "5.0", "7.1"}) {
        pf::DeviceFacts facts = saved;
        facts.systemVersion = version;
        pf::Device::setFacts(facts);
        auto bubble = show();
        widths.push_back(bubble->frame().width());
        switchX.push_back(bubble->childFriendlyModeSwitch()->frame().x());
        bubble->removeFromSuperview();
    }
    pf::Device::setFacts(saved);
    EXPECT_EQ(widths[0], widths[1] + 10);
    EXPECT_EQ(widths[1], widths[2]);
    EXPECT_EQ(switchX[0], switchX[1] + 10);
}

// A set overlay is the one a gate's ending takes away.
TEST_F(Y4ChildModeBubbleTest, ASetOverlayIsTheOneTheGateEndingRemoves) {
    auto bubble = show();
    flip(*bubble);
    runFor(0.5);
    auto gate = gateOf(*bubble);
    ASSERT_TRUE(gate);
    auto own = bubble->popUp();
    auto other = Y4KeyOverlayView::initAndAddToKeyWindow();
    // From here the bubble knows only the second overlay, although the gate still sits in the
    // first.
    bubble->setPopUp(other);
    EXPECT_EQ(bubble->popUp(), other);
    gate->closePressed();
    EXPECT_FALSE(other->superview());
    // The gate's ending did not take this overlay away, so the test does it by hand.
    own->removeFromSuperview();
}

} // namespace
