#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"

namespace {
std::string newsDataOrNull(const std::optional<std::string>& s) {
    return s ? *s : "(null)";
}
const char* yesNo(bool b) {
    return b ? "YES" : "NO";
}
} // namespace

std::string Y4NewsData::description() const {
    std::string creatives = "(null)";
    if (m_creatives) {
        creatives = "(";
        for (const auto& c : *m_creatives)
            creatives += (creatives.size() > 1 ? ", " : "") + (c ? c->description() : std::string("(null)"));
        creatives += ")";
    }
    return "[NewsData: MaxConcurrentPrepare=" + std::to_string(m_maxConcurrentPrepare) +
           ", PrecacheStrategy=" + newsDataOrNull(Y4PrecacheStrategy::displayNameForType(m_prechacheStrategy)) +
           ", IsSwipingEnabled=" + std::to_string(m_isSwipingEnabled ? 1 : 0) +
           ", ShouldCloseOnClick=" + std::to_string(m_shouldCloseOnClick ? 1 : 0) +
           ", LandscapeMode=" + std::to_string(m_landscapeMode ? 1 : 0) + ", Creatives=" + creatives + "]";
}

nlohmann::json Y4NewsData::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    if (m_maxConcurrentPrepare != 0)
        j["maxConcPrep"] = m_maxConcurrentPrepare;
    if (const auto name = Y4PrecacheStrategy::displayNameForType(m_prechacheStrategy))
        j["preCachStrgy"] = *name;
    j["swpEnbld"] = yesNo(m_isSwipingEnabled);
    j["xClkEnbld"] = yesNo(m_shouldCloseOnClick);
    if (m_creatives) {
        auto cs = nlohmann::json::array();
        for (const auto& c : *m_creatives)
            if (c)
                cs.push_back(c->toJson());
        j["cs"] = std::move(cs);
    }
    j["lM"] = m_landscapeMode;
    return j;
}

std::string Y4ManualNewsData::description() const {
    std::string placements = "(";
    for (const auto p : m_placementPolicy)
        placements +=
            (placements.size() > 1 ? ", " : "") + newsDataOrNull(Y4NewsPlacementPolicy::displayNameForType(p));
    placements += ")";
    return "[ManualNewsData: ShowPolicy=" + newsDataOrNull(Y4NewsShowPolicy::displayNameForType(m_showPolicy)) +
           ", PlacementPolicy=" + placements + ", " + Y4NewsData::description() + "]";
}

nlohmann::json Y4ManualNewsData::toJson() const {
    auto j = Y4NewsData::toJson();
    if (const auto name = Y4NewsShowPolicy::displayNameForType(m_showPolicy))
        j["shwPlcy"] = *name;
    auto pp = nlohmann::json::array();
    for (const auto p : m_placementPolicy)
        if (const auto name = Y4NewsPlacementPolicy::displayNameForType(p))
            pp.push_back(*name);
    j["pP"] = std::move(pp);
    return j;
}
