#pragma once
// The app's scheduled local notifications and its icon's badge number, as the tablet OS keeps them
// for an app. Linux shows neither: the schedule is kept in the sandbox (Library/LocalNotifications.plist)
// so that it outlives the process as the system's does, the badge in the process, so that the app and
// tests see what the system would hold. Nothing is delivered. Main thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pf {

class Plist;

struct LocalNotification {
    double fireDate = 0; // seconds since 2001-01-01 UTC
    std::string alertBody;
    std::string soundName;
    int badgeNumber = 0;
    std::string timeZone; // empty: the fire date is absolute
    std::map<std::string, std::string> userInfo;
};

class LocalNotifications {
public:
    static void scheduleLocalNotification(const LocalNotification& notification);
    static void cancelAllLocalNotifications();
    // Cancels every scheduled notification the predicate accepts.
    static void cancelLocalNotificationsWhere(const std::function<bool(const LocalNotification&)>& predicate);
    static const std::vector<LocalNotification>& scheduledLocalNotifications();
    // The property-list form the schedule is kept in (also for callers that keep lists of their own).
    static Plist toPlist(const LocalNotification& notification);
    static LocalNotification fromPlist(const Plist& plist);

    // The number on the app's icon (0: none).
    static int applicationIconBadgeNumber();
    static void setApplicationIconBadgeNumber(int number);
    // Every value the badge was set to, oldest first (tests and scripted runs).
    static const std::vector<int>& badgeNumberHistory();

    // Forgets the schedule (its file too) and the badge.
    static void resetForTests();
};

} // namespace pf
