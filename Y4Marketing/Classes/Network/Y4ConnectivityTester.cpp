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
    if (!m_results)
        m_results = std::make_shared<nlohmann::json>(nlohmann::json::array());
    m_pendingTests = 0;
    std::weak_ptr<Y4ConnectivityTester> weak = sharedTester();
    for (const auto& item : urls) {
        if (!item.is_string())
            continue;
        const std::string url = Y4URLUtils::changeURLStringSchemeToHTTPS(item.get<std::string>());
        pf::HttpRequest request;
        request.url = url;
        request.timeout = kTimeout;
        const auto start = std::chrono::steady_clock::now();
        auto elapsedMs = [start] {
            return static_cast<long>(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        };
        pf::HttpCallbacks callbacks;
        callbacks.onComplete = [weak, url, elapsedMs](pf::HttpResult& result) {
            auto self = weak.lock();
            if (!self)
                return;
            std::string text;
            if (result.error)
                text = "ERROR " + std::to_string(result.error->code) + ": " + result.error->message;
            else if (result.status >= 200 && result.status <= 299)
                text = "OK HTTP " + std::to_string(result.status);
            else
                text = "ERROR HTTP " + std::to_string(result.status);
            self->addResult(url, text, elapsedMs());
            --self->m_pendingTests;
            self->checkIfDone();
        };
        pf::Error refusal;
        if (session().send(std::move(request), std::move(callbacks), &refusal)) {
            ++m_pendingTests;
        } else if (refusal.code == static_cast<int>(pf::HttpErrorCode::UnsupportedURL)) {
            // A URL, but not one this client fetches: that is the test's answer.
            addResult(url, "ERROR " + std::to_string(refusal.code) + ": " + refusal.message, 0);
        }
        // Text that is not a URL is skipped without a result.
    }
    checkIfDone();
}

void Y4ConnectivityTester::addResult(const std::string& url, const std::string& result, long elapsedMs) {
    if (!m_results)
        return; // the run's list was already reported
    m_results->push_back({{"u", url}, {"r", result}, {"rT", std::to_string(elapsedMs)}});
}

void Y4ConnectivityTester::checkIfDone() {
    if (m_pendingTests > 0 || !m_results || m_results->empty())
        return;
    auto event = Y4EventManager::eventWithIdAndGroudId("connectivity", "connectivity");
    event->addParamForKey(Y4Utils::jsonStringWithObject(*m_results), std::string("data"));
    m_results.reset();
    Y4EventManager::addEventUseActiveEventGroupsListFilter(event, true);
    Y4EventManager::sendEventsNow();
}
