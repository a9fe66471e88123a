/*
 * Runs the event processor against a local HTTP server and checks that a tracked event reaches the
 * delegate by name and goes out as one request per URL. The server's handler fills the hit and
 * agent lists on another thread, so the tests read them under the mutex, after turning the main
 * run loop until enough hits are in. The request observer is shared by the whole processor class,
 * so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

struct NameRecorder : Y4VastMoviePlayerDelegate {
    std::vector<std::string> names;
    void vastTrackingEvent(const std::string& name) override { names.push_back(name); }
};

class Y4VASTEventProcessorTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // The capture group keeps what follows "/t/", so a request for "/t/p1" is stored as "p1".
        server.server().Get(R"(/t/(.*))", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            hits.push_back(req.matches[1]);
            agents.push_back(req.get_header_value("User-Agent"));
        });
        server.start();
    }
    void TearDown() override {
        server.stop(); // late pings must not reach the vectors below once they are gone
        Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
        TestEnv::TearDown();
    }
    // Returns a sorted copy, because requests may arrive in any order. If the time limit passes
    // first, the copy is shorter than n and the caller's comparison fails.
    std::vector<std::string> waitHits(std::size_t n) {
        pf::RunLoop::main().runUntil(
            [&] {
                // Locked per check only: holding the mutex across runUntil would block the handler
                // that the loop is waiting for.
                std::lock_guard lock(mutex);
                return hits.size() >= n;
            },
            10 * corvo::test::kSlowBuildFactor);
        std::lock_guard lock(mutex);
        auto sorted = hits;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    corvo::test::LocalHttpServer server;
    std::mutex mutex;
    std::vector<std::string> hits;
    std::vector<std::string> agents;
};

TEST_F(Y4VASTEventProcessorTest, EventsTellTheDelegateAndRequestEveryUrl) {
    auto delegate = std::make_shared<NameRecorder>();
    Y4VASTEventProcessor processor(
        {{"pause", {server.url("/t/p1"), server.url("/t/p2"), server.url("/t/p3")}}, {"start", {server.url("/t/s")}}},
        delegate);
    processor.setOverwrittenUserAgent("Agent/1.0");
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelDebug);
    corvo::test::LogCapture log;
    processor.trackEvent(Y4VASTEventProcessor::kPause);
    processor.trackEvent(Y4VASTEventProcessor::kComplete); // no URL: the delegate still hears it
    // No event name belongs to 8, so the delegate is told "Unknown".
    processor.trackEvent(8);
    EXPECT_EQ(delegate->names, (std::vector<std::string>{"pause", "complete", "Unknown"}));
    EXPECT_EQ(waitHits(3), (std::vector<std::string>{"p1", "p2", "p3"}));
    int pauseLines = 0;
    for (const auto& [level, line] : log.lines())
        pauseLines += line.find("VAST - Event Processor: (D) Sent pause start to url: ") == 0;
    EXPECT_EQ(pauseLines, 3);
    std::lock_guard lock(mutex);
    EXPECT_EQ(agents, (std::vector<std::string>(3, "Agent/1.0")));
}

TEST_F(Y4VASTEventProcessorTest, RecordsAndUnsafeUrls) {
    std::vector<std::string> observed;
    // The observer refers to a local vector, so it has to be reset before the test returns.
    Y4VASTEventProcessor::setRequestObserver([&](const std::string& url) { observed.push_back(url); });
    Y4VASTEventProcessor processor({}, nullptr);
    processor.sendVASTUrlsWithId({Y4QXVASTUrlWithId("a", server.url("/t/imp1")), Y4QXVASTUrlWithId("b", std::nullopt),
                                  Y4QXVASTUrlWithId(std::nullopt, "file:///etc/passwd"),
                                  Y4QXVASTUrlWithId(std::nullopt, server.url("/t/imp2"))});
    EXPECT_EQ(waitHits(2), (std::vector<std::string>{"imp1", "imp2"}));
    Y4VASTEventProcessor::setRequestObserver({});
    // The observer sees URLs in sending order, including the file URL that never becomes a hit;
    // record "b", which has no URL, leaves no trace.
    EXPECT_EQ(observed, (std::vector<std::string>{server.url("/t/imp1"), "file:///etc/passwd", server.url("/t/imp2")}));
    // Gives a surplus request time to show up in the count.
    runFor(1);
    std::lock_guard lock(mutex);
    EXPECT_EQ(hits.size(), 2u);
}

} // namespace
