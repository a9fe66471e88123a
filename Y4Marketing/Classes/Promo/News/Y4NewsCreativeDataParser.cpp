/*
 * Fills a news creative from its JSON node in two passes: the base parser reads its keys first,
 * then the news keys are added. A caption that does not decode is reported through a notification
 * with this parser as the sender, but the creative is still filled, just without a caption. A
 * missing or unknown button type falls back to the default.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeDataParser.h"

#include "Platform/Core/Base64.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/TextCoding.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

using namespace y4promo;

void Y4NewsCreativeDataParser::parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data,
                                                                    const nlohmann::json& node, std::int32_t position) {
    Y4PromoCreativeDataParser::parseCreativeDataWithNodeAndPosition(data, node, position);
    auto* news = dynamic_cast<Y4NewsCreativeData*>(&data);
    // A creative of another kind keeps what the base parser set and gets no news keys.
    if (!news)
        return;
    news->setNewsId(pf::clampToInteger<std::int32_t>(integerForKey(node, "nID")));
    news->setAdvertisedAppId(textForKey(node, "aAId"));
    news->setButtonText(parseButtonText(node, textForKey(node, "bT")));
    news->setButtonType(parseButtonType(m_defaultButtonType, textForKey(node, "bTy")));
    news->setPanoramicView(parseCreativeViewMode(textForKey(node, "cVM")));
}

std::optional<std::string> Y4NewsCreativeDataParser::parseButtonText(const nlohmann::json& node,
                                                                     const std::optional<std::string>& text) {
    // A missing caption is not an error, so nothing is posted for it.
    if (!text)
        return std::nullopt;
    const char* failure = nullptr;
    std::optional<std::string> caption;
    // For example, "UGxheQ==" gives the caption "Play". "/w==" decodes to the single byte FF,
    // which is not valid UTF-8, so it is reported as an encoding error; text that is not Base64 is
    // reported as a decoding error.
    if (const auto bytes = pf::base64Decode(*text)) {
        std::string decoded(bytes->begin(), bytes->end());
        if (pf::isValidUtf8(decoded))
            caption = std::move(decoded);
        else
            failure = "Error encoding button text";
    } else {
        failure = "Error decoding button text";
    }
    if (failure)
        postParseError(kButtonParseErrorNotification, this, node, pf::Error{failure, kButtonTextErrorCode, failure});
    return caption;
}

std::int32_t Y4NewsCreativeDataParser::parseButtonType(std::int32_t defaultType,
                                                       const std::optional<std::string>& name) const {
    if (!name)
        return defaultType;
    const auto& table = Y4ButtonType::typesByName();
    const auto it = table.find(*name);
    return it == table.end() ? defaultType : it->second;
}

// The comparison is exact and case-sensitive; a missing or different value means no panoramic
// view.
bool Y4NewsCreativeDataParser::parseCreativeViewMode(const std::optional<std::string>& text) {
    return text && *text == "panoramicView";
}
