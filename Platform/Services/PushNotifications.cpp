/*
 * Records push registrations in memory without contacting any service. Registering raises counters
 * and may note the types asked for, but it never changes what is allowed; only setUserAllowedTypes
 * and the reset do that. Both type queries read that one field, so they agree, and they answer
 * kNone until it is set.
 */
#include "Platform/Services/PushNotifications.h"

#include <cstdlib>

#include "Platform/Core/Device.h"
#include "Platform/Core/NumberText.h"

namespace pf {

namespace {

struct PushState {
    unsigned allowed = PushNotifications::kNone;
    int settingsRegistrations = 0;
    unsigned lastSettingsTypes = PushNotifications::kNone;
    int remoteRegistrations = 0;
};

PushState& pushState() {
    static PushState s; // main thread only
    return s;
}

} // namespace

// A version text that yields no number counts as 0 and so gives false.
bool PushNotifications::offersUserNotificationSettings() {
    std::size_t used = 0;
    return integerFromText<int>(Device::current().systemVersion, &used).value_or(0) >= 8;
}

void PushNotifications::registerUserNotificationSettings(unsigned types) {
    ++pushState().settingsRegistrations;
    pushState().lastSettingsTypes = types;
}

unsigned PushNotifications::currentUserNotificationTypes() {
    return pushState().allowed;
}

void PushNotifications::registerForRemoteNotifications() {
    ++pushState().remoteRegistrations;
}

// The types are ignored; the call counts like the one without types.
void PushNotifications::registerForRemoteNotificationTypes(unsigned) {
    ++pushState().remoteRegistrations;
}

unsigned PushNotifications::enabledRemoteNotificationTypes() {
    return pushState().allowed;
}

void PushNotifications::setUserAllowedTypes(unsigned types) {
    // Bits other than badge, sound and alert are dropped.
    pushState().allowed = types & (kBadge | kSound | kAlert);
}

int PushNotifications::userSettingsRegistrationCount() {
    return pushState().settingsRegistrations;
}

unsigned PushNotifications::lastRegisteredUserSettingsTypes() {
    return pushState().lastSettingsTypes;
}

int PushNotifications::remoteRegistrationCount() {
    return pushState().remoteRegistrations;
}

void PushNotifications::resetForTests() {
    pushState() = PushState{};
}

} // namespace pf
