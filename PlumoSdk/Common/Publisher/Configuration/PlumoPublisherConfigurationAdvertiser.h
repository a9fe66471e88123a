#pragma once
// One advertiser entry of the publisher configuration: an app the user may be offered, with its texts,
// icons, click and start addresses, the reward rules of its campaign and its video. The click URL must
// be http or https, else the entry is rejected through the error out-parameter. A value object built on
// the publisher worker's queue, then only read.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationAdvertiserAssets.h"

class PlumoPublisherConfigurationAdvertiser {
public:
    // Always builds the entry; sets error (domain ...ConfigurationError, code 1) when the click URL is
    // rejected, and leaves it untouched otherwise.
    PlumoPublisherConfigurationAdvertiser(const nlohmann::json& dictionary, bool urlFallbackEnabled,
                                          std::optional<pf::Error>& error);
    ~PlumoPublisherConfigurationAdvertiser();

    const std::optional<std::string>& ident() const { return m_ident; }
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& shortName() const { return m_shortName; }
    const std::optional<std::string>& desc() const { return m_desc; }
    int priority() const { return m_priority; }
    const PlumoPublisherConfigurationAdvertiserAssets& assets() const { return *m_assets; }
    const std::optional<std::string>& clickUrl() const { return m_clickUrl; }
    const std::optional<std::string>& startUri() const { return m_startUri; }
    bool pendingInstall() const { return m_pendingInstall; }
    const std::optional<std::string>& customData() const { return m_customData; }
    const std::vector<int>& rewardStrategies() const { return m_rewardStrategies; }
    int clickRewardMaxValue() const { return m_clickRewardMaxValue; }
    int clickRewardMinValue() const { return m_clickRewardMinValue; }
    int clickRewardMaxTime() const { return m_clickRewardMaxTime; }
    int clickRewardMinTime() const { return m_clickRewardMinTime; }
    std::int64_t campaignId() const { return m_campaignId; }
    bool campaignIsCrossPromo() const { return m_campaignIsCrossPromo; }
    const std::optional<std::string>& servingId() const { return m_servingId; }
    const std::optional<std::string>& videoUrl() const { return m_videoUrl; }
    const std::optional<std::string>& creativeUrl() const { return m_creativeUrl; }
    int videoReward() const { return m_videoReward; }
    const std::optional<std::string>& storeId() const { return m_storeId; }
    int videoCap() const { return m_videoCap; }
    double userRatings() const { return m_userRatings; }
    void setPendingInstall(bool v) { m_pendingInstall = v; }

    bool isRewardStrategySupported(int strategy) const;
    // A store rating snapped to halves: above 0, the next whole number c with d = c - r gives c - 1
    // for d > 0.8, c - 0.5 for d > 0.3, else c.
    static double snapRating(double r);

    std::string description() const;

    void setAssets(PlumoPublisherConfigurationAdvertiserAssets v) {
        m_assets = std::make_unique<PlumoPublisherConfigurationAdvertiserAssets>(std::move(v));
    }
    void setCampaignId(std::int64_t v) { m_campaignId = v; }
    void setCampaignIsCrossPromo(bool v) { m_campaignIsCrossPromo = v; }
    void setClickRewardMaxTime(int v) { m_clickRewardMaxTime = v; }
    void setClickRewardMaxValue(int v) { m_clickRewardMaxValue = v; }
    void setClickRewardMinTime(int v) { m_clickRewardMinTime = v; }
    void setClickRewardMinValue(int v) { m_clickRewardMinValue = v; }
    void setClickUrl(std::optional<std::string> v) { m_clickUrl = std::move(v); }
    void setCreativeUrl(std::optional<std::string> v) { m_creativeUrl = std::move(v); }
    void setCustomData(std::optional<std::string> v) { m_customData = std::move(v); }
    void setDesc(std::optional<std::string> v) { m_desc = std::move(v); }
    void setIdent(std::optional<std::string> v) { m_ident = std::move(v); }
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    void setPriority(int v) { m_priority = v; }
    void setRewardStrategies(std::vector<int> v) { m_rewardStrategies = std::move(v); }
    void setServingId(std::optional<std::string> v) { m_servingId = std::move(v); }
    void setShortName(std::optional<std::string> v) { m_shortName = std::move(v); }
    void setStartUri(std::optional<std::string> v) { m_startUri = std::move(v); }
    void setStoreId(std::optional<std::string> v) { m_storeId = std::move(v); }
    void setUserRatings(double v) { m_userRatings = v; }
    void setVideoCap(int v) { m_videoCap = v; }
    void setVideoReward(int v) { m_videoReward = v; }
    void setVideoUrl(std::optional<std::string> v) { m_videoUrl = std::move(v); }

private:
    std::optional<std::string> m_ident;
    std::optional<std::string> m_name;
    std::optional<std::string> m_shortName;
    std::optional<std::string> m_desc;
    int m_priority = 0;
    std::unique_ptr<PlumoPublisherConfigurationAdvertiserAssets> m_assets;
    std::optional<std::string> m_clickUrl;
    std::optional<std::string> m_startUri;
    bool m_pendingInstall = false;
    std::optional<std::string> m_customData;
    std::vector<int> m_rewardStrategies;
    int m_clickRewardMaxValue = 0;
    int m_clickRewardMinValue = 0;
    int m_clickRewardMaxTime = 0;
    int m_clickRewardMinTime = 0;
    std::int64_t m_campaignId = 0;
    bool m_campaignIsCrossPromo = false;
    std::optional<std::string> m_servingId;
    std::optional<std::string> m_videoUrl;
    std::optional<std::string> m_creativeUrl;
    int m_videoReward = 0;
    std::optional<std::string> m_storeId;
    int m_videoCap = 1;
    double m_userRatings = -1.0;
};
