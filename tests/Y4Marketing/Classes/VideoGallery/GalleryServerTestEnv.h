#pragma once
// Fixture of the gallery cache's tests: the backend's primary host pointed at a loopback server that
// serves a gallery container ("/gallery/<n>.zip") and the video-gallery content endpoint, with
// answers the test chooses and a record of what was asked; a fresh grid and gallery cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/Reachability.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Zip/ZipFixture.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace corvo::test {

struct GalleryAnswer {
    int status = 200;
    std::string body;
};

struct GalleryRequest {
    std::string path;
    std::map<std::string, std::string> query;
};

class GalleryServerTestEnv : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            GalleryRequest r{req.path, {}};
            for (const auto& [k, v] : req.params)
                r.query[k] = v;
            GalleryAnswer answer;
            std::function<void(httplib::Response&)> hostile;
            {
                std::lock_guard lock(m_mutex);
                if (req.path.rfind("/gallery/", 0) == 0)
                    hostile = m_hostileContainer;
                m_requests.push_back(r);
                auto& script = req.path.rfind("/gallery/", 0) == 0 ? m_containerScript : m_contentScript;
                if (!script.empty()) {
                    answer = script.front();
                    if (script.size() > 1)
                        script.pop_front();
                }
            }
            if (hostile) {
                hostile(res);
                return;
            }
            res.status = answer.status;
            if (answer.status != 204)
                res.set_content(answer.body, "application/octet-stream");
        });
        m_server.start();
        ::setenv("CORVO_PRIMARY_HOST", m_server.hostAndPort().c_str(), 1);
        Y4HttpProxyHelper::resetForTests();
        Y4AsyncHttpRequest::resetForTests();
        Y4News::resetSharedForTests();
        Y4MediaGalleryHelper::resetSharedForTests();
        m_grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(m_grid);
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    }

    void TearDown() override {
        m_server.stop();
        Y4AsyncHttpRequest::resetForTests();
        Y4DownloadLimits::resetForTests();
        Y4MediaGalleryHelper::resetSharedForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        Y4News::resetSharedForTests();
        Y4HttpProxyHelper::resetForTests();
        ::unsetenv("CORVO_PRIMARY_HOST");
        pf::Reachability::setStandIn(std::nullopt);
        TestEnv::TearDown();
    }

    // A zip of the given entries, as bytes.
    std::string zipBytes(const std::vector<ZipFixtureEntry>& entries) {
        const std::string path = pf::joinPath(home(), "fixture.zip");
        EXPECT_TRUE(writeZipFixture(path, entries));
        auto text = pf::readFileText(path).value_or("");
        pf::removeAll(path);
        return text;
    }
    std::string galleryZip(const std::string& marker = "list") {
        return zipBytes({{"index.html", "<p>" + marker + "</p>"}, {"play.html", "<p>play</p>"}});
    }
    // The answers of the next requests of each kind; the last one stays.
    void containerAnswers(std::deque<GalleryAnswer> a) {
        std::lock_guard lock(m_mutex);
        m_containerScript = std::move(a);
    }
    // Every container answer made by `serve` (a hostile peer), whatever the script says.
    void hostileContainerAnswer(std::function<void(httplib::Response&)> serve) {
        std::lock_guard lock(m_mutex);
        m_hostileContainer = std::move(serve);
    }
    void contentAnswers(std::deque<GalleryAnswer> a) {
        std::lock_guard lock(m_mutex);
        m_contentScript = std::move(a);
    }
    std::vector<GalleryRequest> requests(const std::string& prefix) {
        std::lock_guard lock(m_mutex);
        std::vector<GalleryRequest> out;
        for (const auto& r : m_requests)
            if (r.path.rfind(prefix, 0) == 0)
                out.push_back(r);
        return out;
    }
    std::vector<GalleryRequest> contentRequests() { return requests(Y4MediaGalleryHelper::kContentPath); }
    std::vector<GalleryRequest> containerRequests() { return requests("/gallery/"); }
    std::string containerUrl(int version) { return m_server.url("/gallery/" + std::to_string(version) + ".zip"); }

    static bool waitFor(const std::function<bool()>& pred) { return pf::RunLoop::main().runUntil(pred); }
    // Lets anything still on its way arrive (real time, a little).
    static void settle() {
        pf::RunLoop::main().runUntil([] { return false; }, 0.3);
    }
    // One refresh check; answers whether its completion ran once everything in flight has settled.
    // A check whose completion is expected to wait gives up sooner.
    bool check(bool completes = true) {
        const int before = m_completions;
        Y4MediaGalleryHelper::sharedGalleryHelper()->downloadNewContentAndGalleryIfNeeded([this] { ++m_completions; });
        pf::RunLoop::main().runUntil([&] { return m_completions > before; },
                                     completes ? 10.0 * corvo::test::kSlowBuildFactor : 1.0);
        settle();
        return m_completions > before;
    }
    int m_completions = 0;

    LocalHttpServer m_server;
    std::shared_ptr<Y4AppsGrid> m_grid;
    std::mutex m_mutex;
    std::vector<GalleryRequest> m_requests;
    std::deque<GalleryAnswer> m_containerScript;
    std::deque<GalleryAnswer> m_contentScript;
    std::function<void(httplib::Response&)> m_hostileContainer;
};

} // namespace corvo::test
