/*
 * Checks the arithmetic of a single impression cap without a controller. A cap keeps a list of
 * show times; updateAvailableImpressions() drops those older than the window and counts what is
 * left against the maximum. The tests write the list directly and then call resetCap() or
 * updateAvailableImpressions(), since a change to the list or the limit has no effect on the count
 * until then. The last test checks the archived form.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Date.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsCap.h"
#include "support/TestEnv.h"

namespace {

using corvo::test::TestEnv;

class Y4AdRewardsCapTest : public TestEnv {
protected:
    // The tests compare lists built from separate calls for exact equality, so the clock has to
    // stand still between them.
    static double now() { return pf::Date::now().secondsSinceReference; }
};

TEST_F(Y4AdRewardsCapTest, WindowEdgeIsInclusive) {
    Y4AdRewardsCap cap(3, 24);
    const double window = 24 * 3600.0;
    // With a 24 h window the show half a second too old is dropped and the one exactly 24 h old
    // stays. Two remain of three, so one show is available.
    cap.setImpressionList({now() - window - 0.5, now() - window, now() - 10});
    cap.updateAvailableImpressions();
    EXPECT_EQ(cap.impressionList(), (std::vector<double>{now() - window, now() - 10}));
    EXPECT_EQ(cap.availableImpressions(), 1);

    // Four shows are now on record against a maximum of 3, which would give -1 without the lower
    // bound.
    cap.impressionList().push_back(now());
    cap.impressionList().push_back(now());
    cap.updateAvailableImpressions();
    EXPECT_EQ(cap.availableImpressions(), 0) << "never below zero";
}

TEST_F(Y4AdRewardsCapTest, BoostEndsOnlyOnceTheRecordFallsBelowTheLimit) {
    Y4AdRewardsCap cap(5, 24);
    // Four shows lie within the window and the limit falls from 5 to 2. As 4 is not below 2,
    // resetCap() keeps the maximum at 5 and leaves 5 - 4 = 1 show.
    cap.impressionList() = {now() - 20 * 3600.0, now() - 3, now() - 2, now() - 1};
    cap.setImpressionLimit(2); // the configuration lowered the limit
    cap.resetCap();
    cap.updateAvailableImpressions();
    EXPECT_EQ(cap.maxImpressions(), 5);
    EXPECT_EQ(cap.availableImpressions(), 1);

    // With one show on record, which is below 2, the lowered limit takes effect and leaves 2 - 1 =
    // 1.
    cap.impressionList() = {now() - 1};
    cap.resetCap();
    cap.updateAvailableImpressions();
    EXPECT_EQ(cap.maxImpressions(), 2);
    EXPECT_EQ(cap.availableImpressions(), 1);
}

TEST_F(Y4AdRewardsCapTest, ArchiveRoundTripsAndRejectsOtherValues) {
    Y4AdRewardsCap cap(2, 24);
    cap.setHardCap(3);
    cap.impressionList() = {100.5, 200.25};
    cap.updateAvailableImpressions();
    const auto back = Y4AdRewardsCap::decode(cap.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->maxImpressions(), 2);
    EXPECT_EQ(back->intervalHours(), 24);
    EXPECT_EQ(back->impressionLimit(), 2);
    EXPECT_EQ(back->hardCap(), 3);
    EXPECT_EQ(back->availableImpressions(), cap.availableImpressions());
    EXPECT_EQ(back->impressionList(), cap.impressionList());

    EXPECT_FALSE(Y4AdRewardsCap::decode(pf::Plist("cap")));
    // This cap is never updated, so both old times are archived as they are and there is a last
    // entry to damage.
    Y4AdRewardsCap recorded(2, 24);
    recorded.impressionList() = {100.5, 200.25};
    auto damaged = recorded.encode();
    // The same number as text. Dropping just this entry would make a show free again, so the whole
    // archive has to be refused.
    damaged.dict()["impressionListKey"].array().back() = pf::Plist("200.25");
    EXPECT_FALSE(Y4AdRewardsCap::decode(damaged)) << "a show on record that is no time is damage, not absence";
    EXPECT_FALSE(Y4AdRewardsCap::decode(pf::Plist(pf::PlistDict{})));
}

} // namespace
