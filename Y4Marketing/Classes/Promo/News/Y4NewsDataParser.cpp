/*
 * Turns a news node into news data in a fixed order: the creatives are parsed, the subclass
 * creates the object, the settings and creatives are stored in it, and the result is validated.
 * Data without creatives is reported and dropped, so callers must expect null.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsDataParser.h"

#include <stdexcept>

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

using namespace y4promo;

std::shared_ptr<Y4NewsData> Y4NewsDataParser::parseData(const nlohmann::json& node) {
    // Stays empty when the node is not an object or its cs is not an array; the creative parser is
    // still called and decides what that gives.
    std::optional<nlohmann::json> array;
    if (node.is_object()) {
        const auto it = node.find("cs");
        if (it != node.end() && it->is_array())
            array = *it;
    }
    // Without a creative parser the list is null and the validation below fails, so the parser
    // must be set before parseData is called.
    auto creatives = m_creativeDataParser ? m_creativeDataParser->parseCreativeDatas(array) : nullptr;
    auto data = createNewsData();
    // This call is virtual, so a subclass can read further keys before the validation.
    parseDataWithJSONNodeAndCreativesList(*data, node, std::move(creatives));
    pf::Error error;
    if (!validateDataWithError(*data, &error)) {
        postParseError(kDataParseErrorNotification, this, node, error);
        return nullptr;
    }
    return data;
}

// An override must return a non-null object, since parseData dereferences it at once.
std::shared_ptr<Y4NewsData> Y4NewsDataParser::createNewsData() {
    throw std::logic_error("MUST implement in subclass!");
}

void Y4NewsDataParser::parseDataWithJSONNodeAndCreativesList(Y4NewsData& data, const nlohmann::json& node,
                                                             std::shared_ptr<Y4NewsData::CreativeList> creatives) {
    data.setRawData(node);
    const auto mcp = integerForKey(node, "mCP");
    // Values below 1 become 2, and large ones are capped before the cast so that it cannot
    // overflow: 0 gives 2, 5 gives 5, and 3000000000 gives 2147483647.
    data.setMaxConcurrentPrepare(mcp < 1 ? 2 : static_cast<std::int32_t>(std::min<std::int64_t>(mcp, INT32_MAX)));
    data.setPrechacheStrategy(parsePrechacheStrategyType(m_defaultPrecacheStrategy, textForKey(node, "pS")));
    // sD and cOCD switch a behaviour off, so they are stored inverted: sD true gives
    // isSwipingEnabled false. lM is stored as it is.
    data.setIsSwipingEnabled(!booleanForKey(node, "sD"));
    data.setShouldCloseOnClick(!booleanForKey(node, "cOCD"));
    data.setLandscapeMode(booleanForKey(node, "lM"));
    data.setCreatives(std::move(creatives));
}

std::uint32_t Y4NewsDataParser::parsePrechacheStrategyType(std::uint32_t defaultStrategy,
                                                           const std::optional<std::string>& name) {
    if (!name)
        return defaultStrategy;
    const auto type = typeForName(Y4PrecacheStrategy::sharedStrategy().typesAndNames(), *name);
    return type ? static_cast<std::uint32_t>(*type) : defaultStrategy;
}

// A null list and an empty one fail alike. The error pointer may be null when just the answer is
// wanted.
bool Y4NewsDataParser::validateDataWithError(const Y4NewsData& data, pf::Error* error) const {
    if (data.creatives() && !data.creatives()->empty())
        return true;
    if (error)
        *error = pf::Error{"Error data.creatives.count== 0", 66, "Error data.creatives.count== 0"};
    return false;
}
