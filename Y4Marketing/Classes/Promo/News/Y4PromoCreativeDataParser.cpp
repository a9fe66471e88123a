#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeDataParser.h"

#include "Platform/Core/Base64.h"
#include "Platform/Core/TextCoding.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

using namespace y4promo;

namespace {
bool isEmpty(const std::optional<std::string>& s) {
    return !s || s->empty();
}
} // namespace

pf::Error Y4PromoCreativeDataParser::validationError(const char* message) {
    return pf::Error{message, kValidationErrorCode, message};
}

std::shared_ptr<Y4PromoCreativeDataParser::CreativeList>
Y4PromoCreativeDataParser::parseCreativeDatas(const std::optional<nlohmann::json>& array) {
    if (!array || !array->is_array() || array->empty())
        return nullptr;
    auto list = std::make_shared<CreativeList>();
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto& node = (*array)[i];
        auto data = createCreativeData();
        if (!data)
            continue;
        parseCreativeDataWithNodeAndPosition(*data, node, static_cast<std::int32_t>(i + 1));
        pf::Error error;
        if (validateCreativeDataWithError(*data, &error))
            list->push_back(std::move(data));
        else
            postParseError(kCreativeParseErrorNotification, this, node, error);
    }
    return list;
}

void Y4PromoCreativeDataParser::parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data,
                                                                     const nlohmann::json& node,
                                                                     std::int32_t position) {
    data.setRawData(node);
    data.setIdentifier(textForKey(node, "id"));
    data.setPosition(position);
    if (hasKey(node, "ts"))
        data.setTimeStamp(pf::Date::fromUnix(static_cast<double>(integerForKey(node, "ts")) / 1000.0));
    data.setBackgroundImageUrl(textForKey(node, "bIU"));
    data.setBackgroundImagePosition(
        parseImagePositionWithDefaultPosition(node, "bIP", m_defaultBackgroundImagePosition));
    data.setOverlayImageUrl(textForKey(node, "oIU"));
    data.setOverlayImagePosition(parseImagePositionWithDefaultPosition(node, "oIP", m_defaultOverlayImagePosition));
    data.setImpressionUrl(textForKey(node, "iU"));
    data.setClickUrl(textForKey(node, "cU"));
    data.setActionUrl(textForKey(node, "aU"));
}

bool Y4PromoCreativeDataParser::validateCreativeDataWithError(const Y4PromoCreativeData& data, pf::Error* error) {
    const char* message = nullptr;
    if (isEmpty(data.identifier()))
        message = "Error data.identifier must have text";
    else if (!data.timeStamp())
        message = "Error data.timestamp must be defined";
    else if (isEmpty(data.backgroundImageUrl()))
        message = "Error data.backgroundImageUrl is empty";
    else if (isEmpty(data.clickUrl()))
        message = "Error data.clickUrl is empty";
    if (!message)
        return true;
    if (error)
        *error = validationError(message);
    return false;
}

std::int32_t Y4PromoCreativeDataParser::parseImagePositionWithDefaultPosition(const nlohmann::json& node,
                                                                              const char* key,
                                                                              std::int32_t defaultPosition) const {
    const auto name = textForKey(node, key);
    if (!name)
        return defaultPosition;
    const auto& table = Y4CreativeImagePosition::positionsByName();
    const auto it = table.find(*name);
    return it == table.end() ? defaultPosition : it->second;
}

void Y4NewsCreativeDataParser::parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data,
                                                                    const nlohmann::json& node, std::int32_t position) {
    Y4PromoCreativeDataParser::parseCreativeDataWithNodeAndPosition(data, node, position);
    auto* news = dynamic_cast<Y4NewsCreativeData*>(&data);
    if (!news)
        return;
    news->setNewsId(static_cast<std::int32_t>(integerForKey(node, "nID")));
    news->setAdvertisedAppId(textForKey(node, "aAId"));
    news->setButtonText(parseButtonText(node, textForKey(node, "bT")));
    news->setButtonType(parseButtonType(m_defaultButtonType, textForKey(node, "bTy")));
    news->setPanoramicView(parseCreativeViewMode(textForKey(node, "cVM")));
}

std::optional<std::string> Y4NewsCreativeDataParser::parseButtonText(const nlohmann::json& node,
                                                                     const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const char* failure = nullptr;
    std::optional<std::string> caption;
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

bool Y4NewsCreativeDataParser::parseCreativeViewMode(const std::optional<std::string>& text) {
    return text && *text == "panoramicView";
}

std::shared_ptr<Y4PromoCreativeData> Y4AutoNewsCreativeDataParser::createCreativeData() {
    return std::make_shared<Y4AutoNewsCreativeData>();
}

std::shared_ptr<Y4PromoCreativeData> Y4ManualNewsCreativeDataParser::createCreativeData() {
    return std::make_shared<Y4ManualNewsCreativeData>();
}

void Y4ManualNewsCreativeDataParser::parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data,
                                                                          const nlohmann::json& node,
                                                                          std::int32_t position) {
    Y4NewsCreativeDataParser::parseCreativeDataWithNodeAndPosition(data, node, position);
    auto* manual = dynamic_cast<Y4ManualNewsCreativeData*>(&data);
    if (!manual)
        return;
    manual->setButtonImageUrl(textForKey(node, "btIU"));
    manual->setButtonImpressionUrl(textForKey(node, "gBIU"));
    manual->setButtonClickUrl(textForKey(node, "gBCU"));
    manual->setButtonEffect(parseButtonEffect(textForKey(node, "bE")));
}

bool Y4ManualNewsCreativeDataParser::validateCreativeDataWithError(const Y4PromoCreativeData& data, pf::Error* error) {
    const bool baseValid = Y4NewsCreativeDataParser::validateCreativeDataWithError(data, error);
    const auto* manual = dynamic_cast<const Y4ManualNewsCreativeData*>(&data);
    // A missing grid-button image outranks every other fault: the button could never be shown.
    if (!manual || !manual->buttonImageUrl()) {
        if (error)
            *error = validationError("Error button image url = nil");
        return false;
    }
    return baseValid;
}

std::optional<std::string> Y4ManualNewsCreativeDataParser::parseButtonEffect(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    if (*text == "fv")
        return "flipVertical";
    if (*text == "fh")
        return "flipHorizontal";
    if (*text == "wobble" || *text == "shine")
        return *text;
    return std::nullopt;
}
