#pragma once
// Fixture of the native promo event tests, over any base fixture: a fresh event queue in a fresh sandbox, the active
// groups the test chooses, and the events queued since the last look.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "support/TestEnv.h"

namespace corvo::test {

template <class Base = TestEnv> class PromoEventsTestEnvOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        Y4EventManager::resetForTests();
        Y4EventManager::startSession();
        this->runFor(0.01);
        m_known = Y4EventManager::sharedManager()->eventsToSend().size();
    }

    static void activate(std::vector<std::string> groups) { Y4AppsGridAnalyticsAccess::setActiveEventGroups(groups); }

    // The events queued since the last call, as {"eid", "gid", params...}.
    std::vector<nlohmann::json> queued() {
        this->runFor(0.01);
        std::vector<nlohmann::json> out;
        const auto& events = Y4EventManager::sharedManager()->eventsToSend();
        for (std::size_t i = m_known; i < events.size(); ++i) {
            nlohmann::json e = events[i]->params();
            e["eid"] = events[i]->eid();
            e["gid"] = events[i]->gid().value_or("");
            out.push_back(e);
        }
        m_known = events.size();
        return out;
    }
    std::vector<std::string> eids() {
        std::vector<std::string> out;
        for (const auto& e : queued())
            out.push_back(e["eid"]);
        return out;
    }

private:
    std::size_t m_known = 0;
};

class PromoEventsTestEnv : public PromoEventsTestEnvOn<> {};

} // namespace corvo::test
