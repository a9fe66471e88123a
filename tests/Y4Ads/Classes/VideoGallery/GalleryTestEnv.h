/*
 * Each test gets its own loopback server, grid and recorders. SetUp registers the routes, starts
 * the server, publishes its address in CORVO_PRIMARY_HOST and only then resets the process-wide
 * gallery, request and proxy state. A test writes its content file and chooses its ad providers
 * before it opens a gallery, then reads the outcome from the recorders. TearDown takes back each
 * global hook, because the shared objects live longer than the fixture.
 */
#pragma once
// Fixture of the gallery screens' tests: a fresh grid and gallery cache, gallery content written by the
// test, a loopback backend (VAST fills, held VAST answers, redirect chains) as the primary host, scripted
// platform players and recording web views, and a game screen double that records what it is told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdManager.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryPicker.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewController.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerDelegate.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"
#include "support/ScriptedPlatformPlayer.h"
#include "support/TestEnv.h"

namespace corvo::test {

// One inline linear ad with a single progressive file, so one answer is a complete fill and no
// wrapper has to be followed.
inline const char* kGalleryAd = R"(<VAST version="2.0"><Ad><InLine><Creatives><Creative><Linear>
<Duration>00:00:20</Duration><MediaFiles>
<MediaFile type="video/mp4" delivery="progressive" width="320" height="180">http://m.example/ad.mp4</MediaFile>
</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";

// The game screen as the gallery sees it.
struct GalleryHost : Y4MediaGalleryViewControllerDelegate, Y4MediaGalleryPickerDelegate {
    // The counters are not reset within a test, so a test that opens several galleries has to
    // compare against an earlier value.
    int dismissed = 0;
    int loaded = 0;
    std::vector<std::string> appLinks;
    void dissmissMediaGallery() override { ++dismissed; }
    bool answersOpenNewsLinkInApp() const override { return true; }
    void openNewsLinkInApp(const std::string& url) override { appLinks.push_back(url); }
    void mediaGalleryLoaded() override { ++loaded; }
};

class GalleryTestEnv : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        auto& s = m_server.server();
        s.Get("/fill",
              [](const httplib::Request&, httplib::Response& res) { res.set_content(kGalleryAd, "text/xml"); });
        // The handler blocks at the gate before it writes anything, so a test can hold an ad
        // request open and see through gate().waiting() that it has arrived.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            m_server.gate().wait();
            res.set_content(kGalleryAd, "text/xml");
        });
        // "/hop/N" redirects to "/hop/N+1" on the same host, for ever.
        s.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Asking for "/hop/3" counts one hop and answers with "/hop/4". The chain has no end
            // of its own, so a client stops only by its own limit.
            ++m_hops;
            res.set_redirect(m_server.url("/hop/" + std::to_string(std::stoi(req.matches[1]) + 1)));
        });
        // A permanent redirect with a Location relative to the request.
        s.Get("/relative", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hops;
            // Status and header are set by hand to keep the Location relative. A client that
            // resolves it against this server goes on to "/out", which makes two counted hops in
            // all.
            res.status = 308;
            res.set_header("Location", "/out");
        });
        // A thumbnail: a small orange picture.
        s.Get("/thumb.png", [](const httplib::Request&, httplib::Response& res) {
            pf::Canvas canvas(22, 16);
            canvas.clear(pf::Color::rgb(255, 140, 0));
            const auto png = canvas.makeImage()->pngData();
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        s.Get("/out", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hops;
            // The hop is counted before the chain leaves the loopback host, so m_hops includes
            // this last answer from the server.
            res.set_redirect("https://store.example/app/1");
        });
        m_server.start();
        ::setenv("CORVO_PRIMARY_HOST", m_server.hostAndPort().c_str(), 1);
        // These classes keep state across fixtures. They are reset once the environment names this
        // test's server, so nothing from an earlier test's host is carried on.
        Y4HttpProxyHelper::resetForTests();
        Y4AsyncHttpRequest::resetForTests();
        Y4MediaGalleryHelper::resetSharedForTests();
        Y4MediaGalleryViewController::resetBlackListsForTests();
        // The fixture keeps its own pointer to the shared grid, so a test can change providers or
        // redirect addresses after SetUp.
        m_grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(m_grid);
        // With an empty list no ad can come, and a test that wants one has to name its endpoints.
        setVastProviders({});
        pf::AlertView::resetForTests();
        // Links are recorded instead of opened, and true reports them as handled. The handler
        // captures this, so it must not outlive the fixture.
        pf::UrlOpener::setHandler([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
        pf::Application::shared().setOpensLinksOnDesktop(true);
    }

    void TearDown() override {
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        // The ad manager is shared, so a load still held by "/slow" would reach into the next
        // test. It is called off while the server and the grid still exist.
        Y4VASTAdManager::sharedManager()->cancelLoadingAds();
        Y4VASTAdManager::sharedManager()->clearAdProviderResponse();
        Y4VASTAdManager::sharedManager()->setDelegate({});
        // The route handlers use m_hops, which is declared after m_server and therefore destroyed
        // before it. The server has to be stopped here, not left to its destructor.
        m_server.stop();
        Y4AsyncHttpRequest::resetForTests();
        Y4MediaGalleryHelper::resetSharedForTests();
        Y4MediaGalleryViewController::resetBlackListsForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        Y4HttpProxyHelper::resetForTests();
        ::unsetenv("CORVO_PRIMARY_HOST");
        pf::AlertView::resetForTests();
        TestEnv::TearDown();
    }

    // The grid's VAST providers: liverail endpoints of the loopback backend ("/fill", "/slow").
    void setVastProviders(const std::vector<std::string>& paths) {
        // Replaces the whole list. Each entry is the text "liverail:" followed by a JSON object
        // put together by hand, so a path must not contain quotes or backslashes. A path needs the
        // server's address, so call this after SetUp.
        auto list = nlohmann::json::array();
        for (const auto& p : paths)
            list.push_back("liverail:{\"LR_BASE_URL\":\"" + m_server.url(p) + "\",\"LR_PUBLISHER_ID\":\"42\"}");
        m_grid->setVastAdProvidersList(std::make_shared<const nlohmann::json>(list));
    }

    // Call this before the picker is made. A failed assertion ends only this helper, and the
    // calling test runs on with whatever file was there.
    static void writeContent(const nlohmann::json& content) {
        pf::createDirectories(Y4Utils::cachesPath("y4gallery"));
        ASSERT_TRUE(pf::writeFileAtomically(Y4MediaGalleryHelper::getCachedGalleryJSON(), content.dump()));
    }
    // A content file with n videos titled "V0", "V1", ... and the given settings.
    static nlohmann::json content(int n, const nlohmann::json& settings = nlohmann::json::object()) {
        // With n = 0 the "videos" key is still there, holding an empty array. The braced lists
        // become JSON objects because each inner pair begins with a string.
        nlohmann::json videos = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            videos.push_back({{"title", "V" + std::to_string(i)},
                              {"vimeoUrl", "http://m.example/v" + std::to_string(i) + ".mp4"},
                              {"duration", 60}});
        return {{"videoCharts", {{"videos", videos}}}, {"settings", settings}};
    }

    // What the system was asked to open.
    const std::vector<std::string>& openedUrls() const { return m_opened; }
    std::vector<std::string> m_opened;

    LocalHttpServer m_server;
    std::shared_ptr<Y4AppsGrid> m_grid;
    ScriptedPlayers m_players;
    RecordingWebView::Install m_webViews;
    GalleryHost m_host;
    // Atomic because the handlers count on server threads while the test reads it on its own.
    std::atomic<int> m_hops{0};
};

} // namespace corvo::test
