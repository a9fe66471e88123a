/*
 * Drives the VAST movie player through loading, playback, failure, clicks, tracking and subtitles,
 * with a scripted platform player in place of real video. A test loads content, sets the duration,
 * makes the item ready, attaches the view and starts playback; from then on it moves the position
 * by hand while the run loop turns the player's timers. Results are read from two records: what
 * the owner was told, and which tracking URLs the request observer saw. Requests go out on a later
 * turn of the loop, so tests turn it before they look at them.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"
#include "support/ScriptedPlatformPlayer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

using corvo::test::ScriptedPlatformPlayer;

// Records what the player reports. Tracking events, full-screen notices and subtitle changes share
// one list, so a test can check their order relative to each other.
struct VastMoviePlayerOwner : Y4VastMoviePlayerDelegate {
    // The answer to respondsToVastError(); an offline content update is refused at once only for
    // an owner that takes errors.
    bool takesErrors = true;
    std::vector<std::string> events; // tracking events and notices in order
    std::vector<int> errors;
    std::vector<int> countdown;
    int ready = 0;
    std::optional<std::string> clicked;
    int clicks = 0;

    void vastReady(Y4VastMoviePlayer&) override { ++ready; }
    bool respondsToVastError() const override { return takesErrors; }
    void vastErrorError(Y4VastMoviePlayer&, int code) override { errors.push_back(code); }
    void vastTrackingEvent(const std::string& name) override { events.push_back(name); }
    void vastTrackTimeToFinish(int s) override { countdown.push_back(s); }
    // Keeps the last URL and a count, so that two taps on the same ad can be told from one.
    void vastOpenBrowseWithUrl(const std::optional<std::string>& url) override {
        clicked = url;
        ++clicks;
    }
    void willEnterFullscreen() override { events.push_back("enterFullscreen"); }
    void willExitFullscreen() override { events.push_back("exitFullscreen"); }
    void subtitlesChanged(const std::optional<std::string>& key) override {
        events.push_back("subtitles:" + key.value_or("none"));
    }
};

Y4QXVASTMediaFile mp4(int w, int h) {
    return Y4QXVASTMediaFile(std::nullopt, "progressive", "video/mp4", std::nullopt, std::to_string(w),
                             std::to_string(h), std::nullopt, std::nullopt, std::nullopt,
                             "http://m.example/" + std::to_string(w) + ".mp4");
}

class Y4VastMoviePlayerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // The observer is shared by all processors and refers to this fixture, so TearDown has to
        // clear it.
        Y4VASTEventProcessor::setRequestObserver([this](const std::string& url) { requests.push_back(url); });
        owner = std::make_shared<VastMoviePlayerOwner>();
        view = pf::View::make<pf::View>(pf::Rect(0, 0, 640, 360));
        // Created without a source, so nothing loads until a test hands over content.
        player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
    }
    void TearDown() override {
        // The player goes first, while the observer and the base environment are still in place
        // for anything it does on the way out.
        player.reset();
        Y4VASTEventProcessor::setRequestObserver({});
        TestEnv::TearDown();
    }

    // A gallery video of the given duration, loaded, ready and playing.
    void startGalleryVideo(double duration) {
        // Ready-made media files need no parsing, so the owner hears of readiness and the platform
        // player exists by the time this call returns.
        player->updateContentUsingMediaFilesImpressionsTrackingEvents(
            {mp4(1280, 720), mp4(320, 180)}, {Y4QXVASTUrlWithId("i", "http://127.0.0.1:9/t/imp")},
            {{"start", {"http://127.0.0.1:9/t/start"}}, {"complete", {"http://127.0.0.1:9/t/complete"}}});
        // A failed ASSERT leaves only this helper, not the calling test. The exact count also
        // means the helper suits one call per test, as the owner's count is not reset here.
        ASSERT_EQ(owner->ready, 1);
        ASSERT_TRUE(platform);
        // The duration has to be known before the item reports ready and playback starts, since
        // quartiles and countdown are worked out from it.
        platform->setDuration(duration);
        platform->becomeReady();
        player->setPlayerView(view);
        player->addPlayer();
        player->playVideoContent();
        runFor(0); // the tracking requests go out on the next turn
    }
    // Moves the position with the clock, tick by tick.
    void play(double seconds) {
        // Rounded rather than truncated, so that a quotient just under a whole number doesn't lose
        // a tick; 5 s at 0.25 s a tick gives 20 ticks.
        const int ticks = static_cast<int>(std::lround(seconds / Y4VastMoviePlayer::kPlaybackTick));
        for (int i = 0; i < ticks; ++i) {
            // The position moves before the loop turns, so the tick that fires in this step
            // already sees the new value.
            platform->time += Y4VastMoviePlayer::kPlaybackTick;
            runFor(Y4VastMoviePlayer::kPlaybackTick);
        }
    }

    corvo::test::ScriptedPlayers players;
    // A reference to the latest scripted player, so it follows when a new one is made; it must be
    // declared after players, which it is bound to.
    std::shared_ptr<ScriptedPlatformPlayer>& platform = players.latest;
    std::shared_ptr<VastMoviePlayerOwner> owner;
    std::shared_ptr<pf::View> view;
    std::shared_ptr<Y4VastMoviePlayer> player;
    std::vector<std::string> requests;
};

TEST_F(Y4VastMoviePlayerTest, GalleryVideoTracksOnceAndCountsDown) {
    startGalleryVideo(20);
    EXPECT_EQ(platform->url, "http://m.example/320.mp4"); // the smallest file for gallery videos
    EXPECT_EQ(platform->rate(), 1);
    EXPECT_TRUE(player->isPlaybackTimerRunning());
    // Impressions go out ahead of the start event.
    EXPECT_EQ(requests, (std::vector<std::string>{"http://127.0.0.1:9/t/imp", "http://127.0.0.1:9/t/start"}));
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start"}));

    play(5.0); // 25 % is reached, not exceeded
    EXPECT_EQ(owner->events.size(), 1u);
    // 19.75 s remain after the first tick, and the owner is told 20.
    EXPECT_EQ(owner->countdown.front(), 20); // 0.25 s into 20 s
    // 5.25 s of 20 s is 26.25 %, the first tick past the quarter.
    play(0.25);
    EXPECT_EQ(owner->events.back(), "firstQuartile");
    // Brings the position to 5.25 + 14.75 = 20 s, passing the half and the three quarters on
    // different ticks.
    play(14.75);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start", "firstQuartile", "midpoint", "thirdQuartile"}));
    EXPECT_EQ(player->controls()->playbackTimeLabel()->text(), "00:20");

    platform->finish();
    EXPECT_EQ(owner->events.back(), "complete");
    // The countdown ends at 1, not 0, although the position has reached the full 20 s.
    EXPECT_EQ(owner->countdown.back(), 1);
    // A replay sends "complete" again, nothing else again.
    player->controls()->replay();
    // A rate going to 0 and back to 1 looks like playback starting again; it must not send the
    // start event or the impression a second time.
    platform->setRate(0);
    platform->setRate(1);
    platform->finish();
    runFor(0);
    EXPECT_EQ(std::count(owner->events.begin(), owner->events.end(), "start"), 1);
    EXPECT_EQ(std::count(owner->events.begin(), owner->events.end(), "complete"), 2);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "http://127.0.0.1:9/t/imp"), 1);

    player->close();
    // Closing again must have no effect: one close event, with the controls gone and the timer
    // stopped.
    player->close();
    EXPECT_EQ(std::count(owner->events.begin(), owner->events.end(), "close"), 1);
    EXPECT_FALSE(player->controls());
    EXPECT_FALSE(player->isPlaybackTimerRunning());
}

// What an owner takes away before it drops a player: the open language list and its shade go with
// the bar, the tap button and the picture, and the video stands.
TEST_F(Y4VastMoviePlayerTest, OwnerViewsLeaveThePlayersView) {
    // Gives the language list something to show; it is opened below through subtitlesSelected().
    player->setSubtitlesDict({{"en", "http://127.0.0.1:9/en.srt"}});
    startGalleryVideo(20);
    player->controls()->subtitlesSelected();
    ASSERT_TRUE(player->controls()->isPickerShown());
    player->removeOwnerViews();
    // Removing the views also halts the video, so it doesn't play on unseen.
    EXPECT_EQ(platform->rate(), 0);
    // The player still hands out these views after removeOwnerViews(), unlike after close(), where
    // controls() is empty; they just have no superview left.
    for (const auto& v : std::vector<std::shared_ptr<pf::View>>{
             player->controls()->languagePicker(), player->controls()->pickerBackground(), player->controls(),
             player->screenTapButton(), player->avPlayerLayer()})
        EXPECT_FALSE(v->superview());
}

TEST_F(Y4VastMoviePlayerTest, CloseIsTrackedOnlyAfterPlaying) {
    // The ad does have a close URL, so an empty request list at the end shows that the event was
    // held back, not that there was nowhere to send it.
    player->updateContentUsingMediaFilesImpressionsTrackingEvents({mp4(320, 180)}, {},
                                                                  {{"close", {"http://127.0.0.1:9/t/close"}}});
    ASSERT_EQ(owner->ready, 1);
    platform->setDuration(20);
    platform->becomeReady();
    player->close(); // ready, never started
    runFor(0);
    EXPECT_EQ(std::count(owner->events.begin(), owner->events.end(), "close"), 0);
    EXPECT_TRUE(requests.empty());
}

// After a jump past several quartiles the player catches up one event per tick, in order, instead
// of sending them together or skipping some.
TEST_F(Y4VastMoviePlayerTest, OneQuartilePerTickAfterASeek) {
    startGalleryVideo(20);
    play(0.25);
    // The position then stays at 18 s, because runFor() turns the timers without moving it; the
    // three ticks below see 90 % each time.
    platform->time = 18; // 10 % to 90 % in one go
    runFor(0.25);
    runFor(0.25);
    runFor(0.25);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start", "firstQuartile", "midpoint", "thirdQuartile"}));
    // A fourth tick at 90 % has nothing left to send: the four events are start and the three
    // quartiles.
    runFor(0.25);
    EXPECT_EQ(owner->events.size(), 4u);
}

TEST_F(Y4VastMoviePlayerTest, HangTestWindow) {
    // A window of 3 s is 12 ticks of 0.25 s.
    player->setVideoHangTestDurationSeconds(3);
    startGalleryVideo(60);
    play(1);
    // The position last moves on tick 4, to 1 s. Tick 15 is still compared with tick 3, at 0.75 s,
    // and passes; tick 16, run below, is compared with tick 4, finds 1 s both times and reports
    // the stall.
    runFor(11 * 0.25); // the position stands for one window: now compared with one window ago
    EXPECT_TRUE(owner->errors.empty());
    runFor(0.25);
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultPlayerStalled}));
    // The stall also stops the playback timer, so it is not reported again on the next tick.
    EXPECT_FALSE(player->isPlaybackTimerRunning());
}

TEST_F(Y4VastMoviePlayerTest, UnknownDurationSendsNoQuartile) {
    // With a duration that is not a number there is no share of it to compute, so ticks pass
    // without a quartile, while start is still sent.
    startGalleryVideo(std::nan(""));
    play(3);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start"}));
}

TEST_F(Y4VastMoviePlayerTest, PauseResumeAndActivity) {
    startGalleryVideo(30);
    player->pauseClicked();
    // A pause stops the tick as well as the picture.
    EXPECT_FALSE(player->isPlaybackTimerRunning());
    player->resumeClicked();
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start", "pause", "resume"}));
    // Resigning active pauses without an event; becoming active resumes.
    pf::NotificationCenter::defaultCenter().post(pf::Application::kWillResignActiveNotification);
    EXPECT_EQ(platform->rate(), 0);
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidBecomeActiveNotification);
    EXPECT_EQ(platform->rate(), 1);
    // The count is still start, pause and resume: losing and regaining the active state added
    // nothing.
    EXPECT_EQ(owner->events.size(), 3u);
}

TEST_F(Y4VastMoviePlayerTest, LoadTimeoutAndOfflineUrl) {
    // Empty data is no document. The parse result comes back through the run loop, hence the wait.
    player->updateContent(std::vector<std::uint8_t>{});
    pf::RunLoop::main().runUntil([&] { return !owner->errors.empty(); }, 10 * corvo::test::kSlowBuildFactor);
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultNotWellFormed}));
    // The parse error doesn't stop the load time-out, so a second error follows once it has run
    // out.
    runFor(15);
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultNotWellFormed, vastResultVideoLoadTimeout}));

    // Offline: a URL load is reported once, and its time-out stops with it.
    owner->errors.clear();
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    runFor(0);
    // With a URL as its source the player starts loading during creation, so the offline error is
    // already there when the call returns.
    auto other = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(
        owner, nullptr, Y4VastSource(std::string("http://ads.example/vast")));
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultNoNetwork}));
    EXPECT_FALSE(other->isVideoLoadTimeoutRunning());
    // Longer than the load time-out, to show that it was stopped and not merely late.
    runFor(20);
    EXPECT_EQ(owner->errors.size(), 1u);
    // A content update offline is refused at once when the owner takes errors.
    other->updateContent(std::string("http://ads.example/vast"));
    // Checked without turning the loop: the refusal comes within the call itself.
    EXPECT_EQ(owner->errors.size(), 2u);
}

// An ad whose media can't be played is refused as soon as it is parsed, without waiting for the
// load time-out. The cases cover unsupported video types and an ad with no linear part at all.
TEST_F(Y4VastMoviePlayerTest, AdWithoutPlayableMediaIsRefusedAtOnce) {
    struct NoMediaCase {
        const char* name;
        const char* creative;
    };
    const NoMediaCase cases[] = {
        {"flv only", R"(<Linear><MediaFiles><MediaFile type="video/x-flv" width="320" height="180">)"
                     R"(http://m.example/ad.flv</MediaFile></MediaFiles></Linear>)"},
        {"flash only", R"(<Linear><MediaFiles><MediaFile type="application/x-shockwave-flash" width="320" )"
                       R"(height="180">http://m.example/ad.swf</MediaFile></MediaFiles></Linear>)"},
        {"non-linear only",
         R"(<NonLinearAds><NonLinear width="320" height="50"><StaticResource )"
         R"(creativeType="image/png">http://m.example/a.png</StaticResource></NonLinear></NonLinearAds>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner is shared by all cases, so its record starts afresh for each.
        owner->errors.clear();
        owner->ready = 0;
        const std::string vast = std::string(R"(<VAST version="2.0"><Ad><InLine><Creatives><Creative>)") + c.creative +
                                 "</Creative></Creatives></InLine></Ad></VAST>";
        const std::vector<std::uint8_t> data(vast.begin(), vast.end());
        auto refused = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
        refused->updateContent(data);
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return !owner->errors.empty(); }, 10 * corvo::test::kSlowBuildFactor));
        EXPECT_EQ(owner->errors, (std::vector<int>{vastResultNoPlayableMediaFile}));
        EXPECT_FALSE(refused->isVideoLoadTimeoutRunning());
        runFor(20); // no time-out follows, and the ad is never ready
        EXPECT_EQ(owner->errors.size(), 1u);
        EXPECT_EQ(owner->ready, 0);

        owner->errors.clear();
        // Parsing the same data directly on the same player must come to the same refusal.
        refused->parseVAST(data);
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return !owner->errors.empty(); }, 10 * corvo::test::kSlowBuildFactor));
        EXPECT_EQ(owner->errors, (std::vector<int>{vastResultNoPlayableMediaFile}));
        refused->close();
    }
}

// Every way an ad fails to play sends the Error URLs of each document of its chain, once; the
// impressions and start go out only once its first picture plays.
enum class VastFailureWay { NoPlayableMediaFile, ItemCannotBeOpened, PlaybackBreaksOff, LoadTimeOut, Stall };

// One way to fail, with the result code the owner should get and whether tracking had begun by
// then.
struct VastFailureCase {
    const char* name;
    VastFailureWay way;
    int code;
    bool started; // the impressions and start went out before the failure
};

class Y4VastMoviePlayerFailureTest : public Y4VastMoviePlayerTest,
                                     public testing::WithParamInterface<VastFailureCase> {};

// Loads a wrapper that leads to an inline ad, each with an Error URL of its own, makes it fail in
// the given way and compares the complete request list, order included.
TEST_P(Y4VastMoviePlayerFailureTest, SendsTheErrorUrlsOfTheWholeChainOnce) {
    const auto& c = GetParam();
    // An unsupported type makes the ad fail right after parsing; the other ways need a file that
    // loads.
    const std::string media = c.way == VastFailureWay::NoPlayableMediaFile ? "video/x-flv" : "video/mp4";
    const std::string inlineAd =
        R"(<VAST version="2.0"><Ad><InLine><Error>http://127.0.0.1:9/t/inline-error</Error>)"
        R"(<Impression>http://127.0.0.1:9/t/imp</Impression><Creatives><Creative><Linear><TrackingEvents>)"
        R"(<Tracking event="start">http://127.0.0.1:9/t/start</Tracking></TrackingEvents><MediaFiles>)"
        R"(<MediaFile type=")" +
        media +
        R"(" width="320" height="180">http://m.example/ad</MediaFile>)"
        R"(</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";
    corvo::test::LocalHttpServer server;
    // The handler refers to inlineAd, which is declared before the server and so outlives it.
    server.server().Get("/inline", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(inlineAd, "application/xml");
    });
    server.start();
    // The wrapper has no media itself, so the player must fetch the inline document over HTTP to
    // complete the chain.
    const std::string wrapper =
        R"(<VAST version="2.0"><Ad><Wrapper><VASTAdTagURI>)" + server.url("/inline") +
        R"(</VASTAdTagURI><Error>http://127.0.0.1:9/t/wrapper-error</Error></Wrapper></Ad></VAST>)";
    player->updateContent(std::vector<std::uint8_t>(wrapper.begin(), wrapper.end()));
    // Waits for either outcome, since the case without playable media reports an error and never
    // becomes ready.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return owner->ready == 1 || !owner->errors.empty(); },
                                             10 * corvo::test::kSlowBuildFactor));

    if (c.way != VastFailureWay::NoPlayableMediaFile) {
        ASSERT_EQ(owner->ready, 1);
        player->setIsPlayingAd(true);
        player->setPlayerView(view);
        player->addPlayer();
        platform->setDuration(20);
        // Asked to play before the item is open: nothing is shown yet, so nothing is tracked.
        player->playVideoContent();
        runFor(0.5);
        EXPECT_TRUE(requests.empty());
        switch (c.way) {
        case VastFailureWay::ItemCannotBeOpened:
            // The item fails before it was ever ready, so neither the impression nor start has
            // gone out.
            platform->fail();
            break;
        case VastFailureWay::PlaybackBreaksOff:
            platform->becomeReady();
            // 2 s of 20 s is 10 %, short of the first quartile.
            play(2);
            // An end with an error counts as a failed playback, whereas finish() without one
            // completes the video.
            platform->finish(pf::Error{"test", 1, "broke off"});
            break;
        case VastFailureWay::LoadTimeOut:
            // The item never becomes ready, so the load time-out runs out during this wait.
            runFor(15);
            break;
        case VastFailureWay::Stall:
            platform->becomeReady();
            play(1);
            // No window is set here, unlike in HangTestWindow, so the player's default has to run
            // out while the position stands at 1 s.
            runFor(11);
            break;
        // Not reached because of the condition above; it keeps the switch complete for the enum.
        case VastFailureWay::NoPlayableMediaFile:
            break;
        }
    }
    runFor(0);
    EXPECT_EQ(owner->errors, std::vector<int>{c.code});
    // For Stall the full list is imp, start, wrapper-error, inline-error: the outer document's
    // Error URL comes before the inner one's.
    std::vector<std::string> expected;
    if (c.started)
        expected = {"http://127.0.0.1:9/t/imp", "http://127.0.0.1:9/t/start"};
    expected.push_back("http://127.0.0.1:9/t/wrapper-error");
    expected.push_back("http://127.0.0.1:9/t/inline-error");
    EXPECT_EQ(requests, expected);
    // No later report sends them again, and a failed ad that never showed tracks no close.
    runFor(20);
    player->close();
    runFor(0);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "http://127.0.0.1:9/t/inline-error"), 1);
    if (!c.started) {
        EXPECT_EQ(requests, expected);
    }
}

// ItemCannotBeOpened and PlaybackBreaksOff report the same code and differ in whether the first
// picture had played, which decides if the impression and start are expected.
INSTANTIATE_TEST_SUITE_P(
    Y4VastMoviePlayer, Y4VastMoviePlayerFailureTest,
    testing::Values(
        VastFailureCase{"NoPlayableMediaFile", VastFailureWay::NoPlayableMediaFile, vastResultNoPlayableMediaFile,
                        false},
        VastFailureCase{"ItemCannotBeOpened", VastFailureWay::ItemCannotBeOpened, vastResultPlaybackFailed, false},
        VastFailureCase{"PlaybackBreaksOff", VastFailureWay::PlaybackBreaksOff, vastResultPlaybackFailed, true},
        VastFailureCase{"LoadTimeOut", VastFailureWay::LoadTimeOut, vastResultVideoLoadTimeout, false},
        VastFailureCase{"Stall", VastFailureWay::Stall, vastResultPlayerStalled, true}),
    [](const testing::TestParamInfo<VastFailureCase>& info) { return std::string(info.param.name); });

// While the web view's User-Agent is first read, tracking waits for it, at most its bound, and then
// goes with the app's own; an answer that comes later is used from then on. A player told not to
// override it sends the HTTP client's own at once.
TEST_F(Y4VastMoviePlayerTest, TrackingWaitsForTheWebViewsUserAgentAtMostItsBound) {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> hits; // path, User-Agent
    corvo::test::LocalHttpServer server;
    server.server().Get(R"(/t/.*)", [&](const httplib::Request& req, httplib::Response&) {
        // The handler runs on the server's thread, while the test reads the list on its own.
        std::lock_guard lock(mutex);
        hits.emplace_back(req.path, req.get_header_value("User-Agent"));
    });
    server.start();
    // Hands out a copy, so the caller can walk through it without holding the lock.
    auto hitsNow = [&] {
        std::lock_guard lock(mutex);
        return hits;
    };
    // Returns whether n hits came in time, so each wait can be asserted before the list is looked
    // at.
    auto waitHits = [&](std::size_t n) {
        return pf::RunLoop::main().runUntil([&] { return hitsNow().size() >= n; }, 10 * corvo::test::kSlowBuildFactor);
    };
    // Has to be in place before the player is created, so that the web view made for the reading
    // is the recorded one.
    corvo::test::RecordingWebView::Install pages;
    // Takes away the known User-Agent and restarts the wait, so that the next player has to ask a
    // web view.
    pf::WebView::setDefaultUserAgentStandIn(std::nullopt);
    Y4VASTEventProcessor::resetUserAgentWaitForTests();
    // Replaces the fixture's player, which was created while a User-Agent was already known.
    player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
    ASSERT_EQ(pages.made().size(), 1u) << "the reading starts with the player";
    auto page = pages.last();
    EXPECT_EQ(page->loads, std::vector<std::string>{"html:about:blank"});
    // The page has no size and no window: it exists to answer the script and is never shown.
    EXPECT_EQ(page->frame().size.width, 0);
    EXPECT_EQ(page->frame().size.height, 0);
    EXPECT_FALSE(page->window());

    player->updateContentUsingMediaFilesImpressionsTrackingEvents(
        {mp4(320, 180)}, {Y4QXVASTUrlWithId("i", server.url("/t/imp"))},
        {{"start", {server.url("/t/start")}}, {"pause", {server.url("/t/pause")}}});
    ASSERT_EQ(owner->ready, 1);
    platform->setDuration(20);
    platform->becomeReady();
    player->setPlayerView(view);
    player->addPlayer();
    player->playVideoContent();
    // Half a second before the bound no URL has been requested, yet the owner has already heard
    // start; only the requests wait.
    runFor(Y4VASTEventProcessor::kUserAgentWait - 0.5);
    EXPECT_TRUE(requests.empty()) << "waits for the agent";
    EXPECT_EQ(owner->events, std::vector<std::string>{"start"});
    runFor(0.5);
    // At the bound both held requests go out, the impression still first.
    ASSERT_TRUE(waitHits(2));
    EXPECT_EQ(requests, (std::vector<std::string>{server.url("/t/imp"), server.url("/t/start")}));
    for (const auto& [path, agent] : hitsNow())
        EXPECT_EQ(agent, Y4AsyncHttpRequest::userAgent()) << path;

    // The script result arrives as a quoted string; the quotes must be gone from the stored
    // User-Agent.
    page->scriptResult = "\"Late/1.0 AppleWebKit\"";
    page->finish();
    EXPECT_EQ(page->scripts, std::vector<std::string>{"navigator.userAgent"});
    EXPECT_EQ(pf::WebView::defaultUserAgent(), "Late/1.0 AppleWebKit");
    EXPECT_EQ(Y4VastMoviePlayer::getUserAgent(), "Late/1.0 AppleWebKit");
    // Pausing produces a fresh tracking request, which shows that the late answer is now in use.
    player->pauseClicked();
    runFor(0);
    ASSERT_TRUE(waitHits(3));
    EXPECT_EQ(hitsNow().back(), (std::pair<std::string, std::string>{"/t/pause", "Late/1.0 AppleWebKit"}));

    // Told not to override it: the HTTP client's own, at once.
    auto grid = std::make_shared<Y4AppsGrid>();
    // The dUAO flag is read from the shared grid's attributes, so the grid has to be set before
    // the next player is created.
    grid->setAdAttributes(std::make_shared<nlohmann::json>(nlohmann::json{{"s2SC", {{"dUAO", true}}}}));
    Y4AppsGrid::setSharedAppsGrid(grid);
    auto plain = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
    plain->updateContentUsingMediaFilesImpressionsTrackingEvents({mp4(320, 180)}, {}, {});
    ASSERT_TRUE(plain->eventProcessor());
    // An empty value leaves the header to the HTTP client.
    EXPECT_FALSE(plain->eventProcessor()->overwrittenUserAgent());
    Y4AppsGrid::setSharedAppsGrid(nullptr);

    pf::WebView::setDefaultUserAgentStandIn(std::string(corvo::test::kWebViewUserAgentStandIn));
    Y4VASTEventProcessor::resetUserAgentWaitForTests();
}

// A tap on an ad opens the click-through URL, sends the click tracking and pauses the video, but
// sends no pause event.
TEST_F(Y4VastMoviePlayerTest, AdTapIsAClick) {
    const std::string vast = R"(<VAST version="2.0"><Ad><InLine><Creatives><Creative><Linear>
      <VideoClicks><ClickThrough>http://click.example/</ClickThrough>
      <ClickTracking>http://127.0.0.1:9/t/ct</ClickTracking></VideoClicks>
      <MediaFiles><MediaFile type="video/mp4" width="320" height="180">http://m.example/ad.mp4</MediaFile></MediaFiles>
      </Linear></Creative></Creatives></InLine></Ad></VAST>)";
    player->updateContent(std::vector<std::uint8_t>(vast.begin(), vast.end()));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return owner->ready == 1; }, 10 * corvo::test::kSlowBuildFactor));
    player->setIsPlayingAd(true);
    player->setControlsHidden(true);
    platform->setDuration(30);
    platform->becomeReady();
    player->setPlayerView(view);
    player->addPlayer();
    player->playVideoContent();
    runFor(0);
    EXPECT_FALSE(player->controls()->superview()); // an ad's bar is never in the view
    EXPECT_FALSE(player->screenTapButton()->isEnabled());
    // The taps are made by calling the player directly, since the button is disabled. Each counts
    // as a click, even with the video already paused by the first.
    player->screenTapped();
    player->screenTapped();
    runFor(0);
    EXPECT_EQ(owner->clicks, 2);
    EXPECT_EQ(owner->clicked, "http://click.example/");
    EXPECT_EQ(platform->rate(), 0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "http://127.0.0.1:9/t/ct"), 2);
    EXPECT_EQ(std::count(owner->events.begin(), owner->events.end(), "pause"), 0);
}

// On a gallery video the meaning of a tap depends on the bar: hidden, it is shown after a delay;
// visible, the video pauses.
TEST_F(Y4VastMoviePlayerTest, GalleryTapShowsThenPausesAndFullScreen) {
    startGalleryVideo(30);
    player->controls()->setHidden(true);
    player->screenTapped();
    EXPECT_FALSE(player->isPlaybackTimerRunning()); // a tap stops the tick
    // The bar appears only after this delay, so the loop has to run before it is checked.
    runFor(Y4VASTControls::kShowDelay);
    EXPECT_FALSE(player->controls()->isHidden());
    player->screenTapped();
    // The second tap is a pause by the user, recorded as a block on playing as well as sent as an
    // event.
    EXPECT_TRUE(player->blockVideoPlay());
    EXPECT_TRUE(player->controls()->controlsPaused());
    EXPECT_EQ(owner->events.back(), "pause");
    player->controls()->fullscreenButtonTouched();
    EXPECT_TRUE(player->isFullscreen());
    player->controls()->fullscreenButtonTouched();
    EXPECT_EQ(owner->events.back(), "exitFullscreen");
}

TEST_F(Y4VastMoviePlayerTest, SubtitlesFollowThePosition) {
    startGalleryVideo(30);
    bool done = false;
    // The italic tag and the placement code are there to be stripped; the line break inside the
    // first cue has to stay.
    player->openWithSRTStringCompletionFailure("1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i>\nworld\n\n"
                                               "2\n00:00:03,000 --> 00:00:04,000\n{\\an8}Top\n",
                                               [&](bool ok) { done = ok; }, {});
    // Checked without turning the loop: the completion is called before the open call returns.
    ASSERT_TRUE(done);
    auto label = player->subtitleLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->shadowOffset(), (pf::Size{6, 6}));
    EXPECT_EQ(label->shadowBlur(), 4);
    EXPECT_NEAR(label->shadowColor()->a, 0.9, 1e-9);
    // The spinner's soft shadow sits right under it.
    auto spinner = player->activityIndicator();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->shadowOpacity(), 0.5);
    EXPECT_EQ(spinner->shadowRadius(), 1.0);
    EXPECT_EQ(spinner->shadowOffset(), (pf::Size{0, 0}));
    EXPECT_EQ(label->text(), "");
    platform->time = 2.5; // the end is inclusive
    // The text is refreshed once a second, so a run of 1 s brings one refresh at the new position.
    runFor(1);
    EXPECT_EQ(label->text(), "Hello\nworld");
    platform->time = 3.5;
    runFor(1);
    EXPECT_EQ(label->text(), "Top");
    // Full screen: the shown cue is placed again in the larger view.
    view->setFrame(pf::Rect(0, 0, 1024, 768));
    runFor(1);
    // 15 on each side is taken off the view's width: 1024 - 30 = 994.
    EXPECT_EQ(label->frame().width(), 1024 - 30);
    // With the bar showing, the text moves up to 50 from the bottom; without it, 10 is enough.
    player->updateLabelConstraints(Y4VASTControls::kBarHeight);
    EXPECT_EQ(player->subtitleBottomDistance(), 50);
    player->updateLabelConstraints(0);
    EXPECT_EQ(player->subtitleBottomDistance(), 10);
    EXPECT_EQ(player->horizontalConstraints(), std::vector<std::string>{"H:|-(15)-[weakSubtitleLabel]-(15)-|"});
    EXPECT_EQ(player->verticalConstraints(), std::vector<std::string>{"V:[weakSubtitleLabel]-(controlsHeight)-|"});
    player->hideSubtitles();
    // Hiding the subtitles leaves their timer running; closing the player stops it.
    EXPECT_TRUE(player->isSubtitleTimerRunning());
    player->close();
    EXPECT_FALSE(player->isSubtitleTimerRunning());
}

// An opening bracket that is never closed is no tag, so the cue keeps it as text and is cut only
// at the byte bound.
TEST_F(Y4VastMoviePlayerTest, LongCuesWithUnclosedTagsKeepTheirText) {
    for (const char opening : {'<', '{'}) {
        const std::string text = opening + std::string(60'000, 'a');
        player->parseStringParsed("1\n00:00:01,000 --> 00:00:02,000\n" + text + "\n", {});
        ASSERT_EQ(player->subtitlesParts().size(), 1u);
        EXPECT_EQ(player->subtitlesParts().begin()->second.text,
                  text.substr(0, Y4VastMoviePlayer::kMaxSubtitleCueBytes));
    }
}

// A label that counts how often its text is set.
class CountingSubtitleLabel : public pf::Label {
    friend class pf::View;

public:
    int sets = 0;
    // Counts every call, including one that sets the same text again, so needless sets show up.
    void setText(const std::string& text) override {
        ++sets;
        Label::setText(text);
    }
};

// The refresh sets (and lays out) the label only when the cue it shows changes, so a long cue costs
// the player once, not once a second; what no screen shows is dropped when the track is read, with
// one log line.
TEST_F(Y4VastMoviePlayerTest, TheLabelIsSetOnlyWhenTheShownCueChangesAndATrackIsReadWithinBounds) {
    startGalleryVideo(30);
    auto label = pf::View::make<CountingSubtitleLabel>();
    // Put in place before the track is opened, so the count covers the set made on opening too.
    player->setSubtitleLabel(label);
    std::vector<std::string> warnings;
    // The sink refers to a local list and is removed as soon as the track has been read.
    pf::Log::setSink([&](pf::LogLevel level, const std::string& m) {
        if (level == pf::LogLevel::Warning)
            warnings.push_back(m);
    });
    std::string lines;
    for (int i = 0; i < 25'000; ++i)
        lines += "a\n";
    // The first cue is too long in bytes, 50,000 in one line, and the second has too many lines,
    // 25,000; both are cut, yet only one warning is logged.
    player->openWithSRTStringCompletionFailure("1\n00:00:01,000 --> 00:00:10,000\n" + std::string(50'000, 'a') +
                                                   "\n\n2\n00:00:11,000 --> 00:00:12,000\n" + lines,
                                               [](bool) {}, {});
    pf::Log::setSink({});
    EXPECT_EQ(warnings.size(), 1u) << "one line a track";
    EXPECT_EQ(label->text(), "");
    // At position 0 no cue applies, and opening the track sets the empty text once.
    EXPECT_EQ(label->sets, 1);
    platform->time = 2;
    // Five refreshes within the same cue add a single set.
    runFor(5);
    EXPECT_EQ(label->text(), std::string(Y4VastMoviePlayer::kMaxSubtitleCueBytes, 'a'));
    EXPECT_EQ(label->sets, 2);
    // Jumps straight into the second cue, which was cut to six lines; this is the third set.
    platform->time = 11.5;
    runFor(2);
    EXPECT_EQ(label->text(), "a\na\na\na\na\na");
    // Past the last cue the text is cleared, the fourth set, and the later refreshes leave it
    // alone.
    platform->time = 20;
    runFor(3);
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->sets, 4);
    // A new track shows its cue even where it covers the same time.
    player->openWithSRTStringCompletionFailure("1\n00:00:19,000 --> 00:00:21,000\nnew\n", [](bool) {}, {});
    EXPECT_EQ(label->text(), "new");
    player->close();
}

// Lines "l1", "l2", ... (or all of one text) joined by a line end.
std::string srtTestLines(const std::string& end, int count, const std::string& line = "") {
    std::string out;
    // No line end follows the last line: srtTestLines("\r\n", 3) gives "l1\r\nl2\r\nl3".
    for (int i = 1; i <= count; ++i)
        out += (i > 1 ? end : "") + (line.empty() ? "l" + std::to_string(i) : line);
    return out;
}

// The cut counts the lines the label lays a cue out in: a cue of ten one-letter lines is drawn in six
// on a label wide enough for them, whatever its line ends (those the layout breaks at, and the other
// breaks Unicode makes mandatory, which this layout draws on one line).
TEST_F(Y4VastMoviePlayerTest, ACutCueLaysOutInAtMostSixLinesWhateverItsLineEnds) {
    // The flag tells whether the layout starts a new line at this line end; the cut treats all of
    // them as line ends.
    const std::pair<std::string, bool> ends[] = {{"\n", true},     {"\r", true},     {"\r\n", true},
                                                 {"\u2028", true}, {"\u2029", true}, {"\xC2\x85", false},
                                                 {"\v", false},    {"\f", false}};
    for (const auto& [end, layoutBreaks] : ends) {
        player->parseStringParsed("1\n00:00:01,000 --> 00:00:02,000\n" + srtTestLines(end, 10, "a") + "\n", {});
        ASSERT_EQ(player->subtitlesParts().size(), 1u);
        const std::string& text = player->subtitlesParts().begin()->second.text;
        EXPECT_EQ(text, srtTestLines(end, 6, "a")) << testing::PrintToString(end);
        // Laid out at a width of 1000, so one-letter lines never wrap and the count reflects the
        // line ends alone.
        const pf::TextLayout layout(text, pf::TextStyle(pf::Font::boldSystemFont(15)), {1000, 0});
        if (layoutBreaks)
            EXPECT_EQ(layout.lineCount(), 6) << testing::PrintToString(end);
        else
            EXPECT_LE(layout.lineCount(), 6) << testing::PrintToString(end);
    }
}

// A track as text and the cues expected from it, each as number, start and end in seconds, and
// text.
struct SrtCase {
    const char* name;
    std::string srt;
    std::vector<std::tuple<std::string, double, double, std::string>> cues;
};

class Y4VastMoviePlayerSrtTest : public Y4VastMoviePlayerTest, public ::testing::WithParamInterface<SrtCase> {};

TEST_P(Y4VastMoviePlayerSrtTest, Parses) {
    player->parseStringParsed(GetParam().srt, {});
    std::vector<std::tuple<std::string, double, double, std::string>> got;
    // Cues are compared in the order in which the player's collection holds them, with all four
    // fields at once.
    for (const auto& [key, cue] : player->subtitlesParts())
        got.emplace_back(cue.index, cue.start, cue.end, cue.text);
    EXPECT_EQ(got, GetParam().cues);
}

// Times become seconds: "00:01:02,500" is 60 + 2.5 = 62.5 and "01:00:00,000" is 3600. In
// CrLfIsOneCue the blank line is "\r\n\r\n", which holds no two "\n" in a row, so the cues aren't
// separated: the number keeps its "\r" and the second number ends up in the first cue's text. In
// PointBeforeMillisecondsDropsThem "00:01:02.500" counts as 62, while the end time with its comma
// keeps the fraction.
INSTANTIATE_TEST_SUITE_P(
    Y4VastMoviePlayer, Y4VastMoviePlayerSrtTest,
    ::testing::Values(
        SrtCase{"TwoCues",
                "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:01:02,500 --> 01:00:00,000\nB\n",
                {{"1", 1, 2, "A"}, {"2", 62.5, 3600, "B"}}},
        SrtCase{"CrLfIsOneCue", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n", {{"1\r", 1, 2, "A\r\n\r\n2"}}},
        SrtCase{"PointBeforeMillisecondsDropsThem", "1\n00:01:02.500 --> 00:01:03,250\nx\n", {{"1", 62, 63.25, "x"}}},
        SrtCase{"DuplicateNumberKeepsTheLater",
                "7\n00:00:01,000 --> 00:00:02,000\nold\n\n7\n00:00:05,000 --> "
                "00:00:06,000\n<font color=\"red\">new</font>\n",
                {{"7", 5, 6, "new"}}},
        SrtCase{"Empty", " \n\n ", {}},
        // A field past long's range cannot be read: it counts as 0 and the rest of the time still counts.
        SrtCase{"TwentyDigitFieldCountsAsZero",
                "1\n99999999999999999999:00:01,000 --> 00:00:02,-99999999999999999999\nA\n",
                {{"1", 1, 2, "A"}}},
        SrtCase{"TagsAndPlacementCodesGo",
                "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Top</i> |x| a^b <x^y> 3 < 4\n",
                {{"1", 1, 2, "Top  a^b <x^y> 3 < 4"}}},
        // What no screen shows is dropped as the track is read: a cue's text past its lines or bytes
        // (cut at a character's start), and a file past its bound.
        SrtCase{"AnUnbrokenCueIsCut",
                "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(20'000, 'a') + "\n",
                {{"1", 1, 2, std::string(Y4VastMoviePlayer::kMaxSubtitleCueBytes, 'a')}}},
        SrtCase{"ACueOfManyLinesIsCut",
                "1\n00:00:01,000 --> 00:00:02,000\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\n",
                {{"1", 1, 2, "l1\nl2\nl3\nl4\nl5\nl6"}}},
        // Every line end the label's layout starts a new line at counts towards the six, CR LF as one.
        SrtCase{"ACueOfManyCrLfLinesIsCut",
                "1\n00:00:01,000 --> 00:00:02,000\n" + srtTestLines("\r\n", 8) + "\r\n",
                {{"1", 1, 2, srtTestLines("\r\n", 6)}}},
        SrtCase{"MixedLineEndsAreCountedAlike",
                "1\n00:00:01,000 --> 00:00:02,000\na\rb\nc\r\nd\u2028e\u2029f\xC2\x85g\rh\n",
                {{"1", 1, 2, "a\rb\nc\r\nd\u2028e\u2029f"}}},
        // A cue of 200 lines of one letter is 400 bytes: the line count cuts it, not the bytes.
        SrtCase{"ACueOfTwoHundredCrLinesIsCutToSix",
                "1\n00:00:01,000 --> 00:00:02,000\n" + srtTestLines("\r", 200, "a") + "\n",
                {{"1", 1, 2, "a\ra\ra\ra\ra\ra"}}},
        SrtCase{"ACueIsCutAtACharactersStart",
                [] {
                    // 200 euro signs of three UTF-8 bytes each make 600 bytes in a single line, so
                    // the byte bound does the cutting.
                    std::string euros;
                    for (int i = 0; i < 200; ++i)
                        euros += "\u20ac";
                    return "1\n00:00:01,000 --> 00:00:02,000\n" + euros + "\n";
                }(),
                {{"1", 1, 2,
                  [] {
                      std::string euros;
                      // The division rounds down, so a sign that would cross the bound is left out
                      // whole; a bound of 500 bytes, for example, would keep 166 signs, or 498
                      // bytes.
                      for (std::size_t i = 0; i < Y4VastMoviePlayer::kMaxSubtitleCueBytes / 3; ++i)
                          euros += "\u20ac";
                      return euros;
                  }()}}},
        SrtCase{"CuesPastTheFilesBoundAreDropped",
                "1\n00:00:01,000 --> 00:00:02,000\nA\n" + std::string(Y4VastMoviePlayer::kMaxSubtitleFileBytes, ' ') +
                    "\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
                {{"1", 1, 2, "A"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
