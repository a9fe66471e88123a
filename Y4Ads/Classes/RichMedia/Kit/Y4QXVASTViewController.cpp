/*
 * Runs one full-screen video ad from loading to dismissal. Loading parses the ad, stores its URLs
 * and picks a media file; vastReady then tells the delegate that play() may be called. play()
 * makes the platform player and presents the screen, and playback starts once the screen is
 * visible and the player has buffered enough. From then on the player's notices and a repeating
 * tick drive the control bar, the tracking events and the hang test. m_isViewOnScreen,
 * m_hasPlayerStarted and m_isPlaying decide which calls act, and failures after the start of
 * playback end in close().
 */
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTViewController.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTControls.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTMediaFilePicker.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTViewControllerDelegate.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4VASTSettings.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDModalViewController.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastTimers.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kVASTViewControllerTag = "VAST - View Controller";
void debug(const std::string& line) {
    Y4QXLogger::debugWithMessage(kVASTViewControllerTag, line);
}
} // namespace

std::shared_ptr<Y4QXVASTViewController> Y4QXVASTViewController::init() {
    return initWithDelegateWithViewController({}, nullptr);
}

// The observers need weak references to a shared object, so they are set up here, after make, and
// not in a constructor. With weak capture the notification centre does not keep the screen alive.
std::shared_ptr<Y4QXVASTViewController>
Y4QXVASTViewController::initWithDelegateWithViewController(std::weak_ptr<Y4QXVASTViewControllerDelegate> delegate,
                                                           std::shared_ptr<pf::ViewController> presenting) {
    auto screen = pf::ViewController::make<Y4QXVASTViewController>();
    screen->m_delegate = std::move(delegate);
    screen->m_presentingViewController = std::move(presenting);
    screen->setupReachability();
    std::weak_ptr<Y4QXVASTViewController> weak = screen;
    screen->m_becameActiveObserver = pf::NotificationCenter::defaultCenter().observe(
        pf::Application::kDidBecomeActiveNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock())
                self->applicationDidBecomeActive();
        });
    return screen;
}

// Keeps m_networkCurrentlyReachable up to date for loading and play(). The observer reports
// changes, so the present status is also read once, after the notifier has started, to give the
// flag its first value.
void Y4QXVASTViewController::setupReachability() {
    auto& reachability = pf::Reachability::internet();
    std::weak_ptr<Y4QXVASTViewController> weak = self();
    m_reachabilityForVAST = reachability.observeChanges([weak](pf::NetworkStatus status) {
        if (auto self = weak.lock()) {
            self->m_networkCurrentlyReachable = status != pf::NetworkStatus::NotReachable;
            debug(self->m_networkCurrentlyReachable ? "Network reachable" : "Network not reachable");
        }
    });
    reachability.startNotifier();
    m_networkCurrentlyReachable = reachability.currentStatus() != pf::NetworkStatus::NotReachable;
    debug("Network is reachable " + std::to_string(m_networkCurrentlyReachable ? 1 : 0));
}

Y4QXVASTViewController::~Y4QXVASTViewController() {
    // Nothing called from here may use self(), since shared_from_this() fails once the last owner
    // has gone.
    removeObservers();
}

bool Y4QXVASTViewController::delegateTakesErrors() const {
    auto d = m_delegate.lock();
    return d && d->respondsToVastError();
}

// Tells the app through its delegate, whereas sendErrors() requests the ad's own error URLs. Most
// failures need both calls.
void Y4QXVASTViewController::reportError(int code) {
    if (auto d = m_delegate.lock(); d && d->respondsToVastError())
        d->vastErrorError(*this, code);
}

void Y4QXVASTViewController::sendErrors() {
    // The processor and the URLs come from the parsed ad, so a failure before that point can reach
    // only the delegate.
    if (m_eventProcessor && !m_vastErrors.empty()) {
        debug("Sending Error requests");
        m_eventProcessor->sendVASTUrlsWithId(m_vastErrors);
    }
}

// ---- loading ------------------------------------------------------------------------------------

void Y4QXVASTViewController::loadVideoWithURL(const std::string& url) {
    debug("Starting loadVideoWithURL");
    loadVideoUsingSource(url);
}

void Y4QXVASTViewController::loadVideoWithData(const std::vector<std::uint8_t>& data) {
    debug("Starting loadVideoWithData");
    loadVideoUsingSource(data);
}

// Common path for a URL and for a document already in memory. No branch below clears
// m_isLoadCalled, not even after a failure, so a further load on the same screen is ignored.
void Y4QXVASTViewController::loadVideoUsingSource(const Y4VastSource& source) {
    if (m_isLoadCalled) {
        debug("Ignoring loadVideo because a load is in progress.");
        return;
    }
    m_isLoadCalled = true;
    std::weak_ptr<Y4QXVASTViewController> weak = self();
    // Parsing may outlast the screen, so the completion holds it weakly and does nothing once it
    // has gone.
    auto completion = [weak](std::shared_ptr<Y4QXVASTModel> model, int code) {
        auto self = weak.lock();
        if (!self)
            return;
        debug("back from block in loadVideoFromData");
        if (!model) {
            debug("parser error");
            self->reportError(code);
            return;
        }
        // The processor and the error URLs have to be stored before the pick, because the failure
        // branch below sends them. Missing lists become empty ones, which spares later code a test
        // for absence.
        self->m_eventProcessor = std::make_shared<Y4QXVASTEventProcessor>(
            model->trackingEvents().value_or(Y4QXVASTTrackingEvents{}), self->m_delegate);
        self->m_impressions = model->impressions().value_or(std::vector<Y4QXVASTUrlWithId>{});
        self->m_vastErrors = model->errors().value_or(std::vector<Y4QXVASTUrlWithId>{});
        auto click = model->clickThrough();
        // Stays optional, unlike the lists: whether it has a value decides if the control bar gets
        // its info button.
        self->m_clickThrough = click ? click->url() : std::nullopt;
        self->m_clickTracking = model->clickTracking().value_or(std::vector<Y4QXVASTUrlWithId>{});
        auto picked = Y4QXVASTMediaFilePicker::pick(model->mediaFiles().value_or(std::vector<Y4QXVASTMediaFile>{}));
        if (picked && picked->url()) {
            self->m_mediaFileURL = picked->url();
            debug("Sending vastReady: callback");
            // Set before the callback, so a delegate that calls play() from inside vastReady is
            // not refused.
            self->m_vastReady = true;
            if (auto d = self->m_delegate.lock())
                d->vastReady(*self);
        } else {
            Y4QXLogger::errorWithMessage(kVASTViewControllerTag,
                                         "Error - VASTMediaFilePicker did not find a compatible mediaFile - "
                                         "VASTViewcontroller will not be presented");
            self->reportError(vastResultNoPlayableMediaFile);
            self->sendErrors();
        }
    };
    auto parser = Y4QXVAST2Parser::init();
    // Only a URL has to be fetched, so the network is tested in this branch alone.
    if (const auto* url = std::get_if<std::string>(&source)) {
        if (!m_networkCurrentlyReachable) {
            debug("No network available - VASTViewcontroller will not be presented");
            reportError(vastResultNoNetwork);
            return;
        }
        parser->parseWithUrlCompletion(*url, completion);
    } else {
        parser->parseWithDataCompletion(std::get<std::vector<std::uint8_t>>(source), completion);
    }
}

// ---- playing ------------------------------------------------------------------------------------

void Y4QXVASTViewController::play() {
    std::lock_guard lock(m_lock);
    debug("playVideo");
    if (!m_vastReady && delegateTakesErrors()) {
        reportError(vastResultPlayBeforeReady);
        debug("Ignoring call to playVideo before the player has sent vastReady.");
        return;
    }
    if (m_isViewOnScreen && delegateTakesErrors()) {
        reportError(vastResultAlreadyPlaying);
        debug("Ignoring call to playVideo while playback is already in progress");
        return;
    }
    if (!m_networkCurrentlyReachable) {
        debug("No network available - VASTViewcontroller will not be presented");
        reportError(vastResultNoNetwork);
        return;
    }
    debug("initializing player");
    m_playedSeconds = 0;
    m_currentPlayedPercentage = 0;
    startVideoLoadTimeoutTimer();
    // The player must be in place before presentation, since viewDidAppear looks for one that is
    // already able to start.
    setMoviePlayer(Y4VastMoviePlayer::makePlatformPlayer(m_mediaFileURL));
    presentPlayer();
}

// Replaces the player; null just drops it. The old one loses its observer first, so that its late
// notices are not taken for the new one's. The callbacks hold the screen weakly, because the
// screen owns the player.
void Y4QXVASTViewController::setMoviePlayer(std::shared_ptr<Y4VastPlatformPlayer> player) {
    if (m_moviePlayer)
        m_moviePlayer->setObserver({});
    m_moviePlayer = std::move(player);
    if (!m_moviePlayer)
        return;
    std::weak_ptr<Y4QXVASTViewController> weak = self();
    Y4VastPlatformPlayer::Observer observer;
    observer.statusChanged = [weak](Y4VastPlatformPlayer::Status status) {
        if (auto self = weak.lock())
            self->observeStatus(status);
    };
    observer.playbackStateChanged = [weak](Y4VastPlatformPlayer::PlaybackState state) {
        // In the order of Y4VastPlatformPlayer::PlaybackState.
        static constexpr long kNumbers[] = {kPlaybackStateStopped, kPlaybackStatePlaying, kPlaybackStatePaused,
                                            kPlaybackStateSeekingForward, kPlaybackStateSeekingBackward};
        if (auto self = weak.lock())
            self->playbackStateChangeNotification(kNumbers[static_cast<int>(state)]);
    };
    observer.playbackLikelyToKeepUpChanged = [weak](bool likely) {
        if (auto self = weak.lock())
            self->moviePlayerLoadStateChanged(likely);
    };
    observer.didPlayToEnd = [weak](const std::optional<pf::Error>& error) {
        if (auto self = weak.lock())
            self->moviePlayBackDidFinish(error);
    };
    m_moviePlayer->setObserver(std::move(observer));
}

void Y4QXVASTViewController::presentPlayer() {
    if (auto d = m_delegate.lock())
        d->vastWillPresentFullScreen(*this);
    // close() gives up the strong reference and leaves a weak one, which is tried here when the
    // strong one is empty.
    auto presenting = m_presentingViewController ? m_presentingViewController : m_closedPresentingViewController.lock();
    if (presenting)
        presenting->presentViewController(shared_from_this(), false);
    else
        viewDidAppear(false);
}

// A return to an ad that has already started only resumes it. The first appearance shows the
// loading indicator and then tests the player, since a ready notice that came before the screen
// was visible could not start playback.
void Y4QXVASTViewController::viewDidAppear(bool) {
    m_isViewOnScreen = true;
    if (m_hasPlayerStarted) {
        resume();
        return;
    }
    if (!m_loadingIndicator) {
        m_loadingIndicator = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
        m_loadingIndicator->setFrame(pf::Rect(0, 0, 50, 50));
    }
    // Before iOS 8 a landscape screen still reports a portrait frame: its sides swap.
    const pf::Rect frame = view()->frame();
    // A 320 by 480 frame gives the centre (240, 160) before iOS 8 and (160, 240) from then on.
    if (y4qx::systemVersionBelow("8.0"))
        m_loadingIndicator->setCenter(pf::Point(frame.size.height / 2, frame.size.width / 2));
    else
        m_loadingIndicator->setCenter(pf::Point(frame.size.width / 2, frame.size.height / 2));
    view()->addSubview(m_loadingIndicator);
    m_loadingIndicator->startAnimating();
    // A player that is ready at once starts here.
    if (m_moviePlayer && m_moviePlayer->isPlaybackLikelyToKeepUp() &&
        m_moviePlayer->status() == Y4VastPlatformPlayer::Status::ReadyToPlay)
        showAndPlayVideo();
}

// The player can report this again after a later stall in buffering; the flag keeps that from
// counting as a new start.
void Y4QXVASTViewController::moviePlayerLoadStateChanged(bool playThroughOK) {
    if (playThroughOK && !m_hasPlayerStarted)
        showAndPlayVideo();
}

// Being ready makes the duration worth checking but does not start the movie; that waits for
// enough buffered data.
void Y4QXVASTViewController::observeStatus(Y4VastPlatformPlayer::Status status) {
    if (status != Y4VastPlatformPlayer::Status::ReadyToPlay)
        return;
    movieDuration();
    // A movie that is too short makes movieDuration() call close(), which resets the player that
    // movieSourceType() uses unchecked.
    if (m_moviePlayer) // not closed as too short
        movieSourceType();
}

// Serves the log alone, so an exception is written down and playback goes on. The caller must make
// sure that there is a player.
void Y4QXVASTViewController::movieSourceType() {
    try {
        long type = kSourceTypeUnknown;
        switch (m_moviePlayer->sourceType()) {
        case Y4VastPlatformPlayer::SourceType::File:
            type = kSourceTypeFile;
            break;
        case Y4VastPlatformPlayer::SourceType::Streaming:
            type = kSourceTypeStreaming;
            break;
        case Y4VastPlatformPlayer::SourceType::Unknown:
            break;
        }
        debug("movie source type is " + std::to_string(type));
    } catch (const std::exception& e) {
        debug(std::string("Exception - movieSourceType: ") + e.what());
    }
}

// Stores the length for the progress tick and turns away movies shorter than kMinimumDuration.
void Y4QXVASTViewController::movieDuration() {
    m_movieDuration = m_moviePlayer ? m_moviePlayer->duration() : std::nan("");
    debug("playback duration is " + std::to_string(m_movieDuration));
    // NaN needs its own test, because NaN compared with the minimum is false and would pass as
    // long enough.
    if (std::isnan(m_movieDuration) || m_movieDuration < kMinimumDuration) {
        stopVideoLoadTimeoutTimer();
        Y4QXLogger::warningWithMessage(kVASTViewControllerTag, "Movie too short - will dismiss player");
        reportError(vastResultVideoTooShort);
        sendErrors();
        close();
    }
}

// The single start of playback, reached from viewDidAppear, from the buffering notice and from
// resume(). Whichever comes first with a player and a visible screen wins, and m_hasPlayerStarted
// turns later calls away, so impressions and the start event are not sent twice.
void Y4QXVASTViewController::showAndPlayVideo() {
    if (m_hasPlayerStarted || !m_moviePlayer || !m_isViewOnScreen)
        return;
    debug("adding player to on screen view and starting play sequence");
    auto picture = m_moviePlayer->pictureView();
    picture->setFrame(view()->bounds());
    // Index 0 puts the picture beneath the loading indicator and everything added later.
    view()->insertSubviewAtIndex(picture, 0);
    debug("initializing player controls");
    m_controls = Y4QXVASTControls::initWithVASTPlayer(self(), m_clickThrough.has_value());
    // The bar stays hidden until controlsDelayPassed() shows it.
    m_controls->setHidden(true);
    view()->addSubview(m_controls);
    m_initialDelayTimer =
        vastScheduleTimer(self(), kControlsDelay, false, &Y4QXVASTViewController::controlsDelayPassed);
    m_moviePlayer->play();
    m_hasPlayerStarted = true;
    if (m_eventProcessor) {
        debug("Sending Impressions requests");
        m_eventProcessor->sendVASTUrlsWithId(m_impressions);
        m_eventProcessor->trackEvent(Y4VASTEventProcessor::kStart);
    }
    // Comes after the bar has been added, since the touch catcher is inserted just below it.
    setUpTapGestureRecognizer();
}

// A transparent button over the video and under the control bar: the bar's own buttons still take
// their touches, and a touch anywhere else reaches the screen.
void Y4QXVASTViewController::setUpTapGestureRecognizer() {
    auto catcher = pf::Button::custom(view()->bounds());
    // The catcher grows with the view, so it still covers the whole screen after a change of size.
    catcher->setAutoresizingMask(pf::Autoresizing::FlexibleWidth | pf::Autoresizing::FlexibleHeight);
    setTouchGestureRecognizer(std::move(catcher));
}

// Detaches the old catcher before taking the new one, so that one touch is not handled twice. Null
// only removes it. Without a control bar the new catcher simply goes on top.
void Y4QXVASTViewController::setTouchGestureRecognizer(std::shared_ptr<pf::Button> catcher) {
    m_touchAction.cancel();
    if (m_touchGestureRecognizer)
        m_touchGestureRecognizer->removeFromSuperview();
    m_touchGestureRecognizer = std::move(catcher);
    if (!m_touchGestureRecognizer)
        return;
    std::weak_ptr<Y4QXVASTViewController> weak = self();
    m_touchAction = m_touchGestureRecognizer->addAction(pf::ControlEvent::TouchDown, [weak] {
        if (auto self = weak.lock())
            self->handleTouches();
    });
    if (m_controls)
        view()->insertSubviewBelowSubview(m_touchGestureRecognizer, m_controls);
    else
        view()->addSubview(m_touchGestureRecognizer);
}

// Until this has run, handleTouches() ignores touches, so an early touch cannot bring the bar up
// before its time.
void Y4QXVASTViewController::controlsDelayPassed() {
    m_controlsDelayPassed = true;
    showControls();
}

// Gives the screen as its own type for weak captures and timers. It works only while a shared_ptr
// owns the screen, so not in a constructor or destructor.
std::shared_ptr<Y4QXVASTViewController> Y4QXVASTViewController::self() {
    return std::static_pointer_cast<Y4QXVASTViewController>(shared_from_this());
}

void Y4QXVASTViewController::handleTouches() {
    if (m_controlsDelayPassed)
        showControls();
}

void Y4QXVASTViewController::showControls() {
    if (m_controls)
        m_controls->showControls();
}

// Brings the flag, the tick and the loading indicator in line with what the player reports.
// startPlaybackTimer() takes m_lock again while it is held here, so the mutex has to be recursive.
void Y4QXVASTViewController::playbackStateChangeNotification(long state) {
    std::lock_guard lock(m_lock);
    debug("playback state change to " + std::to_string(state));
    switch (state) {
    case kPlaybackStatePlaying:
        m_isPlaying = true;
        // Moving pictures end the wait for the video; with the timer left running, a playing ad
        // would be closed as timed out.
        stopVideoLoadTimeoutTimer();
        if (m_loadingIndicator) {
            m_loadingIndicator->removeFromSuperview();
            m_loadingIndicator.reset();
        }
        // Off screen the tick stays off, so neither progress nor quartiles are counted there.
        if (m_isViewOnScreen) {
            debug("video is playing");
            startPlaybackTimer();
        }
        break;
    case kPlaybackStatePaused:
        // A paused movie keeps its position, which the hang test would take for a stall if the
        // tick went on.
        stopPlaybackTimer();
        m_isPlaying = false;
        debug("video paused");
        break;
    case kPlaybackStateStopped:
        // A player stops at the end of the movie: the progress tick stops with it, or the hang
        // test would take the still position for a hung player.
        stopPlaybackTimer();
        m_isPlaying = false;
        debug("video stopped");
        break;
    case kPlaybackStateInterrupted:
        debug("video interrupt");
        break;
    case kPlaybackStateSeekingForward:
        debug("video seeking forward");
        break;
    case kPlaybackStateSeekingBackward:
        debug("video seeking backward");
        break;
    default:
        debug("undefined state change");
        break;
    }
}

// The repeating tick: it reads the position, tests for a hang, moves the progress line and sends
// the quartile events. It may close the screen, so callers must not count on a player afterwards.
void Y4QXVASTViewController::updatePlayedSeconds() {
    m_playedSeconds = m_moviePlayer ? m_moviePlayer->currentTime() : 0;
    // Positions are kept in tenths of a second, 12.34 as 123, so tiny differences still count as
    // standing still.
    m_videoHangTest.push_back(static_cast<int>(m_playedSeconds * 10));
    if (m_videoHangTest.size() > kHangTestCapacity) {
        // Once more than kHangTestCapacity positions are held, the oldest is compared with the
        // newest: 123 and 123 means a hung player, 123 and 125 a moving one. The oldest then drops
        // out, so the window slides on by one each tick.
        if (m_videoHangTest.front() == m_videoHangTest.back()) {
            Y4QXLogger::errorWithMessage(kVASTViewControllerTag, "Video error - video player hung at playedSeconds: " +
                                                                     std::to_string(m_playedSeconds));
            reportError(vastResultPlayerStalled);
            sendErrors();
            close();
            // close() has dropped the player and stopped the tick, so no progress may follow.
            return;
        }
        m_videoHangTest.erase(m_videoHangTest.begin());
    }
    m_currentPlayedPercentage = static_cast<float>(m_playedSeconds / m_movieDuration * 100);
    if (m_controls)
        m_controls->updateProgressBarWithPlayedSecondsWithTotalDuration(m_currentPlayedPercentage / 100,
                                                                        m_playedSeconds, m_movieDuration);
    static const float kThresholds[] = {25, 50, 75};
    // The comparison is strict and the index is tested first. In a 30 second movie 7.5 seconds is
    // exactly 25 and does not count, while 7.6 gives 25.3 and does. One quartile at most is sent
    // per tick, so after a jump from 10 to 80 percent all three go out in order over three ticks.
    if (m_currentQuartile < 3 && m_currentPlayedPercentage > kThresholds[m_currentQuartile]) {
        ++m_currentQuartile;
        if (m_eventProcessor)
            m_eventProcessor->trackEvent(m_currentQuartile);
    }
}

// The player's end notice, with an error if playback broke off. An error closes the screen; a
// normal end leaves it open with the play button showing, until the user or the app closes it.
void Y4QXVASTViewController::moviePlayBackDidFinish(const std::optional<pf::Error>& error) {
    std::lock_guard lock(m_lock);
    debug("playback did finish");
    if (error) {
        stopVideoLoadTimeoutTimer();
        Y4QXLogger::errorWithMessage(kVASTViewControllerTag, "playback error:  " + error->message);
        reportError(vastResultPlaybackFailed);
        sendErrors();
        close();
        return;
    }
    if (m_eventProcessor)
        m_eventProcessor->trackEvent(Y4VASTEventProcessor::kComplete);
    // One more update by hand, since the last tick may have come shortly before the end.
    updatePlayedSeconds();
    if (m_controls) {
        m_controls->showControls();
        // Stops the hide timer that showControls() may have started. With play showing, resume()
        // also returns early, so the app becoming active does not restart a finished movie.
        m_controls->toggleToPlayButton(true);
    }
}

// ---- pause, resume, click, close ----------------------------------------------------------------

void Y4QXVASTViewController::pause() {
    handlePauseState();
}

// The pause event goes out only if the movie was playing, so repeated calls do not repeat it. The
// tick stops in any case.
void Y4QXVASTViewController::handlePauseState() {
    std::lock_guard lock(m_lock);
    if (m_isPlaying && m_moviePlayer) {
        m_moviePlayer->pause();
        m_isPlaying = false;
        if (m_eventProcessor)
            m_eventProcessor->trackEvent(Y4VASTEventProcessor::kPause);
    }
    stopPlaybackTimer();
}

void Y4QXVASTViewController::resume() {
    handleResumeState();
}

// Serves the play button, a return to the screen and the app becoming active. The last two must
// not override a pause by the user, hence the look at the bar; the play button gets through
// because the bar switches to pause before it calls.
void Y4QXVASTViewController::handleResumeState() {
    std::lock_guard lock(m_lock);
    if (m_hasPlayerStarted) {
        if (m_controls && m_controls->controlsPaused())
            return; // the user paused
        if (m_moviePlayer)
            m_moviePlayer->play();
        // Set without waiting for the player's notice, so that a pause following at once is not
        // ignored.
        m_isPlaying = true;
        if (m_eventProcessor)
            m_eventProcessor->trackEvent(Y4VASTEventProcessor::kResume);
        startPlaybackTimer();
    } else if (m_moviePlayer) {
        // Nothing has played yet, so this is an attempt at the first start, which still needs a
        // visible screen.
        showAndPlayVideo();
    }
}

// A closed screen hears neither its player nor the app again.
void Y4QXVASTViewController::removeObservers() {
    // Runs from close() and again from the destructor. The network subscription is not among those
    // ended here.
    if (m_moviePlayer)
        m_moviePlayer->setObserver({});
    m_becameActiveObserver.cancel();
}

void Y4QXVASTViewController::applicationDidBecomeActive() {
    // The app can become active while the ad is loaded but not shown, and nothing may play then.
    if (m_isViewOnScreen)
        resume();
}

// Click requests go out before the delegate is asked to open the page. The movie is not paused
// here.
void Y4QXVASTViewController::info() {
    if (m_eventProcessor && !m_clickTracking.empty()) {
        debug("Sending clickTracking requests");
        m_eventProcessor->sendVASTUrlsWithId(m_clickTracking);
    }
    if (auto d = m_delegate.lock())
        d->vastOpenBrowseWithUrl(m_clickThrough);
}

// Ends the ad from any state. Players and timers are cleared even if the screen never appeared,
// while the close event, the dismissal and the delegate call happen only for a visible screen, and
// so once for repeated calls.
void Y4QXVASTViewController::close() {
    // Letting go of the presenting screen may let go of this one: both stay until the end.
    auto keep = self();
    std::lock_guard lock(m_lock);
    auto presenting = std::move(m_presentingViewController);
    if (presenting)
        m_closedPresentingViewController = presenting;
    // Has to come before the pause below, or the player's own pause notice would come back into a
    // screen that is closing.
    removeObservers();
    if (m_moviePlayer) {
        m_moviePlayer->pause();
        m_moviePlayer.reset();
    }
    killTimers();
    if (!m_isViewOnScreen)
        return;
    // Cleared before anyone is called, so a close() made from within the delegate's callbacks
    // returns at the test above.
    m_isViewOnScreen = false;
    if (m_eventProcessor && m_hasPlayerStarted) // an ad that never played was not closed
        m_eventProcessor->trackEvent(Y4VASTEventProcessor::kClose);
    debug("Dismissing VASTViewController");
    // A screen that was never presented, because it had no presenting screen, has nothing to
    // dismiss.
    if (presentingViewController())
        dismissViewControllerAnimated(false);
    if (auto d = m_delegate.lock())
        d->vastDidDismissFullScreen(*this);
}

// ---- timers -------------------------------------------------------------------------------------

void Y4QXVASTViewController::startPlaybackTimer() {
    std::lock_guard lock(m_lock);
    // Playing notices and resume() both start the tick; stopping first leaves a single timer
    // running.
    stopPlaybackTimer();
    m_playbackTimer = vastScheduleTimer(self(), kPlaybackTick, true, &Y4QXVASTViewController::updatePlayedSeconds);
}

void Y4QXVASTViewController::stopPlaybackTimer() {
    vastStopTimer(m_playbackTimer);
}

// Limits the wait until the player reports that it is playing. A new start replaces the earlier
// timer and counts from zero.
void Y4QXVASTViewController::startVideoLoadTimeoutTimer() {
    Y4QXLogger::errorWithMessage(kVASTViewControllerTag, "Start Video Load Timer");
    stopVideoLoadTimeoutTimer();
    m_videoLoadTimeoutTimer = vastScheduleTimer(self(), Y4VASTSettings::vastVideoLoadTimeout(), false,
                                                &Y4QXVASTViewController::videoLoadTimerFired);
}

void Y4QXVASTViewController::stopVideoLoadTimeoutTimer() {
    if (m_videoLoadTimeoutTimer)
        Y4QXLogger::errorWithMessage(kVASTViewControllerTag, "Stop Video Load Timer");
    vastStopTimer(m_videoLoadTimeoutTimer);
}

// Closes first and reports afterwards. That works because close() keeps the processor, the error
// URLs and the delegate.
void Y4QXVASTViewController::videoLoadTimerFired() {
    Y4QXLogger::errorWithMessage(kVASTViewControllerTag, "Video Load Timeout");
    m_videoLoadTimeoutTimer.cancel();
    close();
    sendErrors();
    reportError(vastResultVideoLoadTimeout);
}

// The delay timer is included because it may still be pending when an ad closes early. The control
// bar runs its hide timer itself.
void Y4QXVASTViewController::killTimers() {
    stopPlaybackTimer();
    stopVideoLoadTimeoutTimer();
    vastStopTimer(m_initialDelayTimer);
}

// ---- orientation and status bar ---------------------------------------------------------------

unsigned Y4QXVASTViewController::supportedInterfaceOrientations() const {
    return kMaskLandscapeLeft | kMaskLandscapeRight;
}

// Rotation needs both landscape sides in the declared list; with only one there is nothing to turn
// to.
bool Y4QXVASTViewController::shouldAutorotate() const {
    const auto declared = Y4QXMRAIDModalViewController::declaredInterfaceOrientations();
    auto has = [&](int o) { return std::find(declared.begin(), declared.end(), o) != declared.end(); };
    return has(Y4QXMRAIDModalViewController::kLandscapeLeft) && has(Y4QXMRAIDModalViewController::kLandscapeRight);
}

// Keeps the side the device is already on, so presenting the ad does not turn the picture upside
// down; from portrait it takes landscape right.
int Y4QXVASTViewController::preferredInterfaceOrientationForPresentation() const {
    const int current = pf::Application::shared().statusBarOrientation();
    if (current == Y4QXMRAIDModalViewController::kLandscapeLeft ||
        current == Y4QXMRAIDModalViewController::kLandscapeRight)
        return current;
    return Y4QXMRAIDModalViewController::kLandscapeRight;
}

// From iOS 7 the system asks prefersStatusBarHidden; before it the screen hides the bar itself.
void Y4QXVASTViewController::viewWillAppear(bool) {
    auto& app = pf::Application::shared();
    // Read before the bar is hidden, or viewWillDisappear would restore the hidden state instead
    // of the earlier one.
    m_statusBarHidden = app.isStatusBarHidden();
    if (y4qx::systemVersionBelow("7.0"))
        app.setStatusBarHidden(true);
}

void Y4QXVASTViewController::viewWillDisappear(bool) {
    if (y4qx::systemVersionBelow("7.0"))
        pf::Application::shared().setStatusBarHidden(m_statusBarHidden);
}
