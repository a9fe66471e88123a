/*
 * Follows playback reports from a video medium through the game wall player view to its manager,
 * and commands the other way. In the first group a scripted medium takes the player's place, so a
 * test can fire an event by hand and compare the exact list of reports. The second group plays a
 * real clip from a local server that stalls or cuts the stream. A view has to be prepared before
 * commands act on a player, and its reports arrive on the main run loop.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include <algorithm>
#include <functional>
#include <thread>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Media/VideoPlayer.h"
#include "PlumoSdk/Common/videounit/PlumoAVPlayer.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallVideoManager.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/ScriptedVideoMedia.h"
#include "support/BreakingClipServer.h"
#include "support/CaseName.h"
#include "support/MediaTestSupport.h"
#include "support/SlowBuild.h"

namespace {

using plumo::test::ScriptedVideoMedia;
using Event = PlumoVideoMedia::Event;

// Turns the callbacks into short texts in the order they arrive, so one comparison covers which
// reports came, how often and in what order. Progress is counted apart, because its steady ticks
// would swamp the list.
struct GameWallAVPlayerViewReports : PlumoGameWallVideoManager {
    std::vector<std::string> heard;
    bool offMainThread = false;
    // The thread flag is raised but never lowered here, so a single report from a wrong thread
    // stays visible until the end of the test.
    void note(std::string s) {
        if (!pf::RunLoop::main().isMainThread())
            offMainThread = true;
        heard.push_back(std::move(s));
    }
    void onDidPlayToEndTime() override { note("end"); }
    void onTimeJumped() override { note("jumped"); }
    void onFailedToPlayToEndTime() override { note("failedToEnd"); }
    void onPlaybackStalled() override { note("stalled"); }
    void onMisingItemURI() override { note("missingUri"); }
    // YES or NO tells whether the error counts as a time-out; the rest is the view's text
    // unchanged.
    void onVideoErrorErrorStr(bool timeout, const std::string& text) override {
        note(std::string("error ") + (timeout ? "YES " : "NO ") + text);
    }
    void onAudioDeviceChange() override { note("audioDevice"); }
    void onProgressUpdated() override { ++progress; }
    void onStatusReadyToPlay() override { note("ready"); }
    void onStatusError() override { note("statusError"); }
    // The rate is cut to a whole number: 1.0 is noted as "rate 1", and 0.5 would be noted as "rate
    // 0".
    void onStatusRate(float rate) override { note("rate " + std::to_string(static_cast<int>(rate))); }
    void onPlaybackLikelyToKeepUp(bool v) override { note(std::string("likely ") + (v ? "YES" : "NO")); }
    void onPlaybackBufferEmpty(bool v) override { note(std::string("empty ") + (v ? "YES" : "NO")); }
    void onItemStatusReadyToPlay() override { note("itemReady"); }
    void onItemStatusError() override { note("itemError"); }
    int progress = 0;
};

class PlumoGameWallAVPlayerViewTest : public plumo::test::PlumoTestEnv {
protected:
    void TearDown() override {
        // The view goes first, while the environment it was made in still stands; left to the
        // fixture's destructor, it would outlive the base class's TearDown.
        view.reset();
        PlumoTestEnv::TearDown();
    }
    // A prepared view whose video opened; what it reported so far is forgotten.
    ScriptedVideoMedia& prepared(double seconds = 10) {
        // The second argument is the muted state. Preparing makes a new medium, which is why
        // latest() is asked afterwards.
        view->prepareForVideoStartMuted("https://127.0.0.1:9/v.mp4", false);
        auto& media = medias.latest();
        media.becomeReady(seconds);
        reports.heard.clear();
        return media;
    }

    // The list in made holds weak links in order of creation, so a link that no longer locks
    // proves that the view let go of that medium.
    plumo::test::ScriptedVideoMedias medias;
    // Must be declared before the view: the view is built with this address, and members are
    // destroyed in reverse order, so the recorder outlasts it.
    GameWallAVPlayerViewReports reports;
    std::shared_ptr<PlumoGameWallAVPlayerView> view =
        pf::View::make<PlumoGameWallAVPlayerView>(pf::Rect{0, 0, 480, 320}, &reports);
};

// The time observers' subscriptions reach the player through a weak link, which a player made
// outside a shared pointer would not have: only its factory makes one.
static_assert(!std::is_constructible_v<PlumoAVPlayer, std::shared_ptr<PlumoAVPlayerItem>, PlumoGameWallAVPlayerView*>);
// A copy would be a player outside the shared pointer that the observers' weak link depends on.
static_assert(!std::is_copy_constructible_v<PlumoAVPlayer>);

TEST_F(PlumoGameWallAVPlayerViewTest, WithoutAPreparedPlayerQueriesGiveTheirDefaultsAndCommandsDoNothing) {
    // Run twice, on a view that was never prepared and again after cleanUp, so both states must
    // answer alike.
    const auto check = [&] {
        EXPECT_TRUE(view->isPaused());
        EXPECT_TRUE(view->isBufferEmpty());
        EXPECT_FALSE(view->isPlaying());
        EXPECT_FALSE(view->isStatusReadyToPlay());
        EXPECT_FALSE(view->isStatusFailed());
        EXPECT_FALSE(view->isItemSet());
        EXPECT_FALSE(view->isItemUriSet());
        EXPECT_FALSE(view->isLikelyToKeepUp());
        EXPECT_EQ(view->getProgressProcent(), 0);
        EXPECT_EQ(view->getTimeLeft(), 0);
        EXPECT_EQ(view->getTime(), 0);
    };
    check();
    view->onPauseChange(false);
    view->onMuteChange(true);
    // Without a player the new address is still stored in the player item, although no item counts
    // as set.
    view->replaceVideo("https://127.0.0.1:9/other.mp4");
    EXPECT_FALSE(view->isItemSet());
    EXPECT_EQ(view->playerItem()->video(), "https://127.0.0.1:9/other.mp4");

    auto& media = prepared();
    view->onPauseChange(false);
    view->cleanUp();
    check();
    // cleanUp has to release the medium, not merely pause it.
    EXPECT_FALSE(medias.latestAlive());
    (void)media;
}

TEST_F(PlumoGameWallAVPlayerViewTest, APreparedVideoReportsItsOpeningAndProgressWhilePlaying) {
    // Chosen before any medium exists, so the view must remember it and hand it on when preparing;
    // the medium then does not stretch.
    view->setVideoGravity(PlumoVideoGravity::ResizeAspect);
    view->prepareForVideoStartMuted("https://127.0.0.1:9/v.mp4", true);
    auto& media = medias.latest();
    EXPECT_TRUE(media.muted);
    EXPECT_FALSE(media.stretches);
    EXPECT_EQ(view->playerLayer()->frame(), (pf::Rect{0, 0, 480, 320}));
    EXPECT_TRUE(view->isPaused());

    media.becomeReady(4);
    // The order is part of the check: the player's status comes first, then the item's, then the
    // two buffer states.
    EXPECT_EQ(reports.heard, (std::vector<std::string>{"ready", "itemReady", "empty NO", "likely YES"}));
    EXPECT_TRUE(view->isStatusReadyToPlay());

    view->onPauseChange(false);
    EXPECT_TRUE(view->isPlaying());
    // Twenty progress reports in one second make one every 0.05 seconds. One second of a
    // four-second video gives 1 / 4 = 0.25 and leaves 3 seconds.
    runFor(1.0);
    EXPECT_EQ(reports.progress, 20);
    EXPECT_NEAR(view->getProgressProcent(), 0.25, 0.01);
    EXPECT_NEAR(view->getTimeLeft(), 3.0, 0.01);
    // One second plus four passes the end at 4 seconds. The end report is the last one, and the
    // view then counts as paused.
    runFor(4.0);
    EXPECT_EQ(reports.heard.back(), "end");
    EXPECT_TRUE(view->isPaused());
}

TEST_F(PlumoGameWallAVPlayerViewTest, AVideoAddressThatIsNotHttpFailsWithoutBeingOpened) {
    // The upper-case spelling makes sure that a different case does not let the scheme through.
    for (const std::string url : {"file:///etc/hostname", "FILE:///tmp/v.mp4", "rtmp://127.0.0.1/v"}) {
        reports.heard.clear();
        view->prepareForVideoStartMuted(url, false);
        EXPECT_EQ(medias.made.size(), 0u) << url << ": not handed to any player";
        // The failure may arrive through the main run loop, so the test keeps the loop turning
        // until it shows, with a longer limit on slow builds.
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return view->isStatusFailed(); }, 5 * corvo::test::kSlowBuildFactor))
            << url;
    }
}

TEST_F(PlumoGameWallAVPlayerViewTest, ProgressIsZeroForAnUnknownOrZeroDurationAndNeverAboveOne) {
    auto& media = prepared();
    // Dividing 3 by either duration would give NaN or infinity, so the view must answer 0 before
    // such a value gets out.
    for (double duration : {std::nan(""), 0.0}) {
        media.setDuration(duration);
        media.time = 3;
        EXPECT_EQ(view->getProgressProcent(), 0) << duration;
    }
    // A time of 3 in a video of 2 seconds would be 1.5. The answer is 0 and not a value held at
    // one, while getTime still gives the raw 3.
    media.setDuration(2);
    EXPECT_EQ(view->getProgressProcent(), 0);
    EXPECT_EQ(view->getTime(), 3);
}

TEST_F(PlumoGameWallAVPlayerViewTest, ReportsOfAReplacedItemOrOfADeactivatedViewReachNoOne) {
    prepared();
    // Kept alive here: a late report of the replaced item, which the view has let go of.
    const auto keepFirst = medias.made.back().lock();
    auto& first = *keepFirst;
    // From here the second item is current, and the first one's events must be told apart by their
    // sender.
    view->replaceVideo("https://127.0.0.1:9/second.mp4");
    for (auto e : {Event::PlayedToEnd, Event::PlaybackStalled, Event::TimeJumped, Event::FailedToPlayToEnd})
        first.fire(e);
    EXPECT_TRUE(reports.heard.empty());

    auto& second = medias.latest();
    // The counterpart to the silence above: the same kind of event from the current item does get
    // through, so the empty list was not due to a dead connection.
    second.fire(Event::PlaybackStalled);
    EXPECT_EQ(reports.heard, std::vector<std::string>{"stalled"});

    view->onActiveChange(false);
    second.fire(Event::PlayedToEnd);
    second.setLikely(true);
    EXPECT_EQ(reports.heard, std::vector<std::string>{"stalled"});
    EXPECT_FALSE(view->isItemSet());
}

TEST_F(PlumoGameWallAVPlayerViewTest, ReactivationResumesPausedAtTheRememberedTimeWithAFreshItem) {
    auto& media = prepared();
    view->onPauseChange(false);
    // These two seconds are the position that deactivation must remember, since the medium holding
    // it is dropped.
    runFor(2.0);
    view->onActiveChange(false);
    EXPECT_TRUE(view->isPaused());
    view->onActiveChange(true);
    ASSERT_EQ(medias.made.size(), 2u);
    auto& fresh = medias.latest();
    EXPECT_NE(&fresh, &media);
    EXPECT_EQ(fresh.url, "https://127.0.0.1:9/v.mp4");
    ASSERT_EQ(fresh.seeks.size(), 1u);
    // The tolerance is slightly wider than one progress step of 0.05 seconds, so a remembered time
    // that lags by one step still passes.
    EXPECT_NEAR(fresh.seeks[0], 2.0, 0.06);
    // The video was playing before deactivation, yet it waits for a new onPauseChange(false)
    // instead of starting by itself.
    EXPECT_TRUE(view->isPaused());
    EXPECT_FALSE(medias.made[0].lock()) << "the old item is dropped";
}

TEST_F(PlumoGameWallAVPlayerViewTest, StatusChangesOfThePlayerAndOfTheItem) {
    view->prepareForVideoStartMuted("https://127.0.0.1:9/v.mp4", false);
    auto& media = medias.latest();
    media.setStatus(PlumoVideoMedia::kStatusUnknown);
    EXPECT_TRUE(reports.heard.empty()) << "an item status change to unknown only logs";
    // One failure gives two reports, the player's before the item's, and no error text with
    // either.
    media.setStatus(PlumoVideoMedia::kStatusFailed);
    EXPECT_EQ(reports.heard, (std::vector<std::string>{"statusError", "itemError"}));
}

// Pairs the code of an error-log entry with the single report it should cause.
struct ErrorLogCase {
    long code;
    const char* expected; // nullptr: nothing reaches the manager
};

class PlumoGameWallAVPlayerViewErrorLog : public PlumoGameWallAVPlayerViewTest,
                                          public ::testing::WithParamInterface<ErrorLogCase> {};

// Each entry carries the same message, so the code alone decides whether it is dropped, reported
// as a time-out (YES) or reported as another error (NO).
TEST_P(PlumoGameWallAVPlayerViewErrorLog, ErrorLogEntries) {
    auto& media = prepared();
    media.logError(GetParam().code, "boom");
    // The null case needs its own branch, because a std::string must not be built from a null
    // pointer.
    if (!GetParam().expected)
        EXPECT_TRUE(reports.heard.empty());
    else
        EXPECT_EQ(reports.heard, std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(Codes, PlumoGameWallAVPlayerViewErrorLog,
                         ::testing::Values(ErrorLogCase{-12318, nullptr},
                                           ErrorLogCase{-12645, "error YES Error: CoreMediaErrorDomain -12645 boom"},
                                           ErrorLogCase{-1100, "error NO Error: CoreMediaErrorDomain -1100 boom"}),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so a negative code cannot be used as it stands.
                             const auto& p = info.param;
                             return corvo::test::caseName("code", p.code);
                         });

TEST_F(PlumoGameWallAVPlayerViewTest, AnAccessLogEntryWithoutAnAddressIsReported) {
    auto& media = prepared();
    // An entry with an address marks the item's address as set and reports nothing; the final
    // comparison would show an extra text otherwise.
    media.accessLog = PlumoVideoMedia::AccessLogEvent{"https://127.0.0.1:9/v.mp4"};
    media.fire(Event::NewAccessLogEntry);
    EXPECT_TRUE(view->isItemUriSet());
    media.accessLog = PlumoVideoMedia::AccessLogEvent{std::nullopt};
    media.fire(Event::NewAccessLogEntry);
    EXPECT_EQ(reports.heard, std::vector<std::string>{"missingUri"});
}

TEST_F(PlumoGameWallAVPlayerViewTest, ALostAudioDeviceIsReportedTwiceAFifthOfASecondApart) {
    prepared();
    // A device that becomes available is no loss, so this reason must stay silent.
    pf::AudioSession::shared().simulateRouteChange(pf::AudioSession::kRouteChangeReasonNewDeviceAvailable);
    EXPECT_TRUE(reports.heard.empty());
    pf::AudioSession::shared().simulateRouteChange(pf::AudioSession::kRouteChangeReasonOldDeviceUnavailable);
    EXPECT_EQ(reports.heard, std::vector<std::string>{"audioDevice"});
    // The first report comes at once. The second is still absent after 0.29 seconds and present
    // after 0.31, which pins the delay between these two bounds.
    runFor(0.29);
    EXPECT_EQ(reports.heard.size(), 1u);
    runFor(0.02);
    EXPECT_EQ(reports.heard, (std::vector<std::string>{"audioDevice", "audioDevice"}));
}

TEST_F(PlumoGameWallAVPlayerViewTest, ReportsMadeOnAnotherThreadReachTheManagerOnTheMainRunLoop) {
    auto& media = prepared();
    // Joining before the check means that both reports were made while the main run loop stood
    // still, so an empty list proves they were queued and not delivered on the other thread.
    std::thread([&] {
        media.fire(Event::PlayedToEnd);
        pf::AudioSession::shared().simulateRouteChange(pf::AudioSession::kRouteChangeReasonOldDeviceUnavailable);
    }).join();
    EXPECT_TRUE(reports.heard.empty());
    // Long enough for the queued reports, which keep their order, but too short for the second
    // audio device report.
    runFor(0.01);
    EXPECT_EQ(reports.heard, (std::vector<std::string>{"end", "audioDevice"}));
    EXPECT_FALSE(reports.offMainThread);
}

// With the platform's player over a real local server: a stream that stops coming reaches the
// manager as a stall, one cut off midway as an error-log entry (not a time-out) and then as a failure
// to reach the end.
class PlumoGameWallAVPlayerViewPlatformTest : public plumo::test::PlumoTestEnv {
protected:
    // Adds a hook that runs inside the stall callback, so a test can act at the very moment the
    // stall is reported.
    struct Reports : GameWallAVPlayerViewReports {
        std::function<void()> stalled;
        void onPlaybackStalled() override {
            GameWallAVPlayerViewReports::onPlaybackStalled();
            if (stalled)
                stalled();
        }
    };
    void SetUp() override {
        PlumoTestEnv::SetUp();
        // Set before a player exists: the view is already built at this point, but it gets its
        // player in play().
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        ASSERT_TRUE(corvo::test::writeTestClip(home() + "/clip.mp4", 30));
        clip = pf::readFileText(home() + "/clip.mp4").value_or("");
    }
    void TearDown() override {
        view.reset();
        PlumoTestEnv::TearDown();
    }
    // Waits for the opening before starting, then gives playback four seconds. A failed ASSERT
    // leaves this helper alone, so the calling test still runs its own checks.
    void play(const std::string& url) {
        view->prepareForVideoStartMuted(url, true);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return view->isStatusReadyToPlay(); },
                                                 30 * corvo::test::kSlowBuildFactor));
        view->onPauseChange(false);
        runFor(4);
    }
    // Counts by prefix, because error reports go on with a code and a text that vary.
    long heard(const std::string& what) const {
        return std::count_if(reports.heard.begin(), reports.heard.end(),
                             [&](const std::string& s) { return s.rfind(what, 0) == 0; });
    }

    std::string clip;
    Reports reports;
    std::shared_ptr<PlumoGameWallAVPlayerView> view =
        pf::View::make<PlumoGameWallAVPlayerView>(pf::Rect{0, 0, 480, 320}, &reports);
};

TEST_F(PlumoGameWallAVPlayerViewPlatformTest, AStreamThatStopsComingIsReportedAsAStall) {
    corvo::test::BreakingClipServer server(clip, corvo::test::BreakingClipServer::Break::Stall);
    // The server holds back the rest of the clip until the view has reported the stall. Releasing
    // it from the callback lets playback recover, which the end report below depends on.
    reports.stalled = [&] { server.release(); };
    play(server.url());
    EXPECT_EQ(heard("stalled"), 1);
    EXPECT_EQ(heard("error"), 0);
    EXPECT_EQ(heard("end"), 1) << "it recovered and played on";
}

TEST_F(PlumoGameWallAVPlayerViewPlatformTest, AStreamCutOffMidwayIsReportedAsAnErrorLogEntry) {
    corvo::test::BreakingClipServer server(clip, corvo::test::BreakingClipServer::Break::Cut);
    play(server.url());
    // Must stop the test on failure, since the entry found next is dereferenced.
    ASSERT_EQ(heard("error"), 1);
    const auto error = std::find_if(reports.heard.begin(), reports.heard.end(),
                                    [](const std::string& s) { return s.rfind("error", 0) == 0; });
    // The space after the code makes the number match in full and not as the start of a longer
    // one. The text that follows is left open.
    EXPECT_EQ(error->rfind(std::string("error NO Error: ") + pf::VideoPlayer::kErrorDomain + " " +
                               std::to_string(pf::VideoPlayer::kErrorStreamBrokeOff) + " ",
                           0),
              0u)
        << *error;
    const auto failed = std::find(reports.heard.begin(), reports.heard.end(), "failedToEnd");
    EXPECT_LT(error, failed);
    EXPECT_EQ(heard("end"), 0);
    EXPECT_EQ(heard("stalled"), 0);
}

} // namespace
