#pragma once
// One creative of a news node as parsed from the grid's promo container, with the small analytics
// form it writes of itself. Filled once by a creative parser, then shared read-mostly by the news
// manager, the preparer and the viewer; isAdvertisedAppInstalled is set later by the manager's
// validation, hence atomic.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"

class Y4PromoCreativeData {
public:
    using OptString = std::optional<std::string>;
    virtual ~Y4PromoCreativeData() = default;

    // The log form.
    virtual std::string description() const;
    // A new analytics dictionary per call; unset fields leave their key out.
    virtual nlohmann::json toJson() const;

    const nlohmann::json& rawData() const { return m_rawData; }
    void setRawData(nlohmann::json v) { m_rawData = std::move(v); }
    const OptString& identifier() const { return m_identifier; }
    void setIdentifier(OptString v) { m_identifier = std::move(v); }
    const std::optional<pf::Date>& timeStamp() const { return m_timeStamp; }
    void setTimeStamp(std::optional<pf::Date> v) { m_timeStamp = v; }
    const OptString& backgroundImageUrl() const { return m_backgroundImageUrl; }
    void setBackgroundImageUrl(OptString v) { m_backgroundImageUrl = std::move(v); }
    std::int32_t backgroundImagePosition() const { return m_backgroundImagePosition; }
    void setBackgroundImagePosition(std::int32_t v) { m_backgroundImagePosition = v; }
    const OptString& overlayImageUrl() const { return m_overlayImageUrl; }
    void setOverlayImageUrl(OptString v) { m_overlayImageUrl = std::move(v); }
    std::int32_t overlayImagePosition() const { return m_overlayImagePosition; }
    void setOverlayImagePosition(std::int32_t v) { m_overlayImagePosition = v; }
    const OptString& impressionUrl() const { return m_impressionUrl; }
    void setImpressionUrl(OptString v) { m_impressionUrl = std::move(v); }
    const OptString& clickUrl() const { return m_clickUrl; }
    void setClickUrl(OptString v) { m_clickUrl = std::move(v); }
    const OptString& actionUrl() const { return m_actionUrl; }
    void setActionUrl(OptString v) { m_actionUrl = std::move(v); }
    // 1-based index in the node's "cs" array; dropped creatives keep their numbers.
    std::int32_t position() const { return m_position; }
    void setPosition(std::int32_t v) { m_position = v; }

private:
    nlohmann::json m_rawData;
    OptString m_identifier;
    std::optional<pf::Date> m_timeStamp;
    OptString m_backgroundImageUrl;
    std::int32_t m_backgroundImagePosition = 0;
    OptString m_overlayImageUrl;
    std::int32_t m_overlayImagePosition = 0;
    OptString m_impressionUrl;
    OptString m_clickUrl;
    OptString m_actionUrl;
    std::int32_t m_position = 0;
};

class Y4NewsCreativeData : public Y4PromoCreativeData {
public:
    std::string description() const override;
    nlohmann::json toJson() const override;

    std::int32_t newsId() const { return m_newsId; }
    void setNewsId(std::int32_t v) { m_newsId = v; }
    const OptString& buttonText() const { return m_buttonText; }
    void setButtonText(OptString v) { m_buttonText = std::move(v); }
    std::int32_t buttonType() const { return m_buttonType; }
    void setButtonType(std::int32_t v) { m_buttonType = v; }
    const OptString& advertisedAppId() const { return m_advertisedAppId; }
    void setAdvertisedAppId(OptString v) { m_advertisedAppId = std::move(v); }
    bool panoramicView() const { return m_panoramicView; }
    void setPanoramicView(bool v) { m_panoramicView = v; }
    bool isAdvertisedAppInstalled() const { return m_isAdvertisedAppInstalled; }
    void setIsAdvertisedAppInstalled(bool v) { m_isAdvertisedAppInstalled = v; }

private:
    std::int32_t m_newsId = 0;
    OptString m_buttonText;
    std::int32_t m_buttonType = 10;
    OptString m_advertisedAppId;
    bool m_panoramicView = false;
    std::atomic<bool> m_isAdvertisedAppInstalled{false};
};

class Y4AutoNewsCreativeData : public Y4NewsCreativeData {};

class Y4ManualNewsCreativeData : public Y4NewsCreativeData {
public:
    std::string description() const override;
    nlohmann::json toJson() const override;

    const OptString& buttonImageUrl() const { return m_buttonImageUrl; }
    void setButtonImageUrl(OptString v) { m_buttonImageUrl = std::move(v); }
    const OptString& buttonImpressionUrl() const { return m_buttonImpressionUrl; }
    void setButtonImpressionUrl(OptString v) { m_buttonImpressionUrl = std::move(v); }
    const OptString& buttonClickUrl() const { return m_buttonClickUrl; }
    void setButtonClickUrl(OptString v) { m_buttonClickUrl = std::move(v); }
    // "flipVertical", "flipHorizontal", "wobble", "shine" or none.
    const OptString& buttonEffect() const { return m_buttonEffect; }
    void setButtonEffect(OptString v) { m_buttonEffect = std::move(v); }

private:
    OptString m_buttonImageUrl;
    OptString m_buttonImpressionUrl;
    OptString m_buttonClickUrl;
    OptString m_buttonEffect;
};
