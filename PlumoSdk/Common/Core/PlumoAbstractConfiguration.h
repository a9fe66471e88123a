#pragma once
// The common part of the SDK's two backend configurations (publisher and advertiser): version,
// master switch, response stamp, refresh intervals, tracking-event settings, pass-through texts and
// test mode, built from the backend's JSON object; the SDK replaces rather than edits one. Also the family's
// class operations: event-group and reward-strategy names, and the http-to-https correction.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The twelve tracking-event groups, named in JSON by their upper-case texts.
enum PlumoEventGroup : int {
    REWARD = 0,
    CLIENT_SERVICE = 1,
    OFFERING = 2,
    CLICK_URL = 3,
    PUBLISHER_SESSION = 4,
    ADVERTISER_SESSION = 5,
    VIDEO_PREQUALIFICATION = 6,
    VIDEO_PREQUALIFICATION_EXTRAS = 7,
    BANNER_NOTIFICATION = 8,
    OFFERING_EXTRAS_1 = 9,
    OFFERING_EXTRAS_2 = 10,
    NOTIFICATIONS = 11,
};
// The group's name; "REWARD" for a number outside the table.
std::string PlumoEventGroupName(int group);

enum PlumoRewardStrategy : int { LOCAL_SYNC = 0, LOCAL_ASYNC = 1, SERVER_ASYNC = 2, LOCAL_REWARDING_CLICK = 3 };

class PlumoAbstractConfiguration {
public:
    // A null dictionary gives the defaults of a disabled configuration.
    PlumoAbstractConfiguration(const nlohmann::json* dictionary, std::int64_t fetchTimestamp, bool urlFallbackEnabled);
    virtual ~PlumoAbstractConfiguration();

    std::int64_t fetchTimestamp() const { return m_fetchTimestamp; }
    bool enabled() const { return m_enabled; }
    std::int64_t configurationTimestamp() const { return m_configurationTimestamp; }
    std::uint32_t refreshIntervalSeconds() const { return m_refreshIntervalSeconds; }
    std::uint32_t refreshIntervalDays() const { return m_refreshIntervalDays; }
    const std::optional<std::set<int>>& activeEventGroups() const { return m_activeEventGroups; }
    bool eventsEnabled() const { return m_eventsEnabled; }
    std::uint32_t eventsIntervalSeconds() const { return m_eventsIntervalSeconds; }
    const std::optional<std::string>& eventsReportingId() const { return m_eventsReportingId; }
    std::uint32_t eventsBatchSize() const { return m_eventsBatchSize; }
    std::uint32_t defaultHttpRetryIntervalSecs() const { return m_defaultHttpRetryIntervalSecs; }
    const std::optional<std::string>& plumoSdkLibVersion() const { return m_plumoSdkLibVersion; }
    const std::optional<std::map<std::string, std::string>>& passThrough() const { return m_passThrough; }
    bool testMode() const { return m_testMode; }
    const std::optional<std::string>& eventsBaseUrl() const { return m_eventsBaseUrl; }

    void setFetchTimestamp(std::int64_t v) { m_fetchTimestamp = v; }
    void setEnabled(bool v) { m_enabled = v; }
    void setRefreshIntervalSeconds(std::uint32_t v) { m_refreshIntervalSeconds = v; }
    void setRefreshIntervalDays(std::uint32_t v) { m_refreshIntervalDays = v; }
    void setPlumoSdkLibVersion(std::optional<std::string> v) { m_plumoSdkLibVersion = std::move(v); }
    void setEventsBatchSize(std::uint32_t v) { m_eventsBatchSize = v; }
    void setActiveEventGroups(std::optional<std::set<int>> v) { m_activeEventGroups = std::move(v); }
    void setPassThrough(std::optional<std::map<std::string, std::string>> v) { m_passThrough = std::move(v); }

    virtual std::string description() const;

    static std::vector<int> parseRewardStrategies(const nlohmann::json* names);
    static std::vector<int> parseEventGroups(const nlohmann::json* names);
    static std::optional<std::string> correctHttpUrl(const std::optional<std::string>& url);
    // Icon maps (size name to URL text): every value through correctHttpUrl; nullopt stays nullopt.
    static std::optional<nlohmann::json> correctIconsHostHttpUrl(const std::optional<nlohmann::json>& icons);
    // Icon maps: values on the public cloud-storage origin move to the staging proxy origin while the
    // backend client runs on its fallback URLs.
    static std::optional<nlohmann::json> correctIconsHostUrl(const std::optional<nlohmann::json>& icons);
    static const char* cloudStorageOrigin();
    static const char* stagingProxyOrigin();

    // Typed reads shared by the family: a missing key (or a value of another type) gives the fallback.
    static std::int64_t readInt(const nlohmann::json& d, const char* key, std::int64_t fallback = 0);
    static double readDouble(const nlohmann::json& d, const char* key, double fallback = 0);
    static bool readBool(const nlohmann::json& d, const char* key, bool fallback = false);
    static std::optional<std::string> readString(const nlohmann::json& d, const char* key);
    // The value under key when d is an object holding it, else nullopt ("stored as received").
    static std::optional<nlohmann::json> readValue(const nlohmann::json& d, const char* key);
    // The object under key, or an empty object, for reading a section.
    static const nlohmann::json& objectOrEmpty(const nlohmann::json* d, const char* key = nullptr);

    void setConfigurationTimestamp(std::int64_t v) { m_configurationTimestamp = v; }
    void setDefaultHttpRetryIntervalSecs(std::uint32_t v) { m_defaultHttpRetryIntervalSecs = v; }
    void setEventsBaseUrl(std::optional<std::string> v) { m_eventsBaseUrl = std::move(v); }
    void setEventsEnabled(bool v) { m_eventsEnabled = v; }
    void setEventsIntervalSeconds(std::uint32_t v) { m_eventsIntervalSeconds = v; }
    void setEventsReportingId(std::optional<std::string> v) { m_eventsReportingId = std::move(v); }
    void setTestMode(bool v) { m_testMode = v; }

private:
    std::int64_t m_fetchTimestamp = 0;
    bool m_enabled = false;
    std::int64_t m_configurationTimestamp = 0;
    std::uint32_t m_refreshIntervalSeconds = 0;
    std::uint32_t m_refreshIntervalDays = 0;
    std::optional<std::set<int>> m_activeEventGroups;
    bool m_eventsEnabled = false;
    std::uint32_t m_eventsIntervalSeconds = 0;
    std::optional<std::string> m_eventsReportingId;
    std::uint32_t m_eventsBatchSize = 50;
    std::uint32_t m_defaultHttpRetryIntervalSecs = 86400;
    std::optional<std::string> m_plumoSdkLibVersion;
    std::optional<std::map<std::string, std::string>> m_passThrough;
    bool m_testMode = false;
    std::optional<std::string> m_eventsBaseUrl;
};
