/*
 * Drives one showing of the rewarded video as a state machine fed by player reports, timers, app
 * notifications and taps. Appearing builds the views and starts the stream; after that, play and
 * pause requests go through pauseVideo, which checks item, connection and app state. While the end
 * screen or the click overlay is up, busy() turns most reports away, so those flags must change
 * before any step that should resume playback. Two close timers run while nothing plays and lead
 * first to the close button, then to the end screen. One-shot flags pair each reported end with a
 * start and keep the reward to a single issue.
 */
#include "PlumoSdk/Common/videounit/PlumoRewardedVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoDownloadButton.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoProgress.h"
#include "PlumoSdk/Common/videounit/PlumoVideoUnitResources.h"

namespace {

constexpr const char* kSoundOn = "/videounit/plumo_vu_btn_sound_on.png";
constexpr const char* kSoundOff = "/videounit/plumo_vu_btn_sound_off.png";
constexpr const char* kRewardedVideoClose = "/videounit/plumo_vu_btn_close_background.png";
constexpr int kPortrait = 1;
constexpr int kLandscapeLeft = 3;
constexpr int kLandscapeRight = 4;

std::vector<std::string> readSupportedOrientations() {
    std::vector<std::string> out;
    const auto info = pf::Sandbox::infoDictionary();
    // With no readable list the result stays empty, which isSupported takes as "everything is
    // supported".
    if (!info || !info->isDict())
        return out;
    const auto& list = (*info)["UISupportedInterfaceOrientations"];
    if (list.isArray())
        for (const auto& item : list.asArray())
            if (item.isString())
                out.push_back(item.asString());
    return out;
}

// "No response" followed by a number: that number; otherwise 10.
int noResponseSeconds(const std::string& text) {
    const auto at = text.find("No response");
    if (at == std::string::npos)
        return 10;
    const auto digit = text.find_first_of("0123456789", at);
    if (digit == std::string::npos)
        return 10;
    // When the digits end the text, end is npos; the cap of 9 then bounds the length, and also
    // keeps the number within an int. "No response for 12s" gives 12.
    const auto end = text.find_first_not_of("0123456789", digit);
    const std::string digits = text.substr(digit, std::min<std::size_t>(end - digit, 9));
    return pf::integerFromText<int>(digits).value_or(10);
}

} // namespace

PlumoRewardedVideo::PlumoRewardedVideo() : m_supportedOrientations(readSupportedOrientations()) {}

// The player view and the end screen were both given this screen to report to and, being shared,
// may outlive it, so the link is cut here.
PlumoRewardedVideo::~PlumoRewardedVideo() {
    if (m_streamPlayerView) {
        m_streamPlayerView->cleanUp();
        m_streamPlayerView->setManager(nullptr);
    }
    if (m_endScreen)
        m_endScreen->setDelegate(nullptr);
}

bool PlumoRewardedVideo::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}

// --- Appearance

void PlumoRewardedVideo::viewWillAppear(bool animated) {
    pf::ViewController::viewWillAppear(animated);
    // Set before the interface is built, because the mute button's image and the muted start of
    // the stream both read it.
    m_muteState = muteStateOn;
    if (manager)
        manager->viewWillAppear(adUnitId);
}

// The order matters: addInterface creates the player view that the next two calls use and sets the
// screen size that prepareEndScreen needs, and the end screen, added last, lies above the
// controls. A start is armed but an end is not, so no end can be reported before a start. This is
// the one place that arms the reward.
void PlumoRewardedVideo::viewDidAppear(bool animated) {
    pf::ViewController::viewDidAppear(animated);
    observeNotifications();
    addInterface();
    recreateStreamPlayer(true);
    prepareMovieAndPlay();
    prepareEndScreen();
    m_startEventEnabled = true;
    m_endEventEnabled = false;
    m_issueRewardEnabled = true;
    m_pauseEventEnabled = true;
    if (manager)
        manager->viewDidAppear(adUnitId);
    m_progressPercent = 0;
    m_progressUpdateCnt = 0;
}

void PlumoRewardedVideo::viewWillDisappear(bool animated) {
    pf::ViewController::viewWillDisappear(animated);
    if (manager)
        manager->viewWillDisappear(adUnitId);
}

void PlumoRewardedVideo::viewDidDisappear(bool animated) {
    pf::ViewController::viewDidDisappear(animated);
    if (manager)
        manager->viewDidDisappear(adUnitId);
}

// --- Layout

void PlumoRewardedVideo::addInterface() {
    const pf::Rect screen = pf::Screen::main().bounds();
    // The longer side becomes the width whatever way the device is held: 390 x 844 is laid out as
    // 844 x 390.
    m_screenWidth = static_cast<float>(std::max(screen.size.width, screen.size.height));
    m_screenHeight = static_cast<float>(std::min(screen.size.width, screen.size.height));
    const double W = m_screenWidth, H = m_screenHeight;
    const bool pad = pf::Device::isPad();
    const double S = pad ? 60 : 30, m = pad ? 20 : 10;
    auto root = view();
    root->setBackgroundColor(pf::Color::black());

    m_streamPlayerView = pf::View::make<PlumoGameWallAVPlayerView>(pf::Rect{0, 0, W, H}, this);
    m_streamPlayerView->setVideoGravity(PlumoVideoGravity::ResizeAspect);
    root->addSubview(m_streamPlayerView);
    // Must follow the player view's insertion, since the spinner is centred on that view and
    // placed directly above it.
    createAndShowSpinner();

    // The frame takes in the margins, so the button reaches the screen's edge: on a phone with H =
    // 390 it starts at y = 340 and is 50 high.
    m_muteButton = pf::Button::custom({0, H - S - 2 * m, S + m, S + 2 * m});
    m_muteButton->setImage(PlumoVideoUnitResources::image(m_muteState ? kSoundOff : kSoundOn));
    m_controlActions += m_muteButton->addAction(pf::ControlEvent::TouchDown, [this] { didPressMute(); });
    root->addSubview(m_muteButton);

    m_closeButton = pf::Button::custom({W - S - m, 0, S + m, S + m});
    m_closeButton->setImage(PlumoVideoUnitResources::image(kRewardedVideoClose));
    m_closeButton->setBackgroundColor(pf::Color::clear());
    m_closeButton->setAlpha(0);
    m_controlActions += m_closeButton->addAction(pf::ControlEvent::TouchUpInside, [this] { didPressCloseButton(); });
    root->addSubview(m_closeButton);

    m_progressBar = pf::View::make<PlumoRewardedVideoProgress>(pf::Rect{0, H - 3, W, 3});
    root->addSubview(m_progressBar);

    m_downloadButton =
        pf::View::make<PlumoRewardedVideoDownloadButton>(pad ? pf::Rect{m, m, 193, 60} : pf::Rect{m, m, 97, 30}, true);
    m_downloadButton->setAlpha(0);
    m_controlActions +=
        m_downloadButton->addAction(pf::ControlEvent::TouchUpInside, [this] { wantsToDownloadAppFromVideo(); });
    root->addSubview(m_downloadButton);

    // A negative value, the default, sets no timer; the button then stays hidden until a replay
    // shows it.
    if (buttonsSetAfterSecs >= 0)
        m_interfaceTimers += pf::RunLoop::main().after(buttonsSetAfterSecs, [this] { presentDownloadButton(); });
    if (shouldRotate())
        m_interfaceTimers += pf::RunLoop::main().after(0, [this] { transformView2Landscape(); });
}

void PlumoRewardedVideo::prepareEndScreen() {
    // A later appearance keeps the existing end screen. It waits on top, transparent and without
    // touches, until presentEndScreen.
    if (m_endScreen)
        return;
    m_endScreen = PlumoRewardedVideoEndScreen::create({0, 0, m_screenWidth, m_screenHeight}, offer, ratings);
    m_endScreen->setDelegate(this);
    m_endScreen->setAlpha(0);
    m_endScreen->setUserInteractionEnabled(false);
    view()->addSubview(m_endScreen);
}

bool PlumoRewardedVideo::isSupported(const std::string& orientation) const {
    return m_supportedOrientations.empty() || std::find(m_supportedOrientations.begin(), m_supportedOrientations.end(),
                                                        orientation) != m_supportedOrientations.end();
}

// Tells whether the content must be turned by hand to look landscape. Under a landscape status bar
// that is so only if the app supports neither landscape orientation; otherwise it is so if the app
// supports a portrait one. With an empty list, landscape gives false and portrait gives true.
bool PlumoRewardedVideo::shouldRotate() const {
    const int o = pf::Application::shared().statusBarOrientation();
    if (o == kLandscapeLeft || o == kLandscapeRight)
        return !isSupported("UIInterfaceOrientationLandscapeLeft") &&
               !isSupported("UIInterfaceOrientationLandscapeRight");
    return isSupported("UIInterfaceOrientationPortrait") || isSupported("UIInterfaceOrientationPortraitUpsideDown");
}

void PlumoRewardedVideo::transformView2Landscape() {
    auto root = view();
    const bool portrait = pf::Application::shared().statusBarOrientation() == kPortrait;
    // The turned view fills the portrait screen sideways: its frame keeps the screen's place, its
    // bounds take the frame's sides swapped.
    const pf::Rect frame = root->frame();
    root->setTransform(pf::Transform::rotation(portrait ? M_PI / 2 : -M_PI / 2));
    // A 390 x 844 frame gets bounds of 844 x 390 and a centre of (195, 422), which matches the
    // landscape area addInterface laid out.
    root->setBounds({0, 0, frame.size.height, frame.size.width});
    root->setCenter({frame.size.width / 2, frame.size.height / 2});
}

// --- Playback

void PlumoRewardedVideo::prepareMovieAndPlay() {
    // The countdown starts before the stream does, so a video that never begins still leads to the
    // close button and the end screen.
    restartCloseButtonTimeout();
    recreateStreamPlayer(true);
    // The test stream also plays for an offer that has no videoUrl.
    const std::string url = offer && offer->videoUrl ? *offer->videoUrl : kTestStreamUrl;
    m_streamPlayerView->prepareForVideoStartMuted(url, m_muteState);
}

// Switches the player view on or off. Pending retries are dropped either way, so an old retry
// cannot restart a stream that was just renewed or shut down.
void PlumoRewardedVideo::recreateStreamPlayer(bool active) {
    PlumoLogger::debug("recreateStreamPlayer");
    cancelAllPerformSelectorAfterDelay();
    if (active)
        createAndShowSpinner();
    if (m_streamPlayerView)
        m_streamPlayerView->onActiveChange(active);
}

void PlumoRewardedVideo::cancelAllPerformSelectorAfterDelay() {
    PlumoLogger::debug("cancelAllPerformSelectorAfterDelay");
    m_retryTimers.cancelAll();
}

// The gate for play and pause requests. Both directions need an item, a connection and an active
// app; resuming also needs enough buffered data and no end screen or overlay. A refused request
// leaves the player and the timers as they are. Pausing starts the close countdown and resuming
// stops it, so callers that want no countdown after a pause must stop it themselves.
void PlumoRewardedVideo::pauseVideo(bool pause) {
    auto& player = *m_streamPlayerView;
    const bool allowed = player.isItemSet() && PlumoUtils::isOnline() && m_isAppActive;
    if (pause) {
        // A repeated pause request still restarts the countdown, which therefore runs from the
        // latest request.
        if (player.isPaused()) {
            restartCloseButtonTimeout();
            PlumoLogger::debug("pauseVideo: ignoring already paused");
            return;
        }
        if (allowed) {
            player.onPauseChange(true);
            restartCloseButtonTimeout();
        }
        return;
    }
    if (player.isPlaying()) {
        PlumoLogger::debug("pauseVideo: ignoring already playing");
        return;
    }
    // Because of busy(), a caller has to take down the overlay or the end screen before asking to
    // resume; pausing has no such condition.
    if (allowed && player.isLikelyToKeepUp() && !busy()) {
        player.onPauseChange(false);
        stopCloseButtonTimeout();
        hideSpinner();
    }
}

// Starts both countdowns together. With the defaults of 8 seconds and factor 2.0, the close button
// comes after 8 seconds and the end screen after 16.
void PlumoRewardedVideo::startCloseButtonTimeout() {
    auto& loop = pf::RunLoop::main();
    m_presentCloseTimer = loop.after(closeButtonAfterSecsIfNoVideo, [this] { presentCloseButton(); });
    const float toEnd = static_cast<float>(closeButtonAfterSecsIfNoVideo) * closeButtonAfterSecsIfNoVideoFactor;
    m_timeoutToEndTimer = loop.after(toEnd, [this] { timeoutToEndScreen(); });
}

void PlumoRewardedVideo::stopCloseButtonTimeout() {
    m_presentCloseTimer.cancel();
    m_timeoutToEndTimer.cancel();
}

void PlumoRewardedVideo::restartCloseButtonTimeout() {
    stopCloseButtonTimeout();
    startCloseButtonTimeout();
}

void PlumoRewardedVideo::presentCloseButton() {
    // Starting from 0 makes the button fade in again even if it was already visible, as on a
    // replay.
    m_closeButton->setAlpha(0);
    pf::View::animate(0.25, [this] { m_closeButton->setAlpha(1); });
    // A user who sat through a stall, an error or a lost connection until the close button came has
    // watched enough: the reward goes out now unless the end already paid it.
    issueRewardOnce();
}

void PlumoRewardedVideo::issueRewardOnce() {
    if (!m_issueRewardEnabled)
        return;
    // Cleared before the manager is called, so a call back into this screen cannot issue the
    // reward twice. A replay does not set it again.
    m_issueRewardEnabled = false;
    if (manager)
        manager->issueRewardAdUnitId(offer, adUnitId);
}

void PlumoRewardedVideo::presentDownloadButton() {
    m_downloadButton->setAlpha(0);
    pf::View::animate(0.25, [this] { m_downloadButton->setAlpha(1); });
}

// Ends a showing that made no progress for the longer countdown. It issues no reward itself: with
// a factor above 1 the close button has come first and done so. If the screen is busy, the timer
// is spent without effect.
void PlumoRewardedVideo::timeoutToEndScreen() {
    if (busy())
        return;
    cancelAllPerformSelectorAfterDelay();
    presentEndScreen();
    handleEndEvent(watchedPercent());
    char text[160];
    std::snprintf(text, sizeof text,
                  "Timeout: closeButtonAfterSecsIfNoVideo: %d, closeButtonAfterSecsIfNoVideoFactor: %f",
                  closeButtonAfterSecsIfNoVideo, static_cast<double>(closeButtonAfterSecsIfNoVideoFactor));
    if (manager)
        manager->onErrorAdUnitIdOffer(text, adUnitId, offer);
}

void PlumoRewardedVideo::createAndShowSpinner() {
    PlumoLogger::debug("createAndShowSpinner");
    // The spinner is made once and reused. Sitting directly above the player view keeps it below
    // the controls added later.
    if (!m_spinner && m_streamPlayerView) {
        m_spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
        const pf::Rect f = m_streamPlayerView->frame();
        m_spinner->setCenter({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2});
        view()->insertSubviewAboveSubview(m_spinner, m_streamPlayerView);
    }
    if (!m_spinner)
        return;
    m_spinner->startAnimating();
    m_spinner->setHidden(false);
}

void PlumoRewardedVideo::hideSpinner() {
    PlumoLogger::debug("hideSpinner");
    if (!m_spinner)
        return;
    m_spinner->stopAnimating();
    m_spinner->setHidden(true);
}

// Reads the bar, not the player, so it gives the last reported progress. The fraction is cut off:
// 0.579 gives 57.
int PlumoRewardedVideo::watchedPercent() const {
    return m_progressBar ? static_cast<int>(m_progressBar->getProgress() * 100.0f) : 0;
}

// Reports a start once and arms the matching end. Leaving the active state or replaying arms it
// again, so an item that becomes ready twice in between counts as one start.
void PlumoRewardedVideo::handleStartEvent() {
    if (!m_startEventEnabled)
        return;
    m_startEventEnabled = false;
    m_endEventEnabled = true;
    if (manager)
        manager->onVideoStartOffer(adUnitId, offer);
}

void PlumoRewardedVideo::handleEndEvent(int percent) {
    if (!m_endEventEnabled)
        return;
    if (manager)
        manager->onVideoEndAdUnitIdOffer(percent, adUnitId, offer);
    m_endEventEnabled = false;
}

// Leaving the app can bring both a resign and a background notification; the flag turns the two
// into one pause report until the app returns.
void PlumoRewardedVideo::handlePauseEvent(int percent) {
    if (!m_pauseEventEnabled)
        return;
    if (manager)
        manager->onPauseAdUnitIdOffer(percent, adUnitId, offer);
    m_pauseEventEnabled = false;
}

// --- Player reports

void PlumoRewardedVideo::onDidPlayToEndTime() {
    if (busy())
        return;
    cancelAllPerformSelectorAfterDelay();
    presentEndScreen();
    // The end is reported as a fixed 100, since the bar may still stand at an earlier progress
    // report such as 99.
    handleEndEvent(100);
    issueRewardOnce();
}

// This report, onAudioDeviceChange and onStatusReadyToPlay are only hints that playback may go on;
// pauseVideo decides whether it can, and ignores them if the video already plays.
void PlumoRewardedVideo::onTimeJumped() {
    if (!busy())
        pauseVideo(false);
}

void PlumoRewardedVideo::onAudioDeviceChange() {
    if (!busy())
        pauseVideo(false);
}

void PlumoRewardedVideo::onStatusReadyToPlay() {
    if (!busy())
        pauseVideo(false);
}

void PlumoRewardedVideo::onFailedToPlayToEndTime() {
    if (busy())
        return;
    // The delayed retry is kept in m_retryTimers so that recreateStreamPlayer, the end of the
    // video and dismissal can cancel it.
    m_retryTimers += pf::RunLoop::main().after(3, [this] { retryPlayingAfterDelay(); });
}

void PlumoRewardedVideo::retryPlayingAfterDelay() {
    if (busy())
        return;
    PlumoLogger::debug("retryPlayingAfterDelay");
    // Checked before the count, so being offline uses up no retry. No new attempt is scheduled
    // here; the close countdown is left as it is.
    if (!PlumoUtils::isOnline())
        return;
    // With a limit of 3, three failures restart the stream and the fourth ends in
    // errorPlayingVideo. Only a replay sets the count back to 0.
    if (++m_retries > kMaxRetries)
        return errorPlayingVideo();
    prepareMovieAndPlay();
}

void PlumoRewardedVideo::onPlaybackStalled() {
    if (!busy())
        createAndShowSpinner();
}

void PlumoRewardedVideo::onMisingItemURI() {
    if (!busy())
        pauseVideo(true);
}

void PlumoRewardedVideo::onVideoErrorErrorStr(bool timeout, const std::string& errorStr) {
    if (busy())
        return;
    auto& player = *m_streamPlayerView;
    if (timeout) {
        if (player.isLikelyToKeepUp() && !player.isBufferEmpty()) {
            pauseVideo(false);
            // pauseVideo returns early, without touching the spinner, when the video already
            // plays, so a spinner left over is hidden here.
            if (m_spinner && !m_spinner->isHidden())
                hideSpinner();
        }
        return;
    }
    if (errorStr.empty())
        return;
    const int n = noResponseSeconds(errorStr);
    // "No response" with a number below 5 is ignored as a short hiccup. An error text without that
    // phrase counts as 10 and so brings up the end screen.
    if (offer && n >= 5 && !m_endScreenShown) {
        PlumoLogger::debug("timeout NO, onVideoError " + errorStr);
        pauseVideo(true);
        presentEndScreen();
        hideSpinner();
    }
}

// Watches for standstill in whole percents. For 41, 41, 41, 42 the second report starts the
// countdown, the third leaves it running and the fourth stops it. At the start the stored percent
// is 0, so a first report below 1% already starts it.
void PlumoRewardedVideo::onProgressUpdated() {
    if (busy())
        return;
    m_progressBar->updateProgress(m_streamPlayerView->getProgressProcent());
    const int percent = static_cast<int>(m_progressBar->getProgress() * 100.0f);
    if (percent == m_progressPercent) {
        if (m_progressUpdateCnt == 0) {
            restartCloseButtonTimeout();
            // Holds a time in milliseconds, but is only tested against 0: above 0 means a
            // standstill countdown was started for this percent.
            m_progressUpdateCnt = PlumoUtils::currentTimeMillis();
        }
        return;
    }
    if (m_progressUpdateCnt > 0)
        stopCloseButtonTimeout();
    m_progressPercent = percent;
    m_progressUpdateCnt = 0;
}

void PlumoRewardedVideo::onStatusError() {
    if (!busy())
        errorPlayingVideo();
}

void PlumoRewardedVideo::onItemStatusError() {
    if (!busy())
        errorPlayingVideo();
}

// Gives up on the stream and reports an end, if one is still due, and then an error. The close
// timer that pausing restarts keeps running, so the reward can still go out from
// presentCloseButton while the end screen is up.
void PlumoRewardedVideo::errorPlayingVideo() {
    PlumoLogger::debug("errorPlayingVideo");
    if (m_streamPlayerView->getTimeLeft() > 1)
        pauseVideo(true);
    PlumoLogger::debug("error playing video | showing end screen");
    pauseVideo(true);
    presentEndScreen();
    hideSpinner();
    handleEndEvent(watchedPercent());
    if (manager)
        manager->onErrorAdUnitIdOffer("errorPlayingVideo", adUnitId, offer);
}

void PlumoRewardedVideo::onPlaybackLikelyToKeepUp(bool likely) {
    if (busy())
        return;
    if (likely) {
        PlumoLogger::debug("playbackLikelyToKeepUp YES");
        if (m_streamPlayerView->isPaused() && offer && !m_endScreenShown)
            pauseVideo(false);
        // The spinner goes even if the resume was refused, because the data it stood for has
        // arrived.
        hideSpinner();
        return;
    }
    PlumoLogger::debug("playbackLikelyToKeepUp NO");
    createAndShowSpinner();
    pauseVideo(true);
}

void PlumoRewardedVideo::onPlaybackBufferEmpty(bool empty) {
    if (busy())
        return;
    if (empty) {
        PlumoLogger::debug("playbackBufferEmpty YES");
        createAndShowSpinner();
        pauseVideo(true);
        return;
    }
    PlumoLogger::debug("playbackBufferEmpty NO");
    // A buffer that has only begun to fill does not restart playback: pauseVideo also wants
    // isLikelyToKeepUp, and onPlaybackLikelyToKeepUp asks again later.
    pauseVideo(false);
}

void PlumoRewardedVideo::onItemStatusReadyToPlay() {
    // Comes before the busy check, so a start is reported even when an overlay already covers the
    // video.
    handleStartEvent();
    if (!busy())
        PlumoLogger::debug("onItemStatusReadyToPlay");
}

// --- Controls

void PlumoRewardedVideo::didPressMute() {
    m_muteState = !m_muteState;
    m_streamPlayerView->onMuteChange(m_muteState);
    m_muteButton->setImage(PlumoVideoUnitResources::image(m_muteState ? kSoundOff : kSoundOn));
    if (manager)
        manager->onVideoMuteAdUnitIdOffer(m_muteState, adUnitId, offer);
}

// Serves both the close button and the end screen. The end report does nothing if the end was
// already reported, and dismiss comes last because it stops the countdown that pausing has just
// restarted.
void PlumoRewardedVideo::didPressCloseButton() {
    pauseVideo(true);
    handleEndEvent(watchedPercent());
    if (manager)
        manager->onCloseOffer(adUnitId, offer);
    dismiss();
}

// Handles a download tap from the video or the end screen. The overlay makes the screen busy, so
// player reports cannot restart the video while the manager works on the click.
void PlumoRewardedVideo::wantsToDownloadAppClick(bool fromVideo, int click) {
    pauseVideo(true);
    presentClickOverlay();
    if (offer) {
        // Set before the manager is called, as it receives this offer. Click 1 gives 1 during the
        // video and 10 otherwise; a click value other than 0, 1 or 2 leaves clickOrigin unchanged.
        if (click == 0)
            offer->clickOrigin = 11;
        else if (click == 2)
            offer->clickOrigin = 12;
        else if (click == 1)
            offer->clickOrigin = fromVideo ? 1 : 10;
    }
    // The tap counts as the end of this viewing, so playing on to the end afterwards reports no
    // second end unless a new start was reported in between.
    handleEndEvent(watchedPercent());
    if (!manager)
        return hideClickOverlay();
    manager->onClickAdUnitIdOfferCompleted(fromVideo, adUnitId, offer,
                                           m_lifetime.guard([this, fromVideo](bool success) {
                                               // A store opened from the end screen closes the
                                               // whole video screen. One opened during the video
                                               // only removes the overlay and leaves the video
                                               // paused, to be resumed when the app becomes active
                                               // again.
                                               if (success && !fromVideo) {
                                                   if (manager)
                                                       manager->onCloseOffer(adUnitId, offer);
                                                   hideClickOverlay();
                                                   pauseVideo(true);
                                                   dismiss();
                                                   return;
                                               }
                                               // Must precede the resume, which pauseVideo refuses
                                               // while the overlay is shown. After a failed tap on
                                               // the end screen the resume still does nothing,
                                               // because that screen keeps busy() true.
                                               hideClickOverlay();
                                               if (!success)
                                                   pauseVideo(false);
                                           }));
}

void PlumoRewardedVideo::presentClickOverlay() {
    if (m_clickOverlay)
        m_clickOverlay->removeFromSuperview();
    const double W = m_screenWidth, H = m_screenHeight;
    m_clickOverlay = pf::View::make<pf::View>(pf::Rect{0, 0, W, H});
    m_clickOverlay->setBackgroundColor(pf::Color::black(0.5));
    auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    spinner->startAnimating();
    const double sh = spinner->frame().size.height;
    // The label ends at H / 2, and half the spinner's height puts the spinner's top edge exactly
    // there, so the two do not overlap.
    spinner->setCenter({W / 2, H / 2 + sh / 2});
    m_clickOverlay->addSubview(spinner);
    auto label = pf::View::make<pf::Label>(pf::Rect{0, H / 2 - 50, W, 50});
    label->setText(PlumoVideoUnitResources::text("Redirecting to App Store..."));
    label->setTextColor(pf::Color::white());
    label->setTextAlignment(pf::TextAlignment::Center);
    m_clickOverlay->addSubview(label);
    m_clickOverlay->setAlpha(0);
    view()->addSubview(m_clickOverlay);
    pf::View::animate(0.5, [this] { m_clickOverlay->setAlpha(1); });
    // Set at once and not after the fade, so reports arriving during the animation are already
    // turned away.
    m_clickOverlayShown = true;
}

void PlumoRewardedVideo::hideClickOverlay() {
    if (m_clickOverlay)
        m_clickOverlay->removeFromSuperview();
    m_clickOverlay.reset();
    m_clickOverlayShown = false;
}

// --- End screen

void PlumoRewardedVideo::presentEndScreen() {
    m_endScreen->setAlpha(0);
    m_endScreen->setUserInteractionEnabled(false);
    view()->bringSubviewToFront(m_endScreen);
    pf::View::animate(0.7, [this] { m_endScreen->setAlpha(1); });
    m_endScreen->setUserInteractionEnabled(true);
    m_endScreenShown = true;
    stopObservingNotifications();
}

void PlumoRewardedVideo::dismissEndScreen() {
    m_endScreen->setAlpha(1);
    pf::View::animate(0.25, [this] { m_endScreen->setAlpha(0); });
    m_endScreen->setUserInteractionEnabled(false);
    m_endScreenShown = false;
    observeNotifications();
}

void PlumoRewardedVideo::wantsToDismissEndScreen() {
    didPressCloseButton();
}

// Starts the same offer over. The end screen must be dismissed before prepareMovieAndPlay,
// otherwise busy() would discard the new stream's reports. Start and end are reported afresh and
// the retries begin at 0, while the download and close buttons are available at once.
void PlumoRewardedVideo::wantsToReplayVideo() {
    m_startEventEnabled = true;
    m_endEventEnabled = false;
    recreateStreamPlayer(true);
    dismissEndScreen();
    m_progressBar->resetState();
    m_retries = 0;
    prepareMovieAndPlay();
    presentDownloadButton();
    presentCloseButton();
    if (manager)
        manager->onVideoReplayOffer(adUnitId, offer);
    m_progressPercent = 0;
    m_progressUpdateCnt = 0;
}

// --- Notifications

void PlumoRewardedVideo::observeNotifications() {
    // Both an appearance and a dismissed end screen lead here; the flag prevents a second set of
    // observers, which would handle each notification twice.
    if (m_observing)
        return;
    m_observing = true;
    auto& center = pf::NotificationCenter::defaultCenter();
    for (const char* name :
         {pf::AudioSession::kInterruptionNotification, pf::Application::kDidEnterBackgroundNotification,
          pf::Application::kWillResignActiveNotification, pf::Application::kDidBecomeActiveNotification,
          pf::Application::kWillEnterForegroundNotification})
        m_observers += center.observe(name, nullptr, [this](const pf::Notification& n) { interruption(n); });
}

void PlumoRewardedVideo::stopObservingNotifications() {
    if (!m_observing)
        return;
    m_observing = false;
    m_observers.cancelAll();
}

void PlumoRewardedVideo::interruption(const pf::Notification& n) {
    // With the click overlay up, leaving for the store changes nothing here; the video was already
    // asked to pause at the tap.
    if (busy() || !m_streamPlayerView)
        return;
    if (n.name == pf::AudioSession::kInterruptionNotification) {
        PlumoLogger::debug("notif name " + n.name);
        const auto& info = n.userInfo();
        // A missing type reads as -1 and a missing option as 0, so only a notification that
        // carries both expected values resumes the video.
        if (info.value("type", -1) == 0 && info.value("option", 0) == 1) {
            pauseVideo(false);
            if (manager)
                manager->onResumeOffer(adUnitId, offer);
        }
        return;
    }
    const bool resign = n.name == pf::Application::kWillResignActiveNotification;
    const bool background = n.name == pf::Application::kDidEnterBackgroundNotification;
    if (resign || background) {
        // These three steps depend on their order: pauseVideo refuses to pause once m_isAppActive
        // is false, and it starts the close countdown, which must not run while the app is away.
        pauseVideo(true);
        stopCloseButtonTimeout();
        m_isAppActive = false;
        // Taken from the player itself, and before a move to the background deactivates it below.
        const int percent = static_cast<int>(m_streamPlayerView->getProgressProcent() * 100.0f);
        handlePauseEvent(percent);
        handleEndEvent(percent);
        // The viewing has been reported as ended, so the return to the app counts as a new start.
        m_startEventEnabled = true;
        if (background)
            recreateStreamPlayer(false);
    } else if (n.name == pf::Application::kDidBecomeActiveNotification) {
        // Must be true before appBecameActive, whose resume is refused for an inactive app.
        m_isAppActive = true;
        restartCloseButtonTimeout();
        appBecameActive();
        m_pauseEventEnabled = true;
        handleStartEvent();
    } else if (n.name == pf::Application::kWillEnterForegroundNotification) {
        // On the way back from the background this can report the start first; the same call on
        // becoming active then finds the flag cleared and does nothing.
        m_pauseEventEnabled = true;
        handleStartEvent();
    }
    PlumoLogger::debug("notif name " + n.name);
}

// Brings back the player that a move to the background shut down. The resume is reported even if
// pauseVideo has to wait for more data.
void PlumoRewardedVideo::appBecameActive() {
    recreateStreamPlayer(true);
    if (busy())
        return;
    pauseVideo(false);
    if (manager)
        manager->onResumeOffer(adUnitId, offer);
}

// --- Dismissal

void PlumoRewardedVideo::dismiss() {
    cancelAllPerformSelectorAfterDelay();
    stopCloseButtonTimeout();
    stopObservingNotifications();
    recreateStreamPlayer(false);
    m_streamPlayerView->cleanUp();
    dismissViewControllerAnimated(true);
}
