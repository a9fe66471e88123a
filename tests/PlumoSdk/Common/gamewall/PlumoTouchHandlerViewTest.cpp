/*
 * Sends synthetic touches through a window to a tap area that lies 100 points in from its parent's
 * corner, and checks which ones run the tap callback. Window, counting background and handler are
 * stacked in that order, so a touch the handler let through would show in the background's
 * counter. The parameterized suite covers how far a finger may move, and the plain test covers
 * cancellation, an empty selector and a null delegate.
 */
#include <gtest/gtest.h>

#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/gamewall/PlumoTouchHandlerView.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

struct TouchCase {
    const char* name;
    pf::Point begin, end;
    bool tap;
};

// Counts the touches that would pass on to the view behind the tap area.
struct Counting : pf::View {
    using pf::View::View;
    int passed = 0;
    void touchesBegan(const pf::TouchSet&, const pf::Event*) override { ++passed; }
    void touchesEnded(const pf::TouchSet&, const pf::Event*) override { ++passed; }
};

class PlumoTouchHandlerViewTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        window = pf::View::make<pf::Window>(pf::Rect{0, 0, 400, 400});
        background = pf::View::make<Counting>(pf::Rect{0, 0, 400, 400});
        window->addSubview(background);
        // The fixture is passed as the delegate too, which lets a later selector compare
        // v.delegate() with this.
        handler = pf::View::make<PlumoTouchHandlerView>(pf::Rect{100, 100, 200, 200}, this,
                                                        [this](PlumoTouchHandlerView&) { ++taps; });
        background->addSubview(handler);
        window->makeKeyAndVisible();
    }
    // Points in the tap area's own coordinates.
    void touch(pf::Point begin, pf::Point end, pf::TouchPhase last = pf::TouchPhase::Ended) {
        // The background starts at the window's corner, so adding the handler's origin is enough:
        // {50, 50} goes out as {150, 150}.
        window->sendTouch(1, pf::TouchPhase::Began, {begin.x + 100, begin.y + 100}, 0);
        window->sendTouch(1, pf::TouchPhase::Moved, {end.x + 100, end.y + 100}, 0.05);
        window->sendTouch(1, last, {end.x + 100, end.y + 100}, 0.1);
    }

    std::shared_ptr<pf::Window> window;
    std::shared_ptr<Counting> background;
    std::shared_ptr<PlumoTouchHandlerView> handler;
    int taps = 0;
};

class PlumoTouchHandlerViewMoves : public PlumoTouchHandlerViewTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(PlumoTouchHandlerViewMoves, ATapEndsWithinNinePointsCountedInWholePoints) {
    touch(GetParam().begin, GetParam().end);
    EXPECT_EQ(taps, GetParam().tap ? 1 : 0);
    EXPECT_EQ(background->passed, 0) << "touches stay with the tap area";
}

// Each axis is judged by itself: nine right and nine down is still a tap, though about 12.7 in a
// straight line. Coordinates lose their fractions before the subtraction: 0.9 to 10.0 becomes 0 to
// 10 and fails, although the finger moved 9.1, while 0.1 to 9.9 becomes 0 to 9 and passes.
INSTANTIATE_TEST_SUITE_P(Moves, PlumoTouchHandlerViewMoves,
                         ::testing::Values(TouchCase{"Still", {50, 50}, {50, 50}, true},
                                           TouchCase{"NineRightAndDown", {50, 50}, {59, 59}, true},
                                           TouchCase{"TenRight", {50, 50}, {60, 50}, false},
                                           TouchCase{"TenUp", {50, 50}, {50, 40}, false},
                                           TouchCase{"TruncatedToTen", {0.9, 5}, {10.0, 5}, false},
                                           TouchCase{"TruncatedToNine", {0.1, 5}, {9.9, 5}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoTouchHandlerViewTest, ACancelledTouchOrATargetThatDoesNotAnswerCallsNothing) {
    touch({50, 50}, {50, 50}, pf::TouchPhase::Cancelled);
    EXPECT_EQ(taps, 0);
    handler->setSelector({});
    touch({50, 50}, {50, 50});
    EXPECT_EQ(taps, 0);
    // A wrong delegate adds 100, so it cannot pass for the single expected tap.
    handler->setSelector([this](PlumoTouchHandlerView& v) { taps += v.delegate() == this ? 1 : 100; });
    touch({50, 50}, {50, 50});
    EXPECT_EQ(taps, 1);
    // The selector is still set here, so the null delegate alone must stop the call.
    handler->setDelegate(nullptr);
    touch({50, 50}, {50, 50});
    EXPECT_EQ(taps, 1);
}

} // namespace
