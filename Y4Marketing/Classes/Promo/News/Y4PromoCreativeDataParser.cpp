/*
 * Reads a JSON array element by element: make a data object, fill it, validate it, then keep it or
 * report it by notification. Creating, filling and validating are virtual, so subclasses can
 * extend each step while the loop stays the same. One bad element does not stop those after it.
 */
#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeDataParser.h"

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

using namespace y4promo;

namespace {
// An unset text and an empty one are treated alike by the checks below.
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
        // The base class makes no object, so used on its own it returns an empty list for a filled
        // array.
        auto data = createCreativeData();
        if (!data)
            continue;
        // Positions come from the array index, not from the list size. If the second of three
        // elements is rejected, the two kept ones have positions 1 and 3.
        parseCreativeDataWithNodeAndPosition(*data, node, static_cast<std::int32_t>(i + 1));
        // A fresh error for each element, so a report cannot carry the message of an earlier
        // failure.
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
    // The node is copied whole, so the creative does not depend on the lifetime of the parsed
    // array.
    data.setRawData(node);
    data.setIdentifier(textForKey(node, "id"));
    data.setPosition(position);
    // A missing key leaves the time unset, which validation rejects, whereas a present value of 0
    // is a real time. The number is in milliseconds: 1500 becomes 1.5 seconds.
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

// The checks form a chain, so only the first failure is reported: a creative lacking both id and
// click URL gets the id message. Overlay image, impression URL and action URL are not checked and
// may be missing.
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
    // Callers that need only the verdict may pass null.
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
    // The lookup is exact and case-sensitive: "center" gives 1, "Center" gives the default. An
    // unknown name is therefore not an error and does not drop the creative.
    const auto it = table.find(*name);
    return it == table.end() ? defaultPosition : it->second;
}
