/*
 * Fetches a list of URLs in parallel and turns the outcomes into one analytics event.
 * testWithGridParameters digs the list out of the configuration and hands it to testUrls, which
 * opens a Run, sends one request per usable URL and counts those accepted. Each completion adds a
 * result, lowers the count and calls checkIfDone, which reports and drops the runs whose count is
 * zero. The run list m_runs owns the runs; the callbacks hold them only weakly.
 */
#include "Y4Marketing/Classes/Network/Y4ConnectivityTester.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

constexpr double kTimeout = 60;
constexpr long kConnectionsPerHost = 8;

// The tests' own session: no cookies or cache, a few connections per host.
pf::HttpClient& session() {
    // Allocated once and never deleted, so no destructor runs at program exit.
    static pf::HttpClient* client = new pf::HttpClient(pf::HttpClient::Options{kConnectionsPerHost});
    return *client;
}

} // namespace

std::shared_ptr<Y4ConnectivityTester> Y4ConnectivityTester::sharedTester() {
    static std::shared_ptr<Y4ConnectivityTester> tester(new Y4ConnectivityTester());
    return tester;
}

void Y4ConnectivityTester::testWithGridParameters(const nlohmann::json& gridParameters) {
    auto test = Y4JSONArrayExt::getDictionaryFromJSONDictForKey(gridParameters, "cT");
    if (!test)
        return;
    if (auto urls = Y4JSONArrayExt::getArrayFromJSONDictForKey(*test, "us"))
        testUrls(*urls);
}

void Y4ConnectivityTester::testUrls(const nlohmann::json& urls) {
    if (!urls.is_array())
        return;
    auto run = std::make_shared<Run>();
    run->results = std::make_shared<nlohmann::json>(nlohmann::json::array());
    m_runs.push_back(run);
    // Weak references keep a pending callback from extending the life of the tester or of a run
    // already dropped from m_runs.
    std::weak_ptr<Y4ConnectivityTester> weak = sharedTester();
    std::weak_ptr<Run> weakRun = run;
    for (const auto& item : urls) {
        if (!item.is_string())
            continue;
        const std::string url = Y4URLUtils::changeURLStringSchemeToHTTPS(item.get<std::string>());
        pf::HttpRequest request;
        request.url = url;
        request.timeout = kTimeout;
        // Taken before the send, so the reported time covers everything up to completion, not just
        // the transfer.
        const auto start = std::chrono::steady_clock::now();
        auto elapsedMs = [start] {
            return static_cast<long>(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        };
        pf::HttpCallbacks callbacks;
        callbacks.onComplete = [weak, weakRun, url, elapsedMs](pf::HttpResult& result) {
            auto self = weak.lock();
            auto run = weakRun.lock();
            if (!self || !run)
                return;
            std::string text;
            // A transport error takes precedence over the status. Without one, 204 gives "OK HTTP
            // 204" and 404 gives "ERROR HTTP 404".
            if (result.error)
                text = "ERROR " + std::to_string(result.error->code) + ": " + result.error->message;
            else if (result.status >= 200 && result.status <= 299)
                text = "OK HTTP " + std::to_string(result.status);
            else
                text = "ERROR HTTP " + std::to_string(result.status);
            addResult(*run, url, text, elapsedMs());
            --run->pendingTests;
            self->checkIfDone();
        };
        pf::Error refusal;
        if (session().send(std::move(request), std::move(callbacks), &refusal)) {
            // Only accepted requests are counted, because a refused one must not hold the run
            // open.
            ++run->pendingTests;
        } else if (refusal.code == static_cast<int>(pf::HttpErrorCode::UnsupportedURL)) {
            // A URL, but not one this client fetches: that is the test's answer.
            addResult(*run, url, "ERROR " + std::to_string(refusal.code) + ": " + refusal.message, 0);
        }
        // Text that is not a URL is skipped without a result.
    }
    // Covers a run in which nothing was sent, such as an empty array: it would otherwise stay in
    // m_runs until some other run's answer arrived.
    checkIfDone();
}

void Y4ConnectivityTester::addResult(Run& run, const std::string& url, const std::string& result, long elapsedMs) {
    if (!run.results)
        return; // the run's list was already reported
    // The time is stored as a string of whole milliseconds, with the fraction cut off: 152.9
    // becomes "152".
    run.results->push_back({{"u", url}, {"r", result}, {"rT", std::to_string(elapsedMs)}});
}

int Y4ConnectivityTester::pendingTests() const {
    int pending = 0;
    for (const auto& run : m_runs)
        pending += run->pendingTests;
    return pending;
}

const nlohmann::json* Y4ConnectivityTester::results() const {
    return m_runs.empty() ? nullptr : m_runs.back()->results.get();
}

bool Y4ConnectivityTester::reportIfDone(Run& run) {
    if (run.pendingTests > 0)
        return false;
    // A run that gathered no results ends without an event.
    if (run.results && !run.results->empty()) {
        auto event = Y4EventManager::eventWithIdAndGroudId("connectivity", "connectivity");
        event->addParamForKey(Y4Utils::jsonStringWithObject(*run.results), std::string("data"));
        Y4EventManager::addEventUseActiveEventGroupsListFilter(event, true);
        Y4EventManager::sendEventsNow();
    }
    // Marks the run as reported; addResult ignores a run without a list.
    run.results.reset();
    return true;
}

void Y4ConnectivityTester::checkIfDone() {
    // Each finished run reports once, in the order the runs started.
    std::vector<std::shared_ptr<Run>> runs;
    // Working on a local list keeps the loop valid if reporting leads to a change of m_runs.
    // Unfinished runs are put back in their old order.
    runs.swap(m_runs);
    for (auto& run : runs)
        if (!reportIfDone(*run))
            m_runs.push_back(run);
}
