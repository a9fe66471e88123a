#include "Platform/Services/PushNotifications.h"

#include <cstdlib>

#include "Platform/Core/Device.h"

namespace pf {

namespace {

struct State {
    unsigned allowed = PushNotifications::kNone;
    int settingsRegistrations = 0;
    unsigned lastSettingsTypes = PushNotifications::kNone;
    int remoteRegistrations = 0;
};

State& state() {
    static State s; // main thread only
    return s;
}

} // namespace

bool PushNotifications::offersUserNotificationSettings() {
    return std::atoi(Device::current().systemVersion.c_str()) >= 8;
}

void PushNotifications::registerUserNotificationSettings(unsigned types) {
    ++state().settingsRegistrations;
    state().lastSettingsTypes = types;
}

unsigned PushNotifications::currentUserNotificationTypes() {
    return state().allowed;
}

void PushNotifications::registerForRemoteNotifications() {
    ++state().remoteRegistrations;
}

void PushNotifications::registerForRemoteNotificationTypes(unsigned) {
    ++state().remoteRegistrations;
}

unsigned PushNotifications::enabledRemoteNotificationTypes() {
    return state().allowed;
}

void PushNotifications::setUserAllowedTypes(unsigned types) {
    state().allowed = types & (kBadge | kSound | kAlert);
}

int PushNotifications::userSettingsRegistrationCount() {
    return state().settingsRegistrations;
}

unsigned PushNotifications::lastRegisteredUserSettingsTypes() {
    return state().lastSettingsTypes;
}

int PushNotifications::remoteRegistrationCount() {
    return state().remoteRegistrations;
}

void PushNotifications::resetForTests() {
    state() = State{};
}

} // namespace pf
