#pragma once
// The publisher's re-engagement local notifications: from the moment the host schedules them, one
// notification about a day later and then one a day at the hour the user most often opens the app,
// for up to a month, night times moved to the evening, with a reward that grows with the days away.
// When the app runs again the same plan is worked out from the moment it was left; the latest
// notification that has fired tells what the user earned, and the rest are cancelled. Class operations
// only; the state lives in the user-defaults store and the platform's schedule of local notifications.
// Main thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Date.h"
#include "Platform/Services/LocalNotifications.h"

class PlumoPublisherReengageConfig;

class PlumoReengagement {
public:
    static constexpr const char* kSessionsKey = "plumoSessions";
    static constexpr const char* kLastSessionKey = "plumoLastSession";
    static constexpr const char* kOffsetKey = "plumoNotificationOfsset";
    static constexpr const char* kOffsetSessionKey = "plumoNotificationOfssetSession";
    static constexpr const char* kScheduledKey = "plumoScheduledReNotifications";

    // The plan in time order; with schedule it is also handed to the platform and saved.
    static std::vector<pf::LocalNotification> scheduleC5NotificationsFromDate(bool schedule, pf::Date from);
    static void scheduleC5Notifications();
    static void clearC5Notifications();
    static void clearExpiredNotifications();
    static void listC5Notifications(bool verbose);
    // The earned currency amount, -1 when nothing is due, -2 when switched off.
    static double rewardUser();
    static void appSessionStarted();
    static void appSessionStopped();
    static bool getNotificationsEnabled();
    static void registerC5Notifications();

    static int getPeekHour();
    static std::string randomRewardMessage();
    static double rewardForDays(int days);
    static int daysBetweenDateAndDate(pf::Date a, pf::Date b);
    static double rewardForDaysBetweenDateAndDate(pf::Date a, pf::Date b);
    static pf::LocalNotification c5notificationWithFireDateAndDay(pf::Date fireDate, int day);
    static pf::Date findNextSuitableNotificationTimeForDateShouldAdjust(pf::Date date, bool adjust);
    static pf::Date resolveNightTimeDate(pf::Date date);
    static bool isSameDayWithDate1Date2(pf::Date a, pf::Date b);
    static bool isSameHourWithDate1Date2(pf::Date a, pf::Date b);
    static std::string getLocalReminderSoundName() { return "localpush_01.wav"; }

    static void saveScheduledNotifications(const std::vector<pf::LocalNotification>& notifications);
    static std::vector<pf::LocalNotification> savedScheduledNotifications();
    // Hour of day (0-23) -> app-session starts at that hour.
    static std::map<int, long long> getSessionConfig();
    static void saveSessionConfig(const std::map<int, long long>& sessions);
    static std::optional<pf::Date> getLastSession();
    static void saveLastSession();
    static int getLastNotificationOffset(bool session);
    static void saveLastNotificationOffsetSession(int offset, bool session);

    // What the notifications carry in their user info.
    static bool isReengagementNotification(const pf::LocalNotification& n);
    static double rewardOf(const pf::LocalNotification& n);

private:
    // The publisher's section while it is enabled, else the defaults.
    static std::shared_ptr<PlumoPublisherReengageConfig> config();
};
