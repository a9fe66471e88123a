// The block form of the parental gate: the gate on the key window's overlay, one block per ending,
// and the helper living on its own until the gate has ended.
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateViewBlockHelper.h"

#include <gtest/gtest.h>

#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "support/ShellTestEnv.h"

namespace {

class Y4ParentalGateViewBlockHelperTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        Y4ParentalGateView::setRandomSource([] { return 3u; }); // "Three Three Three"
        window->setRootViewController(pf::ViewController::make<pf::ViewController>());
    }
    void TearDown() override {
        Y4ParentalGateView::setRandomSource({});
        ShellTestEnv::TearDown();
    }
    // Shows a gate through a helper nobody else keeps; gives the gate and a watch on the helper.
    std::shared_ptr<Y4ParentalGateView> show(std::weak_ptr<Y4ParentalGateViewBlockHelper>& watch) {
        auto helper = Y4ParentalGateViewBlockHelper::init();
        helper->setOnConfirmBlock([this] { calls.push_back("confirm"); });
        helper->setOnCancelBlock([this] { calls.push_back("cancel"); });
        helper->showParentalGate();
        watch = helper;
        overlay = helper->popUp();
        runFor(1);
        if (!overlay)
            return nullptr;
        return findGate(overlay);
    }
    static std::shared_ptr<Y4ParentalGateView> findGate(const std::shared_ptr<pf::View>& view) {
        for (const auto& v : view->subviews()) {
            if (auto gate = std::dynamic_pointer_cast<Y4ParentalGateView>(v))
                return gate;
            if (auto deeper = findGate(v))
                return deeper;
        }
        return nullptr;
    }
    std::vector<std::string> calls;
    std::shared_ptr<Y4KeyOverlayView> overlay;
};

TEST_F(Y4ParentalGateViewBlockHelperTest, TheRightNumbersRunTheConfirmBlockOnce) {
    std::weak_ptr<Y4ParentalGateViewBlockHelper> watch;
    auto gate = show(watch);
    ASSERT_TRUE(gate);
    EXPECT_TRUE(watch.lock()) << "the helper keeps itself while the gate is up";
    for (int i = 0; i < 3; ++i)
        gate->btnPressed("3");
    runFor(1);
    EXPECT_EQ(calls, std::vector<std::string>{"confirm"});
    EXPECT_FALSE(overlay->superview()) << "the overlay is gone";
    EXPECT_FALSE(watch.lock()) << "and so is the helper";
}

TEST_F(Y4ParentalGateViewBlockHelperTest, ClosingRunsTheCancelBlock) {
    std::weak_ptr<Y4ParentalGateViewBlockHelper> watch;
    auto gate = show(watch);
    ASSERT_TRUE(gate);
    gate->closePressed();
    runFor(1);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(watch.lock());
}

// An overlay set in place of the helper's own is the one the ending takes away.
TEST_F(Y4ParentalGateViewBlockHelperTest, ASetOverlayIsTheOneRemoved) {
    std::weak_ptr<Y4ParentalGateViewBlockHelper> watch;
    auto gate = show(watch);
    ASSERT_TRUE(gate);
    auto other = Y4KeyOverlayView::initAndAddToKeyWindow();
    watch.lock()->setPopUp(other);
    EXPECT_EQ(watch.lock()->popUp(), other);
    gate->closePressed();
    runFor(1);
    EXPECT_FALSE(other->superview());
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
    overlay->removeFromSuperview();
}

} // namespace
