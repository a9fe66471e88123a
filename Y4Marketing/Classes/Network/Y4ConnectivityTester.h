#pragma once
// When a freshly fetched server configuration lists test URLs (its "cT"."us"), fetches each once,
// times it, and reports the results as one analytics event "connectivity". One shared tester, used on
// the main thread, where the fetches' answers arrive too.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4ConnectivityTester {
public:
    static std::shared_ptr<Y4ConnectivityTester> sharedTester();

    void testWithGridParameters(const nlohmann::json& gridParameters);
    // A JSON array of URL strings; elements that are not strings or not URLs are skipped.
    void testUrls(const nlohmann::json& urls);
    void checkIfDone();

    int pendingTests() const { return m_pendingTests; }
    // The results list ({"u", "r", "rT"} objects), none between runs.
    const nlohmann::json* results() const { return m_results.get(); }

private:
    Y4ConnectivityTester() = default;
    void addResult(const std::string& url, const std::string& result, long elapsedMs);

    int m_pendingTests = 0;
    std::shared_ptr<nlohmann::json> m_results;
};
