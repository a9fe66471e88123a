/*
 * Fingers are sent through the application object, as the platform would do it, and the tests
 * check which taps and moves the controller passes to TestScreen. A touch down creates a record
 * and a check 0.2 s later; by then the touch has been lifted, has moved, or is reported as a held
 * tap. Time stands still between runFor calls, so the waits alone decide whether an event comes
 * before or after that check.
 */
#include <gtest/gtest.h>

#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/MurrelViewControllerTestSupport.h"

namespace murreltest {
namespace {

// Fingers on the scene, far from the buttons at the top.
class MurrelViewControllerTouchesTest : public MurrelFixture {
protected:
    void SetUp() override {
        MurrelFixture::SetUp();
        // The 30 s interval keeps the idle animation out of these short tests, and t0 is taken
        // after the start so that at() counts from the first possible touch.
        start(30, 1);
        t0 = pf::RunLoop::main().now();
    }
    // The finger number ties the phases together, so move and up need the number given to down.
    void down(int finger, pf::Point p) { pf::Application::shared().sendTouch(finger, pf::TouchPhase::Began, p); }
    void move(int finger, pf::Point p) { pf::Application::shared().sendTouch(finger, pf::TouchPhase::Moved, p); }
    void up(int finger, pf::Point p) { pf::Application::shared().sendTouch(finger, pf::TouchPhase::Ended, p); }
    // The checked access throws if the tap is missing, so the test fails instead of reading past
    // the end.
    double at(std::size_t i) const { return screen->taps.at(i).time - t0; }

    double t0 = 0;
};

TEST_F(MurrelViewControllerTouchesTest, QuickTapIsReportedAtTouchUpWhereTheFingerLifted) {
    down(1, {400, 500});
    runFor(0.15);
    // The lift comes before the 0.2 s check, and the slip has a squared distance of 4 + 1 = 5,
    // well under the limit of 25.
    up(1, {402, 501}); // a small slip is no move
    ASSERT_EQ(screen->taps.size(), 1u);
    EXPECT_NEAR(at(0), 0.15, 1e-6);
    EXPECT_EQ(screen->taps[0].point, (pf::Point{402, 501}));
    EXPECT_FALSE(screen->taps[0].autoTouchUp);
    EXPECT_TRUE(screen->taps[0].touchUp);
    // This passes the moment of the check, which must find no record left and report no second
    // tap.
    runFor(0.2);
    EXPECT_EQ(screen->taps.size(), 1u);
    EXPECT_TRUE(screen->touchesArray().empty());
}

TEST_F(MurrelViewControllerTouchesTest, HeldTouchBecomesATapAfterTwoTenthsAndItsTouchUpIsIgnored) {
    down(1, {300, 600});
    // One second leaves room for five checks, so the single tap shows that the check does not
    // repeat.
    runFor(1.0);
    ASSERT_EQ(screen->taps.size(), 1u);
    EXPECT_NEAR(at(0), 0.2, 1e-6);
    EXPECT_EQ(screen->taps[0].point, (pf::Point{300, 600}));
    EXPECT_TRUE(screen->taps[0].autoTouchUp);
    EXPECT_FALSE(screen->taps[0].touchUp);
    up(1, {300, 600});
    EXPECT_EQ(screen->taps.size(), 1u);
}

TEST_F(MurrelViewControllerTouchesTest, KeptRecordsAreTappedAgainAtTouchUp) {
    // With this flag the check leaves the record in the list, so the touch-up finds it again with
    // autoTouchUp still set.
    screen->setCheckIfHitTouchDoesNotRemovesTouches(true);
    down(1, {300, 600});
    runFor(0.5);
    up(1, {300, 600});
    ASSERT_EQ(screen->taps.size(), 2u);
    EXPECT_TRUE(screen->taps[0].autoTouchUp);
    EXPECT_FALSE(screen->taps[0].touchUp);
    EXPECT_TRUE(screen->taps[1].autoTouchUp);
    EXPECT_TRUE(screen->taps[1].touchUp);
    EXPECT_TRUE(screen->touchesArray().empty());
}

// A move counts once the touch is 0.1 s old and its truncated squared distance exceeds 25.
struct MoveCase {
    const char* name;
    double waitBeforeMove;
    // The move is purely horizontal, so the squared distance is dx * dx: 5.0 gives 25, which is
    // not over the limit, and 5.1 gives 26.01, cut to 26, which is.
    double dx;
    bool counts;
};

class MurrelViewControllerMoveTest : public MurrelViewControllerTouchesTest,
                                     public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MurrelViewControllerMoveTest, MoveRule) {
    const MoveCase c = GetParam();
    down(1, {400, 500});
    runFor(c.waitBeforeMove);
    move(1, {400 + c.dx, 500});
    EXPECT_EQ(screen->moves.size(), c.counts ? 1u : 0u);
    // Whatever the first wait was, this goes past the 0.2 s check.
    runFor(0.3);
    if (c.counts) {
        EXPECT_TRUE(screen->taps.empty()); // a moved touch is no tap
        up(1, {400 + c.dx, 500});
        ASSERT_EQ(screen->moveEnds.size(), 1u);
        EXPECT_EQ(screen->moveEnds[0], (pf::Point{400 + c.dx, 500}));
        EXPECT_TRUE(screen->taps.empty());
    } else {
        EXPECT_EQ(screen->taps.size(), 1u); // still unmoved at the check
        // A move that does not count leaves the record where it began: in the case that is too
        // early the finger is at 420, yet the tap is at 400.
        EXPECT_EQ(screen->taps[0].point, (pf::Point{400, 500}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MurrelViewControllerMoveTest,
                         ::testing::Values(MoveCase{"FarButTooEarly", 0.05, 20, false},
                                           MoveCase{"ExactlyFivePoints", 0.12, 5.0, false},
                                           MoveCase{"JustOverFivePoints", 0.12, 5.1, true},
                                           MoveCase{"FarAndOldEnough", 0.15, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MurrelViewControllerTouchesTest, OneCheckTapsEveryUnmovedTouchNewestFirst) {
    down(1, {200, 500});
    runFor(0.15);
    down(2, {500, 500});
    // At 0.21 s the first finger's check has run while the second finger has been down for only
    // 0.06 s. The second check is due at 0.35 s.
    runFor(0.06); // the first finger's check: both fingers, whatever their age
    ASSERT_EQ(screen->taps.size(), 2u);
    EXPECT_EQ(screen->taps[0].point, (pf::Point{500, 500}));
    EXPECT_EQ(screen->taps[1].point, (pf::Point{200, 500}));
    runFor(0.3); // the second finger's check finds nothing
    EXPECT_EQ(screen->taps.size(), 2u);
}

TEST_F(MurrelViewControllerTouchesTest, TouchesEndedAfterAPauseProduceNothing) {
    down(1, {400, 500});
    // The pause empties the records at once, so neither the touch-up nor the pending check has
    // anything to report.
    screen->pauseAnimations();
    EXPECT_TRUE(screen->touchesArray().empty());
    up(1, {400, 500});
    runFor(0.3);
    EXPECT_TRUE(screen->taps.empty());
}

TEST_F(MurrelViewControllerTouchesTest, CancelledTouchIsDroppedSilently) {
    down(1, {400, 500});
    pf::Application::shared().cancelAllTouches();
    runFor(0.3);
    EXPECT_TRUE(screen->taps.empty());
    EXPECT_TRUE(screen->touchesArray().empty());
}

TEST_F(MurrelViewControllerTouchesTest, MoreThanFiftyRecordsAreEmptiedAtTheNextTouchDown) {
    screen->setCheckIfHitTouchDoesNotRemovesTouches(true);
    for (int i = 0; i < 51; ++i)
        down(100 + i, {10.0 + i, 700});
    // The limit is looked at only on a touch down and before the new record is added: the 51st
    // finger still finds 50 and stays, the next one finds 51 and clears them.
    EXPECT_EQ(screen->touchesArray().size(), 51u);
    down(200, {400, 500});
    ASSERT_EQ(screen->touchesArray().size(), 1u);
    EXPECT_EQ(screen->touchesArray()[0]->startPoint(), (pf::Point{400, 500}));
}

TEST_F(MurrelViewControllerTouchesTest, PointDistanceIsSquared) {
    // No root is taken, 9 + 16 = 25, so limits compared with this value must be squared too: 25
    // stands for five points.
    EXPECT_FLOAT_EQ(MurrelViewController::pointDistanceSquaredToTouch({0, 0}, {3, 4}), 25.0f);
}

} // namespace
} // namespace murreltest
