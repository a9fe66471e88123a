// The VAST movie player's tracking with the real web engine's User-Agent: read in a page of its own,
// and sent with every tracking request to a loopback ad server.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPlatformPlayer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

// Generous: the engine's first start takes seconds on a loaded machine.
constexpr double kVastMoviePlayerWebWait = 60 * corvo::test::kSlowBuildFactor;

struct VastMoviePlayerWebOwner : Y4VastMoviePlayerDelegate {
    int ready = 0;
    void vastReady(Y4VastMoviePlayer&) override { ++ready; }
};

class Y4VastMoviePlayerWebTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::WebView::setDefaultUserAgentStandIn(std::nullopt);
        // Reset here and again in TearDown, so that an agent or a wait left by one test cannot
        // decide how the next one starts.
        Y4VASTEventProcessor::resetUserAgentWaitForTests();
        // The handler runs on a thread of the HTTP server while the test reads the list on its
        // own, so both sides take the mutex.
        server.server().Get(R"(/t/.*)", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            hits.emplace_back(req.path, req.get_header_value("User-Agent"));
        });
        server.start();
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so hits and mutex would go before server. The
        // handler uses both, so the server is stopped while they still exist.
        server.stop();
        Y4VASTEventProcessor::resetUserAgentWaitForTests();
        TestEnv::TearDown();
    }
    // Returns a copy made under the lock, so a caller can sort it or loop over it while further
    // requests arrive.
    std::vector<std::pair<std::string, std::string>> hitsNow() {
        std::lock_guard lock(mutex);
        return hits;
    }
    // Brings one video to its start. The content update has to come first, because players.latest
    // is then the player that gets its duration and readiness. The name keeps the videos apart:
    // "a" is tracked at /t/a/imp and /t/a/start.
    std::shared_ptr<Y4VastMoviePlayer> playGalleryVideo(const std::string& name) {
        auto player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
        player->updateContentUsingMediaFilesImpressionsTrackingEvents(
            {Y4QXVASTMediaFile(std::nullopt, "progressive", "video/mp4", std::nullopt, "320", "180", std::nullopt,
                               std::nullopt, std::nullopt, "http://m.example/" + name + ".mp4")},
            {Y4QXVASTUrlWithId("i", server.url("/t/" + name + "/imp"))},
            {{"start", {server.url("/t/" + name + "/start")}}});
        players.latest->setDuration(20);
        players.latest->becomeReady();
        player->setPlayerView(view);
        player->addPlayer();
        player->playVideoContent();
        runFor(0);
        return player;
    }

    corvo::test::ScriptedPlayers players;
    corvo::test::LocalHttpServer server;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> hits; // path, User-Agent
    std::shared_ptr<VastMoviePlayerWebOwner> owner = std::make_shared<VastMoviePlayerWebOwner>();
    std::shared_ptr<pf::View> view = pf::View::make<pf::View>(pf::Rect(0, 0, 640, 360));
};

// The first video's impression and start wait for the engine's answer and go with it; a later
// player has it at once.
TEST_F(Y4VastMoviePlayerWebTest, TrackingGoesWithTheEnginesUserAgent) {
    auto first = playGalleryVideo("a");
    // Two hits are the impression and the start of the first video. The wait is long because the
    // engine may still be starting.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return hitsNow().size() >= 2; }, kVastMoviePlayerWebWait));
    const auto agent = pf::WebView::defaultUserAgent();
    ASSERT_TRUE(agent);
    EXPECT_NE(agent->find("AppleWebKit"), std::string::npos) << *agent;
    // The app's own request agent must differ from the engine's; if they were equal, the
    // comparison below could not tell which one was sent.
    EXPECT_NE(*agent, Y4AsyncHttpRequest::userAgent());
    EXPECT_EQ(Y4VastMoviePlayer::getUserAgent(), *agent);
    // The two requests may arrive in either order. Sorting the pairs puts them in path order,
    // /t/a/imp before /t/a/start.
    auto seen = hitsNow();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"/t/a/imp", *agent}, {"/t/a/start", *agent}}));

    auto second = playGalleryVideo("b");
    // Checked straight after the start, without a wait, so the agent must already have been at
    // hand for this player.
    EXPECT_EQ(second->eventProcessor()->overwrittenUserAgent(), agent);
    // The list is not cleared between videos, so four hits are two from "a" and two from "b".
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return hitsNow().size() >= 4; }, kVastMoviePlayerWebWait));
    for (const auto& [path, sent] : hitsNow())
        EXPECT_EQ(sent, *agent) << path;
}

} // namespace
