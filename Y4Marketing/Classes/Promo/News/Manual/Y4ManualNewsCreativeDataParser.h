#pragma once
// The creative parser of the manual news: makes manual news creatives, reads their grid-button keys
// and drops a creative without a button image.
#include <optional>
#include <string>

#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeDataParser.h"

class Y4ManualNewsCreativeDataParser : public Y4NewsCreativeDataParser {
public:
    std::shared_ptr<Y4PromoCreativeData> createCreativeData() override;
    void parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data, const nlohmann::json& node,
                                              std::int32_t position) override;
    bool validateCreativeDataWithError(const Y4PromoCreativeData& data, pf::Error* error) override;
    static std::optional<std::string> parseButtonEffect(const std::optional<std::string>& text);
};
