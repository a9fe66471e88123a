/*
 * Extends the common creative parser with the grid button. The factory method makes the manual
 * type, parsing fills its button fields after the common ones, and validation rejects a creative
 * without a button image.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeDataParser.h"

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

using namespace y4promo;

std::shared_ptr<Y4PromoCreativeData> Y4ManualNewsCreativeDataParser::createCreativeData() {
    return std::make_shared<Y4ManualNewsCreativeData>();
}

void Y4ManualNewsCreativeDataParser::parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data,
                                                                          const nlohmann::json& node,
                                                                          std::int32_t position) {
    Y4NewsCreativeDataParser::parseCreativeDataWithNodeAndPosition(data, node, position);
    // Data of another type keeps just its common fields here, and validation later rejects it.
    auto* manual = dynamic_cast<Y4ManualNewsCreativeData*>(&data);
    if (!manual)
        return;
    manual->setButtonImageUrl(textForKey(node, "btIU"));
    manual->setButtonImpressionUrl(textForKey(node, "gBIU"));
    manual->setButtonClickUrl(textForKey(node, "gBCU"));
    manual->setButtonEffect(parseButtonEffect(textForKey(node, "bE")));
}

bool Y4ManualNewsCreativeDataParser::validateCreativeDataWithError(const Y4PromoCreativeData& data, pf::Error* error) {
    // Runs first because it may fill the error, which the button fault below then overwrites; with
    // both faults the caller sees the button one.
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

// Matching is exact and case-sensitive: "fv" gives "flipVertical", while "FV" or an unknown name
// gives none. An unknown effect does not make the creative invalid.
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
