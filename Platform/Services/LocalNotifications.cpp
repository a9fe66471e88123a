#include "Platform/Services/LocalNotifications.h"

namespace pf {

namespace {

struct State {
    std::vector<LocalNotification> scheduled;
    int badge = 0;
    std::vector<int> badgeHistory;
};

State& state() {
    static State s; // main thread only
    return s;
}

} // namespace

void LocalNotifications::scheduleLocalNotification(const LocalNotification& notification) {
    state().scheduled.push_back(notification);
}

void LocalNotifications::cancelAllLocalNotifications() {
    state().scheduled.clear();
}

void LocalNotifications::cancelLocalNotificationsWhere(const std::function<bool(const LocalNotification&)>& predicate) {
    auto& list = state().scheduled;
    std::erase_if(list, predicate);
}

const std::vector<LocalNotification>& LocalNotifications::scheduledLocalNotifications() {
    return state().scheduled;
}

int LocalNotifications::applicationIconBadgeNumber() {
    return state().badge;
}

void LocalNotifications::setApplicationIconBadgeNumber(int number) {
    // The system keeps no negative badge.
    state().badge = number < 0 ? 0 : number;
    state().badgeHistory.push_back(state().badge);
}

const std::vector<int>& LocalNotifications::badgeNumberHistory() {
    return state().badgeHistory;
}

void LocalNotifications::resetForTests() {
    state() = State{};
}

} // namespace pf
