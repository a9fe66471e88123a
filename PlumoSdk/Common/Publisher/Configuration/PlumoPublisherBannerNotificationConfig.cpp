/*
 * Reads the banner notification settings from an optional dictionary over the defaults already in
 * the members. An empty dictionary, or one that leaves the feature disabled, ends the constructor
 * early and keeps the remaining defaults. Otherwise two local helpers read the values: one for
 * plain counts and display times, one for intervals sent in seconds and held in milliseconds.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherBannerNotificationConfig.h"

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoPublisherBannerNotificationConfig::PlumoPublisherBannerNotificationConfig(const nlohmann::json* dictionary) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    if (d.empty())
        return;
    m_enabled = C::readBool(d, "enabled", m_enabled);
    // When disabled, the other keys are ignored even if present.
    if (!m_enabled)
        return;
    const auto count = [&](const char* key, int fallback) {
        return pf::clampToInteger<int>(C::readInt(d, key, fallback));
    };
    // The fallback is in milliseconds but the key is in seconds, so it is divided first and
    // multiplied back: 90000 becomes 90, then 90000 again. A default that is not a whole second
    // would lose its remainder, 1500 giving 1000.
    const auto millis = [&](const char* key, std::int64_t fallback) {
        return pf::multiplyClamped<std::int64_t>(C::readInt(d, key, fallback / 1000), 1000);
    };
    // Display times stay in seconds, unlike the intervals below.
    m_displayTime = count("displayTimeSecs", m_displayTime);
    m_displayTimeMultiple = count("displayTimeSecsMultiple", m_displayTimeMultiple);
    m_gwSessionReminderTimeout = millis("gwSessionReminderTimeoutSecs", m_gwSessionReminderTimeout);
    m_notificationRepeatInterval = millis("notificationRepeatIntervalSecs", m_notificationRepeatInterval);
    m_sessionTimeout = millis("sessionTimeoutSecs", m_sessionTimeout);
    m_notificationRetryInterval = millis("notificationRetryIntervalSecs", m_notificationRetryInterval);
    m_gwSessionReminderCnt = count("gwSessionReminderCount", m_gwSessionReminderCnt);
    m_gwSessionReminderCntFirst = count("gwSessionReminderCountFirst", m_gwSessionReminderCntFirst);
}

std::string PlumoPublisherBannerNotificationConfig::description() const {
    return "<PlumoPublisherBannerNotificationConfig: enabled=" + std::to_string(m_enabled) +
           ", displayTime=" + std::to_string(m_displayTime) +
           ", displayTimeMultiple=" + std::to_string(m_displayTimeMultiple) +
           ", gwSessionReminderTimeout=" + std::to_string(m_gwSessionReminderTimeout) +
           ", gwSessionReminderCnt=" + std::to_string(m_gwSessionReminderCnt) +
           ", notificationRepeatInterval=" + std::to_string(m_notificationRepeatInterval) +
           ", sessionTimeout=" + std::to_string(m_sessionTimeout) +
           ", gwSessionReminderCntFirst=" + std::to_string(m_gwSessionReminderCntFirst) +
           ", pendingNBREnabled=" + std::to_string(m_pendingNBREnabled) + ">";
}
