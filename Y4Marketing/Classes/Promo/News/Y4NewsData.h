#pragma once
// One parsed news node: how its creatives are prepared and shown, and the valid creatives in server
// order (never empty once parsed). Made by a news data parser, then owned by its news manager and
// read by the preparer and the viewer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeData.h"

class Y4NewsData {
public:
    using CreativeList = std::vector<std::shared_ptr<Y4PromoCreativeData>>;
    virtual ~Y4NewsData() = default;

    virtual std::string description() const;
    // A new analytics dictionary per call.
    virtual nlohmann::json toJson() const;

    const nlohmann::json& rawData() const { return m_rawData; }
    void setRawData(nlohmann::json v) { m_rawData = std::move(v); }
    std::int32_t maxConcurrentPrepare() const { return m_maxConcurrentPrepare; }
    void setMaxConcurrentPrepare(std::int32_t v) { m_maxConcurrentPrepare = v; }
    std::uint32_t prechacheStrategy() const { return m_prechacheStrategy; }
    void setPrechacheStrategy(std::uint32_t v) { m_prechacheStrategy = v; }
    bool isSwipingEnabled() const { return m_isSwipingEnabled; }
    void setIsSwipingEnabled(bool v) { m_isSwipingEnabled = v; }
    bool shouldCloseOnClick() const { return m_shouldCloseOnClick; }
    void setShouldCloseOnClick(bool v) { m_shouldCloseOnClick = v; }
    bool landscapeMode() const { return m_landscapeMode; }
    void setLandscapeMode(bool v) { m_landscapeMode = v; }
    // None until parsed.
    const std::shared_ptr<CreativeList>& creatives() const { return m_creatives; }
    void setCreatives(std::shared_ptr<CreativeList> v) { m_creatives = std::move(v); }

private:
    nlohmann::json m_rawData;
    std::int32_t m_maxConcurrentPrepare = 0;
    std::uint32_t m_prechacheStrategy = 0;
    bool m_isSwipingEnabled = false;
    bool m_shouldCloseOnClick = false;
    bool m_landscapeMode = false;
    std::shared_ptr<CreativeList> m_creatives;
};
