/*
 * Checks how a configuration built from a JSON pointer answers when keys are missing, zero, filled
 * in or unrecognised. Each JSON value is a local declared before the object that gets its address,
 * so it outlives that object. The last test calls the static strategy parser and the event group
 * name lookup directly.
 */
#include <gtest/gtest.h>

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

namespace {

TEST(PlumoAbstractConfiguration, DefaultsOfMissingAndPresentKeys) {
    PlumoAbstractConfiguration none(nullptr, 5, false);
    EXPECT_EQ(none.fetchTimestamp(), 5);
    EXPECT_FALSE(none.enabled());
    EXPECT_FALSE(none.activeEventGroups().has_value());
    EXPECT_EQ(none.refreshIntervalDays(), 0u);
    EXPECT_EQ(none.eventsBatchSize(), 50u);
    EXPECT_EQ(none.defaultHttpRetryIntervalSecs(), 86400u);

    // Explicit zeros must survive: a present eventsBatchSize of 0 reads as 0, not as the default
    // 50 used when the key is missing.
    const nlohmann::json zeros = {{"refreshIntervalOverrideDays", 0},
                                  {"eventsBatchSize", 0},
                                  {"defaultHttpRetryIntervalSecs", 0},
                                  {"enabled", true}};
    PlumoAbstractConfiguration z(&zeros, 0, false);
    EXPECT_EQ(z.eventsBatchSize(), 0u);
    EXPECT_EQ(z.defaultHttpRetryIntervalSecs(), 0u);
    // Enabled without a group list gives an empty set, while a null document gives no value. The
    // ASSERT stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(z.activeEventGroups().has_value());
    EXPECT_TRUE(z.activeEventGroups()->empty());
}

TEST(PlumoAbstractConfiguration, FieldsAndEventGroups) {
    const nlohmann::json j = {{"enabled", true},
                              {"lastResponseTs", 1234567890123LL},
                              {"refreshInterval", 600},
                              {"eventsEnabled", true},
                              {"eventsIntervalSeconds", 30},
                              {"reportingId", "rep"},
                              {"activeEventGroups", {"REWARD", "BANNER_NOTIFICATION", "NOPE"}},
                              {"passThrough", {{"IMPRESSION", "pt1"}}},
                              {"testMode", true},
                              {"eventsBaseUrl", "https://events.example"}};
    PlumoAbstractConfiguration c(&j, 0, false);
    // This value does not fit in 32 bits, so a narrower timestamp type would fail here.
    EXPECT_EQ(c.configurationTimestamp(), 1234567890123LL);
    // Three names go in and two ids come out, so an unknown name neither fails the parse nor adds
    // an extra id.
    EXPECT_EQ(*c.activeEventGroups(), (std::set<int>{0, 8}));
    EXPECT_EQ(c.eventsReportingId(), "rep");
    EXPECT_EQ(c.passThrough()->at("IMPRESSION"), "pt1");
    EXPECT_TRUE(c.testMode());
    EXPECT_EQ(c.eventsBaseUrl(), "https://events.example");

    // Without the enabled key, even a filled group list yields no value.
    const nlohmann::json disabled = {{"activeEventGroups", {"REWARD"}}};
    EXPECT_FALSE(PlumoAbstractConfiguration(&disabled, 0, false).activeEventGroups().has_value());
}

TEST(PlumoAbstractConfiguration, NameTables) {
    const nlohmann::json strategies = {"SERVER_ASYNC", "LOCAL_SYNC", "LOCAL_SYNC"};
    // The repeated name appears once in the result, and the vector comparison also fixes the
    // order.
    EXPECT_EQ(PlumoAbstractConfiguration::parseRewardStrategies(&strategies), (std::vector<int>{0, 2}));
    EXPECT_TRUE(PlumoAbstractConfiguration::parseRewardStrategies(nullptr).empty());
    EXPECT_EQ(PlumoEventGroupName(11), "NOTIFICATIONS");
    EXPECT_EQ(PlumoEventGroupName(12), "REWARD");
}

} // namespace
