#pragma once
// When a freshly fetched server configuration lists test URLs (its "cT"."us"), fetches each once,
// times it, and reports the results of each run as one analytics event "connectivity". One shared tester, used on
// the main thread, where the fetches' answers arrive too.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Y4ConnectivityTester {
public:
    static std::shared_ptr<Y4ConnectivityTester> sharedTester();

    void testWithGridParameters(const nlohmann::json& gridParameters);
    // A JSON array of URL strings; elements that are not strings or not URLs are skipped.
    void testUrls(const nlohmann::json& urls);
    void checkIfDone();

    // Tests not yet answered, over every run under way.
    int pendingTests() const;
    // The results list ({"u", "r", "rT"} objects) of the latest run not yet reported, none between runs.
    const nlohmann::json* results() const;

private:
    // One call of testUrls: its own list and count, so a run that starts while another is under way
    // neither resets the other's count nor takes its late answers; each reports once, when done.
    struct Run {
        int pendingTests = 0;
        std::shared_ptr<nlohmann::json> results;
    };

    Y4ConnectivityTester() = default;
    static void addResult(Run& run, const std::string& url, const std::string& result, long elapsedMs);
    static bool reportIfDone(Run& run);

    std::vector<std::shared_ptr<Run>> m_runs;
};
