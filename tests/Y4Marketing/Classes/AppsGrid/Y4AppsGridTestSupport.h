#pragma once
// Shared set-up of the grid tests: a fresh sandbox with an Info.plist naming this app "y4corvo", the
// network reachable over Wi-Fi, and a local backend of two hosts (primary and fallback) that answer the
// grid requests from one script and record what they received.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

namespace gridtest {

// Must keep matching the POST pattern in addRoutes, otherwise requests from makeGrid's client find
// no route.
inline const char* kGridPath = "/rest/brindleKin/v3/iPad/";

// A grid document of tests/data/grid.
inline std::string dataFile(const std::string& name) {
    return corvo::test::testDataPath("grid/" + name);
}
inline std::string readData(const std::string& name) {
    // A file that can't be read gives an empty string and no test failure here, so a mistyped name
    // shows up later as an empty answer body.
    return pf::readFileText(dataFile(name)).value_or("");
}

// One scripted answer: a status with a body, or a connection dropped half-way through the body.
struct Answer {
    int status = 200;
    std::string body;
    // When set, status and body are not used; the handler sends its own fixed fragment.
    bool drop = false;
    bool hold = false; // waits for the backend's hold gate before answering
};

// What a backend host received.
struct Received {
    std::string host; // "primary" or "fallback"
    std::string path;
    // A parameter that occurs more than once keeps only the last value.
    std::map<std::string, std::string> query;
    std::string body;
    // Keys compare case-sensitively here, so look a header up with the spelling that was received.
    std::map<std::string, std::string> headers;
};

class Backend {
public:
    // Routes are added before the servers start, so even the first request finds its handler.
    Backend() {
        addRoutes(m_primary, "primary");
        addRoutes(m_fallback, "fallback");
        m_primary.start();
        m_fallback.start();
    }
    ~Backend() {
        // The gate opens first because a handler still waiting on it would never return, and
        // stopping its server could then hang. Stopping both here also ends the handlers before
        // the members they use through this are destroyed.
        m_hold.open();
        m_primary.stop();
        m_fallback.stop();
    }

    std::string primaryHost() const { return m_primary.hostAndPort(); }
    std::string fallbackHost() const { return m_fallback.hostAndPort(); }

    // Answers for the next grid requests, in order; when the script runs out, defaultAnswer.
    void script(std::vector<Answer> answers) {
        std::lock_guard lock(m_mutex);
        // Replaces answers not yet served. Both hosts draw from this one queue: with 503 then 200
        // scripted, a client that tries the primary and then the fallback gets 503 from the first
        // and 200 from the second.
        m_script.assign(answers.begin(), answers.end());
    }
    // Every grid and provider-list answer made by `serve` (a hostile peer), whatever the script says.
    void setHostileAnswer(std::function<void(httplib::Response&)> serve) {
        std::lock_guard lock(m_mutex);
        // An empty function switches back to scripted answers.
        m_hostile = std::move(serve);
    }
    void setDefaultAnswer(Answer answer) {
        std::lock_guard lock(m_mutex);
        m_default = std::move(answer);
    }
    // Answers marked hold wait in the handler until this gate opens.
    corvo::test::Gate& hold() { return m_hold; }
    // A file served by both hosts under "/img/<name>".
    void serveImage(const std::string& name, const std::string& bytes) {
        std::lock_guard lock(m_mutex);
        m_images[name] = bytes;
    }
    int imageRequests() {
        // The count includes requests for unknown images, which end in 404.
        std::lock_guard lock(m_mutex);
        return m_imageRequests;
    }

    std::vector<Received> received() {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so the caller can walk it while handlers keep appending.
        return m_received;
    }
    std::vector<std::string> hosts() {
        std::vector<std::string> out;
        // Goes through received() for the locking; taking the mutex here as well would deadlock,
        // since it is not recursive. The order is that of arrival across both hosts, provider-list
        // requests included.
        for (const auto& r : received())
            out.push_back(r.host);
        return out;
    }

private:
    void addRoutes(corvo::test::LocalHttpServer& server, const std::string& role) {
        // The role is captured by value because the handler outlives this call.
        auto grid = [this, role](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            std::function<void(httplib::Response&)> hostile;
            {
                // Recording the request and taking its answer happen under one lock, so the nth
                // request recorded since script() gets its nth answer. The lock ends before any
                // waiting, so a held request is already visible in received() and blocks neither
                // the other host nor the test.
                std::lock_guard lock(m_mutex);
                hostile = m_hostile;
                Received r{role, req.path, {}, req.body, {}};
                for (const auto& [k, v] : req.params)
                    r.query[k] = v;
                for (const auto& [k, v] : req.headers)
                    r.headers[k] = v;
                m_received.push_back(std::move(r));
                if (!m_script.empty()) {
                    answer = m_script.front();
                    m_script.pop_front();
                } else {
                    answer = m_default;
                }
            }
            // This comes before the hostile branch, so a held script entry delays a hostile answer
            // too; that entry is used up either way.
            if (answer.hold)
                m_hold.wait();
            if (hostile) {
                hostile(res);
                return;
            }
            if (answer.drop) {
                // The declared length of 100000 bytes is never reached: 14 bytes go out, then
                // returning false aborts the transfer, so the client sees a truncated body and not
                // a short valid one.
                res.set_content_provider(100000, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
                    sink.write("{\"appGroups\":[", 14);
                    return false; // the connection goes down mid-body
                });
                return;
            }
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        };
        server.server().Post(R"(/rest/brindleKin/v3/(iPad|iPhone)/)", grid);
        server.server().Get(R"(/rest/ads/providers/v3/(iPad|iPhone)/)", grid);
        server.server().Get(R"(/img/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            ++m_imageRequests;
            auto it = m_images.find(req.matches[1]);
            if (it == m_images.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "image/png");
        });
        // The event queue's uploads and the primary host's ping: accepted, not recorded.
        server.server().Post("/rest/data/1/events", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        server.server().Get("/rest/brindleKin/v1/ping", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("pong", "text/plain");
        });
    }

    corvo::test::LocalHttpServer m_primary;
    corvo::test::LocalHttpServer m_fallback;
    corvo::test::Gate m_hold;
    std::mutex m_mutex;
    std::deque<Answer> m_script;
    // Until a test changes it, an unscripted request gets an empty JSON object.
    Answer m_default{200, "{}", false};
    std::function<void(httplib::Response&)> m_hostile;
    std::map<std::string, std::string> m_images;
    int m_imageRequests = 0;
    std::vector<Received> m_received;
};

// Records the grid's notices in order.
class Notices {
public:
    // Only notices posted after construction are recorded, so create this before the action under
    // test.
    Notices() {
        for (const char* name : {Y4AppsGrid::kGridHasBeenLoadedNotification, Y4AppsGrid::kGridJsonUpdateNotification})
            pf::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const pf::Notification& n) { m_list.emplace_back(n.name, n.userInfo()); });
    }
    // The observers capture this and must be gone before the list is.
    ~Notices() { pf::NotificationCenter::defaultCenter().removeObserver(this); }
    const std::vector<std::pair<std::string, nlohmann::json>>& list() const { return m_list; }
    // The "isCached" values of every "Y4GridHasBeenLoaded", in order.
    std::vector<bool> loaded() const {
        std::vector<bool> out;
        for (const auto& [name, info] : m_list)
            if (name == Y4AppsGrid::kGridHasBeenLoadedNotification)
                out.push_back(info.value("isCached", false));
        return out;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& entry : m_list)
            n += entry.first == name;
        return n;
    }

private:
    std::vector<std::pair<std::string, nlohmann::json>> m_list;
};

class GridTestBase : public corvo::test::TestEnv {
protected:
    // The backend is a member, so it is already listening when this runs. The base set-up comes
    // first because home() is used right after it, and the old bundle path is saved before being
    // replaced.
    void SetUp() override {
        TestEnv::SetUp();
        m_oldBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(home());
        writeInfoPlist({"fb123", "y4corvo"}, {"y4friendone", "fb", "y4friendtwo", "other"});
        resetShared();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        setenv("CORVO_PRIMARY_HOST", m_backend.primaryHost().c_str(), 1);
        setenv("CORVO_FALLBACK_HOST", m_backend.fallbackHost().c_str(), 1);
    }
    void TearDown() override {
        // Singletons are reset while the backend still runs, as it is destroyed only with the
        // fixture.
        resetShared();
        unsetenv("CORVO_PRIMARY_HOST");
        unsetenv("CORVO_FALLBACK_HOST");
        pf::Reachability::setStandIn(std::nullopt);
        pf::Sandbox::setBundlePath(m_oldBundle);
        TestEnv::TearDown();
    }

    // Any further process-wide state that a test can change needs its reset here, or it leaks into
    // the next test.
    static void resetShared() {
        Y4AsyncHttpRequest::resetForTests();
        Y4DownloadLimits::resetForTests();
        Y4HttpProxyHelper::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        Y4AppsGrid::setBQPromoNewsGroupEventsEnabled(false);
        Y4News::resetSharedForTests();
        Y4EventReporting::resetForTests();
        Y4EventManager::resetForTests();
        Y4SessionCounter::resetForTests();
    }

    void writeInfoPlist(const std::vector<std::string>& schemes, const std::vector<std::string>& queried) {
        pf::PlistArray schemeList(schemes.begin(), schemes.end());
        pf::PlistArray queriedList(queried.begin(), queried.end());
        pf::PlistDict urlType{{"CFBundleURLSchemes", pf::Plist(schemeList)}};
        pf::PlistDict info{{"CFBundleURLTypes", pf::Plist(pf::PlistArray{pf::Plist(urlType)})},
                           {"LSApplicationQueriesSchemes", pf::Plist(queriedList)},
                           {"CFBundleVersion", pf::Plist("3.1.0")}};
        // A failed assertion leaves only this helper; the caller carries on. The same holds for
        // the two grid file helpers below.
        ASSERT_TRUE(pf::PropertyList::writeFile(pf::joinPath(home(), "Info.plist"), pf::Plist(info)));
    }

    // A plain grid client on the local backend, installed as the shared one.
    std::shared_ptr<Y4AppsGrid> makeGrid() {
        auto grid = std::make_shared<Y4AppsGrid>();
        // Only the primary host is named here; the fallback is known through CORVO_FALLBACK_HOST,
        // set in SetUp.
        grid->setAppsGridBaseURL("http://" + m_backend.primaryHost() + kGridPath);
        grid->setAppsGridRefreshInterval(86400);
        Y4AppsGrid::setSharedAppsGrid(grid);
        return grid;
    }

    // Runs the loop until no grid request is in flight (real answers from the local backend).
    static bool waitIdle(const std::shared_ptr<Y4AppsGrid>& grid) {
        // Trigger the request first: with none in flight the condition already holds. Check the
        // result, since it tells whether the loop reached that state.
        return pf::RunLoop::main().runUntil([&] { return !grid->gridUpdateInProgress(); });
    }

    static void writeGridFile(const std::string& text, double ageSeconds) {
        ASSERT_TRUE(pf::writeFileAtomically(Y4AppsGrid::dataFilePath(), text));
        // Has to follow the write, which itself sets the modification time to now.
        setGridFileAge(ageSeconds);
    }
    static void setGridFileAge(double ageSeconds) {
        // The age is subtracted from now, so 90 means modified a minute and a half ago, and a
        // negative age lies in the future.
        ASSERT_TRUE(Y4FileLib::setFileModificationDateDate(Y4AppsGrid::dataFilePath(),
                                                           pf::Date::now().addingTimeInterval(-ageSeconds)));
    }

    Backend m_backend;
    std::string m_oldBundle;
};

} // namespace gridtest

// Gives TEST_F a suite name at global scope and adds no state of its own.
class Y4AppsGridTest : public gridtest::GridTestBase {};
