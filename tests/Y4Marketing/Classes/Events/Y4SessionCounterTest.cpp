/*
 * Checks how the session counter opens a session once per process and again on a return to the
 * foreground. The fixture goes offline and counts new-session notices, so a test can compare the
 * stored count, the notices and the queued events after the same call. The observer is registered
 * under the fixture's address with a callback that writes to the fixture, so TearDown removes it
 * before the environment is taken down.
 */
#include <gtest/gtest.h>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

#include "EventQueueTestEnv.h"

class Y4SessionCounterTest : public corvo::test::EventQueueTestEnv {
protected:
    void SetUp() override {
        EventQueueTestEnv::SetUp();
        setOnline(false);
        pf::NotificationCenter::defaultCenter().addObserver(this, Y4SessionCounter::kNewSessionNotification, nullptr,
                                                            [this](const pf::Notification&) { ++m_notices; });
    }
    void TearDown() override {
        pf::NotificationCenter::defaultCenter().removeObserver(this);
        EventQueueTestEnv::TearDown();
    }
    int m_notices = 0;
};

TEST_F(Y4SessionCounterTest, FirstCountOfAProcessOpensTheSession) {
    EXPECT_EQ(Y4SessionCounter::getCount(), 0);
    // Set to true first, so that the false read further down can only come from the session
    // opening and not from a default.
    Y4MediaGalleryHelper::setVideoGalleryButtonImpressionReported(true);
    Y4SessionCounter::increaseCount();
    EXPECT_EQ(Y4SessionCounter::getCount(), 1);
    EXPECT_EQ(Y4SessionCounter::getCountAsObject(), 1);
    EXPECT_EQ(m_notices, 1);
    EXPECT_EQ(queuedEids(), std::vector<std::string>{"new-session"}) << "the event queue started";
    EXPECT_FALSE(Y4MediaGalleryHelper::videoGalleryButtonImpressionReported());

    Y4SessionCounter::increaseCount();
    EXPECT_EQ(Y4SessionCounter::getCount(), 1) << "one session per process";
    EXPECT_EQ(m_notices, 1);
    EXPECT_EQ(queuedEids().size(), 1u);

    pf::UserDefaults::standard().reload();
    EXPECT_EQ(Y4SessionCounter::getCount(), 1) << "written through to the store";
}

TEST_F(Y4SessionCounterTest, ReturnToTheForegroundCountsAgain) {
    Y4SessionCounter::increaseCount();
    Y4SessionCounter::increaseCountDidEnterForeground();
    EXPECT_EQ(Y4SessionCounter::getCount(), 2);
    EXPECT_EQ(m_notices, 2);
    EXPECT_EQ(queuedEids(), (std::vector<std::string>{"new-session", "new-session"}));
}

TEST_F(Y4SessionCounterTest, SessionDuration) {
    Y4SessionCounter::increaseCount();
    // 3.25 seconds must read as "3250", whole milliseconds with no unit or fraction.
    runFor(3.25);
    EXPECT_EQ(Y4SessionCounter::getSessionDurationStringInMs(), "3250");
    Y4SessionCounter::increaseCount();
    EXPECT_EQ(Y4SessionCounter::getSessionDurationStringInMs(), "3250") << "a later call does not restart it";
}
