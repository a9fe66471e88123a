#pragma once
// The app's scheduled local notifications and its icon's badge number, as the tablet OS keeps them
// for an app. The schedule is kept in the sandbox (Library/LocalNotifications.plist) so that it
// outlives the process as the system's does, the badge in the process. Nothing is delivered until a
// run starts delivery (a window's run does): then a notification that comes due goes to the app when
// it is in front, and to a notification service (the desktop's) otherwise; one that came due while the
// app was closed is taken at the next start, to launch the app from it. Main thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pf {

class NotificationService;
class Plist;

struct LocalNotification {
    double fireDate = 0; // seconds since 2001-01-01 UTC
    std::string alertBody;
    std::string soundName;
    int badgeNumber = 0;
    std::string timeZone; // empty: the fire date is absolute
    std::map<std::string, std::string> userInfo;
};

// The app's answer to a notification that comes due while it is in front; the application's delegate
// adopts it to hear them.
class LocalNotificationDelegate {
public:
    virtual ~LocalNotificationDelegate() = default;
    // Optional: a delegate that ignores reminders due while it runs leaves it as is.
    virtual void didReceiveLocalNotification(const nlohmann::json& /*notification*/) {}
};

class LocalNotifications {
public:
    // The schedule's file holds a few reminders of a line each: a larger one is not read.
    static constexpr std::size_t kMaxScheduleFileBytes = 256 * 1024;

    static void scheduleLocalNotification(const LocalNotification& notification);
    static void cancelAllLocalNotifications();
    // Cancels every scheduled notification the predicate accepts.
    static void cancelLocalNotificationsWhere(const std::function<bool(const LocalNotification&)>& predicate);
    static const std::vector<LocalNotification>& scheduledLocalNotifications();
    // The property-list form the schedule is kept in (also for callers that keep lists of their own).
    static Plist toPlist(const LocalNotification& notification);
    static LocalNotification fromPlist(const Plist& plist);
    // The form the app receives (its delegate, the launch options): the property list's keys.
    static nlohmann::json toJson(const LocalNotification& notification);

    // From now on each notification is taken off the schedule when it comes due and goes to the
    // application delegate while the app is active, else to service (none: not shown). A service
    // grants alert and sound, as a user who allows the app's notifications does.
    static void startDelivery(std::shared_ptr<NotificationService> service);
    static void stopDelivery();
    // Takes every notification already due off the schedule; the latest of them (the one a user
    // would open the app from), or none.
    static std::optional<LocalNotification> takeDueNotifications();

    // The number on the app's icon (0: none).
    static int applicationIconBadgeNumber();
    static void setApplicationIconBadgeNumber(int number);
    // Every value the badge was set to, oldest first (tests and scripted runs).
    static const std::vector<int>& badgeNumberHistory();

    // Forgets the schedule (its file too), the badge and the delivery.
    static void resetForTests();
};

} // namespace pf
