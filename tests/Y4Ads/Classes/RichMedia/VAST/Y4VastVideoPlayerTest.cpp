// The VAST movie player over the platform's own video player: a real clip from a loopback server,
// decoded and shown, with its tracking events at the right places.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/VideoPlayer.h"
#include "Platform/Net/Reachability.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastVideoPlayer.h"
#include "support/LocalHttpServer.h"
#include "support/MediaTestSupport.h"
#include "support/RefusingPort.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

// Keeps event names and error codes in the order they arrive, so tests can check sequence as well
// as content. It answers true to respondsToVastError because it implements vastErrorError.
struct VastVideoPlayerOwner : Y4VastMoviePlayerDelegate {
    std::vector<std::string> events;
    std::vector<int> errors;
    int ready = 0;
    void vastReady(Y4VastMoviePlayer&) override { ++ready; }
    bool respondsToVastError() const override { return true; }
    void vastErrorError(Y4VastMoviePlayer&, int code) override { errors.push_back(code); }
    void vastTrackingEvent(const std::string& name) override { events.push_back(name); }
};

// Builds an ad with one linear creative and one media file. The address goes into the XML
// unescaped, so it must not contain characters such as & or <.
std::string vastFor(const std::string& mediaUrl) {
    return R"(<VAST version="2.0"><Ad><InLine><Impression>http://127.0.0.1:9/t/imp</Impression><Creatives><Creative>
      <Linear><Duration>00:00:03</Duration><MediaFiles>
      <MediaFile type="video/mp4" delivery="progressive" width="640" height="480">)" +
           mediaUrl + R"(</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";
}

class Y4VastVideoPlayerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // Fixes the network state, so the result does not depend on the connection of the machine
        // that runs the test.
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4VASTEventProcessor::setRequestObserver([](const std::string&) {});
        const std::string path = home() + "/ad.mp4";
        // A fatal failure here leaves SetUp early; the test body is then skipped but TearDown
        // still runs, with player still null.
        ASSERT_TRUE(corvo::test::writeTestClip(path, 30));
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        clip = bytes.str();
        // The handler reads the clip member through this. The clip is filled before the server
        // starts, so no request can read it half written.
        server.server().Get(
            "/ad.mp4", [this](const httplib::Request&, httplib::Response& res) { res.set_content(clip, "video/mp4"); });
        server.start();
        owner = std::make_shared<VastVideoPlayerOwner>();
        view = pf::View::make<pf::View>(pf::Rect(0, 0, 640, 480));
        player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
    }
    void TearDown() override {
        player.reset();
        Y4VASTEventProcessor::setRequestObserver({});
        pf::Reachability::setStandIn(std::nullopt);
        TestEnv::TearDown();
    }
    // Feeds the player an ad and attaches it to the view once it reports ready. The wait is for a
    // count of exactly 1, so a caller that loads again has to set ready back to 0 first. A failed
    // ASSERT leaves this helper, not the test that called it.
    void load(const std::string& mediaUrl) {
        const std::string vast = vastFor(mediaUrl);
        player->updateContent(std::vector<std::uint8_t>(vast.begin(), vast.end()));
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return owner->ready == 1; }, 10 * corvo::test::kSlowBuildFactor));
        player->setIsPlayingAd(true);
        player->setPlayerView(view);
        player->addPlayer();
    }

    std::string clip;
    corvo::test::LocalHttpServer server;
    std::shared_ptr<VastVideoPlayerOwner> owner;
    std::shared_ptr<pf::View> view;
    std::shared_ptr<Y4VastMoviePlayer> player;
};

TEST_F(Y4VastVideoPlayerTest, AdPlaysItsClipToTheEndWithEveryQuartileAndShowsItsPictures) {
    load(server.url("/ad.mp4"));
    // Being ready for the ad data is not enough to play: the clip itself must have been opened,
    // and enabled controls are the sign used for that.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return player->enableControls(); }, 30 * corvo::test::kSlowBuildFactor))
        << "never ready";
    player->playVideoContent();
    runFor(1.55);
    // The picture is looked for at index 0, the bottom of the view's stack. An empty list or a
    // view of another type gives null, which the next line reports instead of crashing.
    auto* picture = view->subviews().empty() ? nullptr : dynamic_cast<pf::VideoPlayerView*>(view->subviews()[0].get());
    ASSERT_TRUE(picture) << "the platform's picture lies under the player's view";
    ASSERT_TRUE(picture->player()->currentPicture());
    // The clip lasts about 3 s and shows ten numbered pictures a second, so 1.55 s falls at
    // picture 15. The tolerance of 1 allows for a neighbouring picture.
    EXPECT_NEAR(corvo::test::testClipFrameOf(*picture->player()->currentPicture()), 15, 1);

    // A pause and a resume are both reported, though the platform tells of the rate change at once.
    player->pauseClicked();
    runFor(0.5);
    player->resumeClicked();
    // The 1.55 s before the pause and these 2.0 s make 3.55 s of playing time, more than the 3 s
    // clip needs if its data arrives in time.
    runFor(2.0);
    // The clip streams from the local server, which a loaded machine may serve late: give the
    // stream real time and the player virtual time until the clip has ended.
    const auto completed = [&] {
        return std::find(owner->events.begin(), owner->events.end(), "complete") != owner->events.end();
    };
    // A round waits up to 0.2 s of real time for the stream and then advances the player by 0.1 s.
    // A hundred rounds bound the loop at about 20 s of real waiting and 10 s of player time.
    for (int i = 0; i < 100 && !completed(); ++i) {
        pf::RunLoop::main().runUntil(completed, 0.2);
        runFor(0.1);
    }
    ASSERT_TRUE(completed()) << "never completed";
    const auto pause = std::find(owner->events.begin(), owner->events.end(), "pause");
    ASSERT_NE(pause, owner->events.end());
    // Makes sure that something follows the pause before the next line reads it.
    ASSERT_NE(pause + 1, owner->events.end());
    EXPECT_EQ(*(pause + 1), "resume");
    // Where the pair falls among the quartiles is not the point here. With it removed, the
    // remaining events must be the plain start-to-complete sequence, without repeats.
    owner->events.erase(pause, pause + 2);
    EXPECT_EQ(owner->events,
              (std::vector<std::string>{"start", "firstQuartile", "midpoint", "thirdQuartile", "complete"}));
    EXPECT_TRUE(owner->errors.empty());
}

TEST_F(Y4VastVideoPlayerTest, MediaFileThatCannotBeOpenedFailsAtOnceAndTracksNothing) {
    const corvo::test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    // The last case names the clip that SetUp wrote, so that file exists and the failure comes
    // from the kind of address, not from a missing file.
    const std::pair<const char*, std::string> cases[] = {
        {"missing on the server", server.url("/gone.mp4")},
        {"no server listening", closed.url() + "/ad.mp4"},
        {"a local file", "file://" + home() + "/ad.mp4"},
    };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        owner->errors.clear();
        // The owner is shared by the cases. A ready count or an error left from the previous case
        // would upset the waits below, which look for exactly one ready call and a first error.
        owner->ready = 0;
        player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
        load(url);
        player->playVideoContent();
        // The platform opens the file on a worker, in real time; the load time-out would be 15 s of app time.
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return !owner->errors.empty(); }, 10 * corvo::test::kSlowBuildFactor));
        EXPECT_EQ(owner->errors, (std::vector<int>{vastResultPlaybackFailed}));
        // Twenty seconds of app time go past the 15 s load time-out, so a second error reported by
        // that timer would show up in the list.
        runFor(20);
        EXPECT_EQ(owner->errors, (std::vector<int>{vastResultPlaybackFailed}));
        EXPECT_TRUE(owner->events.empty()) << "no start for an ad that never showed";
    }
}

TEST_F(Y4VastVideoPlayerTest, DurationIsUnknownUntilReady) {
    Y4VastVideoPlayer platform(server.url("/ad.mp4"));
    // NaN is unequal even to itself, so the unknown duration has to be tested with isnan and not
    // by comparison.
    EXPECT_TRUE(std::isnan(platform.duration()));
    std::vector<Y4VastPlatformPlayer::Status> statuses;
    Y4VastPlatformPlayer::Observer observer;
    observer.statusChanged = [&](Y4VastPlatformPlayer::Status s) { statuses.push_back(s); };
    platform.setObserver(observer);
    // The first status is the report made on attaching and the second is the result of opening the
    // clip, so two entries mean that loading has been decided.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return statuses.size() == 2; }, 30 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(statuses[0], Y4VastPlatformPlayer::Status::Unknown) << "reported once on attaching";
    EXPECT_EQ(statuses[1], Y4VastPlatformPlayer::Status::ReadyToPlay);
    EXPECT_NEAR(platform.duration(), 3.0, 0.1);
}

TEST_F(Y4VastVideoPlayerTest, ReportsPlaybackStatesAndItsSourceType) {
    Y4VastVideoPlayer platform(server.url("/ad.mp4"));
    EXPECT_EQ(platform.sourceType(), Y4VastPlatformPlayer::SourceType::Unknown);
    using S = Y4VastPlatformPlayer::PlaybackState;
    std::vector<S> states;
    Y4VastPlatformPlayer::Observer observer;
    observer.playbackStateChanged = [&](S s) { states.push_back(s); };
    platform.setObserver(observer);
    // This observer listens for playback states alone, so readiness is polled from the player.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return platform.status() == Y4VastPlatformPlayer::Status::ReadyToPlay; },
                                     30 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(platform.sourceType(), Y4VastPlatformPlayer::SourceType::File); // a clip of known length
    platform.play();
    runFor(1.0);
    // After 1.0 s of playing, a target of 0.5 s lies behind the current position, hence
    // SeekingBackward. Playing on for 2.6 s from there reaches 3.1 s, just past the end of the
    // clip, hence Stopped.
    platform.seekToTime(0.5, {});
    runFor(2.6);
    // Real time for the stream from the local server, virtual time for the player, until the end.
    const auto ended = [&] { return states.size() >= 4; };
    for (int i = 0; i < 100 && !ended(); ++i) {
        pf::RunLoop::main().runUntil(ended, 0.2);
        runFor(0.1);
    }
    EXPECT_EQ(states, (std::vector<S>{S::Playing, S::SeekingBackward, S::Playing, S::Stopped}));
}

TEST_F(Y4VastVideoPlayerTest, AMediaFileNamingALocalFileOrAnotherProtocolIsNeverOpened) {
    // The clip on disk would play if it were reached; a playlist fetched over http may not name it either.
    const std::string local = home() + "/ad.mp4";
    server.server().Get("/list.m3u8", [local](const httplib::Request&, httplib::Response& res) {
        // The playlist itself arrives properly over http and is complete, with one 3 s segment and
        // an end mark. What must be refused is the segment's file address.
        res.set_content("#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nfile://" + local + "\n#EXT-X-ENDLIST\n",
                        "application/vnd.apple.mpegurl");
    });
    const std::pair<const char*, std::string> cases[] = {
        {"a local clip", "file://" + local},
        {"the password file", "file:///etc/passwd"},
        {"a plain path", local},
        {"a concatenation", "concat:" + local + "|" + local},
        {"a playlist naming a local clip", server.url("/list.m3u8")},
    };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        Y4VastVideoPlayer platform(url);
        std::vector<Y4VastPlatformPlayer::Status> statuses;
        Y4VastPlatformPlayer::Observer observer;
        observer.statusChanged = [&](Y4VastPlatformPlayer::Status s) { statuses.push_back(s); };
        platform.setObserver(observer);
        // As in the duration test, the first status comes on attaching and the second is the
        // outcome. A clip that did open would put ReadyToPlay there instead of Failed.
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return statuses.size() == 2; }, 30 * corvo::test::kSlowBuildFactor));
        EXPECT_EQ(statuses[1], Y4VastPlatformPlayer::Status::Failed);
    }
}

} // namespace
