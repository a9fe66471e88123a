/*
 * Adds the show policy and the placements to the text and JSON of the common news data.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsData.h"

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

std::string Y4ManualNewsData::description() const {
    std::string placements = "(";
    // The text starts as "(", so a size above 1 means an entry is already there and a separator is
    // due.
    for (const auto p : m_placementPolicy)
        placements +=
            (placements.size() > 1 ? ", " : "") + y4promo::textOrNull(Y4NewsPlacementPolicy::displayNameForType(p));
    placements += ")";
    return "[ManualNewsData: ShowPolicy=" + y4promo::textOrNull(Y4NewsShowPolicy::displayNameForType(m_showPolicy)) +
           ", PlacementPolicy=" + placements + ", " + Y4NewsData::description() + "]";
}

nlohmann::json Y4ManualNewsData::toJson() const {
    auto j = Y4NewsData::toJson();
    // A policy value without a name is left out of the JSON, whereas the text above still shows a
    // placeholder.
    if (const auto name = Y4NewsShowPolicy::displayNameForType(m_showPolicy))
        j["shwPlcy"] = *name;
    auto pp = nlohmann::json::array();
    for (const auto p : m_placementPolicy)
        if (const auto name = Y4NewsPlacementPolicy::displayNameForType(p))
            pp.push_back(*name);
    // Written even when the array is empty, unlike the show policy.
    j["pP"] = std::move(pp);
    return j;
}
