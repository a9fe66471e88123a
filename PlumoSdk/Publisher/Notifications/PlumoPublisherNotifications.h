#pragma once
// The publisher's in-app banner scheduler. This version keeps the app-session bookkeeping the
// publisher's session rule reads ("plumoAppSessionEndTs" at background, the game wall's session
// marks) and the showing switch; it prepares and shows no banner yet. Owned by the publisher; main
// thread.
#include <cstdint>
#include <memory>

class PlumoPublisherBannerNotificationConfig;

class PlumoPublisherNotifications {
public:
    static constexpr const char* kAppSessionEndTsKey = "plumoAppSessionEndTs";

    void setConfiguration(std::shared_ptr<PlumoPublisherBannerNotificationConfig> configuration) {
        m_configuration = std::move(configuration);
    }
    void checkForNotifications() {}
    void processNotifications() {}
    void toggleNotificationShowing(bool on);
    void appSessionStarted() {}
    void appSessionEnded(std::int64_t ignored);
    void gwSessionStarted();
    void gwSessionStopped() { m_gwOpen = false; }

    bool showing() const { return m_showing; }
    bool gameWallOpen() const { return m_gwOpen; }

private:
    std::shared_ptr<PlumoPublisherBannerNotificationConfig> m_configuration;
    bool m_showing = false;
    bool m_gwOpen = false;
};
