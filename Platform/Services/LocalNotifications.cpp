#include "Platform/Services/LocalNotifications.h"

#include <filesystem>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"

namespace pf {

namespace {

struct NotificationsState {
    std::vector<LocalNotification> scheduled;
    int badge = 0;
    std::vector<int> badgeHistory;
    std::string loadedFrom; // the schedule file the list was read from
};

NotificationsState& notificationsState() {
    static NotificationsState s; // main thread only
    return s;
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
        s.loadedFrom = file;
        s.scheduled.clear();
        if (const auto stored = PropertyList::readFile(file); stored && stored->isArray())
            for (const auto& entry : stored->asArray())
                if (entry.isDict())
                    s.scheduled.push_back(LocalNotifications::fromPlist(entry));
    }
    return s.scheduled;
}

void localNotificationsSave() {
    PlistArray list;
    for (const auto& n : notificationsState().scheduled)
        list.push_back(LocalNotifications::toPlist(n));
    createDirectories(Sandbox::libraryPath());
    PropertyList::writeFile(notificationsState().loadedFrom, Plist(list));
}

} // namespace

void LocalNotifications::scheduleLocalNotification(const LocalNotification& notification) {
    schedule().push_back(notification);
    localNotificationsSave();
}

void LocalNotifications::cancelAllLocalNotifications() {
    // Every launch cancels all; a stored empty schedule needs no rewrite.
    auto& scheduled = schedule();
    if (scheduled.empty() && fileExists(notificationsState().loadedFrom))
        return;
    scheduled.clear();
    localNotificationsSave();
}

void LocalNotifications::cancelLocalNotificationsWhere(const std::function<bool(const LocalNotification&)>& predicate) {
    if (std::erase_if(schedule(), predicate) > 0)
        localNotificationsSave();
}

const std::vector<LocalNotification>& LocalNotifications::scheduledLocalNotifications() {
    return schedule();
}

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
    const auto get = [&d](const char* key) { return d.count(key) ? d.at(key) : Plist(); };
    n.fireDate = get("fireDate").asReal();
    n.alertBody = get("alertBody").asString();
    n.soundName = get("soundName").asString();
    n.badgeNumber = static_cast<int>(get("badgeNumber").asInteger());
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
    notificationsState().badgeHistory.push_back(notificationsState().badge);
}

const std::vector<int>& LocalNotifications::badgeNumberHistory() {
    return notificationsState().badgeHistory;
}

void LocalNotifications::resetForTests() {
    std::error_code ec;
    std::filesystem::remove(scheduleFile(), ec);
    notificationsState() = NotificationsState{};
}

} // namespace pf
