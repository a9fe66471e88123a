#pragma once
// The publisher configuration's advertisers-query section. Carried as received; a value object.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class PlumoPublisherConfigurationQuery {
public:
    explicit PlumoPublisherConfigurationQuery(const nlohmann::json* dictionary);

    // YES exactly when both advertisers and details hold something.
    bool enabled() const { return m_enabled; }
    const std::optional<nlohmann::json>& advertisers() const { return m_advertisers; }
    // 0 ("STATE") when the names hold it.
    const std::optional<std::vector<int>>& details() const { return m_details; }

    // Both derive enabled again from its rule.
    void setAdvertisers(std::optional<nlohmann::json> v);
    void setDetails(std::optional<std::vector<int>> v);
    // Switches the section off, or on again; never on while advertisers or details is empty, so an
    // enabled section always has both to query with.
    void setEnabled(bool v);

    std::string description() const;

private:
    void updateEnabled();
    bool ruleHolds() const;

    bool m_enabled = false;
    std::optional<nlohmann::json> m_advertisers;
    std::optional<std::vector<int>> m_details;
};
