/*
 * Checks the plan of local notifications that calls an absent user back, and the reward paid when
 * the user returns. The tests run once in a time zone with daylight-saving time and once in one
 * without, because the plan is made in local wall-clock time. Leaving the app schedules the plan,
 * the test clock is moved to stand for the absence, and rewardUser() pays for what has fired by
 * then. The peak hour, the minute offset and the last session are stored between calls, and the
 * configuration comes from the shared publisher.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Services/PushNotifications.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/notifications/PlumoReengagement.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/CaseName.h"

namespace {

using R = PlumoReengagement;

// The test parameter is the name of a time zone, which SetUp() puts in force for the whole
// process.
class PlumoReengagementTest : public plumo::test::PlumoTestEnv, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // Copied into a string because setenv() below may invalidate the pointer. An empty
        // optional means that TZ was not set, so TearDown() removes it again.
        if (const char* tz = std::getenv("TZ"))
            m_savedTz = tz;
        setenv("TZ", GetParam(), 1);
        // Makes the C library read the new TZ value; TearDown() does the same after restoring it.
        tzset();
        auto facts = pf::Device::current();
        facts.systemVersion = "9.0"; // a system with user notification settings
        pf::Device::setFacts(facts);
        pf::LocalNotifications::resetForTests();
        pf::PushNotifications::resetForTests();
        pf::PushNotifications::setUserAllowedTypes(pf::PushNotifications::kAlert | pf::PushNotifications::kSound);
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        // Comes last, as configure() writes to the shared publisher that was reset just before.
        configure({{"randomNotificationsEnabled", true}});
    }
    void TearDown() override {
        PlumoDefaultPublisher::resetSharedInstanceForTests();
        pf::LocalNotifications::resetForTests();
        pf::PushNotifications::resetForTests();
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        PlumoTestEnv::TearDown();
    }
    static void configure(const nlohmann::json& reengagement) {
        const nlohmann::json json = {{"enabled", true}, {"exchangeRate", 1.5}, {"reengagementConfig", reengagement}};
        std::optional<pf::Error> error;
        auto& publisher = PlumoDefaultPublisher::sharedInstance();
        publisher.setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error));
        publisher.changeEnabled(true);
    }
    // A local time of the pinned zone.
    static pf::Date local(int year, int month, int day, int hour, int minute) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        // A negative value lets mktime() work out whether daylight-saving time applies on that
        // date, so the hour given is the one a local clock shows.
        tm.tm_isdst = -1;
        return pf::Date::fromUnix(static_cast<double>(std::mktime(&tm)));
    }
    // The inverse of local(): turns seconds since the platform's reference date into local
    // wall-clock text. Seconds are dropped, so two times in the same minute compare equal.
    static std::string text(double fireDate) {
        const auto t = static_cast<std::time_t>(pf::Date{fireDate}.timeIntervalSince1970());
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%m-%d %H:%M", &tm);
        return buf;
    }
    void setNow(pf::Date d) { clock().set(d.secondsSinceReference); }
    static std::size_t scheduled() { return pf::LocalNotifications::scheduledLocalNotifications().size(); }

private:
    std::optional<std::string> m_savedTz;
};

// Berlin leaves daylight-saving time on 25 October 2026, inside the planned month; Tokyo has none.
INSTANTIATE_TEST_SUITE_P(PlumoReengagement, PlumoReengagementTest, ::testing::Values("Europe/Berlin", "Asia/Tokyo"),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // gtest accepts only letters, digits and underscores in a parameter's
                             // name, so the slash in "Europe/Berlin" cannot go in as it is.
                             return corvo::test::caseName(p);
                         });

TEST_P(PlumoReengagementTest, PlansTheNextDayThenDailyAtThePeakHour) {
    // The stored offset is in minutes. It moves the leaving time of 14:10 to 14:17 and the peak
    // hour of 19 to 19:07.
    pf::UserDefaults::standard().setInteger(R::kOffsetSessionKey, 7);
    const auto plan = R::scheduleC5NotificationsFromDate(false, local(2026, 10, 10, 14, 10));
    // The first entry repeats the leaving time on the next day, and the other 30 are daily ones at
    // the peak hour, starting that same day.
    ASSERT_EQ(plan.size(), 31u);
    EXPECT_EQ(text(plan[0].fireDate), "10-11 14:17");
    EXPECT_EQ(plan[0].userInfo.at("reward"), "33.34");
    EXPECT_EQ(text(plan[1].fireDate), "10-11 19:07");
    EXPECT_EQ(plan[1].userInfo.at("reward"), "33.34");
    for (int k = 2; k <= 30; ++k) {
        // Days past the end of the month are normalised by mktime(): for k = 30 the 40th of
        // October becomes the 9th of November.
        EXPECT_EQ(text(plan[k].fireDate), text(local(2026, 10, 10 + k, 19, 7).secondsSinceReference)) << k;
        // The clock time must hold across Berlin's change on the 25th. Adding 24 hours per day
        // would give 18:07 from then on.
        EXPECT_EQ(text(plan[k].fireDate).substr(6), "19:07") << k;
        EXPECT_DOUBLE_EQ(R::rewardOf(plan[k]), R::rewardForDays(k - 1)) << k;
    }
    EXPECT_DOUBLE_EQ(R::rewardOf(plan[2]), 50.01);
    // The reward grows by 16.67 a day from 33.34 and stops after nine steps, at 183.37, although
    // this entry is 29 days on.
    EXPECT_DOUBLE_EQ(R::rewardOf(plan[30]), 33.34 + 9 * 16.67);
    EXPECT_EQ(plan[0].soundName, "localpush_01.wav");
    EXPECT_EQ(plan[0].userInfo.at("id"), "0");
    EXPECT_EQ(scheduled(), 0u) << "planning alone schedules nothing";

    // A limit of 0 days removes the daily entries and leaves the one at the leaving time.
    configure({{"randomNotificationsEnabled", true}, {"notificationsLimitDays", 0}});
    EXPECT_EQ(R::scheduleC5NotificationsFromDate(false, local(2026, 10, 10, 14, 10)).size(), 1u);
}

TEST_P(PlumoReengagementTest, NightTimesMoveToTheEvening) {
    struct Case {
        int hour, minute;
        const char* expected;
    };
    // From 23:00 until 8:59 the hour becomes 19 and the minute is kept. Times in the hours 0 and 1
    // go back to the evening before, so 0:30 on the 10th becomes 19:30 on the 9th, while 2:15
    // moves forward on its own day. 9:00 and 22:59 are the outer times that stay.
    const Case cases[] = {{23, 40, "03-10 19:40"}, {0, 30, "03-09 19:30"}, {1, 5, "03-09 19:05"},
                          {2, 15, "03-10 19:15"},  {8, 59, "03-10 19:59"}, {9, 0, "03-10 09:00"},
                          {22, 59, "03-10 22:59"}};
    for (const auto& c : cases) {
        const auto moved =
            R::findNextSuitableNotificationTimeForDateShouldAdjust(local(2026, 3, 10, c.hour, c.minute), false);
        EXPECT_EQ(text(moved.secondsSinceReference), c.expected) << c.hour << ":" << c.minute;
    }
}

TEST_P(PlumoReengagementTest, PeakHourIsTheBusiestDaytimeHour) {
    // With no sessions recorded, the answer is the default hour of 19.
    EXPECT_EQ(R::getPeekHour(), 19);
    // Hours map to session counts. On a tie of three each, the earlier hour wins.
    R::saveSessionConfig({{10, 3}, {20, 3}});
    EXPECT_EQ(R::getPeekHour(), 10);
    R::saveSessionConfig({{10, 3}, {20, 3}, {1, 5}});
    // Hour 1 leads with five sessions but lies in the night; the answer then falls back to 19 and
    // not to the next busiest hour, 10.
    EXPECT_EQ(R::getPeekHour(), 19) << "hour 1 is in the night";

    setNow(local(2026, 5, 1, 13, 30));
    R::appSessionStarted();
    R::appSessionStarted();
    EXPECT_EQ(R::getSessionConfig().at(13), 2);
}

TEST_P(PlumoReengagementTest, ReturningUserIsPaidTheLatestFiredDay) {
    setNow(local(2026, 10, 10, 14, 10));
    R::scheduleC5Notifications();
    R::appSessionStopped();
    const auto planned = pf::LocalNotifications::scheduledLocalNotifications();
    ASSERT_EQ(planned.size(), 31u);
    // The offset is read back and not assumed, so the expected time below follows whatever minute
    // was stored for this plan.
    const int m = R::getLastNotificationOffset(false);
    EXPECT_EQ(pf::Date{planned[0].fireDate}, local(2026, 10, 11, 14, 10 + m).addingTimeInterval(0));

    // Back before the first one fired: nothing yet, and the plan stays.
    setNow(local(2026, 10, 11, 13, 0));
    EXPECT_EQ(R::rewardUser(), -1);
    EXPECT_EQ(scheduled(), 31u);

    // Leave again; come back after days 0 to 4 fired.
    R::clearC5Notifications();
    setNow(local(2026, 10, 10, 14, 10));
    PlumoDefaultPublisher::sharedInstance().scheduleReengagementNotifications(); // the host's request
    EXPECT_EQ(scheduled(), 31u);
    R::appSessionStopped();
    // A notification from elsewhere in the app, to show that collecting the reward clears the plan
    // and leaves others alone.
    pf::LocalNotifications::scheduleLocalNotification({0, "someone else's", "", 0, "", {}});
    setNow(local(2026, 10, 15, 20, 0));
    // By 20:00 on the 15th the entry for day 4 has fired: 33.34 + 4 * 16.67 = 100.02 points, times
    // 1.5 is 150.03. The latest reward is paid, not the sum of those that fired.
    EXPECT_EQ(R::rewardUser(), 150) << "100.02 points at 1.5, truncated";
    ASSERT_EQ(scheduled(), 1u);
    EXPECT_EQ(pf::LocalNotifications::scheduledLocalNotifications()[0].alertBody, "someone else's");
    EXPECT_EQ(R::rewardUser(), -1) << "nothing fired since the last collection";
}

TEST_P(PlumoReengagementTest, SwitchedOffAnswersMinusTwo) {
    pf::PushNotifications::setUserAllowedTypes(pf::PushNotifications::kSound);
    EXPECT_FALSE(R::getNotificationsEnabled()) << "sounds alone";
    EXPECT_EQ(R::rewardUser(), -2);
    // A badge alone is enough to count as enabled, whereas a sound alone was not.
    pf::PushNotifications::setUserAllowedTypes(pf::PushNotifications::kBadge);
    EXPECT_TRUE(R::getNotificationsEnabled());
    EXPECT_EQ(R::rewardUser(), -1) << "the previous call saved the last session, nothing fired since";
    configure({{"randomNotificationsEnabled", false}});
    EXPECT_EQ(R::rewardUser(), -2);
}

TEST_P(PlumoReengagementTest, ExpiredNotificationsOfThePlanAreCleared) {
    setNow(local(2026, 10, 10, 14, 10));
    R::scheduleC5Notifications();
    setNow(local(2026, 10, 12, 20, 0));
    R::clearExpiredNotifications();
    // The clock stands between the third planned time and the fourth, which is on the 13th, so 31
    // - 3 = 28 remain.
    EXPECT_EQ(scheduled(), 28u) << "14:17 and 19:07 of the 11th and 19:07 of the 12th went";
}

TEST_P(PlumoReengagementTest, MessagesFillOnlyTheirOneNumber) {
    EXPECT_EQ(R::c5notificationWithFireDateAndDay(pf::Date::now(), 4).alertBody, "Come back!") << "no bundle";
    // The video unit bundle's own table gives the messages; the app's tables do not count.
    writeBundleStrings("", "en", R"("QLVRENCoinsWaiting" = "App %d"; "QLVRENCoinsCollect" = "App %d";)");
    writeBundleStrings("PlumoVideoUnitResources.bundle", "en",
                       R"("QLVRENCoinsWaiting" = "A %d"; "QLVRENCoinsCollect" = "B %d";
                          "QLVRENCoinsCollectNow" = "C %d"; "QLVRENCoinsComeBack" = "";)");
    // The text can differ from call to call, so several calls are made and any of the four is
    // accepted. The number is day 4's 100.02 points at 1.5, cut to 150.
    for (int i = 0; i < 12; ++i) {
        const auto body = R::c5notificationWithFireDateAndDay(pf::Date::now(), 4).alertBody;
        EXPECT_TRUE(body == "A 150" || body == "B 150" || body == "C 150" || body == "Come back! Get 150 coins!")
            << body << " (an empty entry gives the English text)";
    }
    configure({{"randomNotificationsEnabled", true},
               {"reengageNotificationAssets",
                {{"rewardTextsWithAmount", {{"notification1", {{"en", "%s%n %d coins, 100%% yours"}}}}}}}});
    // Just the %d is filled and %% becomes a single percent sign. The %s and %n stay as plain
    // text, since a configured string must not make the formatter read arguments that were not
    // passed.
    EXPECT_EQ(R::c5notificationWithFireDateAndDay(pf::Date::now(), 4).alertBody, "%s%n 150 coins, 100% yours");
}

} // namespace
