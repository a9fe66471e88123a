#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherBannerNotificationConfig.h"

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoPublisherBannerNotificationConfig::PlumoPublisherBannerNotificationConfig(const nlohmann::json* dictionary) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    if (d.empty())
        return;
    m_enabled = C::readBool(d, "enabled", m_enabled);
    if (!m_enabled)
        return;
    m_displayTime = static_cast<int>(C::readInt(d, "displayTimeSecs", m_displayTime));
    m_displayTimeMultiple = static_cast<int>(C::readInt(d, "displayTimeSecsMultiple", m_displayTimeMultiple));
    m_gwSessionReminderTimeout =
        C::readInt(d, "gwSessionReminderTimeoutSecs", m_gwSessionReminderTimeout / 1000) * 1000;
    m_notificationRepeatInterval =
        C::readInt(d, "notificationRepeatIntervalSecs", m_notificationRepeatInterval / 1000) * 1000;
    m_sessionTimeout = C::readInt(d, "sessionTimeoutSecs", m_sessionTimeout / 1000) * 1000;
    m_notificationRetryInterval =
        C::readInt(d, "notificationRetryIntervalSecs", m_notificationRetryInterval / 1000) * 1000;
    m_gwSessionReminderCnt = static_cast<int>(C::readInt(d, "gwSessionReminderCount", m_gwSessionReminderCnt));
    m_gwSessionReminderCntFirst =
        static_cast<int>(C::readInt(d, "gwSessionReminderCountFirst", m_gwSessionReminderCntFirst));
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
