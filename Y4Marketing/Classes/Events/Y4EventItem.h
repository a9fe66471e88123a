#pragma once
// Entry point only, until the event queue is built: one analytics event (event id, group id and
// parameters) as the connectivity test makes it. Main thread.
#include <map>
#include <optional>
#include <string>

class Y4EventItem {
public:
    Y4EventItem(std::string eid, std::optional<std::string> gid) : m_eid(std::move(eid)), m_gid(std::move(gid)) {}

    const std::string& eid() const { return m_eid; }
    const std::optional<std::string>& gid() const { return m_gid; }
    const std::map<std::string, std::string>& params() const { return m_params; }
    // Stored only when both value and key are given.
    void addParamForKey(const std::optional<std::string>& value, const std::optional<std::string>& key);

private:
    std::string m_eid;
    std::optional<std::string> m_gid;
    std::map<std::string, std::string> m_params;
};
