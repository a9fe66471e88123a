#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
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
        m_server.start();
        Y4ConnectivityTester::setEventSinkForTests(
            [this](const std::shared_ptr<Y4EventItem>& e) { m_events.push_back(e); });
    }
    void TearDown() override {
        Y4ConnectivityTester::setEventSinkForTests(nullptr);
        m_server.stop();
        TestEnv::TearDown();
    }
    nlohmann::json reported(size_t i) { return nlohmann::json::parse(m_events.at(i)->params().at("data")); }

    corvo::test::LocalHttpServer m_server;
    std::vector<std::shared_ptr<Y4EventItem>> m_events;
};

TEST_F(Y4ConnectivityTesterTest, OneUrlGivenAsText) {
    const std::string url = m_server.url("/missing");
    Y4ConnectivityTester::sharedTester()->testWithGridParameters({{"cT", {{"us", url}}}});
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_events.empty(); }));
    EXPECT_EQ(m_events[0]->eid(), "connectivity");
    EXPECT_EQ(m_events[0]->gid().value_or(""), "connectivity");
    nlohmann::json data = reported(0);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]["u"], url);
    EXPECT_EQ(data[0]["r"], "ERROR HTTP 404");
    const std::string elapsed = data[0]["rT"];
    EXPECT_FALSE(elapsed.empty());
    EXPECT_TRUE(std::all_of(elapsed.begin(), elapsed.end(), ::isdigit));
    EXPECT_EQ(Y4ConnectivityTester::sharedTester()->results(), nullptr) << "the list goes with the event";
}

TEST_F(Y4ConnectivityTesterTest, SeveralUrlsMakeOneEvent) {
    Y4ConnectivityTester::sharedTester()->testUrls(
        {m_server.url("/ok"), "not a url", "ftp://127.0.0.1/file", 42, m_server.url("/missing")});
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !m_events.empty(); }));
    pf::RunLoop::main().runUntil([] { return false; }, 0.1);
    ASSERT_EQ(m_events.size(), 1u);
    std::map<std::string, std::string> results;
    for (const auto& r : reported(0))
        results[r["u"]] = r["r"];
    EXPECT_EQ(results.size(), 3u) << "text that is not a URL gets no result";
    EXPECT_EQ(results[m_server.url("/ok")], "OK HTTP 200");
    EXPECT_EQ(results[m_server.url("/missing")], "ERROR HTTP 404");
    EXPECT_EQ(results["ftp://127.0.0.1/file"].rfind("ERROR 1: ", 0), 0u);
}

TEST_F(Y4ConnectivityTesterTest, NothingToReport) {
    auto tester = Y4ConnectivityTester::sharedTester();
    tester->testWithGridParameters({{"other", 1}});
    tester->testWithGridParameters({{"cT", {{"us", {"not a url", ""}}}}});
    pf::RunLoop::main().runFor(0);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(tester->pendingTests(), 0);
}
