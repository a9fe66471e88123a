#pragma once
// Fixture of the native promotion screens and their manager: the shell's screens with a key
// window and bundle, the promo events, a loopback server with real PNG
// creatives ("/img/<name>", "/broken/<name>" answers bytes that are no image), counted tracker hits
// ("/t/<name>"), grids announced through the shared grid client, and native promotion enabled
// with its real managers, interactions and image pool.
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Base64.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Application.h"
#include "PromoEventsTestEnv.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsInteraction.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsInteraction.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "support/LocalHttpServer.h"
#include "support/ShellTestEnv.h"

namespace corvo::test {

class NativePromoTestEnv : public PromoEventsTestEnvOn<ShellTestEnv> {
protected:
    void SetUp() override {
        PromoEventsTestEnvOn::SetUp();
        Y4NativePromoManager::resetForTests();
        Y4AppsGrid::sharedAppsGrid();
        // Automatic news waits for the third session.
        pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, 3);
        m_server.server().Get(R"(/gated/([\w-]+))", [this](const httplib::Request&, httplib::Response& res) {
            m_gate.wait();
            const auto png = pf::Image::filled(60, 60, pf::Color(0.9, 0.3, 0.2, 1))->pngData();
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        m_server.server().Get(R"(/img/([\w-]+))", [](const httplib::Request& req, httplib::Response& res) {
            // Wide images ("/img/wide-...") are panoramas: twice as wide as tall.
            const bool wide = req.matches[1].str().rfind("wide", 0) == 0;
            const auto png = pf::Image::filled(wide ? 400 : 100, 200, pf::Color(0.2, 0.5, 0.8, 1))->pngData();
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        m_server.server().Get(R"(/broken/(\w+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not an image", "image/png");
        });
        m_server.server().Get(R"(/t/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_hitsMutex);
            ++m_hits[req.matches[1].str()];
            res.set_content("ok", "text/plain");
        });
        m_server.start();
        pf::UrlOpener::setHandler([this](const std::string& u) {
            opened.push_back(u);
            return true;
        });
        pf::Application::shared().setOpensLinksOnDesktop(true); // a window run: links reach the handler
    }
    void TearDown() override {
        m_gate.open();
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        Y4NativePromoManager::resetForTests();
        PromoEventsTestEnvOn::TearDown();
        // Trackers pinged late must not count into members that are already gone.
        m_server.stop();
    }

    std::string url(const std::string& path) { return m_server.url(path); }

    // A creative with an image, a click target and trackers named after it.
    nlohmann::json creative(const std::string& id, int newsId) {
        return {{"id", id},
                {"ts", 1000},
                {"nID", newsId},
                {"bIU", url("/img/" + id)},
                {"iU", url("/t/imp" + id)},
                {"cU", url("/t/click" + id)},
                {"bT", pf::base64Encode(std::string("Get ") + id)},
                {"btIU", url("/img/btn" + id)},
                {"gBIU", url("/t/bimp" + id)},
                {"gBCU", url("/t/bclick" + id)}};
    }
    // Every grid keeps the event groups the test activated.
    void activate(std::vector<std::string> groups) {
        m_groups = groups;
        PromoEventsTestEnvOn::activate(std::move(groups));
    }
    nlohmann::json grid(std::int64_t gts, const nlohmann::json& nC, const nlohmann::json& gC) const {
        nlohmann::json pc = nlohmann::json::object();
        if (!nC.is_null())
            pc["nC"] = nC;
        if (!gC.is_null())
            pc["gC"] = gC;
        return {{"gts", gts}, {"pc", pc}, {"activeEventGroups", m_groups}};
    }
    static void announce(const nlohmann::json& g) {
        Y4AppsGrid::sharedAppsGrid()->updateAppsGridWithJSONStrIsCachedData(g.dump(), false);
    }

    int hits(const std::string& name) {
        std::lock_guard lock(m_hitsMutex);
        const auto it = m_hits.find(name);
        return it == m_hits.end() ? 0 : it->second;
    }
    // Waits (in virtual time, letting the server answer) until the tracker was hit n times.
    bool waitForHits(const std::string& name, int n) {
        return pf::RunLoop::main().runUntil([&] { return hits(name) >= n; });
    }
    // Lets requests in flight finish, so that "not hit" means something.
    void settle() {
        pf::RunLoop::main().runUntil([] { return false; }, 0.3);
    }

    // Native promotion enabled and both news of the grid ready; with allImages, every creative image
    // of both has been prepared.
    std::shared_ptr<Y4NativePromoManager> enableWith(const nlohmann::json& g, bool allImages = false) {
        Y4NativePromoManager::enableNativePromo();
        auto manager = Y4NativePromoManager::sharedManager();
        announce(g);
        const bool hasAuto = g["pc"].contains("nC"), hasManual = g["pc"].contains("gC");
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] {
            return (!hasAuto || manager->autoNewsManager()->isNewsReady()) &&
                   (!hasManual || manager->manualNewsManager()->isNewsReady());
        }));
        if (allImages) {
            EXPECT_TRUE(pf::RunLoop::main().runUntil([&] {
                for (const auto& m : {std::static_pointer_cast<Y4NewsManager>(manager->autoNewsManager()),
                                      std::static_pointer_cast<Y4NewsManager>(manager->manualNewsManager())})
                    if (auto context = m->currentNewsContext())
                        for (const auto& h : context->preparer()->creativeHandlers())
                            if (!h->isDone())
                                return false;
                return true;
            }));
        }
        return manager;
    }

    std::vector<std::string> opened; // URLs handed to the system
    std::vector<std::string> m_groups;
    Gate m_gate; // before the server, which must stop first
    LocalHttpServer m_server;
    std::mutex m_hitsMutex;
    std::map<std::string, int> m_hits;
};

} // namespace corvo::test
