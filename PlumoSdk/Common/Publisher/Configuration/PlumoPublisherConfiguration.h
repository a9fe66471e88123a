#pragma once
// The root of the configuration the publisher endpoint returns: the offers (advertisers), the
// installed ones, the reward rules, the store-sheet and click-resolution switches, the reporting id and
// the game wall, banner, video unit and re-engagement sections. Built on the publisher worker's queue
// from every fetched response and again from the stored JSON at each start, then merged with the
// connected cross-promotion advertisers; read only afterwards.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherBannerNotificationConfig.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationAdvertiser.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationGameWall.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationQuery.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherReengageConfig.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherVideoAdUnitConfig.h"

class PlumoPublisherConfiguration : public PlumoAbstractConfiguration {
public:
    using Advertisers = std::vector<std::shared_ptr<PlumoPublisherConfigurationAdvertiser>>;

    // The caller clears error first and checks it after: a set error (an advertiser entry with a bad
    // click URL) rejects the configuration although an object is returned.
    PlumoPublisherConfiguration(const nlohmann::json* dictionary, std::int64_t fetchTimestamp, bool urlFallbackEnabled,
                                std::optional<pf::Error>& error);
    // The configuration of a publisher that has none stored yet: disabled, every field empty.
    static std::shared_ptr<PlumoPublisherConfiguration> emptyConfiguration();

    // Remembers the installed cross-promotion advertisers of root under "plumoConnectedAdvertisers" and
    // fills connectedAdvertisers with every one ever remembered.
    void syncConnectedAdvertisers(const nlohmann::json& root);

    bool isRewardStrategySupported(int strategy) const;

    const std::optional<std::set<std::string>>& disabledAdvertisers() const { return m_disabledAdvertisers; }
    const std::optional<Advertisers>& advertisers() const { return m_advertisers; }
    const std::optional<Advertisers>& installedAdvertisers() const { return m_installedAdvertisers; }
    const std::optional<Advertisers>& connectedAdvertisers() const { return m_connectedAdvertisers; }
    std::uint32_t maxPointsPerReward() const { return m_maxPointsPerReward; }
    float exchangeRate() const { return m_exchangeRate; }
    bool serverRewardsEnabled() const { return m_serverRewardsEnabled; }
    const std::optional<std::vector<int>>& rewardStrategies() const { return m_rewardStrategies; }
    bool appStoreManagerEnabled() const { return m_appStoreManagerEnabled; }
    int appStoreManagerTimeout() const { return m_appStoreManagerTimeout; }
    const std::shared_ptr<PlumoPublisherConfigurationQuery>& queryAdvertisers() const { return m_queryAdvertisers; }
    const std::shared_ptr<PlumoPublisherConfigurationGameWall>& gameWallConfig() const { return m_gameWallConfig; }
    const std::optional<std::string>& reportingId() const { return m_reportingId; }
    std::int64_t reportingIdTs() const { return m_reportingIdTs; }
    bool reportingIdChanged() const { return m_reportingIdChanged; }
    bool gameWallFallback() const { return m_gameWallFallback; }
    std::int64_t initAfterClickInterval() const { return m_initAfterClickInterval; }
    bool clickResolveEnabled() const { return m_clickResolveEnabled; }
    bool clickResolveUserAgentEnabled() const { return m_clickResolveUserAgentEnabled; }
    const std::shared_ptr<PlumoPublisherBannerNotificationConfig>& notificationConfig() const {
        return m_notificationConfig;
    }
    const std::shared_ptr<PlumoPublisherVideoAdUnitConfig>& videoAdUnitConfig() const { return m_videoAdUnitConfig; }
    const std::shared_ptr<PlumoPublisherReengageConfig>& reengageConfig() const { return m_reengageConfig; }
    std::int64_t sessionMinTimeout() const { return m_sessionMinTimeout; }
    int customNotificationsMargin() const { return m_customNotificationsMargin; }
    bool extCrossPromoEnabled() const { return m_extCrossPromoEnabled; }
    // The key of the claims advertisers hand back ("claimSecret"), and how long a claim stays
    // payable ("claimTimeoutSecs", milliseconds from seconds, one day when missing).
    const std::optional<std::string>& claimSecret() const { return m_claimSecret; }
    std::int64_t claimTimeout() const { return m_claimTimeout; }

    void setGameWallFallback(bool v) { m_gameWallFallback = v; }

    std::string description() const override;

    void setAdvertisers(std::optional<Advertisers> v) { m_advertisers = std::move(v); }
    void setAppStoreManagerEnabled(bool v) { m_appStoreManagerEnabled = v; }
    void setAppStoreManagerTimeout(int v) { m_appStoreManagerTimeout = v; }
    void setClickResolveEnabled(bool v) { m_clickResolveEnabled = v; }
    void setClickResolveUserAgentEnabled(bool v) { m_clickResolveUserAgentEnabled = v; }
    void setConnectedAdvertisers(std::optional<Advertisers> v) { m_connectedAdvertisers = std::move(v); }
    void setCustomNotificationsMargin(int v) { m_customNotificationsMargin = v; }
    void setDisabledAdvertisers(std::optional<std::set<std::string>> v) { m_disabledAdvertisers = std::move(v); }
    void setExchangeRate(float v) { m_exchangeRate = v; }
    void setExtCrossPromoEnabled(bool v) { m_extCrossPromoEnabled = v; }
    void setGameWallConfig(std::shared_ptr<PlumoPublisherConfigurationGameWall> v) { m_gameWallConfig = std::move(v); }
    void setInitAfterClickInterval(std::int64_t v) { m_initAfterClickInterval = v; }
    void setInstalledAdvertisers(std::optional<Advertisers> v) { m_installedAdvertisers = std::move(v); }
    void setMaxPointsPerReward(std::uint32_t v) { m_maxPointsPerReward = v; }
    void setNotificationConfig(std::shared_ptr<PlumoPublisherBannerNotificationConfig> v) {
        m_notificationConfig = std::move(v);
    }
    void setQueryAdvertisers(std::shared_ptr<PlumoPublisherConfigurationQuery> v) { m_queryAdvertisers = std::move(v); }
    void setReengageConfig(std::shared_ptr<PlumoPublisherReengageConfig> v) { m_reengageConfig = std::move(v); }
    void setReportingId(std::optional<std::string> v) { m_reportingId = std::move(v); }
    void setReportingIdChanged(bool v) { m_reportingIdChanged = v; }
    void setReportingIdTs(std::int64_t v) { m_reportingIdTs = v; }
    void setRewardStrategies(std::optional<std::vector<int>> v) { m_rewardStrategies = std::move(v); }
    void setServerRewardsEnabled(bool v) { m_serverRewardsEnabled = v; }
    void setSessionMinTimeout(std::int64_t v) { m_sessionMinTimeout = v; }
    void setVideoAdUnitConfig(std::shared_ptr<PlumoPublisherVideoAdUnitConfig> v) {
        m_videoAdUnitConfig = std::move(v);
    }

private:
    // Parses an array of advertiser entries; stops at the first rejected one (error set, nullopt).
    static std::optional<Advertisers> parseAdvertisers(const nlohmann::json& list, bool urlFallbackEnabled,
                                                       std::optional<pf::Error>& error);

    std::optional<std::set<std::string>> m_disabledAdvertisers;
    std::optional<Advertisers> m_advertisers;
    std::optional<Advertisers> m_installedAdvertisers;
    std::optional<Advertisers> m_connectedAdvertisers;
    std::uint32_t m_maxPointsPerReward = 0;
    float m_exchangeRate = 0;
    bool m_serverRewardsEnabled = false;
    std::optional<std::vector<int>> m_rewardStrategies;
    bool m_appStoreManagerEnabled = false;
    int m_appStoreManagerTimeout = 0;
    std::shared_ptr<PlumoPublisherConfigurationQuery> m_queryAdvertisers;
    std::shared_ptr<PlumoPublisherConfigurationGameWall> m_gameWallConfig;
    std::optional<std::string> m_reportingId;
    std::int64_t m_reportingIdTs = 0;
    bool m_reportingIdChanged = false;
    bool m_gameWallFallback = false;
    std::int64_t m_initAfterClickInterval = 0;
    bool m_clickResolveEnabled = false;
    bool m_clickResolveUserAgentEnabled = false;
    std::shared_ptr<PlumoPublisherBannerNotificationConfig> m_notificationConfig;
    std::shared_ptr<PlumoPublisherVideoAdUnitConfig> m_videoAdUnitConfig;
    std::shared_ptr<PlumoPublisherReengageConfig> m_reengageConfig;
    std::int64_t m_sessionMinTimeout = 0;
    int m_customNotificationsMargin = 0;
    bool m_extCrossPromoEnabled = false;
    std::optional<std::string> m_claimSecret;
    std::int64_t m_claimTimeout = 0;
};
