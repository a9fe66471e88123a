#pragma once
// The parser of the manual news ("gC"): manual news data and creatives, all creatives prepared on
// open by default, and the show and placement policies.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Y4Marketing/Classes/Promo/News/Y4NewsDataParser.h"

class Y4ManualNewsDataParser : public Y4NewsDataParser {
public:
    Y4ManualNewsDataParser();
    std::shared_ptr<Y4NewsData> createNewsData() override;
    void parseDataWithJSONNodeAndCreativesList(Y4NewsData& data, const nlohmann::json& node,
                                               std::shared_ptr<Y4NewsData::CreativeList> creatives) override;
    std::int32_t parseShowPolicy(std::int32_t defaultPolicy, const std::optional<std::string>& name) const;
    // Missing or not an array: the single default placement.
    static std::vector<std::int32_t> parsePlacementPolicies(const nlohmann::json& node);

    std::int32_t defaultShowPolicy() const { return m_defaultShowPolicy; }

private:
    std::int32_t m_defaultShowPolicy = 0;
};
