// A headless run on app time against a local backend: app time stands still while a request is in
// flight and while its answer is handled, retries included, and the run's end waits for that too.
// The HTTP client's workers hold every answer back a little, as a loaded machine does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridTestSupport.h"
#include "Y4Marketing/Classes/Events/EventQueueTestEnv.h"
#include "app/HeadlessRun.h"

namespace corvo {
namespace {

// Real seconds each finished transfer waits on its worker before the main thread hears of it.
constexpr double kHeadlessRunAnswerDelay = 0.03;

// An app that starts its network work at launch and draws frames, so app time moves in small steps
// whenever nothing holds it.
class HeadlessRunNetworkApp : public pf::ApplicationDelegate {
public:
    explicit HeadlessRunNetworkApp(std::function<void()> atLaunch) : m_atLaunch(std::move(atLaunch)) {}
    bool didFinishLaunching(pf::Application&, const nlohmann::json&) override {
        m_frames = pf::RunLoop::main().every(1.0 / 30, [] {});
        m_atLaunch();
        return true;
    }

private:
    std::function<void()> m_atLaunch;
    pf::Subscription m_frames;
};

// Runs the app headless for `seconds` of app time with slow answers; the run's exit status.
int headlessRunNetworkFor(double seconds, std::function<void()> atLaunch) {
    pf::Application::resetForTests();
    pf::HttpClient::setDeliveryDelayForTests(kHeadlessRunAnswerDelay);
    CorvoOptions options;
    options.headless = true;
    options.seconds = seconds;
    HeadlessRun run(options, {}, std::make_shared<HeadlessRunNetworkApp>(std::move(atLaunch)));
    std::string error;
    EXPECT_TRUE(run.prepare(&error)) << error;
    const int status = run.run();
    pf::HttpClient::setDeliveryDelayForTests(0);
    pf::Application::resetForTests();
    pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
    return status;
}

// --- The grid's retries over the fallback host

class HeadlessRunGridTest : public gridtest::GridTestBase, public ::testing::WithParamInterface<int> {};

TEST_P(HeadlessRunGridTest, TheAnswerAfterFailedAttemptsIsStoredBeforeTheRunEnds) {
    const int failures = GetParam();
    std::vector<gridtest::Answer> answers(failures, gridtest::Answer{500, "down"});
    const std::string grid = gridtest::readData("full.json");
    answers.push_back({200, grid});
    m_backend.script(answers);
    auto client = makeGrid();
    gridtest::Notices notices;

    ASSERT_EQ(headlessRunNetworkFor(2, [client] { client->updateGridItemsIfNeeded(); }), 0);

    std::vector<std::string> hosts;
    for (int i = 0; i <= failures; ++i)
        hosts.push_back(i % 2 ? "fallback" : "primary");
    EXPECT_EQ(m_backend.hosts(), hosts) << "every attempt went out";
    EXPECT_EQ(Y4HttpProxyHelper::isProxyFallbackActive(), failures % 2 == 1) << "one flip per failure";
    EXPECT_TRUE(pf::readFileText(Y4AppsGrid::dataFilePath()) == grid) << "Grid2.json holds the good answer";
    EXPECT_EQ(client->getNextGAEGridTs(), 1999999999000.0) << "the grid's settings are stored";
    EXPECT_EQ(notices.loaded(), std::vector<bool>{false});
}

INSTANTIATE_TEST_SUITE_P(HeadlessRun, HeadlessRunGridTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return std::to_string(info.param) + "Failed"; });

// --- The event upload's retries

class HeadlessRunUploadTest : public corvo::test::EventQueueTestEnv {};

TEST_F(HeadlessRunUploadTest, EachRetryWaitsFiveSecondsOfAppTime) {
    scriptAnswers({Answer::ServerError, Answer::ServerError}); // then the set answer: accepted
    ASSERT_EQ(headlessRunNetworkFor(12,
                                    [] {
                                        Y4EventManager::startSession();
                                        Y4EventManager::sendEventsNow();
                                    }),
              0);

    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 3u) << "the third attempt goes out within the run";
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(std::stoll(sent[i].query.at("ts")) - std::stoll(sent[i - 1].query.at("ts")), 5000)
            << "attempt " << i + 1 << " follows the failed one by 5 s of app time, not more, not less";
    EXPECT_TRUE(queuedEids().empty()) << "the third attempt's answer was handled before the end";
}

// --- The end of the run

class HeadlessRunEndTest : public corvo::test::TestEnv {};

TEST_F(HeadlessRunEndTest, ARequestSentAtTheLastMomentIsAnsweredBeforeTheRunEnds) {
    corvo::test::LocalHttpServer server;
    server.server().Get("/late",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();
    bool answered = false;
    double sentAt = -1, answeredAt = -2;
    pf::Subscription last;
    ASSERT_EQ(headlessRunNetworkFor(1,
                                    [&] {
                                        // Due at the same app time as the end.
                                        last = pf::RunLoop::main().after(1, [&] {
                                            sentAt = pf::RunLoop::main().now();
                                            pf::HttpRequest request;
                                            request.url = server.url("/late");
                                            pf::HttpCallbacks callbacks;
                                            callbacks.onComplete = [&](pf::HttpResult& result) {
                                                answered = result.isSuccess();
                                                answeredAt = pf::RunLoop::main().now();
                                            };
                                            pf::HttpClient::shared().send(request, callbacks);
                                        });
                                    }),
              0);
    EXPECT_TRUE(answered);
    EXPECT_EQ(answeredAt, sentAt) << "no app time passed while the request was in flight";
}

} // namespace
} // namespace corvo
