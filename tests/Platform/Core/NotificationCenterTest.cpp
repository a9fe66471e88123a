/*
 * Checks the default notification center: delivery by name and sender, the two kinds of payload,
 * and the removal of observers, also while a post is under way. Observers and senders are told
 * apart by address, so local ints serve as identities and their values are not read.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/NotificationCenter.h"
#include "support/TestEnv.h"

using pf::NotificationCenter;

class NotificationCenterTest : public corvo::test::TestEnv {};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderInOrder) {
    auto& nc = NotificationCenter::defaultCenter();
    int sender1, sender2, observer;
    std::vector<std::string> got;
    nc.addObserver(&observer, "n", nullptr, [&](const pf::Notification&) { got.push_back("any"); });
    nc.addObserver(&observer, "n", &sender1, [&](const pf::Notification&) { got.push_back("s1"); });
    nc.post("n", &sender2);
    nc.post("n", &sender1);
    nc.post("other", &sender1);
    // A null sender takes posts from anyone: sender2 gives any, sender1 gives any and then s1 in
    // the order of registration, and the post named other reaches neither.
    EXPECT_EQ(got, (std::vector<std::string>{"any", "any", "s1"}));
}

TEST_F(NotificationCenterTest, PayloadsAndRemoval) {
    auto& nc = NotificationCenter::defaultCenter();
    int observer;
    std::string json;
    double date = 0;
    nc.addObserver(&observer, "Y4GridHasBeenLoaded", nullptr,
                   [&](const pf::Notification& n) { json = n.userInfo().value("isCached", "?"); });
    nc.addObserver(&observer, "playbackQueueStarted", nullptr, [&](const pf::Notification& n) {
        // any_cast throws unless the payload holds exactly a pf::Date, so the type posted below
        // must stay the same as the one asked for here.
        date = std::any_cast<pf::Date>(n.payload).secondsSinceReference;
    });
    nc.post("Y4GridHasBeenLoaded", nullptr, nlohmann::json{{"isCached", "YES"}});
    nc.postWithPayload("playbackQueueStarted", nullptr, pf::Date{42});
    EXPECT_EQ(json, "YES");
    EXPECT_EQ(date, 42);
    nc.removeObserver(&observer);
    // Emptied first, so that a delivery after the removal would show.
    json.clear();
    nc.post("Y4GridHasBeenLoaded", nullptr, nlohmann::json{{"isCached", "NO"}});
    EXPECT_EQ(json, "");
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringPostIsNotCalled) {
    auto& nc = NotificationCenter::defaultCenter();
    int a, b;
    int calledB = 0;
    // The order of registration matters: a runs first and removes b within the same post, so b
    // must be skipped although it was registered when the post began.
    nc.addObserver(&a, "n", nullptr, [&](const pf::Notification&) { nc.removeObserver(&b); });
    nc.addObserver(&b, "n", nullptr, [&](const pf::Notification&) { ++calledB; });
    nc.post("n");
    EXPECT_EQ(calledB, 0);
}
