#pragma once
// One creative of a news node as parsed from the grid's promo container: the keys every creative
// has, and the small analytics form it writes of itself. Filled once by a creative parser, then
// shared read-mostly by the news manager, the preparer and the viewer.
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
