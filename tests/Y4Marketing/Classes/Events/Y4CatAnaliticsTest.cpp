/*
 * Checks how the logging calls of Y4CatAnalitics turn their arguments into queued events: which
 * parameters end up in the event and when the group filter applies. Each test starts an offline
 * session, so the events stay in the shared queue and can be read back from its end.
 */
#include <gtest/gtest.h>

#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"

#include "EventQueueTestEnv.h"

class Y4CatAnaliticsTest : public corvo::test::EventQueueTestEnv {
protected:
    // Offline comes before the session start, so nothing can be uploaded. The session puts
    // "new-session" into the queue with number 0, so the first event a test logs gets number 1.
    void SetUp() override {
        EventQueueTestEnv::SetUp();
        setOnline(false);
        Y4EventManager::startSession();
    }
    // Needs a non-empty queue; the "new-session" event from SetUp guarantees that. A dropped event
    // would leave the previous one here.
    static std::shared_ptr<Y4EventItem> last() { return Y4EventManager::sharedManager()->eventsToSend().back(); }
};

TEST_F(Y4CatAnaliticsTest, OnlyGivenTextParameters) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand("share", "video-share", std::nullopt,
                                                                   std::string("x"), false);
    EXPECT_EQ(last()->eid(), "share");
    EXPECT_EQ(last()->gid(), std::optional<std::string>("video-share"));
    // p1 was passed as none, so its key is absent rather than null or empty.
    EXPECT_EQ(last()->params(), (nlohmann::json{{"p2", "x"}}));
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("screen-enter", "screen-info", false);
    EXPECT_EQ(last()->eid(), "screen-enter");
    EXPECT_TRUE(last()->params().empty());
}

// Text parameters may be none and are then left out, but p3 and p4 are plain integers, so 0 is a
// real value and is still written.
TEST_F(Y4CatAnaliticsTest, NumbersAlwaysThere) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndP3AndP4AndIsOnDemand("ad", "ads", std::string("a"),
                                                                             std::nullopt, 0, 0, false);
    EXPECT_EQ(last()->params(), (nlohmann::json{{"p1", "a"}, {"p3", 0}, {"p4", 0}}));
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndP3AndP4AndP5AndIsOnDemand(
        "ad", "ads", std::nullopt, std::nullopt, 7, -1, std::string("five"), false);
    EXPECT_EQ(last()->params(), (nlohmann::json{{"p3", 7}, {"p4", -1}, {"p5", "five"}}));
    // Compares the dumped text to fix the order of the fields as well. The number is 2 because
    // "new-session" took 0 and the first "ad" took 1; wifi is 0 because the session is offline.
    EXPECT_EQ(last()->getAllEventParameters().dump(),
              R"({"eid":"ad","gid":"ads","seqNum":2,"wifi":0,"rp":"false","rts":")" +
                  Y4EventItem::timeIntervalToString(last()->rts()) + R"(","rtzo":)" + std::to_string(last()->rtzo()) +
                  R"(,"p3":7,"p4":-1,"p5":"five"})");
}

// Only "screen-info" is active. The first dialog event asks for the filter and is dropped, the
// second has the same group but does not ask and is kept, and the screen event asks and passes
// because its group is listed.
TEST_F(Y4CatAnaliticsTest, OnDemandMeansTheGroupFilter) {
    Y4AppsGridAnalyticsAccess::setActiveEventGroups(std::vector<std::string>{"screen-info"});
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("dialog-enter", "dialog-child-mode", true);
    EXPECT_EQ(queuedEids().size(), 1u) << "not an active group";
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("dialog-enter", "dialog-child-mode", false);
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("screen-enter", "screen-info", true);
    EXPECT_EQ(queuedEids(), (std::vector<std::string>{"new-session", "dialog-enter", "screen-enter"}));
}

TEST_F(Y4CatAnaliticsTest, VideoOfferCounter) {
    // One increment after the reset gives 2, so the count restarts at 1 and not at 0.
    Y4CatAnalitics::resetY4VideoOfferEventsSeqNum();
    Y4CatAnalitics::incY4VideoOfferEventsSeqNum();
    EXPECT_EQ(Y4CatAnalitics::y4VideoOfferEventsSeqNum(), 2);
}

TEST_F(Y4CatAnaliticsTest, TheDataFieldBuilderIsTheClassItself) {
    // The builder must name Y4CatAnalitics itself; the second check rules out that it gives the
    // type of Y4Analitics.
    EXPECT_EQ(Y4CatAnalitics::buildJSONForDataField(), typeid(Y4CatAnalitics));
    EXPECT_NE(Y4CatAnalitics::buildJSONForDataField(), typeid(Y4Analitics));
}
