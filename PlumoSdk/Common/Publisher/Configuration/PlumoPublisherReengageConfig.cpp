/*
 * Reads the re-engagement section over the fields' initial values, so a key that is missing keeps
 * its default. Integers pass through one clamping helper, the two amounts are read as doubles, and
 * the message texts are kept as JSON for a later choice by number and language.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherReengageConfig.h"

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

using C = PlumoAbstractConfiguration;

PlumoPublisherReengageConfig::PlumoPublisherReengageConfig(const nlohmann::json* dictionary) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    // On a system without user-notification support the section is ignored even when it was
    // received, which leaves the random notifications off.
    if (!PlumoUtils::isUserNotificationsSupported() || d.empty())
        return;
    m_randomNotificationsEnabled = C::readBool(d, "randomNotificationsEnabled", m_randomNotificationsEnabled);
    // The field is both the fallback and the target, so the call must come while it still holds
    // its default.
    auto readInt = [&](const char* key, int& field) { field = pf::clampToInteger<int>(C::readInt(d, key, field)); };
    readInt("firstNotificationIntervalHours", m_firstNotificationIntervalHours);
    readInt("notificationsLimitDays", m_notificationsLimitDays);
    readInt("nightStartHour", m_nightStartHour);
    readInt("nightEndHour", m_nightEndHour);
    readInt("peekHour", m_peekHour);
    readInt("peekHourInterval", m_peekHourInterval);
    m_adjustmentFactor = C::readDouble(d, "adjustmentFactor", m_adjustmentFactor);
    m_baseAmount = C::readDouble(d, "baseAmount", m_baseAmount);
    const auto& assets = C::objectOrEmpty(&d, "reengageNotificationAssets");
    // Anything but an object is left out, so m_l10Messages remains an object and its readers can
    // search it by key.
    if (assets.contains("rewardTextsWithAmount") && assets["rewardTextsWithAmount"].is_object())
        m_l10Messages = assets["rewardTextsWithAmount"];
}

std::string PlumoPublisherReengageConfig::description() const {
    return "<PlumoPublisherReengageConfig: randomNotificationsEnabled=" + std::to_string(m_randomNotificationsEnabled) +
           ", firstNotificationIntervalHours=" + std::to_string(m_firstNotificationIntervalHours) +
           ", notificationsLimitDays=" + std::to_string(m_notificationsLimitDays) +
           ", nightStartHour=" + std::to_string(m_nightStartHour) + ", nightEndHour=" + std::to_string(m_nightEndHour) +
           ", peekHour=" + std::to_string(m_peekHour) + ", peekHourInterval=" + std::to_string(m_peekHourInterval) +
           ", adjustmentFactor=" + std::to_string(m_adjustmentFactor) + ", baseAmount=" + std::to_string(m_baseAmount) +
           ", l10Messages=" + m_l10Messages.dump() + ">";
}
