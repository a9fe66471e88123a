// vast_play: plays one VAST ad headless and prints the tracking requests it fired, in order.
//   vast_play [--duration SECONDS] [--pause-at SECONDS] [--picture-at SECONDS PNG] [--click] URL|FILE
// The ad is fetched and unwrapped (wrapper chains over http/https), its media file is picked,
// decoded and played on virtual time by the platform's video player; with --duration a player that
// only follows the clock for that long stands in for the media file (for ads whose file cannot be
// reached). Every impression, tracking, click and error request is printed as it is sent, with the
// player's reports; --picture-at writes what the player's view shows at that time.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "Platform/Core/Clock.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/XmlReader.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Net/BlockingFetch.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/UI/View.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "app/tools/ToolCommandLine.h"
#include "app/tools/ToolProgress.h"
#include "app/tools/ToolTrust.h"

namespace {

// Plays its item on the run loop's clock: ready at once, the position moves while the rate is 1,
// and the item ends at its duration.
class ClockPlayer : public Y4VastPlatformPlayer, public std::enable_shared_from_this<ClockPlayer> {
public:
    ClockPlayer(std::optional<std::string> url, double duration) : m_url(std::move(url)), m_duration(duration) {}
    ~ClockPlayer() override { stopClock(); }

    void setObserver(Observer o) override {
        m_observer = std::move(o);
        if (m_observer.statusChanged)
            m_observer.statusChanged(status());
    }
    Status status() const override { return m_url ? Status::ReadyToPlay : Status::Failed; }
    double rate() const override { return m_rate; }
    void setRate(double r) override {
        if (r == m_rate || !m_url)
            return;
        m_rate = r;
        if (r != 0)
            startClock();
        else
            stopClock();
        pf::RunLoop::main().post([o = m_observer.rateChanged, r] {
            if (o)
                o(r);
        });
    }
    bool hasItem() const override { return m_url.has_value(); }
    double currentTime() const override { return m_time; }
    double duration() const override { return m_duration; }
    void seekToTime(double seconds, std::function<void(bool)> completion) override {
        m_time = std::clamp(seconds, 0.0, m_duration);
        if (completion)
            completion(true);
    }

private:
    static constexpr double kStep = 0.05;
    void startClock() {
        stopClock();
        std::weak_ptr<ClockPlayer> weak = weak_from_this();
        m_timer = pf::RunLoop::main().schedule(
            kStep,
            [weak] {
                if (auto self = weak.lock())
                    self->step();
            },
            kStep);
    }
    void stopClock() {
        if (m_timer)
            pf::RunLoop::main().cancel(m_timer);
        m_timer = 0;
    }
    void step() {
        m_time = std::min(m_duration, m_time + kStep);
        if (m_time >= m_duration) {
            setRate(0);
            if (m_observer.didPlayToEnd)
                m_observer.didPlayToEnd(std::nullopt);
        }
    }

    std::optional<std::string> m_url;
    double m_duration;
    double m_time = 0;
    double m_rate = 0;
    pf::RunLoop::TimerId m_timer = 0;
    Observer m_observer;
};

// What a result code means, for a person reading the run.
const char* vastPlayResultMeaning(int code) {
    switch (code) {
    case vastResultNotWellFormed:
        return "the ad is not well-formed XML";
    case vastResultSchemaInvalid:
        return "the ad does not follow the VAST schema";
    case vastResultWrapperDepthExceeded:
        return "too many wrappers lead to the ad";
    case vastResultNoPlayableMediaFile:
        return "the ad has no media file this player can play";
    case vastResultNoNetwork:
        return "no network";
    case vastResultVideoLoadTimeout:
        return "the media file did not load in time";
    case vastResultPlayBeforeReady:
        return "played before it was ready";
    case vastResultPlaybackFailed:
        return "the media file could not be played";
    case vastResultVideoTooShort:
        return "the video is too short";
    case vastResultPlayerStalled:
        return "the player stalled";
    case vastResultAlreadyPlaying:
        return "already playing";
    default:
        return "unknown error";
    }
}

// The ad at a URL, fetched as the parser fetches it, or why it could not be. A server may hold the
// fetch to its time-out: the terminal hears what the tool waits for, and how long it will.
std::variant<std::vector<std::uint8_t>, std::string> vastPlayFetch(const std::string& url) {
    pf::BlockingFetchOptions options;
    options.timeout = Y4QXVAST2Parser::kFetchTimeout;
    pf::BlockingFetchResult result;
    // The progress lines keep real time (the ad's own run is on virtual time, set up after).
    pf::RunLoop::resetMainWithSystemClock();
    corvo::tools::ToolProgress progress("vast_play");
    char waiting[64];
    std::snprintf(waiting, sizeof waiting, " (%.0f s at most)", options.timeout);
    progress.step("fetching the ad from " + url + waiting);
    std::atomic<bool> fetched{false};
    // A transfer that blocks belongs on a thread of its own; the main loop runs meanwhile for the progress.
    std::thread fetching([&] {
        result = pf::fetchBlocking(url, options);
        fetched = true;
        pf::RunLoop::main().post([] {});
    });
    pf::RunLoop::main().runUntil([&] { return fetched.load(); }, options.timeout + 10);
    fetching.join();
    progress.stop();
    if (result.error) {
        const std::string advice = corvo::tools::certificateAdviceFor(result.error->message);
        return result.error->message + (advice.empty() ? "" : ": " + advice);
    }
    if (!result.isSuccess())
        return "the server answered HTTP " + std::to_string(result.status);
    return std::vector<std::uint8_t>(result.body.begin(), result.body.end());
}

struct Printer : Y4VastMoviePlayerDelegate {
    bool ready = false;
    bool done = false;
    int error = -1;
    void vastReady(Y4VastMoviePlayer& player) override {
        ready = true;
        std::printf("ready: %s\n", player.mediaFile() && player.mediaFile()->url() ? player.mediaFile()->url()->c_str()
                                                                                   : "(no playable media file)");
    }
    bool respondsToVastError() const override { return true; }
    void vastErrorError(Y4VastMoviePlayer&, int code) override {
        error = code;
        done = true;
        // The ad's own document was read before the player took it: what fails here is further down.
        const char* why = code == vastResultNotWellFormed
                              ? "the document a wrapper leads to could not be fetched or is not well-formed XML"
                              : vastPlayResultMeaning(code);
        std::printf("error: %d (%s)\n", code, why);
    }
    void vastTrackingEvent(const std::string& name) override { std::printf("event: %s\n", name.c_str()); }
    void vastOpenBrowseWithUrl(const std::optional<std::string>& url) override {
        std::printf("click-through: %s\n", url.value_or("(none)").c_str());
    }
    void vastVideoDidFinish() override { done = true; }
};

// The most of an ad played: a longer one is cut there, and a stand-in player follows no more.
constexpr double kVastPlayLongestAd = 600;

const char* const kVastPlayHelp =
    "usage: vast_play [OPTIONS] URL|FILE\n"
    "Plays one VAST ad headless and prints the tracking requests it fires, in order.\n"
    "  --duration SECONDS         a player that only follows the clock this long (600 s at most) stands in\n"
    "                             for the media\n"
    "  --pause-at SECONDS         pause the video at this moment\n"
    "  --picture-at SECONDS PNG   write what the player's view shows at that time\n"
    "  --click                    tap the ad\n"
    "  -h, --help                 this text\n";

} // namespace

int main(int argc, char** argv) {
    corvo::tools::keepFilesPrivate();
    corvo::tools::flushEachLine();
    double duration = 0;
    double pauseAt = -1;
    double pictureAt = -1;
    std::string picturePath;
    bool pictureFailed = false;
    bool click = false;
    std::string source;
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(kVastPlayHelp);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Times are seconds of the video, 0 or more.
        const auto seconds = [&](const char* option, double& into) {
            const std::string text = argv[++i];
            const auto value = corvo::tools::numberOption(text, 0);
            if (value)
                into = *value;
            else
                corvo::tools::refuseCommandLine("vast_play",
                                                std::string(option) + " wants seconds (0 or more), not '" + text + "'");
            return value.has_value();
        };
        if (arg == "--duration" && i + 1 < argc) {
            const std::string text = argv[i + 1];
            if (!seconds("--duration", duration))
                return 2;
            if (duration > kVastPlayLongestAd)
                return corvo::tools::refuseCommandLine("vast_play", "--duration wants seconds from 0 to " +
                                                                        std::to_string(int(kVastPlayLongestAd)) +
                                                                        " (the longest ad played), not '" + text + "'");
        } else if (arg == "--pause-at" && i + 1 < argc) {
            if (!seconds("--pause-at", pauseAt))
                return 2;
        } else if (arg == "--picture-at" && i + 2 < argc) {
            if (!seconds("--picture-at", pictureAt))
                return 2;
            picturePath = argv[++i];
        } else if (arg == "--click")
            click = true;
        else if (!arg.empty() && arg[0] == '-')
            return corvo::tools::refuseCommandLine("vast_play", "unknown option or missing value '" + arg + "'");
        else
            source = arg;
    }
    if (source.empty())
        return corvo::tools::refuseCommandLine("vast_play", "no URL or FILE given");
    if (pictureAt >= 0 && !corvo::tools::prepareOutputFile("vast_play", picturePath))
        return 2;
    if (pictureAt >= 0 && duration > 0)
        std::fprintf(stderr, "vast_play: warning: --duration plays no media, so the picture at %g s shows no video\n",
                     pictureAt);
    // A file is read before the sandbox is touched, so a wrong name leaves nothing behind.
    Y4VastSource vast;
    const std::size_t schemeColon = pf::urlSchemeColon(source);
    const std::string scheme =
        schemeColon == std::string::npos ? std::string() : pf::lowercasedAscii(source.substr(0, schemeColon));
    if (scheme == "http" || scheme == "https") {
        vast = source;
    } else if (!scheme.empty() && !pf::fileExists(source)) {
        // An address of a scheme not fetched is no file name either: "no such file" would mislead.
        return corvo::tools::refuseCommandLine("vast_play", "fetches only http and https addresses, not " + source);
    } else {
        const auto text = corvo::tools::readNamedFile("vast_play", source);
        if (!text)
            return 2;
        vast = std::vector<std::uint8_t>(text->begin(), text->end());
    }

    // What cannot become an ad is refused before the web engine starts: its start takes seconds.
    if (const auto* url = std::get_if<std::string>(&vast)) {
        auto fetched = vastPlayFetch(*url);
        if (const auto* why = std::get_if<std::string>(&fetched)) {
            std::printf("error: %d (the ad could not be fetched from %s: %s)\n", vastResultNotWellFormed, url->c_str(),
                        why->c_str());
            return 1;
        }
        vast = std::move(std::get<std::vector<std::uint8_t>>(fetched));
    }
    const auto& bytes = std::get<std::vector<std::uint8_t>>(vast);
    std::optional<pf::Error> unread;
    if (!vastXmlParseDocument(bytes, &unread)) {
        // A text that breaks the rules of XML or of its own encoding is not well formed; any other refusal is
        // one of the reader's bounds.
        const bool malformed = !unread || unread->code == pf::XmlReader::kErrorMalformed ||
                               unread->code == pf::XmlReader::kErrorNotInEncoding;
        std::printf("error: %d (%s: %s)\n", vastResultNotWellFormed,
                    malformed ? vastPlayResultMeaning(vastResultNotWellFormed) : "the XML reader refuses the ad",
                    unread ? unread->message.c_str() : "no reason given");
        return 1;
    }

    pf::RunLoop::resetMainWithManualClock(pf::ManualClock::kDefaultStart);
    if (!std::getenv("CORVO_HOME"))
        pf::Sandbox::setHome(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vast_play");
    if (duration > 0)
        Y4VastMoviePlayer::setPlatformPlayerFactory(
            [duration](const std::optional<std::string>& url) { return std::make_shared<ClockPlayer>(url, duration); });
    Y4VASTEventProcessor::setRequestObserver([](const std::string& url) { std::printf("request: %s\n", url.c_str()); });

    auto printer = std::make_shared<Printer>();
    auto view = pf::View::make<pf::View>(pf::Rect(0, 0, 640, 360));
    auto& loop = pf::RunLoop::main();
    // The tracking goes with the web engine's User-Agent, which its first start takes real time to
    // tell (the ad's own time would otherwise run past the tracking's wait for it).
    corvo::tools::ToolProgress progress("vast_play");
    progress.step("starting the web engine for the User-Agent the tracking requests carry");
    bool agentRead = false;
    std::optional<std::string> agent;
    pf::WebView::readDefaultUserAgent([&](const std::optional<std::string>& a) {
        agent = a;
        agentRead = true;
    });
    loop.runUntil([&] { return agentRead; }, 60);
    progress.stop();
    if (!agent)
        std::fprintf(stderr,
                     "vast_play: no User-Agent from the web engine; the tracking requests carry the app's own\n");
    // Made once the agent is known: a player asks for it as it is made.
    auto player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(printer, nullptr, std::nullopt);
    player->updateContent(vast);
    // Parsing and wrapper fetches take real time.
    loop.runUntil([&] { return printer->ready || printer->done; }, 120);
    if (!printer->ready && !printer->done) {
        std::fprintf(stderr, "vast_play: the ad was neither ready nor refused within 120 s\n");
        return 1;
    }
    if (printer->ready) {
        player->setPlayerView(view);
        player->setIsPlayingAd(true);
        player->setControlsHidden(true);
        player->addPlayer();
        // The media file opens on a worker; its load time-out is the player's own.
        loop.runUntil([&] { return player->enableControls() || printer->done; }, 60);
        player->playVideoContent();
        double played = 0;
        const double limit = (duration > 0 ? duration : kVastPlayLongestAd) + 20;
        while (!printer->done && played < limit) {
            // Quarter-second steps, but one ends where the picture or the pause is asked for, so each
            // comes at that moment.
            double next = (std::floor(played / 0.25 + 1e-9) + 1) * 0.25;
            for (const double asked : {pictureAt, pauseAt})
                if (asked >= played && asked < next)
                    next = asked;
            loop.runFor(next - played);
            played = next;
            if (pictureAt >= 0 && played >= pictureAt) {
                pictureAt = -1;
                pf::Canvas canvas(static_cast<int>(view->frame().size.width),
                                  static_cast<int>(view->frame().size.height));
                view->drawHierarchy(canvas);
                errno = 0;
                if (canvas.writePng(picturePath))
                    std::printf("picture: %s at %.2f s of the ad\n", picturePath.c_str(),
                                player->avPlayer() ? player->avPlayer()->currentTime() : 0.0);
                else {
                    std::fprintf(stderr, "vast_play: cannot write %s: %s\n", picturePath.c_str(),
                                 errno != 0 ? std::strerror(errno) : "the picture could not be encoded");
                    pictureFailed = true;
                }
            }
            if (pauseAt >= 0 && played >= pauseAt) {
                pauseAt = -1;
                player->pauseClicked();
                loop.runFor(1);
                player->resumeClicked();
            }
        }
        // A picture asked for past the ad's end was never taken: that is no success.
        if (pictureAt >= 0) {
            if (printer->done)
                std::fprintf(stderr, "vast_play: no picture was written: the ad ended at %.2f s, before %g s\n",
                             player->avPlayer() ? player->avPlayer()->currentTime() : played, pictureAt);
            else
                std::fprintf(stderr, "vast_play: no picture was written: the ad was cut at %.0f s, before %g s\n",
                             played, pictureAt);
            pictureFailed = true;
        }
        if (click)
            player->screenTapped();
        player->killTimers();
        player->close();
    }
    // Let the tracking requests go out before the process ends.
    loop.runFor(0);
    loop.runUntil([] { return pf::HttpClient::shared().activeCount() == 0; }, 5);
    return printer->error > 0 || pictureFailed ? 1 : 0;
}
