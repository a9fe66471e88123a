#pragma once
// The record a mediation controller fills in for each full-screen provider it queues: the name as the
// controller's table writes it, the normalised name used in events, the server-to-server parameters,
// the dynamic placement parameters split off the configured name and the position in the queue. Shared
// by the interstitial and the rewarded provider bases; main thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class Y4AdProviderRecord {
public:
    const std::string& providerId() const { return m_providerId; }
    void setProviderId(const std::string& v) { m_providerId = v; }
    const std::string& providerName() const { return m_providerName; }
    void setProviderName(const std::string& v) { m_providerName = v; }
    const std::optional<std::string>& s2sParams() const { return m_s2sParams; }
    void setS2sParams(const std::optional<std::string>& v) { m_s2sParams = v; }
    // Null when the name carried no parameters.
    const nlohmann::json* dynamicParams() const { return m_dynamicParams ? &*m_dynamicParams : nullptr; }
    void setDynamicParams(std::optional<nlohmann::json> v) { m_dynamicParams = std::move(v); }
    int priorityIndexInList() const { return m_priorityIndexInList; }
    void setPriorityIndexInList(int v) { m_priorityIndexInList = v; }

protected:
    std::string m_providerId;
    std::string m_providerName;
    std::optional<std::string> m_s2sParams;
    std::optional<nlohmann::json> m_dynamicParams;
    int m_priorityIndexInList = 0;
};
