/*
 * Holds the banner settings as plain fields whose initialisers serve as defaults, with a getter
 * and a setter for each. PlumoPublisherConfiguration builds one from its
 * "bannerNotificationConfig" section and shares it through a shared_ptr. That pointer is handed
 * out non-const, so a setter call is seen by every holder of the same object. No field is guarded
 * by a lock.
 */
#pragma once
// The publisher configuration's banner notification section: display times, reminder thresholds and
// intervals of the in-app banners. A value object built on the publisher worker's queue, then only read.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class PlumoPublisherBannerNotificationConfig {
public:
    // A null or empty dictionary gives the defaults.
    explicit PlumoPublisherBannerNotificationConfig(const nlohmann::json* dictionary);

    bool enabled() const { return m_enabled; }
    int displayTime() const { return m_displayTime; }
    int displayTimeMultiple() const { return m_displayTimeMultiple; }
    std::int64_t gwSessionReminderTimeout() const { return m_gwSessionReminderTimeout; }
    int gwSessionReminderCnt() const { return m_gwSessionReminderCnt; }
    std::int64_t notificationRepeatInterval() const { return m_notificationRepeatInterval; }
    std::int64_t sessionTimeout() const { return m_sessionTimeout; }
    std::int64_t notificationRetryInterval() const { return m_notificationRetryInterval; }
    int gwSessionReminderCntFirst() const { return m_gwSessionReminderCntFirst; }
    bool pendingNBREnabled() const { return m_pendingNBREnabled; }
    // The owning configuration calls this right after construction, because the flag is read from
    // the top level of its JSON ("pendingNBREnabled") and not from the banner section.
    void setPendingNBREnabled(bool v) { m_pendingNBREnabled = v; }

    std::string description() const;

    // The setters store the value as given, with no range check and no adjustment of related
    // fields.
    void setDisplayTime(int v) { m_displayTime = v; }
    void setDisplayTimeMultiple(int v) { m_displayTimeMultiple = v; }
    void setEnabled(bool v) { m_enabled = v; }
    void setGwSessionReminderCnt(int v) { m_gwSessionReminderCnt = v; }
    void setGwSessionReminderCntFirst(int v) { m_gwSessionReminderCntFirst = v; }
    void setGwSessionReminderTimeout(std::int64_t v) { m_gwSessionReminderTimeout = v; }
    void setNotificationRepeatInterval(std::int64_t v) { m_notificationRepeatInterval = v; }
    void setNotificationRetryInterval(std::int64_t v) { m_notificationRetryInterval = v; }
    void setSessionTimeout(std::int64_t v) { m_sessionTimeout = v; }

private:
    // A default stays in force until the constructor or a setter replaces it.
    bool m_enabled = true;
    int m_displayTime = 8;
    int m_displayTimeMultiple = 3;
    std::int64_t m_gwSessionReminderTimeout = 259200000;
    int m_gwSessionReminderCnt = 5;
    std::int64_t m_notificationRepeatInterval = 86400000;
    std::int64_t m_sessionTimeout = 30000;
    std::int64_t m_notificationRetryInterval = 3000;
    int m_gwSessionReminderCntFirst = 2;
    bool m_pendingNBREnabled = true;
};
