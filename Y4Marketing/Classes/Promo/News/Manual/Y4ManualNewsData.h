#pragma once
// The manual news ("gC"), opened from the grid button: news data with its show policy and the
// placements it may be shown at.
#include <cstdint>
#include <string>
#include <vector>

#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"

class Y4ManualNewsData : public Y4NewsData {
public:
    std::string description() const override;
    nlohmann::json toJson() const override;

    std::int32_t showPolicy() const { return m_showPolicy; }
    void setShowPolicy(std::int32_t v) { m_showPolicy = v; }
    const std::vector<std::int32_t>& placementPolicy() const { return m_placementPolicy; }
    void setPlacementPolicy(std::vector<std::int32_t> v) { m_placementPolicy = std::move(v); }

private:
    std::int32_t m_showPolicy = 0;
    std::vector<std::int32_t> m_placementPolicy;
};
