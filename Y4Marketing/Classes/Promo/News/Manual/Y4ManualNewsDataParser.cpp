/*
 * Specialises the common news parser for the manual news. The constructor installs the manual
 * creative parser, the factory method supplies the manual data type, and parsing then adds the two
 * policies to what the base has read.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsDataParser.h"

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsData.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

using namespace y4promo;

Y4ManualNewsDataParser::Y4ManualNewsDataParser() {
    setDefaultPrecacheStrategy(Y4PrecacheStrategy::AllOnOpen);
    setCreativeDataParser(std::make_shared<Y4ManualNewsCreativeDataParser>());
}

std::shared_ptr<Y4NewsData> Y4ManualNewsDataParser::createNewsData() {
    return std::make_shared<Y4ManualNewsData>();
}

void Y4ManualNewsDataParser::parseDataWithJSONNodeAndCreativesList(
    Y4NewsData& data, const nlohmann::json& node, std::shared_ptr<Y4NewsData::CreativeList> creatives) {
    // The list is moved into the base call, so creatives must not be used after this line.
    Y4NewsDataParser::parseDataWithJSONNodeAndCreativesList(data, node, std::move(creatives));
    auto* manual = dynamic_cast<Y4ManualNewsData*>(&data);
    if (!manual)
        return;
    manual->setShowPolicy(parseShowPolicy(m_defaultShowPolicy, textForKey(node, "sP")));
    manual->setPlacementPolicy(parsePlacementPolicies(node));
}

std::int32_t Y4ManualNewsDataParser::parseShowPolicy(std::int32_t defaultPolicy,
                                                     const std::optional<std::string>& name) const {
    if (!name)
        return defaultPolicy;
    // A name missing from the table is treated like an absent one: both give the default policy.
    const auto type = typeForName(Y4NewsShowPolicy::sharedShowPolicy().typesAndNames(), *name);
    return type ? static_cast<std::int32_t>(*type) : defaultPolicy;
}

// Order and duplicates are kept, and unknown entries are dropped: ["pause", 7, "foo", "end"] gives
// Pause, End. An empty array, or one with no known name, gives an empty list and not the default
// placement.
std::vector<std::int32_t> Y4ManualNewsDataParser::parsePlacementPolicies(const nlohmann::json& node) {
    const auto it = node.is_object() ? node.find("pP") : node.end();
    if (!node.is_object() || it == node.end() || !it->is_array())
        return {Y4NewsPlacementPolicy::Default};
    std::vector<std::int32_t> placements;
    for (const auto& entry : *it) {
        // get_ref throws on a value that is not a string, so other types are skipped first.
        if (!entry.is_string())
            continue;
        const auto& name = entry.get_ref<const std::string&>();
        if (name == "default")
            placements.push_back(Y4NewsPlacementPolicy::Default);
        else if (name == "pause")
            placements.push_back(Y4NewsPlacementPolicy::Pause);
        else if (name == "end")
            placements.push_back(Y4NewsPlacementPolicy::End);
    }
    return placements;
}
