/*
 * Plays one VAST content at a time, from loading through tracking to closing. A load parses the ad
 * or takes ready lists, creates an event processor and a platform player, and tells the delegate
 * it is ready; playVideoContent then builds the views and starts playing. From there the platform
 * player's observer drives the state: status and rate changes start the playback timer, whose
 * ticks send the quartile events and detect a stall. The delegate may release this player during a
 * call, so methods that notify it hold a reference to themselves or rely on their caller's.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTMediaFilePicker.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastTimers.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastVideoPlayer.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "Y4Ads/Classes/VideoGallery/Y4VideoContainer.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4MediaGoogleAnalytics.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"

namespace {

constexpr const char* kViewTag = "VAST - View Controller";

// Without a media file there is nothing that plays: a player that never becomes ready, so a load
// ends in the load time-out.
class NoPlatformPlayer : public Y4VastPlatformPlayer {
public:
    // Answers within the call, so whoever sets an observer must be ready for a status change
    // before setObserver returns. The test also covers the empty observer that is set to stop
    // observation.
    void setObserver(Observer observer) override {
        if (observer.statusChanged)
            observer.statusChanged(Status::Unknown);
    }
    Status status() const override { return Status::Unknown; }
    double rate() const override { return 0; }
    void setRate(double) override {}
    bool hasItem() const override { return false; }
    double currentTime() const override { return 0; }
    double duration() const override { return std::nan(""); }
    bool isPlaybackBufferEmpty() const override { return true; }
    bool isPlaybackLikelyToKeepUp() const override { return false; }
    // Completed at once as not finished, so the caller is not left waiting for a seek.
    void seekToTime(double, std::function<void(bool)> completion) override {
        if (completion)
            completion(false);
    }
};

std::shared_ptr<Y4VastPlatformPlayer> makeDefaultPlayer(const std::optional<std::string>& url) {
    if (url && !url->empty())
        return std::make_shared<Y4VastVideoPlayer>(*url);
    return std::make_shared<NoPlatformPlayer>();
}

// One slot for the process, starting with the default factory. A player reads it when its platform
// player is made, so a new factory affects later loads and not a player already created.
Y4VastPlatformPlayer::Factory& factorySlot() {
    static Y4VastPlatformPlayer::Factory factory = makeDefaultPlayer;
    return factory;
}

} // namespace

Y4VastPlatformPlayer::SourceType Y4VastPlatformPlayer::sourceType() const {
    // The duration means something only once the item is ready. After that an infinite one is a
    // stream, and any other value, even NaN, counts as a file.
    if (status() != Status::ReadyToPlay)
        return SourceType::Unknown;
    return std::isinf(duration()) ? SourceType::Streaming : SourceType::File;
}

std::shared_ptr<pf::View> Y4VastPlatformPlayer::pictureView() {
    // Made on first use and kept, so addPlayer, which attaches the view, and the code that later
    // removes it work on the same object.
    if (!m_pictureView)
        m_pictureView = pf::View::make<pf::View>();
    return m_pictureView;
}

void Y4VastMoviePlayer::setPlatformPlayerFactory(Y4VastPlatformPlayer::Factory factory) {
    // An empty factory brings back the default, so makePlatformPlayer always has something to
    // call.
    if (factory)
        factorySlot() = std::move(factory);
    else
        factorySlot() = makeDefaultPlayer;
}

std::shared_ptr<Y4VastPlatformPlayer> Y4VastMoviePlayer::makePlatformPlayer(const std::optional<std::string>& url) {
    return factorySlot()(url);
}

std::shared_ptr<Y4VastMoviePlayer>
Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(std::weak_ptr<Y4VastMoviePlayerDelegate> delegate,
                                                              const void*, std::optional<Y4VastSource> data) {
    // Reachability and loading are started here and not in the constructor, because weak_from_this
    // and shared_from_this need an object that a shared_ptr already owns.
    std::shared_ptr<Y4VastMoviePlayer> player(new Y4VastMoviePlayer());
    player->m_delegate = std::move(delegate);
    player->m_videoData = data;
    player->m_currentQuartile = 0;
    player->setupReachability();
    // Read before anything loads, since both the early start below and the event processor of each
    // load depend on the flag. Without a grid, attributes or the s2SC entry it keeps its initial
    // value.
    if (auto grid = Y4AppsGrid::sharedAppsGrid()) {
        if (auto ad = grid->adAttributes(); ad && ad->is_object()) {
            auto s2sc = ad->find("s2SC");
            if (s2sc != ad->end())
                player->m_disableUserAgentOverride = pf::booleanMember(*s2sc, "dUAO");
        }
    }
    // The engine starts before the content is there: its first start takes seconds, and the
    // tracking waits for its User-Agent.
    if (!player->m_disableUserAgentOverride)
        pf::WebView::readDefaultUserAgent({});
    if (data)
        player->loadVideoUsingSource(*data);
    return player;
}

Y4VastMoviePlayer::~Y4VastMoviePlayer() {
    // The platform player may be shared and live longer than this object, so its observer is taken
    // away first. No event is tracked here; the close event comes from close().
    if (m_avPlayer)
        m_avPlayer->setObserver({});
    clearScreen();
    if (m_screenTapButton)
        m_screenTapButton->removeFromSuperview();
    if (m_avPlayerLayer)
        m_avPlayerLayer->removeFromSuperview();
}

// ---- reports and reachability -----------------------------------------------------------------

bool Y4VastMoviePlayer::delegateTakesErrors() const {
    auto d = delegate();
    return d && d->respondsToVastError();
}

void Y4VastMoviePlayer::reportError(int code) {
    if (auto d = delegate(); d && d->respondsToVastError())
        d->vastErrorError(*this, code);
}

void Y4VastMoviePlayer::failPlayback(int code) {
    // Telling the delegate may make it close this player and drop its event processor.
    const auto self = shared_from_this();
    const auto processor = m_eventProcessor;
    reportError(code);
    // m_vastErrorsSent is shared with videoLoadTimerFired, so a content that both times out and
    // fails requests its Error URLs once. Loading new content clears the flag.
    if (processor && !m_vastErrorsSent && !m_vastErrors.empty()) {
        m_vastErrorsSent = true;
        processor->sendVASTUrlsWithId(m_vastErrors);
    }
}

void Y4VastMoviePlayer::itemFailed() {
    // A second failure of the same item is ignored. createPlatformPlayer clears the flag for the
    // next item, and finishLoad reads it so that a failed item is not announced as ready.
    if (m_itemFailed)
        return;
    m_itemFailed = true;
    stopVideoLoadTimeoutTimer();
    stopPlaybackTimer();
    hideActivityIndicator();
    // A lost connection is not the ad's fault, so its Error URLs are not requested when the
    // delegate can be told instead. If the delegate takes no errors, the failure goes the ordinary
    // way.
    if (!networkCurrentlyReachable() && delegateTakesErrors()) {
        reportError(vastResultNoNetwork);
        return;
    }
    failPlayback(vastResultPlaybackFailed);
}

void Y4VastMoviePlayer::setupReachability() {
    auto& reachability = pf::Reachability::internet();
    std::weak_ptr<Y4VastMoviePlayer> weak = weak_from_this();
    m_reachabilityForVAST = reachability.observeChanges([weak](pf::NetworkStatus status) {
        if (auto self = weak.lock())
            self->m_networkCurrentlyReachable = status != pf::NetworkStatus::NotReachable;
    });
    reachability.startNotifier();
    // The observer hears changes, so the present state is read once here to give the flag a value
    // before the first change.
    m_networkCurrentlyReachable = reachability.currentStatus() != pf::NetworkStatus::NotReachable;
}

std::string Y4VastMoviePlayer::getUserAgent() {
    if (auto agent = pf::WebView::defaultUserAgent())
        return *agent;
    // Starts the reading for a later call and does not wait for it; this call answers with the
    // app's own User-Agent.
    pf::WebView::readDefaultUserAgent({});
    return Y4AsyncHttpRequest::userAgent();
}

// ---- content ----------------------------------------------------------------------------------

void Y4VastMoviePlayer::updateContent(const Y4VastSource& source) {
    m_hasPlayerStarted = false;
    m_currentQuartile = 0;
    m_videoData = source;
    // The old platform player is cut off before the new load, so its late changes cannot touch the
    // state just reset. createPlatformPlayer registers the observers again.
    removeObservers();
    if (!networkCurrentlyReachable() && delegateTakesErrors()) {
        reportError(vastResultNoNetwork);
        return;
    }
    loadVideoUsingSource(source);
}

void Y4VastMoviePlayer::updateContentUsingMediaFilesImpressionsTrackingEvents(
    const std::vector<Y4QXVASTMediaFile>& mediaFiles, const std::vector<Y4QXVASTUrlWithId>& impressions,
    const Y4QXVASTTrackingEvents& trackingEvents) {
    m_hasPlayerStarted = false;
    m_currentQuartile = 0;
    removeObservers();
    if (!networkCurrentlyReachable() && delegateTakesErrors()) {
        reportError(vastResultNoNetwork);
        return;
    }
    loadVideoUsingMediaFilesImpressionsTrackingEvents(mediaFiles, impressions, trackingEvents);
}

void Y4VastMoviePlayer::loadVideoUsingSource(const Y4VastSource& source) {
    // One load at a time: a second call is ignored until playVideoContent or one of the refusals
    // below clears the flag.
    if (m_isLoadCalled)
        return;
    startVideoLoadTimeoutTimer();
    m_isLoadCalled = true;
    m_vastErrors.clear(); // the previous content's
    auto parser = Y4QXVAST2Parser::init();
    std::weak_ptr<Y4VastMoviePlayer> weak = weak_from_this();
    // Parsing may end after the player is gone, so the completion holds it weakly and then keeps
    // it alive for its own length. Without a model, the code says why.
    auto completion = [weak](std::shared_ptr<Y4QXVASTModel> model, int code) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!model) {
            self->reportError(code);
            return;
        }
        const auto files = model->mediaFiles().value_or(std::vector<Y4QXVASTMediaFile>{});
        auto events = model->trackingEvents();
        // The processor holds the delegate strongly while this player holds it weakly, so dropping
        // the processor, as close() does, also lets go of the delegate.
        self->m_eventProcessor = Y4VASTEventProcessor::initWithTrackingEventsWithDelegate(
            events.value_or(Y4QXVASTTrackingEvents{}), self->delegate());
        if (!self->m_disableUserAgentOverride)
            self->m_eventProcessor->useWebViewUserAgent();
        // Done before the files are checked, because failPlayback needs both the processor and the
        // ad's Error URLs to report a content without a playable file.
        self->adoptModel(model);
        // Refused at once: a player without a playable file would only end in the load time-out.
        if (!Y4VASTMediaFilePicker::hasPlayableMediaFile(files)) {
            self->stopVideoLoadTimeoutTimer();
            self->m_isLoadCalled = false;
            self->failPlayback(vastResultNoPlayableMediaFile);
            // Nothing was shown, so nothing more is tracked (not even a close).
            self->m_eventProcessor.reset();
            return;
        }
        // The requested area is 320 times 180, or 57600, whatever the size of the view on screen.
        self->createPlatformPlayer(files, 320, 180);
        self->finishLoad();
    };
    // A URL has to be fetched, so the network is checked first. Bytes already at hand are parsed
    // without one, and finishLoad checks it later.
    if (const auto* url = std::get_if<std::string>(&source)) {
        if (!networkCurrentlyReachable()) {
            // Reported once: the load is over, so its time-out must not report it again.
            stopVideoLoadTimeoutTimer();
            m_isLoadCalled = false;
            reportError(vastResultNoNetwork);
            return;
        }
        parser->parseWithUrlCompletion(*url, completion);
    } else {
        parser->parseWithDataCompletion(std::get<std::vector<std::uint8_t>>(source), completion);
    }
}

void Y4VastMoviePlayer::loadVideoUsingMediaFilesImpressionsTrackingEvents(
    const std::vector<Y4QXVASTMediaFile>& mediaFiles, const std::vector<Y4QXVASTUrlWithId>& impressions,
    const Y4QXVASTTrackingEvents& trackingEvents) {
    if (m_isLoadCalled)
        return;
    startVideoLoadTimeoutTimer();
    m_isLoadCalled = true;
    m_eventProcessor = Y4VASTEventProcessor::initWithTrackingEventsWithDelegate(trackingEvents, delegate());
    if (!m_disableUserAgentOverride)
        m_eventProcessor->useWebViewUserAgent();
    // Ready lists bring no Error or click URLs, so those of the previous content are cleared;
    // otherwise a tap or a failure would request them for the wrong ad.
    m_impressions = impressions;
    m_vastErrors.clear();
    m_vastErrorsSent = false;
    m_clickThrough.reset();
    m_clickTracking.clear();
    m_videoHangTest.clear();
    // A size of 0 by 0 makes the target area 0, so the file with the smallest picture is chosen.
    createPlatformPlayer(mediaFiles, 0, 0);
    finishLoad();
}

void Y4VastMoviePlayer::adoptModel(const std::shared_ptr<Y4QXVASTModel>& model) {
    m_impressions = model->impressions().value_or(std::vector<Y4QXVASTUrlWithId>{});
    m_vastErrors = model->errors().value_or(std::vector<Y4QXVASTUrlWithId>{});
    m_vastErrorsSent = false;
    auto click = model->clickThrough();
    m_clickThrough = click ? click->url() : std::nullopt;
    m_clickTracking = model->clickTracking().value_or(std::vector<Y4QXVASTUrlWithId>{});
    // Positions sampled from the previous content must not be compared with those of this one, or
    // the hang test could see a stall that is not there.
    m_videoHangTest.clear();
}

void Y4VastMoviePlayer::createPlatformPlayer(const std::vector<Y4QXVASTMediaFile>& files, double width, double height) {
    m_mediaFile = Y4VASTMediaFilePicker::pickForSize(files, width, height);
    // Reset before the observer is attached, since attaching may report a failure at once.
    // m_avPlayer is also set by then, because the observer ignores a player that is not the
    // current one.
    m_itemFailed = false;
    m_avPlayer = makePlatformPlayer(m_mediaFile ? m_mediaFile->url() : std::nullopt);
    addObserversAvPlayer();
}

void Y4VastMoviePlayer::finishLoad() {
    if (m_itemFailed)
        return; // reported already
    if (networkCurrentlyReachable()) {
        m_vastReady = true;
        if (auto d = delegate())
            d->vastReady(*this);
    } else {
        reportError(vastResultNoNetwork);
    }
}

// Only checks the data: the model is not adopted, no platform player is made and nothing is
// tracked. The delegate hears either an error or vastParsed.
void Y4VastMoviePlayer::parseVAST(const std::vector<std::uint8_t>& data) {
    auto parser = Y4QXVAST2Parser::init();
    std::weak_ptr<Y4VastMoviePlayer> weak = weak_from_this();
    parser->parseWithDataCompletion(data, [weak](std::shared_ptr<Y4QXVASTModel> model, int code) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!model) {
            self->reportError(code);
            return;
        }
        auto files = model->mediaFiles();
        if (!files || !Y4VASTMediaFilePicker::hasPlayableMediaFile(*files))
            self->reportError(vastResultNoPlayableMediaFile);
        else if (!self->networkCurrentlyReachable())
            self->reportError(vastResultNoNetwork);
        else if (auto d = self->delegate())
            d->vastParsed();
    });
}

// ---- observation ------------------------------------------------------------------------------

void Y4VastMoviePlayer::addObserversAvPlayer() {
    if (!m_avPlayer)
        return;
    std::weak_ptr<Y4VastMoviePlayer> weak = weak_from_this();
    std::weak_ptr<Y4VastPlatformPlayer> source = m_avPlayer;
    // Changes of a player this one no longer uses are not looked at.
    auto current = [weak, source]() -> std::shared_ptr<Y4VastMoviePlayer> {
        auto self = weak.lock();
        return self && self->m_avPlayer && self->m_avPlayer == source.lock() ? self : nullptr;
    };
    Y4VastPlatformPlayer::Observer observer;
    observer.statusChanged = [current](Y4VastPlatformPlayer::Status status) {
        if (auto self = current())
            self->observeStatus(status);
    };
    observer.rateChanged = [current](double rate) {
        if (auto self = current())
            self->observeRate(rate);
    };
    observer.playbackBufferEmptyChanged = [current](bool empty) {
        if (auto self = current(); self && empty)
            self->showActivityIndicator();
    };
    observer.playbackLikelyToKeepUpChanged = [current](bool likely) {
        auto self = current();
        if (!self)
            return;
        if (likely) {
            self->hideActivityIndicator();
            // m_isPlaying is false after a pause by the user, so a refilled buffer continues an
            // interrupted playback but does not undo a pause.
            if (self->m_isPlaying && !self->m_disabledAutoplay)
                self->m_avPlayer->play();
        } else {
            self->showActivityIndicator();
        }
    };
    observer.didPlayToEnd = [current](const std::optional<pf::Error>& error) {
        if (auto self = current())
            self->moviePlayBackDidFinish(error);
    };
    auto& center = pf::NotificationCenter::defaultCenter();
    // Cleared before registering, so that loading a second content does not make each app
    // notification arrive twice.
    m_appObservers.cancelAll();
    m_appObservers +=
        center.observe(pf::Application::kDidBecomeActiveNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock())
                self->applicationDidBecomeActive();
        });
    m_appObservers +=
        center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock())
                self->applicationDidEnterBackground();
        });
    m_appObservers +=
        center.observe(pf::Application::kWillResignActiveNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock())
                self->processNotificationResignActive();
        });
    // Set last, because the platform player may report its status during this call, and everything
    // else is registered by then.
    m_avPlayer->setObserver(std::move(observer));
}

void Y4VastMoviePlayer::removeObservers() {
    if (m_avPlayer)
        m_avPlayer->setObserver({});
    m_appObservers.cancelAll();
}

void Y4VastMoviePlayer::observeStatus(Y4VastPlatformPlayer::Status status) {
    if (status == Y4VastPlatformPlayer::Status::ReadyToPlay) {
        // The item is open, so the load time-out has done its work; from here the playback timer
        // watches for stalls.
        stopVideoLoadTimeoutTimer();
        showActivityIndicator();
        m_isPlaying = true;
        m_enableControls = true;
        // Asked to play before the item was open: its first picture shows now.
        if (m_avPlayer && m_avPlayer->rate() != 0)
            observeRate(m_avPlayer->rate());
    } else if (status == Y4VastPlatformPlayer::Status::Failed) {
        itemFailed();
    } else if (status == Y4VastPlatformPlayer::Status::Unknown) {
        if (m_controls)
            m_controls->removePlayerTimeObserver();
    }
}

void Y4VastMoviePlayer::observeRate(double rate) {
    // A rate of 0 changes the screen but not m_isPlaying, since it may come from an empty buffer
    // as well as from a pause. The play image stays away during an ad or a seek.
    if (rate == 0) {
        if (m_controls) {
            m_controls->showControls();
            m_controls->stopControlsTimer();
        }
        if (!m_isPlayingAd && !m_isSeeking && m_playImageView)
            m_playImageView->setHidden(false);
        return;
    }
    // Playing starts with the item's first picture, not with the request to play: until the item is
    // open nothing is tracked and its load time-out, not the hang test, watches it; an item that
    // never opens plays nothing.
    if (!m_avPlayer || m_avPlayer->status() != Y4VastPlatformPlayer::Status::ReadyToPlay)
        return;
    hideActivityIndicator();
    m_isPlaying = true;
    startPlaybackTimer();
    if (m_playImageView)
        m_playImageView->setHidden(true);
    // Runs on each change to a non-zero rate, so also after a pause; m_hasPlayerStarted keeps the
    // impressions and the start event to the first time. The delegate call below has no such guard
    // and is repeated.
    videoStartedPlaying();
    if (auto d = delegate())
        d->vastVideoStartedPlaying();
}

// ---- playback ---------------------------------------------------------------------------------

void Y4VastMoviePlayer::playVideoContent() {
    // Nothing plays until finishLoad has announced the content. From here m_isLoadCalled is clear
    // again, so the next content may be loaded while this one plays.
    if (!m_vastReady)
        return;
    m_isLoadCalled = false;
    std::lock_guard lock(m_lock);
    if (networkCurrentlyReachable()) {
        m_playedSeconds = 0;
        m_currentPlayedPercentage = 0;
        prepareVideo();
    } else {
        reportError(vastResultNoNetwork);
    }
}

void Y4VastMoviePlayer::videoStartedPlaying() {
    // Telling the delegate of an event may make it let go of this player: it lives to the end of the call.
    const auto self = shared_from_this();
    if (m_hasPlayerStarted)
        return;
    // Set before anything is sent, so a delegate that causes another rate change during the start
    // event does not send the impressions twice. It also allows the later resume and close events,
    // which need a content that has started.
    m_hasPlayerStarted = true;
    if (m_playImageView)
        m_playImageView->setHidden(true);
    const auto processor = m_eventProcessor; // held: the delegate may drop it
    if (!processor)
        return;
    if (!m_impressions.empty())
        processor->sendVASTUrlsWithId(m_impressions);
    processor->trackEvent(Y4VASTEventProcessor::kStart);
}

// Counted in samples, four for each configured second: 5 seconds give a window of 20. Zero or a
// negative setting falls back to the default.
int Y4VastMoviePlayer::hangWindow() const {
    return m_videoHangTestDurationSeconds > 0 ? 4 * m_videoHangTestDurationSeconds : 4 * kDefaultHangTestSeconds;
}

void Y4VastMoviePlayer::updatePlayedSeconds() {
    // Telling the delegate of an event may make it let go of this player: it lives to the end of the call.
    const auto self = shared_from_this();
    const bool item = m_avPlayer && m_avPlayer->hasItem();
    m_movieDuration = item ? m_avPlayer->duration() : 0;
    m_playedSeconds = item ? m_avPlayer->currentTime() : 0;

    // Positions are kept in tenths of a second, so 3.27 becomes 32 and movement below a tenth
    // counts as standing still. With a window of 20, the 21st sample is compared with the first:
    // if they are equal the player has stalled, otherwise the oldest is dropped and the window
    // slides on by one.
    m_videoHangTest.push_back(static_cast<int>(m_playedSeconds * 10));
    if (static_cast<int>(m_videoHangTest.size()) > hangWindow()) {
        if (m_videoHangTest.front() == m_videoHangTest.back()) {
            stopPlaybackTimer();
            failPlayback(networkCurrentlyReachable() ? vastResultPlayerStalled : vastResultNoNetwork);
            return;
        }
        m_videoHangTest.erase(m_videoHangTest.begin());
    }

    // Without an item this is 0 divided by 0, a NaN, and each comparison below is then false: no
    // click is enabled and no quartile is sent. An endless stream has an infinite duration and
    // stays at 0 percent.
    m_currentPlayedPercentage = static_cast<float>(m_playedSeconds / m_movieDuration * 100);
    if (m_controls)
        m_controls->updateProgressBarWithPlayedSecondsWithTotalDuration(m_currentPlayedPercentage / 100,
                                                                        m_playedSeconds, m_movieDuration);
    if (auto d = delegate()) {
        // The added second rounds the remaining time up for display: 30 seconds with 12.4 played
        // leave 18.6, passed on as 18. An infinite or NaN duration is passed on as 0.
        const double left = m_movieDuration - m_playedSeconds + 1;
        d->vastTrackTimeToFinish(std::isfinite(left) ? static_cast<int>(left) : 0);
    }
    if (m_usePercentageToEnableClick && m_isPlayingAd && m_currentPlayedPercentage > m_percentageToEnableClick &&
        m_screenTapButton)
        m_screenTapButton->setEnabled(true);

    static const float kThresholds[] = {25, 50, 75};
    // At most one quartile goes out per call. After a jump from 20 to 80 percent, three calls send
    // events 1, 2 and 3 in order, so none is skipped while ticks go on.
    if (m_currentQuartile < 3 && m_currentPlayedPercentage > kThresholds[m_currentQuartile]) {
        ++m_currentQuartile;
        if (auto processor = m_eventProcessor)        // held: the delegate may drop it
            processor->trackEvent(m_currentQuartile); // 1, 2, 3: the three quartile events
    }
}

void Y4VastMoviePlayer::moviePlayBackDidFinish(const std::optional<pf::Error>& error) {
    // Telling the delegate of an event may make it let go of this player: it lives to the end of the call.
    const auto self = shared_from_this();
    std::lock_guard lock(m_lock);
    invalidateSubtitleTimer();
    if (error) {
        stopVideoLoadTimeoutTimer();
        if (!networkCurrentlyReachable()) {
            if (delegateTakesErrors()) {
                reportError(vastResultNoNetwork);
                return;
            }
        }
        failPlayback(vastResultPlaybackFailed);
        return;
    }
    // Brings the position up to date before the complete event. If the last tick saw 74 percent,
    // this call sees the end and sends the third quartile first.
    updatePlayedSeconds();
    m_vastErrorsSent = true;               // the ad played: a later stall of the finished item is no failure of it
    if (auto processor = m_eventProcessor) // held: the delegate may drop it
        processor->trackEvent(Y4VASTEventProcessor::kComplete);
    if (auto d = delegate())
        d->vastVideoDidFinish();
}

void Y4VastMoviePlayer::videoLoadTimerFired() {
    m_videoLoadTimeoutTimer.cancel();
    // The Error URLs go out before the owner hears of it (it may close this player and its processor).
    const auto self = shared_from_this();
    if (m_eventProcessor && !m_vastErrorsSent && !m_vastErrors.empty()) {
        m_vastErrorsSent = true;
        m_eventProcessor->sendVASTUrlsWithId(m_vastErrors);
    }
    reportError(networkCurrentlyReachable() ? vastResultVideoLoadTimeout : vastResultNoNetwork);
}

void Y4VastMoviePlayer::pauseClicked() {
    if (m_avPlayer)
        m_avPlayer->pause();
    handlePauseState();
}

void Y4VastMoviePlayer::resumeClicked() {
    // Cleared first, because handleResumeState refuses to resume while it is set.
    m_blockVideoPlay = false;
    if (m_avPlayer)
        m_avPlayer->play();
    handleResumeState();
}

void Y4VastMoviePlayer::handlePauseState() {
    // Telling the delegate of an event may make it let go of this player: it lives to the end of the call.
    const auto self = shared_from_this();
    // The lock comes after self, so it is released before the last reference to this player can
    // go. Other methods take the same lock while already holding it, as handleResumeState does
    // through startPlaybackTimer, so it must allow that within one thread.
    std::lock_guard lock(m_lock);
    // The test makes a repeated pause silent: the event goes out on the change from playing to
    // paused.
    if (m_isPlaying) {
        m_isPlaying = false;
        if (auto processor = m_eventProcessor) // held: the delegate may drop it
            processor->trackEvent(Y4VASTEventProcessor::kPause);
    }
    // Stopped even if already paused. A paused position does not move, so a running timer would
    // fill the hang window with equal samples and report a stall.
    stopPlaybackTimer();
}

void Y4VastMoviePlayer::handleResumeState() {
    // Telling the delegate of an event may make it let go of this player: it lives to the end of the call.
    const auto self = shared_from_this();
    std::lock_guard lock(m_lock);
    // Resuming needs a content that has started, is paused and is not blocked by a tap. A first
    // play is not a resume; videoStartedPlaying tracks it as the start.
    if (m_hasPlayerStarted && !m_isPlaying && !m_blockVideoPlay) {
        m_isPlaying = true;
        if (auto processor = m_eventProcessor) // held: the delegate may drop it
            processor->trackEvent(Y4VASTEventProcessor::kResume);
        startPlaybackTimer();
    }
}

void Y4VastMoviePlayer::processNotificationResignActive() {
    // Pauses the platform player directly and leaves m_isPlaying set, so leaving the app is not
    // tracked as a pause. applicationDidBecomeActive then plays again, and handleResumeState sends
    // no resume event because m_isPlaying is still true.
    if (m_isPlaying) {
        if (m_avPlayer)
            m_avPlayer->pause();
        m_pauseAftetBecameActive = false;
    } else {
        m_pauseAftetBecameActive = true;
    }
}

void Y4VastMoviePlayer::applicationDidEnterBackground() {
    m_pauseAftetBecameActive = !m_isPlaying;
}

void Y4VastMoviePlayer::applicationDidBecomeActive() {
    if (auto d = delegate())
        d->appDidBecomeActive();
    // Content is not restarted without a network, but an ad goes on to the tests below.
    if (!networkCurrentlyReachable() && !m_isPlayingAd)
        return;
    if (m_disabledAutoplay)
        return;
    // The flag means that the player was already paused when the app left the front, so it stays
    // paused. An ad that has been marked as playing since then is the exception.
    if (m_pauseAftetBecameActive && !(m_isPlayingAd && m_isPlaying))
        return;
    if (m_avPlayer)
        m_avPlayer->play();
    handleResumeState();
}

// ---- timers -----------------------------------------------------------------------------------

void Y4VastMoviePlayer::startVideoLoadTimeoutTimer() {
    stopVideoLoadTimeoutTimer();
    m_videoLoadTimeoutTimer =
        vastScheduleTimer(shared_from_this(), kLoadTimeout, false, &Y4VastMoviePlayer::videoLoadTimerFired);
}

void Y4VastMoviePlayer::stopVideoLoadTimeoutTimer() {
    vastStopTimer(m_videoLoadTimeoutTimer);
}

void Y4VastMoviePlayer::startPlaybackTimer() {
    std::lock_guard lock(m_lock);
    // Both a rate change and a resume start this timer. Without the stop, two could run and fill
    // the hang window at twice the pace.
    stopPlaybackTimer();
    m_playbackTimer =
        vastScheduleTimer(shared_from_this(), kPlaybackTick, true, &Y4VastMoviePlayer::updatePlayedSeconds);
}

void Y4VastMoviePlayer::stopPlaybackTimer() {
    vastStopTimer(m_playbackTimer);
}

void Y4VastMoviePlayer::killTimers() {
    stopPlaybackTimer();
    stopVideoLoadTimeoutTimer();
}

bool Y4VastMoviePlayer::isPlaybackTimerRunning() const {
    return m_playbackTimer.isActive();
}
bool Y4VastMoviePlayer::isVideoLoadTimeoutRunning() const {
    return m_videoLoadTimeoutTimer.isActive();
}
bool Y4VastMoviePlayer::isSubtitleTimerRunning() const {
    return m_subtitleTimer.isActive();
}

void Y4VastMoviePlayer::close() {
    // Telling the delegate of an event may make it let go of this player: it lives to the end of the call.
    const auto self = shared_from_this();
    std::lock_guard lock(m_lock);
    // What could still call back is stopped around the close event, and the rest follows below.
    // The picture view and the tap button stay on screen until removeOwnerViews or the destructor
    // removes them.
    invalidateSubtitleTimer();
    m_reachabilityForVAST.cancel();
    // Told once, even if the delegate closes again, and only for content that started: an ad that
    // never played was not closed by anyone.
    if (const auto processor = std::move(m_eventProcessor); processor && m_hasPlayerStarted)
        processor->trackEvent(Y4VASTEventProcessor::kClose);
    clearScreen();
    if (m_controls) {
        m_controls->stopControlsTimer();
        m_controls->removePlayerTimeObserver();
        m_controls.reset();
    }
    killTimers();
}

// ---- screen -----------------------------------------------------------------------------------

void Y4VastMoviePlayer::addPlayer() {
    if (!m_avPlayer)
        return;
    m_avPlayerLayer = m_avPlayer->pictureView();
    auto view = playerView();
    m_avPlayerLayer->setFrame(view ? view->frame() : pf::Rect());
    if (view) {
        view->setBackgroundColor(pf::Color::clear());
        // Placed at the bottom, so the tap button, images and controls added later lie above the
        // picture.
        view->insertSubviewAtIndex(m_avPlayerLayer, 0);
    }
}

void Y4VastMoviePlayer::prepareVideo() {
    auto view = playerView();
    const pf::Rect frame = view ? view->frame() : pf::Rect();
    // Relative to the view's own corner, not its parent's: a view of 320 by 180 gives 160 and 90
    // wherever it stands.
    const pf::Point centre(frame.size.width / 2, frame.size.height / 2);
    m_controls = Y4VASTControls::initWithVASTPlayer(shared_from_this());
    // During an ad the controls exist but are not put on the view, which is why
    // updateElementLayouts tests for a superview before raising them.
    if (!m_isPlayingAd && view)
        view->addSubview(m_controls);

    if (m_screenTapButton)
        m_screenTapButton->removeFromSuperview();
    m_screenTapButton = pf::Button::custom(frame);
    // The button belongs to this player, so a strong reference in its action would form a cycle
    // and keep both alive.
    std::weak_ptr<Y4VastMoviePlayer> weak = weak_from_this();
    m_screenTapAction = m_screenTapButton->addAction(pf::ControlEvent::TouchDown, [weak] {
        if (auto self = weak.lock())
            self->screenTapped();
    });
    if (view)
        view->addSubview(m_screenTapButton);
    // Taps start disabled. For an ad that uses a percentage, updatePlayedSeconds enables them once
    // more than m_percentageToEnableClick has played.
    m_screenTapButton->setEnabled(false);

    if (!m_playImageView) {
        m_playImageView = pf::View::make<pf::ImageView>();
        const char* name = pf::Device::isPad() ? "Y4Resources.bundle/images/vg_play_button_ipad"
                                               : "Y4Resources.bundle/images/vg_play_button";
        if (auto image = pf::Image::named(name)) {
            m_playImageView->setImage(image);
            m_playImageView->sizeToFit();
        }
    }
    m_playImageView->setCenter(centre);
    if (view)
        view->addSubview(m_playImageView);
    m_playImageView->setHidden(true);

    if (m_activityIndicator) {
        m_activityIndicator->removeFromSuperview();
    } else {
        m_activityIndicator = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
        m_activityIndicator->setShadowColor(pf::Color::black());
        m_activityIndicator->setShadowOffset({0, 0});
        m_activityIndicator->setShadowOpacity(0.5);
        m_activityIndicator->setShadowRadius(1.0);
    }
    m_activityIndicator->setCenter(centre);
    if (view)
        view->addSubview(m_activityIndicator);
    m_activityIndicator->setHidden(true);
    m_activityIndicator->stopAnimating();

    updateElementLayouts();
    // Playing comes last, because the rate change it causes shows or hides the views created
    // above.
    if (m_avPlayer)
        m_avPlayer->play();
}

void Y4VastMoviePlayer::updateElementLayouts() {
    auto view = playerView();
    if (!view)
        return;
    const pf::Rect frame = view->frame();
    const pf::Point centre(frame.size.width / 2, frame.size.height / 2);
    if (m_avPlayerLayer)
        m_avPlayerLayer->setFrame(pf::Rect(0, 0, frame.size.width, frame.size.height));
    if (m_screenTapButton)
        m_screenTapButton->setFrame(pf::Rect(0, 0, frame.size.width, frame.size.height));
    if (m_playImageView)
        m_playImageView->setCenter(centre);
    if (m_activityIndicator)
        m_activityIndicator->setCenter(centre);
    // The order matters: the tap button covers the whole view, so the controls are raised after it
    // to stay visible and receive their own touches.
    if (m_screenTapButton && m_screenTapButton->superview())
        m_screenTapButton->superview()->bringSubviewToFront(m_screenTapButton);
    if (m_controls && m_controls->superview())
        m_controls->superview()->bringSubviewToFront(m_controls);
    if (m_controls)
        m_controls->refreshLayout(frame);
}

std::optional<std::string> Y4VastMoviePlayer::selectedSubtitle() const {
    return m_videoContainer ? m_videoContainer->selectedSubtitle() : std::nullopt;
}

// Pauses and takes the controls, tap button and picture off the view but keeps the objects.
// Nothing is tracked, and m_isPlaying is left as it was.
void Y4VastMoviePlayer::removeOwnerViews() {
    if (m_avPlayer)
        m_avPlayer->pause();
    if (m_controls) {
        m_controls->removeLanguagePicker();
        m_controls->removeFromSuperview();
    }
    if (m_screenTapButton)
        m_screenTapButton->removeFromSuperview();
    if (m_avPlayerLayer)
        m_avPlayerLayer->removeFromSuperview();
}

void Y4VastMoviePlayer::clearScreen() {
    if (m_activityIndicator)
        m_activityIndicator->removeFromSuperview();
    if (m_playImageView)
        m_playImageView->removeFromSuperview();
    if (m_subtitleLabel)
        m_subtitleLabel->removeFromSuperview();
    if (m_controls)
        m_controls->removeFromSuperview();
}

void Y4VastMoviePlayer::showActivityIndicator() {
    hideActivityIndicator();
    if (!m_activityIndicator)
        return;
    m_activityIndicator->setHidden(false);
    m_activityIndicator->startAnimating();
}

void Y4VastMoviePlayer::hideActivityIndicator() {
    if (!m_activityIndicator)
        return;
    m_activityIndicator->setHidden(true);
    m_activityIndicator->stopAnimating();
}

void Y4VastMoviePlayer::screenTapped() {
    updateElementLayouts();
    killTimers();
    // With controls in use, a tap on hidden ones shows them and a tap on visible ones switches
    // between pause and play. With m_controlsHidden set, the tap is handled further down as a
    // click on the ad.
    if (!m_controlsHidden && m_controls) {
        if (m_controls->isHidden()) {
            m_controls->showControls();
            updateLabelConstraints(Y4VASTControls::kBarHeight);
            return;
        }
        if (m_isPlaying) {
            // Set before pausing, so that handleResumeState refuses to continue until a tap or
            // resumeClicked clears it.
            m_blockVideoPlay = true;
            m_controls->stopControlsTimer();
            m_controls->toggleToPlayButton(true);
            pauseClicked();
        } else {
            m_blockVideoPlay = false;
            m_controls->startControlsTimer();
            m_controls->toggleToPlayButton(false);
            if (m_avPlayer)
                m_avPlayer->play();
            handleResumeState();
        }
        return;
    }
    if (!m_controlsHidden)
        return;
    // An ad: the tap is a click.
    if (m_controls)
        m_controls->setHidden(true);
    updateLabelConstraints(0);
    // Keeps handleResumeState from continuing the ad behind the page that the click opens;
    // resumeClicked lifts the block.
    m_blockVideoPlay = true;
    if (m_avPlayer)
        m_avPlayer->pause();
    // Set directly and not through handlePauseState, so a click is not also tracked as a pause.
    // When the app leaves the front for the browser, the player counts as paused and does not
    // start by itself on return.
    m_isPlaying = false;
    if (!m_clickTracking.empty()) {
        Y4QXLogger::debugWithMessage(kViewTag, "Sending clickTracking requests");
        if (m_eventProcessor)
            m_eventProcessor->sendVASTUrlsWithId(m_clickTracking);
    }
    // Told after the click requests are handed over, since the delegate may close this player. The
    // URL may be absent, in which case the delegate gets an empty value.
    if (auto d = delegate())
        d->vastOpenBrowseWithUrl(m_clickThrough);
}

void Y4VastMoviePlayer::setFullscreen(bool fullscreen) {
    // Records the state and tells the delegate, which is left to change the views;
    // updateElementLayouts is not called here.
    m_isFullscreen = fullscreen;
    if (auto d = delegate()) {
        if (fullscreen)
            d->willEnterFullscreen();
        else
            d->willExitFullscreen();
    }
}

void Y4VastMoviePlayer::eventFullScreenEnabled() {
    // Reported for the content itself and not while an ad is playing.
    if (!m_isPlayingAd)
        Y4MediaGoogleAnalytics::reportGAEventForVideoWithVideoContainer("fullscreen_on", m_videoContainer);
}
