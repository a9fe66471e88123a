/*
 * Reads the advertisers-query section and keeps the enabled flag within one rule, that advertisers
 * and details both hold something: the constructor and the two data setters derive it anew, and
 * setEnabled() cannot raise it beyond the rule.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationQuery.h"

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

PlumoPublisherConfigurationQuery::PlumoPublisherConfigurationQuery(const nlohmann::json* dictionary) {
    const nlohmann::json& d = PlumoAbstractConfiguration::objectOrEmpty(dictionary);
    if (d.empty())
        return;
    m_advertisers = PlumoAbstractConfiguration::readValue(d, "advertisers");
    m_details.emplace();
    // "STATE" is the one name recognised, and the break stores it once: ["X", "STATE", "STATE"]
    // gives {0}.
    if (d.contains("details") && d["details"].is_array())
        for (const auto& name : d["details"])
            if (name == "STATE") {
                m_details->push_back(0);
                break;
            }
    updateEnabled();
}

void PlumoPublisherConfigurationQuery::setAdvertisers(std::optional<nlohmann::json> v) {
    m_advertisers = std::move(v);
    // Deriving the flag anew also undoes an earlier setEnabled(false) if the rule holds, so switch
    // the section off after setting its data.
    updateEnabled();
}

void PlumoPublisherConfigurationQuery::setDetails(std::optional<std::vector<int>> v) {
    m_details = std::move(v);
    updateEnabled();
}

void PlumoPublisherConfigurationQuery::setEnabled(bool v) {
    m_enabled = v && ruleHolds();
}

bool PlumoPublisherConfigurationQuery::ruleHolds() const {
    const bool hasAdvertisers = m_advertisers && !m_advertisers->empty() && !m_advertisers->is_null();
    return hasAdvertisers && m_details && !m_details->empty();
}

void PlumoPublisherConfigurationQuery::updateEnabled() {
    m_enabled = ruleHolds();
}

std::string PlumoPublisherConfigurationQuery::description() const {
    return "<PlumoPublisherConfigurationQuery: enabled=" + std::to_string(m_enabled) +
           ", advertisers=" + (m_advertisers ? m_advertisers->dump() : std::string("nil")) + ">";
}
