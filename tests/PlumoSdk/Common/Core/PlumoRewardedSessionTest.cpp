/*
 * Follows a rewarded session through start, pause and end, on a clock the test moves by hand. Play
 * time grows by the length of a running period when pause() closes it, and a successful end turns
 * the session into points and sets the time back to zero. The start and pause calls return whether
 * they took effect, while endWithPoints() returns an error or nothing.
 */
#include <gtest/gtest.h>

#include "PlumoSdk/Common/Core/PlumoRewardedSession.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoRewardedSessionTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoRewardedSessionTest, PlayTimeOfRunningPeriods) {
    PlumoRewardedSession s;
    EXPECT_TRUE(s.startOrResume());
    EXPECT_FALSE(s.startForFirstRun()) << "already running";
    clock().advance(90);
    EXPECT_TRUE(s.pause());
    EXPECT_DOUBLE_EQ(s.sessionTime(), 90);
    EXPECT_FALSE(s.pause()) << "not running";
    clock().advance(1000); // paused time does not count
    EXPECT_TRUE(s.startOrResume());
    clock().advance(30);
    EXPECT_TRUE(s.pause());
    EXPECT_DOUBLE_EQ(s.sessionTime(), 120);
}

TEST_F(PlumoRewardedSessionTest, ClockSetBackAddsNothingButStillPauses) {
    PlumoRewardedSession s;
    s.startForFirstRun();
    EXPECT_TRUE(s.inFirstRun());
    clock().advance(-3600);
    // The period would count as -3600 seconds. It is dropped and reported as false, but the
    // session still leaves the running state.
    EXPECT_FALSE(s.pause());
    EXPECT_EQ(s.state(), PlumoRewardedSession::Paused);
    EXPECT_DOUBLE_EQ(s.sessionTime(), 0);
}

TEST_F(PlumoRewardedSessionTest, EndAddsPointsOrRefuses) {
    PlumoRewardedSession s;
    auto error = s.endWithPoints(5);
    ASSERT_TRUE(error);
    EXPECT_TRUE(plumo::isErrorOfKind(*error, "RewardedSessionError"));
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(s.totalPoints(), 0u);

    s.startForFirstRun();
    clock().advance(10);
    s.pause();
    // False means no error here: the points were added.
    EXPECT_FALSE(s.endWithPoints(7));
    EXPECT_EQ(s.totalPoints(), 7u);
    EXPECT_DOUBLE_EQ(s.sessionTime(), 0);
    EXPECT_FALSE(s.inFirstRun());
    EXPECT_FALSE(s.inProgress());

    // Play time alone is not enough to end a session: this one has 12.5 seconds but has already
    // ended, and is refused with another code than the session without any.
    PlumoRewardedSession stored(3, 12.5, true); // ended with play time, as a store rebuilds it
    error = stored.endWithPoints(1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 2);

    const auto copy = PlumoRewardedSession::initWithSession(stored);
    EXPECT_FALSE(copy.firstRun());
    EXPECT_EQ(copy.state(), PlumoRewardedSession::Ended);
    EXPECT_EQ(copy.totalPoints(), 3u);
    EXPECT_DOUBLE_EQ(copy.sessionTime(), 12.5);
}

} // namespace
