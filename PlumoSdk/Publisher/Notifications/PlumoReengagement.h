#pragma once
// The publisher's re-engagement local notifications. This version is the entry point the publisher
// and its worker call: it plans nothing yet, so no re-engagement notification is ever scheduled and
// no re-engagement reward is due (rewardUser answers -2, "switched off"). Class operations, main thread.
#include <string>

class PlumoReengagement {
public:
    static void appSessionStarted() {}
    static void appSessionStopped() {}
    static void clearC5Notifications() {}
    static void clearExpiredNotifications() {}
    static void listC5Notifications(bool) {}
    static std::string getLocalReminderSoundName() { return "localpush_01.wav"; }
    static bool getNotificationsEnabled() { return false; }
    static double rewardUser() { return -2; }
};
