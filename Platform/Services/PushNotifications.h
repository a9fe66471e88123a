#pragma once
// The system's notification permissions and remote-notification registration, as the tablet OS offers
// them to an app. Linux has no push service: registrations are recorded (how often the app asked, and
// for which kinds), and what the user allowed is a setting of this stand-in (none until set), so callers
// and tests see the answers an app would get. Notification kinds are bits: 1 badge, 2 sound, 4 alert.
// Main thread only.
#include <string>

namespace pf {

class PushNotifications {
public:
    enum Type : unsigned { kNone = 0, kBadge = 1, kSound = 2, kAlert = 4 };

    // Whether the system keeps per-app user notification settings (the tablet OS from version 8 on);
    // older systems answer the enabled remote-notification kinds instead.
    static bool offersUserNotificationSettings();
    static void registerUserNotificationSettings(unsigned types);
    // The kinds the user allows for this app.
    static unsigned currentUserNotificationTypes();
    static void registerForRemoteNotifications();
    static void registerForRemoteNotificationTypes(unsigned types);
    static unsigned enabledRemoteNotificationTypes();

    // What the user allows (stand-in for the system's permission screen).
    static void setUserAllowedTypes(unsigned types);
    // What the app asked for.
    static int userSettingsRegistrationCount();
    static unsigned lastRegisteredUserSettingsTypes();
    static int remoteRegistrationCount();
    static void resetForTests();
};

} // namespace pf
