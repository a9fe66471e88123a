#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/Reachability.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Network/Y4ConnectivityTester.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

class Y4ConnectivityTesterTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_server.server().Get(
            "/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        m_server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // Holds the answer until a test opens the gate, so that test decides when the request
        // ends.
        m_server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            m_server.gate().wait();
            res.set_content("", "text/plain");
        });
        m_server.start();
        // The results go to the real event queue; offline, so it keeps them instead of uploading.
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
        Y4EventManager::resetForTests();
        Y4AppsGridAnalyticsAccess::clear();
        // The "connectivity" group has to be active here, or the reports would be dropped before a
        // test could see them.
        Y4AppsGridAnalyticsAccess::setActiveEventGroups(std::vector<std::string>{"session", "connectivity"});
        Y4EventManager::startSession();
    }
    void TearDown() override {
        m_server.stop();
        Y4EventManager::resetForTests();
        Y4AppsGridAnalyticsAccess::clear();
        pf::Reachability::setStandIn(std::nullopt);
        TestEnv::TearDown();
    }
    // The queued "connectivity" events.
    std::vector<std::shared_ptr<Y4EventItem>> events() const {
        std::vector<std::shared_ptr<Y4EventItem>> out;
        for (const auto& e : Y4EventManager::sharedManager()->eventsToSend())
            if (e->eid() == "connectivity")
                out.push_back(e);
        return out;
    }
    // The index counts connectivity events alone. "data" is JSON stored as text, hence the second
    // parse; at() throws on a bad index or key, which fails the test instead of reading past the
    // end.
    nlohmann::json reported(size_t i) const {
        return nlohmann::json::parse(events().at(i)->params().at("data").get<std::string>());
    }

    corvo::test::LocalHttpServer m_server;
};

TEST_F(Y4ConnectivityTesterTest, OneUrlGivenAsText) {
    const std::string url = m_server.url("/missing");
    Y4ConnectivityTester::sharedTester()->testWithGridParameters({{"cT", {{"us", url}}}});
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !events().empty(); }));
    EXPECT_EQ(events()[0]->eid(), "connectivity");
    EXPECT_EQ(events()[0]->gid().value_or(""), "connectivity");
    nlohmann::json data = reported(0);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]["u"], url);
    EXPECT_EQ(data[0]["r"], "ERROR HTTP 404");
    const std::string elapsed = data[0]["rT"];
    EXPECT_FALSE(elapsed.empty());
    // all_of is true for an empty string, so the check for emptiness above is needed too.
    EXPECT_TRUE(std::all_of(elapsed.begin(), elapsed.end(), ::isdigit));
    EXPECT_EQ(Y4ConnectivityTester::sharedTester()->results(), nullptr) << "the list goes with the event";
}

TEST_F(Y4ConnectivityTesterTest, ReportKeptOnlyForActiveGroup) {
    Y4AppsGridAnalyticsAccess::setActiveEventGroups(std::vector<std::string>{"session"});
    Y4ConnectivityTester::sharedTester()->testUrls({m_server.url("/ok")});
    // No event will come to wait for, so the end of the run is seen by results() turning null.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([] { return Y4ConnectivityTester::sharedTester()->results() == nullptr; }));
    EXPECT_TRUE(events().empty()) << "the group filter drops it";
}

TEST_F(Y4ConnectivityTesterTest, SeveralUrlsMakeOneEvent) {
    // Of these five entries three get a result: the two local URLs and the ftp one. The plain text
    // and the number 42 are skipped without stopping the rest.
    Y4ConnectivityTester::sharedTester()->testUrls(
        {m_server.url("/ok"), "not a url", "ftp://127.0.0.1/file", 42, m_server.url("/missing")});
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !events().empty(); }));
    // The condition is never true, so this just lets the loop run for a moment, giving a wrongly
    // sent second event the chance to show up.
    pf::RunLoop::main().runUntil([] { return false; }, 0.1);
    ASSERT_EQ(events().size(), 1u);
    std::map<std::string, std::string> results;
    for (const auto& r : reported(0))
        results[r["u"]] = r["r"];
    EXPECT_EQ(results.size(), 3u) << "text that is not a URL gets no result";
    EXPECT_EQ(results[m_server.url("/ok")], "OK HTTP 200");
    EXPECT_EQ(results[m_server.url("/missing")], "ERROR HTTP 404");
    // rfind with position 0 tests for a prefix; the error text after it is left open.
    EXPECT_EQ(results["ftp://127.0.0.1/file"].rfind("ERROR 1: ", 0), 0u);
}

TEST_F(Y4ConnectivityTesterTest, NothingToReport) {
    auto tester = Y4ConnectivityTester::sharedTester();
    tester->testWithGridParameters({{"other", 1}});
    tester->testWithGridParameters({{"cT", {{"us", {"not a url", ""}}}}});
    pf::RunLoop::main().runFor(0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(tester->pendingTests(), 0);
}

TEST_F(Y4ConnectivityTesterTest, ARunStartedWhileAnotherWaitsReportsOnItsOwn) {
    auto tester = Y4ConnectivityTester::sharedTester();
    tester->testUrls({m_server.url("/slow")});
    // Waits until the first request has really reached the server, so that the second run overlaps
    // it.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_server.gate().waiting() == 1; }));
    tester->testUrls({m_server.url("/ok")});
    // The count spans both runs: one slow URL and one quick one.
    EXPECT_EQ(tester->pendingTests(), 2);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !events().empty(); }));
    ASSERT_EQ(events().size(), 1u);
    ASSERT_EQ(reported(0).size(), 1u);
    EXPECT_EQ(reported(0)[0]["u"], m_server.url("/ok")) << "the second run's answer alone";
    EXPECT_EQ(tester->pendingTests(), 1) << "the first run still waits";

    m_server.gate().open();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return events().size() == 2; }));
    ASSERT_EQ(reported(1).size(), 1u);
    EXPECT_EQ(reported(1)[0]["u"], m_server.url("/slow")) << "a late answer still reaches its own run";
    EXPECT_EQ(tester->pendingTests(), 0);
}
