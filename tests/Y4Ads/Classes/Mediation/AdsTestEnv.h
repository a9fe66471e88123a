#pragma once
// Fixture of the ad mediation tests: a fresh sandbox and virtual time (TestEnv), a fresh server
// configuration installed as the shared grid, the ad manager's switches as at start, Wi-Fi
// reachability and no overlay.
#include <memory>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "support/TestEnv.h"

namespace corvo::test {

class AdsTestEnv : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        Y4AdManager::resetForTests();
        Y4AdLogSystem::resetForTests();
        Y4AdDebugView::resetForTests();
        pf::DeviceIdentifiers::reset();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        m_grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(m_grid);
        Y4SimulatedAdNetwork::resetForTests();
    }
    void TearDown() override {
        Y4EventManager::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        pf::Reachability::setStandIn(std::nullopt);
        Y4AdDebugView::resetForTests();
        Y4AdLogSystem::resetForTests();
        Y4AdManager::resetForTests();
        pf::DeviceIdentifiers::reset();
        TestEnv::TearDown();
    }
    // The system release the device profile reports ("7.1" unless set).
    static void setSystemVersion(const std::string& version) {
        auto facts = pf::Device::current();
        facts.systemVersion = version;
        pf::Device::setFacts(facts);
    }
    void setAdAttributes(const nlohmann::json& ad) { m_grid->setAdAttributes(std::make_shared<nlohmann::json>(ad)); }

    // Scripts the simulated networks (the sandbox's "AdNetworks.json").
    static void scriptNetworks(const nlohmann::json& config) {
        pf::createDirectories(pf::Sandbox::libraryPath());
        pf::writeFileAtomically(Y4SimulatedAdNetwork::configPath(), config.dump());
    }
    // Collects the ad events from here on.
    void recordAdEvents() {
        m_grid->setActiveEventGroups(std::make_shared<nlohmann::json>(nlohmann::json{"ads", "ads-show"}));
        Y4EventManager::startSession();
    }
    // "eid/gid" of every recorded ad event, in order.
    static std::vector<std::shared_ptr<Y4EventItem>> adEvents() {
        std::vector<std::shared_ptr<Y4EventItem>> found;
        if (auto m = Y4EventManager::sharedManager())
            for (const auto& e : m->eventsToSend())
                if (e->gid() == std::string("ads") || e->gid() == std::string("ads-show"))
                    found.push_back(e);
        return found;
    }
    static std::vector<std::string> adEventNames() {
        std::vector<std::string> names;
        for (const auto& e : adEvents())
            names.push_back(e->eid() + "/" + *e->gid());
        return names;
    }

    // The ad log from here on (switched on), and what it holds.
    static void logAds() { Y4AdManager::setAdLoggingEnabled(true); }
    static std::string adLog() { return pf::readFileText(Y4AdLogSystem::logFilePath()).value_or(""); }
    // The user's birth year and gender as the server configuration's user data give them.
    void setUserData(const nlohmann::json& data) {
        m_grid->setUserDataFromGrid(std::make_shared<nlohmann::json>(data));
    }

    std::shared_ptr<Y4AppsGrid> m_grid;
};

} // namespace corvo::test
