/*
 * Keeps a list of notifications mirrored in a property list file and hands out those whose fire
 * date has come. Changes start from schedule(), which loads the list when needed, and are followed
 * by a save and by arming a run-loop call for the earliest fire date. When that call runs, the due
 * entries are taken off and saved, then passed to the app's delegate or the notification service,
 * and the next call is armed.
 */
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Core/JsonInteger.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Services/NotificationService.h"
#include "Platform/Services/PushNotifications.h"
#include "Platform/UI/Application.h"

namespace pf {

namespace {

// The list belongs to the file named in loadedFrom, so code that needs it current goes through
// schedule() rather than reading the member. An empty loadedFrom means that nothing has been
// loaded yet.
struct NotificationsState {
    std::vector<LocalNotification> scheduled;
    int badge = 0;
    std::vector<int> badgeHistory;
    std::string loadedFrom; // the schedule file the list was read from
    bool delivering = false;
    std::shared_ptr<NotificationService> service;
    Subscription nextDue; // the run-loop call for the earliest fire date
};

NotificationsState& notificationsState() {
    // Main thread only; never destroyed, so its run-loop call is not cancelled after the loop is gone.
    static auto* s = new NotificationsState;
    return *s;
}

std::string scheduleFile() {
    return joinPath(Sandbox::libraryPath(), "LocalNotifications.plist");
}

// The schedule outlives the process, as the system's does: it is read from the sandbox on first use
// (again when the sandbox changes) and written after every change.
std::vector<LocalNotification>& schedule() {
    auto& s = notificationsState();
    const auto file = scheduleFile();
    if (s.loadedFrom != file) {
        // Set before reading, so a missing or unreadable file leaves an empty list and is not
        // tried again on each call.
        s.loadedFrom = file;
        s.scheduled.clear();
        // Entries that are not dictionaries are skipped, as fromPlist would turn them into blank
        // notifications.
        if (const auto stored = PropertyList::readFile(file, LocalNotifications::kMaxScheduleFileBytes);
            stored && stored->isArray())
            for (const auto& entry : stored->asArray())
                if (entry.isDict())
                    s.scheduled.push_back(LocalNotifications::fromPlist(entry));
    }
    return s.scheduled;
}

// Writes to the path the list was loaded from, so schedule() must have run before; until then that
// path is empty.
void localNotificationsSave() {
    PlistArray list;
    for (const auto& n : notificationsState().scheduled)
        list.push_back(LocalNotifications::toPlist(n));
    createDirectories(Sandbox::libraryPath());
    PropertyList::writeFile(notificationsState().loadedFrom, Plist(list), Durability::Synced,
                            LocalNotifications::kMaxScheduleFileBytes);
}

// Takes the notifications due at now off the schedule, in fire-date order.
std::vector<LocalNotification> localNotificationsTakeDue() {
    auto& scheduled = schedule();
    // Read once, so that the copy and the erase pick the same entries. With a second reading, one
    // falling due in between would be erased without being returned.
    const double now = RunLoop::main().now();
    std::vector<LocalNotification> due;
    std::copy_if(scheduled.begin(), scheduled.end(), std::back_inserter(due),
                 [now](const LocalNotification& n) { return n.fireDate <= now; });
    if (due.empty())
        return due;
    std::erase_if(scheduled, [now](const LocalNotification& n) { return n.fireDate <= now; });
    // Saved before the entries are handed out, so a restart during delivery does not load them
    // again.
    localNotificationsSave();
    // Stable, so equal fire dates keep the order in which they were scheduled. With now at 20,
    // dates 20, 30 and 10 return 10 and 20 and leave 30.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
    return due;
}

// An active app shows nothing: its delegate is told if it implements the interface, and the
// notification ends there. Otherwise it takes both a service and a non-empty body to show one.
void localNotificationsDeliver(const LocalNotification& n) {
    Application& app = Application::shared();
    if (app.state() == ApplicationState::Active) {
        if (auto* receiver = dynamic_cast<LocalNotificationDelegate*>(app.delegate().get()))
            receiver->didReceiveLocalNotification(LocalNotifications::toJson(n));
        return;
    }
    const auto& service = notificationsState().service;
    if (!service || n.alertBody.empty())
        return;
    // Headed by the app's name, as the tablet shows a notification; its sound when the bundle has it.
    service->show(Sandbox::bundleDisplayName(), n.alertBody,
                  n.soundName.empty() ? std::string() : Sandbox::pathForResource(n.soundName));
}

// Arms the run-loop call for the earliest scheduled notification (after every change of the schedule).
void localNotificationsArm() {
    auto& s = notificationsState();
    if (!s.delivering)
        return;
    const auto& scheduled = schedule();
    if (scheduled.empty()) {
        s.nextDue.cancel();
        return;
    }
    const auto earliest = std::min_element(scheduled.begin(), scheduled.end(),
                                           [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
    // The delay is clamped at zero for overdue entries: a date of 100 gives 30 when now is 70 and
    // 0 when now is 130. The callback takes whatever is due when it runs, not the entry it was
    // armed for.
    s.nextDue = RunLoop::main().after(std::max(0.0, earliest->fireDate - RunLoop::main().now()), [] {
        // The due entries are copies already off the schedule, so a delegate that schedules or
        // cancels while being told does not disturb this loop.
        for (const auto& n : localNotificationsTakeDue())
            localNotificationsDeliver(n);
        localNotificationsArm();
    });
}

} // namespace

void LocalNotifications::scheduleLocalNotification(const LocalNotification& notification) {
    // Going through schedule() loads the stored entries first; otherwise the save would replace
    // them with this one alone.
    schedule().push_back(notification);
    localNotificationsSave();
    localNotificationsArm();
}

nlohmann::json LocalNotifications::toJson(const LocalNotification& n) {
    return {{"fireDate", n.fireDate},       {"alertBody", n.alertBody}, {"soundName", n.soundName},
            {"badgeNumber", n.badgeNumber}, {"timeZone", n.timeZone},   {"userInfo", n.userInfo}};
}

// A null service still starts delivery, but then only an active app's delegate hears of
// notifications and the user's allowed types stay as they are. With a service, alert and sound are
// added to the types already allowed.
void LocalNotifications::startDelivery(std::shared_ptr<NotificationService> service) {
    auto& s = notificationsState();
    if (service)
        PushNotifications::setUserAllowedTypes(PushNotifications::currentUserNotificationTypes() |
                                               PushNotifications::kAlert | PushNotifications::kSound);
    s.service = std::move(service);
    s.delivering = true;
    // Comes last because arming is skipped until delivering is set.
    localNotificationsArm();
}

// Leaves the schedule and its file alone, so a later startDelivery picks up what is still pending,
// overdue entries included.
void LocalNotifications::stopDelivery() {
    auto& s = notificationsState();
    s.delivering = false;
    s.service.reset();
    s.nextDue.cancel();
}

// All due entries leave the schedule, but only the one with the latest fire date is returned: of
// 10 and 20, the one at 20.
std::optional<LocalNotification> LocalNotifications::takeDueNotifications() {
    auto due = localNotificationsTakeDue();
    localNotificationsArm();
    if (due.empty())
        return std::nullopt;
    return due.back();
}

void LocalNotifications::cancelAllLocalNotifications() {
    // Every launch cancels all; a stored empty schedule needs no rewrite.
    auto& scheduled = schedule();
    // An empty list can also mean that there is no file yet; in that case the code goes on and
    // writes an empty schedule, so the next launch can stop here.
    if (scheduled.empty() && fileExists(notificationsState().loadedFrom))
        return;
    scheduled.clear();
    localNotificationsSave();
    localNotificationsArm();
}

// A predicate that matches nothing causes neither a write nor a new run-loop call.
void LocalNotifications::cancelLocalNotificationsWhere(const std::function<bool(const LocalNotification&)>& predicate) {
    if (std::erase_if(schedule(), predicate) > 0) {
        localNotificationsSave();
        localNotificationsArm();
    }
}

// This is the live list, not a copy: scheduling, cancelling or a delivery invalidates iterators
// and references into it.
const std::vector<LocalNotification>& LocalNotifications::scheduledLocalNotifications() {
    return schedule();
}

// The keys have to match those fromPlist looks up, or a saved field is lost on the next load.
Plist LocalNotifications::toPlist(const LocalNotification& n) {
    PlistDict info;
    for (const auto& [k, v] : n.userInfo)
        info[k] = Plist(v);
    return Plist(PlistDict{{"fireDate", Plist(n.fireDate)},
                           {"alertBody", Plist(n.alertBody)},
                           {"soundName", Plist(n.soundName)},
                           {"badgeNumber", Plist(n.badgeNumber)},
                           {"timeZone", Plist(n.timeZone)},
                           {"userInfo", Plist(info)}});
}

LocalNotification LocalNotifications::fromPlist(const Plist& plist) {
    LocalNotification n;
    if (!plist.isDict())
        return n;
    const auto& d = plist.asDict();
    // Checks for the key first because at() throws on a missing one.
    const auto get = [&d](const char* key) { return d.count(key) ? d.at(key) : Plist(); };
    n.fireDate = get("fireDate").asReal();
    n.alertBody = get("alertBody").asString();
    n.soundName = get("soundName").asString();
    // The file may hold a number outside the range of int, which is clamped instead of wrapped.
    n.badgeNumber = pf::clampToInteger<int>(get("badgeNumber").asInteger());
    n.timeZone = get("timeZone").asString();
    if (const auto info = get("userInfo"); info.isDict())
        for (const auto& [k, v] : info.asDict())
            n.userInfo[k] = v.asString();
    return n;
}

int LocalNotifications::applicationIconBadgeNumber() {
    return notificationsState().badge;
}

void LocalNotifications::setApplicationIconBadgeNumber(int number) {
    // The system keeps no negative badge.
    notificationsState().badge = number < 0 ? 0 : number;
    // Records the value as kept, repeats included: setting 2, 2 and -3 adds 2, 2 and 0.
    notificationsState().badgeHistory.push_back(notificationsState().badge);
}

const std::vector<int>& LocalNotifications::badgeNumberHistory() {
    return notificationsState().badgeHistory;
}

void LocalNotifications::resetForTests() {
    // Takes the error, so removing the file cannot throw.
    std::error_code ec;
    std::filesystem::remove(scheduleFile(), ec);
    LocalNotifications::stopDelivery();
    // The fresh state has no loaded path, so the next use reads the schedule file again.
    notificationsState() = NotificationsState{};
}

} // namespace pf
