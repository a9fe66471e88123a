/*
 * Renders the news settings and creatives as readable text and as an analytics dictionary. Both
 * walk the creatives in list order and call their virtual methods, so a news creative contributes
 * its own fields. Gaps are treated differently: the text shows a missing list or creative as
 * (null), while the JSON leaves it out.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

namespace {
const char* yesNo(bool b) {
    return b ? "YES" : "NO";
}
} // namespace

std::string Y4NewsData::description() const {
    std::string creatives = "(null)";
    if (m_creatives) {
        creatives = "(";
        // The text starts as one opening bracket, so a size above 1 means an entry was already
        // added: a and b give "(a, b)", and an empty list gives "()".
        for (const auto& c : *m_creatives)
            creatives += (creatives.size() > 1 ? ", " : "") + (c ? c->description() : std::string("(null)"));
        creatives += ")";
    }
    return "[NewsData: MaxConcurrentPrepare=" + std::to_string(m_maxConcurrentPrepare) +
           ", PrecacheStrategy=" + y4promo::textOrNull(Y4PrecacheStrategy::displayNameForType(m_prechacheStrategy)) +
           ", IsSwipingEnabled=" + std::to_string(m_isSwipingEnabled ? 1 : 0) +
           ", ShouldCloseOnClick=" + std::to_string(m_shouldCloseOnClick ? 1 : 0) +
           ", LandscapeMode=" + std::to_string(m_landscapeMode ? 1 : 0) + ", Creatives=" + creatives + "]";
}

nlohmann::json Y4NewsData::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    // Zero is the value before parsing, and the key is then left out.
    if (m_maxConcurrentPrepare != 0)
        j["maxConcPrep"] = m_maxConcurrentPrepare;
    if (const auto name = Y4PrecacheStrategy::displayNameForType(m_prechacheStrategy))
        j["preCachStrgy"] = *name;
    j["swpEnbld"] = yesNo(m_isSwipingEnabled);
    j["xClkEnbld"] = yesNo(m_shouldCloseOnClick);
    // Without a list there is no cs key, while an empty list is written as []. Null entries are
    // skipped, so cs can be shorter than the list.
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
