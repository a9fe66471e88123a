#pragma once
// The publisher configuration's re-engagement section: when the re-engagement local notifications
// come, the night they avoid, the preferred hour, the reward amounts and the message texts. Systems
// without user-notification settings (major version 7 or lower) keep the defaults. Read only.
#include <string>

#include <nlohmann/json.hpp>

class PlumoPublisherReengageConfig {
public:
    explicit PlumoPublisherReengageConfig(const nlohmann::json* dictionary);

    bool randomNotificationsEnabled() const { return m_randomNotificationsEnabled; }
    int firstNotificationIntervalHours() const { return m_firstNotificationIntervalHours; }
    int notificationsLimitDays() const { return m_notificationsLimitDays; }
    int nightStartHour() const { return m_nightStartHour; }
    int nightEndHour() const { return m_nightEndHour; }
    int peekHour() const { return m_peekHour; }
    int peekHourInterval() const { return m_peekHourInterval; }
    double adjustmentFactor() const { return m_adjustmentFactor; }
    double baseAmount() const { return m_baseAmount; }
    // "notification%d" -> language code -> text with one "%d".
    const nlohmann::json& l10Messages() const { return m_l10Messages; }

    std::string description() const;

    void setAdjustmentFactor(double v) { m_adjustmentFactor = v; }
    void setBaseAmount(double v) { m_baseAmount = v; }
    void setFirstNotificationIntervalHours(int v) { m_firstNotificationIntervalHours = v; }
    void setL10Messages(nlohmann::json v) { m_l10Messages = std::move(v); }
    void setNightEndHour(int v) { m_nightEndHour = v; }
    void setNightStartHour(int v) { m_nightStartHour = v; }
    void setNotificationsLimitDays(int v) { m_notificationsLimitDays = v; }
    void setPeekHour(int v) { m_peekHour = v; }
    void setPeekHourInterval(int v) { m_peekHourInterval = v; }
    void setRandomNotificationsEnabled(bool v) { m_randomNotificationsEnabled = v; }

private:
    bool m_randomNotificationsEnabled = false;
    int m_firstNotificationIntervalHours = 24;
    int m_notificationsLimitDays = 30;
    int m_nightStartHour = 23;
    int m_nightEndHour = 9;
    int m_peekHour = 19;
    int m_peekHourInterval = 18;
    double m_adjustmentFactor = 0.5;
    double m_baseAmount = 33.34;
    nlohmann::json m_l10Messages = nlohmann::json::object();
};
