#pragma once
// Push registration of the server configuration client: asks the system for notification rights once
// per process, hands the device token to the endpoint the grid names ("pnp"), and keeps the backend
// informed of the user's notification settings (sent again when the refresh interval has passed or the
// settings changed, and watched for about a minute after a token arrives). It works on the shared
// Y4AppsGrid, whose properties hold the push URL, the token, the payload and the refresh interval.
// One shared instance for the process; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Subscription.h"

class Y4AppsGrid;
class Y4AsyncHttpRequest;

class Y4AppsGridPush : public std::enable_shared_from_this<Y4AppsGridPush> {
public:
    static constexpr const char* kLastRegistrationKey = "lastAPNReg";
    static constexpr const char* kLastRegistrationStatusKey = "lastAPNRegStat";
    static constexpr const char* kTriedBeforeKey = "1stpushregtry";
    static constexpr const char* kAskedSystemKey = "APNRegResp2";
    static constexpr const char* kStatusReadKey = "APNRegResp2FS";
    static constexpr double kRegistrationTimeout = 20;
    static constexpr double kMonitorInterval = 5.0;
    static constexpr int kMonitorChecks = 12;

    static std::shared_ptr<Y4AppsGridPush> sharedPush();

    // Push is enabled exactly when the grid names a push endpoint.
    bool arePushNotificationsEnabled() const;
    // "appname", "v", "model", "uid", "os", "lc", "tz", "tzo".
    static nlohmann::ordered_json genericPushParameters();
    // The allowed notification kinds as a decimal text (1 badge, 2 sound, 4 alert).
    std::string getPushSubscriptionStatus() const;
    bool isRegisteredForPushAlerts() const;
    bool isRegisteredForPushAlertsAndBadges() const;
    bool isRegisteredForPushAlertsBadgesOrSounds() const;
    std::optional<std::string> getPushNotificationsURL(const std::string& hexToken) const;
    double getLastPushRegistrationTimestamp() const;
    bool didRegisterPushToken() const;
    bool shouldSendPushTokenUpdate() const;
    bool isPushRegistrationStatusInSyncWithServer() const;

    void sendPushProviderDeviceToken(const std::string& hexToken);
    void registerForPushWithProvider(const std::vector<std::uint8_t>& token);
    void registerForPushWithProviderWithHexString(const std::string& hexToken);
    void monitorPushNotificationStatusForSomeTime();
    void monitorPushNotificationStatusLoop();
    // The payload of the notification that opened the app; its "pnd" text goes with the next grid
    // request.
    void setPushPayload(const nlohmann::json& payload);

    bool didFirstRegisterForRemoteNotificationTypes() const;
    void setDidFirstRegisterForRemoteNotificationTypes();
    void sendPushSubscriptionStatusEvent();
    bool didTryToRegisterForPushNotificationsBefore() const;
    void registerForPushNotificationsIfTriedBefore();
    void registerForPushNotifications();
    // The token the system returned (none when registration failed).
    void registerPushNotificationsToken(const std::optional<std::vector<std::uint8_t>>& token);
    void registerPushNotificationsTokenWithHexString(const std::optional<std::string>& hexToken);
    static bool isFirstPushNotificationRegistrationResponse() { return false; }

    bool pushTokenUpdateInProgress() const { return m_pushTokenUpdateInProgress; }
    int pushSubStatusLoopCount() const { return m_pushSubStatusLoopCount; }

    // Tests only: a process that has asked nothing yet.
    static void resetForTests();

private:
    Y4AppsGridPush() = default;
    static std::shared_ptr<Y4AppsGrid> grid();
    void sendPushProviderDeviceTokenCallback(Y4AsyncHttpRequest& request);

    bool m_pushTokenUpdateInProgress = false;
    int m_pushSubStatusLoopCount = 0;
    bool m_didRequestSettings = false;
    bool m_didRequestRemote = false;
    pf::Subscription m_monitorTimer;
};
