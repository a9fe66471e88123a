#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/VideoPlayer.h"
#include "support/BreakingClipServer.h"
#include "support/LocalHttpServer.h"
#include "support/MediaTestSupport.h"
#include "support/SilentResolver.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using namespace pf;

namespace {

constexpr int kFrames = 30; // 3 s at 10 frames a second
constexpr int kVideoPlayerRate = 22050;

// Frame i is a flat colour that tells its number, so a picture tells which frame it is.
int frameOf(const Image& picture) {
    return corvo::test::testClipFrameOf(picture);
}

class VideoPlayerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        backend = FileAudioBackend::create({});
        backend->setKeepSpeakerSamples(true);
        AudioBackend::setCurrent(backend);
        path = home() + "/clip.mp4";
        ASSERT_TRUE(corvo::test::writeTestClip(path, kFrames, kVideoPlayerRate));
    }
    void TearDown() override {
        player.reset();
        AudioBackend::setCurrent(FileAudioBackend::create({}));
        TestEnv::TearDown();
    }
    void open(const std::string& url) {
        player = VideoPlayer::create(url);
        player->addObserver([this](VideoPlayer&, VideoPlayerEvent e) { events.push_back(e); });
        RunLoop::main().runUntil([&] { return player->status() != VideoPlayerStatus::Unknown; },
                                 30 * corvo::test::kSlowBuildFactor);
    }
    int count(VideoPlayerEvent e) const { return int(std::count(events.begin(), events.end(), e)); }
    std::string clipBytes() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::shared_ptr<FileAudioBackend> backend;
    std::string path;
    std::shared_ptr<VideoPlayer> player;
    std::vector<VideoPlayerEvent> events;
};

TEST_F(VideoPlayerTest, PlaysToItsEndOnAppTimeWithTheRightFramesAndItsSound) {
    open(path);
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    EXPECT_NEAR(player->duration(), 3.0, 0.1);
    EXPECT_EQ(player->naturalSize(), (Size{640, 480}));
    ASSERT_TRUE(player->currentPicture());
    EXPECT_EQ(frameOf(*player->currentPicture()), 0); // shown before playing

    std::vector<double> ticks;
    player->addPeriodicTimeObserver(0.5, [&](double t) { ticks.push_back(t); });
    player->play();
    // Each checkpoint: the frame due at that media time.
    double at = 0;
    for (const auto& [time, frame] :
         std::vector<std::pair<double, int>>{{0.05, 0}, {1.25, 12}, {2.05, 20}, {2.95, 29}}) {
        runFor(time - at);
        at = time;
        EXPECT_NEAR(player->currentTime(), time, 1e-6);
        EXPECT_EQ(frameOf(*player->currentPicture()), frame) << "at " << time;
    }
    EXPECT_EQ(count(VideoPlayerEvent::PlayedToEnd), 0);
    runFor(1.0);
    EXPECT_EQ(count(VideoPlayerEvent::PlayedToEnd), 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_NEAR(player->currentTime(), player->duration(), 1e-6);
    // Half-second observer calls on the way (and at start and end).
    ASSERT_GE(ticks.size(), 6u);
    EXPECT_NEAR(ticks[1], 0.5, 0.05);

    // The tone reached the speaker over the clip's length, loud where it played.
    const auto speaker = backend->speakerSamples();
    ASSERT_GE(speaker.size(), std::size_t(kVideoPlayerRate * 2.5));
    double energy = 0;
    for (std::size_t i = kVideoPlayerRate / 2; i < std::size_t(kVideoPlayerRate * 2.5); ++i)
        energy += double(speaker[i]) * speaker[i];
    EXPECT_GT(std::sqrt(energy / (kVideoPlayerRate * 2)), 3000);
}

// At a frame's own time its picture shows, not the one before: the player's beats fall where their
// number says (a sum of intervals drifted a microsecond early within two seconds, so the beat of a
// whole second read a media time just under it).
TEST_F(VideoPlayerTest, AtAFramesOwnTimeThatFrameShows) {
    open(path);
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    player->play();
    double at = 0;
    for (const auto& [time, frame] : std::vector<std::pair<double, int>>{{1, 10}, {1.5, 15}, {2, 20}, {2.5, 25}}) {
        runFor(time - at);
        at = time;
        EXPECT_EQ(frameOf(*player->currentPicture()), frame) << "at " << time;
    }
}
// At 25 frames a second most frames fall between the player's beats (30 a second): each still shows
// from its own time, not from the next beat.
TEST_F(VideoPlayerTest, AFrameBetweenTheBeatsShowsFromItsOwnTime) {
    const std::string clip = home() + "/clip25.mp4";
    ASSERT_TRUE(corvo::test::writeTestClip(clip, 100, kVideoPlayerRate, 25));
    open(clip);
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    player->play();
    double at = 0;
    for (const auto& [time, frame] : std::vector<std::pair<double, int>>{
             {0.04, 1}, {0.08, 2}, {1.3, 32}, {1.72, 43}, {1.73, 43}, {1.759, 43}, {1.761, 44}, {3.04, 76}}) {
        runFor(time - at);
        at = time;
        EXPECT_EQ(frameOf(*player->currentPicture()), frame) << "at " << time;
    }
}

TEST_F(VideoPlayerTest, ALocalFileOpensAsAFileAndNothingElse) {
    open("file://" + path);
    EXPECT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    for (const std::string& url : {"concat:" + path + "|" + path, "subfile,,start,0,end,0,,:" + path}) {
        SCOPED_TRACE(url);
        open(url);
        EXPECT_EQ(player->status(), VideoPlayerStatus::Failed);
    }
    // A local name that is a pipe no one writes, or an endless device, fails at once.
    const std::string pipe = home() + "/clip-pipe.mp4", zero = home() + "/clip-zero.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string& local : {pipe, zero}) {
        SCOPED_TRACE(local);
        open(local);
        EXPECT_EQ(player->status(), VideoPlayerStatus::Failed);
        ASSERT_TRUE(player->error());
        EXPECT_NE(player->error()->message.find("not a regular file"), std::string::npos) << player->error()->message;
    }
}

TEST_F(VideoPlayerTest, ARunOnAppTimeCanWaitForTheOpeningFromTheMomentItIsAsked) {
    // Work the set-up left running must not end during the wait and pass for the opening's.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return BackgroundWork::isIdle(); }, 30 * corvo::test::kSlowBuildFactor));
    const auto before = BackgroundWork::pending();
    player = VideoPlayer::create(path);
    EXPECT_EQ(BackgroundWork::pending(), before + 1) << "counted before the worker has started";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return BackgroundWork::pending() == before; },
                                         30 * corvo::test::kSlowBuildFactor));
    runFor(0); // the answer was posted before the count dropped
    EXPECT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
}

TEST_F(VideoPlayerTest, ExactSeekShowsTheFrameOfThatTimeAndPlaysOnFromThere) {
    open(path);
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    std::vector<bool> done;
    player->seekToTime(1.0, [&](bool finished) { done.push_back(finished); });
    player->seekToTime(1.55, [&](bool finished) { done.push_back(finished); }); // replaces the first
    runFor(0.1); // the seek ends on the player's next tick
    EXPECT_EQ(done, (std::vector<bool>{false, true}));
    EXPECT_EQ(frameOf(*player->currentPicture()), 15);
    EXPECT_NEAR(player->currentTime(), 1.55, 1e-6);
    player->play();
    runFor(0.5);
    EXPECT_EQ(frameOf(*player->currentPicture()), 20);
}

TEST_F(VideoPlayerTest, PlaybackStateFollowsPlayPauseSeeksAndTheEndOncePerChange) {
    open(path);
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    EXPECT_EQ(player->playbackState(), VideoPlaybackState::Stopped); // never played yet
    std::vector<VideoPlaybackState> states;
    auto subscription = player->observePlaybackState([&](VideoPlaybackState s) { states.push_back(s); });
    player->play();
    runFor(0.5);
    player->pause();
    player->pause();
    player->seekToTime(2.0);
    EXPECT_EQ(player->playbackState(), VideoPlaybackState::SeekingForward);
    runFor(0.1);
    player->seekToTime(0.5);
    runFor(0.1);
    player->play();
    runFor(3.0);
    using S = VideoPlaybackState;
    EXPECT_EQ(states, (std::vector<S>{S::Playing, S::Paused, S::SeekingForward, S::Paused, S::SeekingBackward,
                                      S::Paused, S::Playing, S::Stopped}));
    EXPECT_EQ(player->playbackState(), S::Stopped); // at the end
}

TEST_F(VideoPlayerTest, PlaysOverHttpAndReportsWhatCannotBeOpened) {
    const std::string body = clipBytes();
    corvo::test::LocalHttpServer server;
    server.server().Get("/clip.mp4",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "video/mp4"); });
    server.start();
    open(server.url("/clip.mp4"));
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    player->play();
    runFor(1.05);
    EXPECT_EQ(frameOf(*player->currentPicture()), 10);

    events.clear();
    for (const std::string& bad : {home() + "/missing.mp4", server.url("/nothing.mp4")}) {
        open(bad);
        EXPECT_EQ(player->status(), VideoPlayerStatus::Failed) << bad;
        ASSERT_TRUE(player->error()) << bad;
        EXPECT_FALSE(player->error()->message.empty());
    }
    EXPECT_EQ(count(VideoPlayerEvent::StatusChanged), 2);
}

// The process-wide bounds a test lowers, put back when it ends.
struct VideoPlayerTestBounds {
    VideoPlayerTestBounds(double deadline, std::int64_t maxBytes) {
        VideoPlayer::setOpeningDeadline(deadline);
        VideoPlayer::setMaxMediaBytes(maxBytes);
    }
    ~VideoPlayerTestBounds() {
        VideoPlayer::setOpeningDeadline(VideoPlayer::kDefaultOpeningDeadline);
        VideoPlayer::setMaxMediaBytes(VideoPlayer::kDefaultMaxMediaBytes);
    }
};

struct VideoPlayerTrickleCase {
    const char* name;
    std::size_t sentAtOnce; // then one byte every 50 ms, never the rest
};

class VideoPlayerTrickleTest : public VideoPlayerTest, public ::testing::WithParamInterface<VideoPlayerTrickleCase> {};

// Each byte keeps the read alive; the opening as a whole, up to the first picture, has a deadline,
// whether the trickle starts before the header or inside the pictures.
TEST_P(VideoPlayerTrickleTest, AHostThatTricklesFailsAsAnOpeningOnceItsDeadlinePasses) {
    const VideoPlayerTestBounds bounds(1.0, VideoPlayer::kDefaultMaxMediaBytes);
    const std::string body = clipBytes();
    const std::size_t atOnce = std::min(GetParam().sentAtOnce, body.size() - 1);
    corvo::test::LocalHttpServer server;
    server.server().Get("/clip.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("video/mp4",
                                         [&, sent = std::size_t(0)](size_t, httplib::DataSink& sink) mutable {
                                             // The host's own pace; it stops when the test's server does.
                                             if (sent > 0 && server.gate().openedWithin(0.05))
                                                 return false;
                                             const std::size_t n = sent == 0 ? atOnce : 1;
                                             if (sent + n >= body.size() || !sink.is_writable())
                                                 return false;
                                             sent += n;
                                             return sink.write(body.data() + sent - n, n);
                                         });
    });
    server.start();
    const auto started = std::chrono::steady_clock::now();
    open(server.url("/clip.mp4"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10) * corvo::test::kSlowBuildFactor);
    EXPECT_EQ(player->status(), VideoPlayerStatus::Failed);
    ASSERT_TRUE(player->error());
    EXPECT_NE(player->error()->message.find("showed no picture within 1 s"), std::string::npos)
        << player->error()->message;
    EXPECT_EQ(count(VideoPlayerEvent::StatusChanged), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoPlayerTrickleTest,
                         ::testing::Values(VideoPlayerTrickleCase{"FromTheFirstByte", 1},
                                           VideoPlayerTrickleCase{"AfterTheHeader", 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

// Media past the size bound stops as a failed load when its length is known, and as a failed read
// when it is streamed without one.
TEST_F(VideoPlayerTest, MediaLongerThanTheBoundStops) {
    const std::string body = clipBytes();
    const VideoPlayerTestBounds bounds(VideoPlayer::kDefaultOpeningDeadline, std::int64_t(body.size() / 2));
    corvo::test::LocalHttpServer server;
    server.server().Get("/sized.mp4",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "video/mp4"); });
    server.server().Get("/streamed.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("video/mp4",
                                         [&, sent = std::size_t(0)](size_t, httplib::DataSink& sink) mutable {
                                             const std::size_t n = std::min<std::size_t>(4096, body.size() - sent);
                                             if (n == 0) {
                                                 sink.done();
                                                 return true;
                                             }
                                             sent += n;
                                             return sink.write(body.data() + sent - n, n);
                                         });
    });
    server.start();

    open(server.url("/sized.mp4"));
    EXPECT_EQ(player->status(), VideoPlayerStatus::Failed);
    ASSERT_TRUE(player->error());
    EXPECT_NE(player->error()->message.find("longer than"), std::string::npos) << player->error()->message;

    events.clear();
    open(server.url("/streamed.mp4"));
    // Its first pictures lie in the first half: it opens, and breaks off where the bound is passed.
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    player->play();
    runFor(4);
    EXPECT_EQ(count(VideoPlayerEvent::FailedToPlayToEnd), 1);
    EXPECT_EQ(count(VideoPlayerEvent::PlayedToEnd), 0);
    ASSERT_TRUE(player->error());
    EXPECT_NE(player->error()->message.find("longer than"), std::string::npos) << player->error()->message;
}

// The bound is the media's length, not the bytes read over a player's life: a clip played again
// reads its bytes again and still plays.
TEST_F(VideoPlayerTest, AClipWithinTheBoundPlaysAgainAndAgain) {
    const std::string body = clipBytes();
    const VideoPlayerTestBounds bounds(VideoPlayer::kDefaultOpeningDeadline, std::int64_t(body.size() * 3 / 2));
    corvo::test::LocalHttpServer server;
    server.server().Get("/clip.mp4",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "video/mp4"); });
    server.start();
    open(server.url("/clip.mp4"));
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    for (int round = 1; round <= 3; ++round) {
        player->seekToTime(0);
        player->play();
        runFor(player->duration() + 1);
        EXPECT_EQ(count(VideoPlayerEvent::PlayedToEnd), round);
    }
    EXPECT_EQ(count(VideoPlayerEvent::FailedToPlayToEnd), 0);
}

// A streamed body whose index would come after a huge media box is read through while opening:
// the bound stops the opening there, not once the whole body has come.
TEST_F(VideoPlayerTest, AnOpeningStopsAtTheBoundWhileTheBodyHasNoLength) {
    const std::int64_t bound = 1 << 20;
    const VideoPlayerTestBounds bounds(VideoPlayer::kDefaultOpeningDeadline, bound);
    const std::size_t bodyBytes = 256u << 20;
    std::atomic<std::size_t> sentBytes{0};
    corvo::test::LocalHttpServer server;
    server.server().Get("/long.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("video/mp4", [&](size_t, httplib::DataSink& sink) {
            std::string chunk;
            if (sentBytes == 0) {
                // An ftyp box, then an mdat box that declares nearly 4 GB.
                chunk = std::string("\0\0\0\x18"
                                    "ftypisom\0\0\x02\0"
                                    "isommp41",
                                    24) +
                        std::string("\xf0\0\0\0"
                                    "mdat",
                                    8);
            }
            chunk.resize(64 * 1024, '\0');
            if (sentBytes >= bodyBytes) {
                sink.done();
                return true;
            }
            sentBytes += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        });
    });
    server.start();
    open(server.url("/long.mp4"));
    EXPECT_EQ(player->status(), VideoPlayerStatus::Failed);
    ASSERT_TRUE(player->error());
    EXPECT_NE(player->error()->message.find("longer than 1 MB"), std::string::npos) << player->error()->message;
    // What the sockets hold beyond the bound, not the body.
    EXPECT_LT(sentBytes.load(), bodyBytes / 4);
}

// A stream that stops coming while playing is a stall, reported once; when it comes again the buffer
// keeps up once more and the clip plays to its end.
TEST_F(VideoPlayerTest, AStreamThatStopsComingStallsAndRecoversWhenItComesAgain) {
    corvo::test::BreakingClipServer server(clipBytes(), corvo::test::BreakingClipServer::Break::Stall);
    open(server.url());
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    double stalledAt = -1;
    std::vector<bool> keepsUp; // after the stall
    player->addObserver([&](VideoPlayer& p, VideoPlayerEvent e) {
        if (e == VideoPlayerEvent::PlaybackStalled) {
            stalledAt = p.currentTime();
            EXPECT_TRUE(p.isPlaybackBufferEmpty());
            server.release();
        } else if (e == VideoPlayerEvent::BufferChanged && stalledAt >= 0) {
            keepsUp.push_back(p.isPlaybackLikelyToKeepUp());
        }
    });
    player->play();
    runFor(4);
    EXPECT_EQ(count(VideoPlayerEvent::PlaybackStalled), 1);
    EXPECT_GT(stalledAt, 0.5) << "the first half played";
    EXPECT_LT(stalledAt, 2.5);
    ASSERT_FALSE(keepsUp.empty());
    EXPECT_TRUE(keepsUp.front()) << "the recovery";
    EXPECT_EQ(count(VideoPlayerEvent::PlayedToEnd), 1);
    EXPECT_EQ(count(VideoPlayerEvent::NewErrorLogEntry), 0);
    EXPECT_FALSE(player->lastErrorLogEntry());
}

// A stream cut off midway: an error-log entry as soon as the reader breaks off, while the pictures
// before the break still play; then playback fails short of its end instead of ending.
TEST_F(VideoPlayerTest, AStreamCutOffMidwayLogsAnErrorThenFailsToPlayToItsEnd) {
    corvo::test::BreakingClipServer server(clipBytes(), corvo::test::BreakingClipServer::Break::Cut);
    open(server.url());
    ASSERT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    double loggedAt = -1;
    player->addObserver([&](VideoPlayer& p, VideoPlayerEvent e) {
        if (e == VideoPlayerEvent::NewErrorLogEntry)
            loggedAt = p.currentTime();
    });
    player->play();
    runFor(4);
    ASSERT_EQ(count(VideoPlayerEvent::NewErrorLogEntry), 1);
    const auto entry = player->lastErrorLogEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->domain, VideoPlayer::kErrorDomain);
    EXPECT_EQ(entry->code, VideoPlayer::kErrorStreamBrokeOff);
    EXPECT_FALSE(entry->message.empty());
    EXPECT_GE(loggedAt, 0);
    EXPECT_LT(loggedAt, 2.5) << "logged when the reader broke off, not at the clip's end";
    EXPECT_EQ(count(VideoPlayerEvent::FailedToPlayToEnd), 1);
    EXPECT_EQ(count(VideoPlayerEvent::PlayedToEnd), 0);
    const auto logged = std::find(events.begin(), events.end(), VideoPlayerEvent::NewErrorLogEntry);
    EXPECT_LT(logged, std::find(events.begin(), events.end(), VideoPlayerEvent::FailedToPlayToEnd));
    EXPECT_LT(player->currentTime(), 2.5) << "ends where the media broke off";
    EXPECT_EQ(player->rate(), 0);
}

// An https peer must show a certificate the system trusts, or the one CORVO_CA_FILE names.
TEST_F(VideoPlayerTest, AnHttpsPeerIsCheckedAgainstTheTrustedCertificates) {
    const std::string body = clipBytes();
    const std::string certificate = dataPath("tls/loopback.crt");
    corvo::test::LocalHttpServer server(certificate, dataPath("tls/loopback.key"));
    server.server().Get("/clip.mp4",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "video/mp4"); });
    server.start();
    open(server.url("/clip.mp4"));
    EXPECT_EQ(player->status(), VideoPlayerStatus::Failed) << "a self-signed certificate the system does not trust";
    ::setenv("CORVO_CA_FILE", certificate.c_str(), 1);
    open(server.url("/clip.mp4"));
    ::unsetenv("CORVO_CA_FILE");
    EXPECT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
}

} // namespace

namespace {

// FFmpeg's own lookup cannot be interrupted: the player would wait with the resolver, which gives up
// only after its time-outs (30 s three times over), and its end joins that worker.
TEST_F(VideoPlayerTest, APlayerWhoseHostIsNeverLookedUpEndsAtOnce) {
    using corvo::test::SilentResolver;
    if (SilentResolver::inChild()) {
        SilentResolver::catchSignals();
        player = VideoPlayer::create(std::string("http://") + SilentResolver::kHost + "/clip.mp4");
        SilentResolver::waitForSignal();
        player.reset();
        std::_Exit(0);
    }
    const auto run = SilentResolver::runThisTestAndTerminate(home());
    CORVO_EXPECT_CHILD_ENDED_AT_ONCE(run, "");
}

} // namespace
