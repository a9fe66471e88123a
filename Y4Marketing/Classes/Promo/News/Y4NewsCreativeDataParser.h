#pragma once
// Reads the keys every news creative has: news id, advertised app, button caption and type, view mode.
#include <cstdint>
#include <optional>
#include <string>

#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeDataParser.h"

class Y4NewsCreativeDataParser : public Y4PromoCreativeDataParser {
public:
    void parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data, const nlohmann::json& node,
                                              std::int32_t position) override;
    // The caption from Base64 of UTF-8; none when missing, or (reported) when it does not decode.
    std::optional<std::string> parseButtonText(const nlohmann::json& node, const std::optional<std::string>& text);
    std::int32_t parseButtonType(std::int32_t defaultType, const std::optional<std::string>& name) const;
    static bool parseCreativeViewMode(const std::optional<std::string>& text);

    std::int32_t defaultButtonType() const { return m_defaultButtonType; }

private:
    std::int32_t m_defaultButtonType = 10;
};
