/*
 * Shows a video and stands between its playback and the manager. Commands and queries go through
 * shownPlayer, the player attached to the layer, so a deactivated view answers as if it had no
 * video although it still holds player and item. Media and audio route reports are moved to the
 * main thread, media events from items no longer current are dropped after logging, and the rest
 * become calls on the manager. Those calls may change the view, so code after them has to look at
 * its state again.
 */
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"

#include <cmath>
#include <cstdio>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/RunLoop.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/videounit/PlumoAVPlayer.h"
#include "PlumoSdk/Common/videounit/PlumoAVPlayerItem.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallVideoManager.h"

namespace {

using Event = PlumoVideoMedia::Event;

// Error log codes that handleMediaEvent treats apart: this one is logged and not passed to the
// manager.
constexpr long kBandwidthExceeded = -12318;
// This one is passed on, with the first argument of onVideoErrorErrorStr set to true.
constexpr long kNoResponseTimeout = -12645;

// The format must take exactly one double. Longer output is cut to 63 characters; the largest
// float printed with %f needs 46.
std::string formatFloat(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

} // namespace

// --- Layer

void PlumoPlayerLayer::setPlayer(std::shared_ptr<PlumoAVPlayer> player) {
    m_player = std::move(player);
    refresh();
}

void PlumoPlayerLayer::setVideoGravity(PlumoVideoGravity gravity) {
    m_gravity = gravity;
    refresh();
}

// Brings the shown picture in line with the player's current item. The layer does not watch the
// player, so this has to be called after each item replacement, or the old item's picture would
// stay on screen.
void PlumoPlayerLayer::refresh() {
    std::shared_ptr<pf::View> picture;
    if (m_player && m_player->currentItem())
        picture = m_player->currentItem()->media().pictureView();
    // A picture that is still the right one stays in the view tree; only a different one is taken
    // out.
    if (m_shown && m_shown != picture)
        m_shown->removeFromSuperview();
    m_shown = picture;
    if (!m_shown)
        return;
    m_shown->setFrame(bounds());
    m_shown->setUserInteractionEnabled(false);
    // m_player and its item can be used unchecked here, because a picture was found only if both
    // exist.
    m_player->currentItem()->media().setStretches(m_gravity == PlumoVideoGravity::Resize);
    if (m_shown->superview().get() != this)
        addSubview(m_shown);
}

// --- View

PlumoGameWallAVPlayerView::PlumoGameWallAVPlayerView(const pf::Rect& frame, PlumoGameWallVideoManager* manager)
    : pf::View(frame), m_manager(manager) {}

// The player and its items report to this view by a plain pointer: they go while it is whole.
PlumoGameWallAVPlayerView::~PlumoGameWallAVPlayerView() {
    dropPlayer();
}

// Can be called repeatedly and with nothing prepared. The time observer is cancelled while the
// player still exists.
void PlumoGameWallAVPlayerView::dropPlayer() {
    m_playerTimeObserver.cancel();
    m_playerItem.reset();
    m_player.reset();
    if (m_playerLayer) {
        // The layer holds its own reference to the player, so resetting m_player alone would keep
        // the player and its item alive.
        m_playerLayer->setPlayer(nullptr);
        m_playerLayer->removeFromSuperview();
    }
    m_playerLayer.reset();
}

void PlumoGameWallAVPlayerView::prepareForVideoStartMuted(const std::string& url, bool startMuted) {
    PlumoLogger::debug("prepareForVideo");
    // A prepared view starts over: the earlier player, item and layer go with their registrations.
    if (m_player)
        m_player->pause();
    dropPlayer();
    m_playerItem = PlumoAVPlayerItem::initWithURLAndObserver(url, this);
    m_player = PlumoAVPlayer::initWithPlayerItemAndObserver(m_playerItem, this);
    m_player->setActionAtItemEndPause();
    m_player->setMuted(startMuted);
    // Fires about 20 times per second of play (1 / 0.05). The player keeps this observer across
    // item replacements, so replaceVideo need not register it again.
    m_playerTimeObserver = m_player->observePeriodicTime(0.05, m_lifetime.guard([this] {
        if (m_manager)
            m_manager->onProgressUpdated();
    }));
    const pf::Rect f = frame();
    // The layer's frame is relative to this view, so only the size is taken over: a view at 10, 20
    // sized 320 by 180 gets a layer at 0, 0 with the same size.
    m_playerLayer = pf::View::make<PlumoPlayerLayer>(pf::Rect{0, 0, f.size.width, f.size.height});
    m_playerLayer->setVideoGravity(PlumoVideoGravity::Resize);
    // A gravity chosen for the view takes the place of the Resize default.
    if (m_videoGravity)
        m_playerLayer->setVideoGravity(*m_videoGravity);
    // From here on shownPlayer finds the player; before this, an event from the new item would not
    // count as current.
    m_playerLayer->setPlayer(m_player);
    addSubview(m_playerLayer);
}

void PlumoGameWallAVPlayerView::replaceVideo(const std::string& url) {
    // No video: the player is left without an item rather than with one that can only fail.
    m_playerItem = url.empty() ? nullptr : PlumoAVPlayerItem::initWithURLAndObserver(url, this);
    // While the view is deactivated only m_playerItem changes. The next activation reads the URL
    // from it and gives the player a fresh item.
    if (auto* shown = shownPlayer()) {
        shown->replaceCurrentItemWithPlayerItem(m_playerItem);
        m_playerLayer->refresh();
    }
}

// Does nothing while deactivated, so a wish to play made then is not remembered.
void PlumoGameWallAVPlayerView::onPauseChange(bool paused) {
    auto* shown = shownPlayer();
    if (!shown)
        return;
    if (paused) {
        PlumoLogger::debug("Player paused");
        shown->pause();
    } else {
        PlumoLogger::debug("Player un paused");
        shown->play();
    }
}

// Deactivating pauses and detaches the player from the layer but keeps player and item. Activating
// attaches it again with a rebuilt item and leaves it paused; playing takes a separate
// onPauseChange(false).
void PlumoGameWallAVPlayerView::onActiveChange(bool active) {
    if (!active) {
        PlumoLogger::debug("Player deactivated");
        if (m_player)
            m_player->pause();
        if (m_playerLayer)
            m_playerLayer->setPlayer(nullptr);
        return;
    }
    if (!m_playerLayer || !m_player)
        return;
    PlumoLogger::debug("Player activated");
    m_playerLayer->setPlayer(m_player);
    // Pausing before the replacement matters: the replacement carries a rate above 0 over to the
    // new item and would start it.
    m_player->pause();
    if (!m_playerItem)
        return;
    // A fresh item for the same video, at the time the old one had reached.
    double time = m_playerItem->media().currentTime();
    // A time that is not a finite number cannot be sought to, so the video then starts from the
    // beginning.
    if (!std::isfinite(time))
        time = 0;
    const std::string video = m_playerItem->video();
    m_playerItem = PlumoAVPlayerItem::initWithURLAndObserver(video, this);
    m_player->replaceCurrentItemWithPlayerItem(m_playerItem);
    m_playerLayer->refresh();
    // Must follow the replacement, since seeking acts on the current item. If the old item stood
    // at 12.5 seconds, the new one is sent to 12.5.
    m_player->seekToTime(time);
}

void PlumoGameWallAVPlayerView::onMuteChange(bool muted) {
    if (auto* shown = shownPlayer())
        shown->setMuted(muted);
}

void PlumoGameWallAVPlayerView::cleanUp() {
    // Pauses first, so that playback has stopped before the references are released.
    onActiveChange(false);
    dropPlayer();
}

// --- Queries

PlumoAVPlayer* PlumoGameWallAVPlayerView::shownPlayer() const {
    // Null before prepareForVideoStartMuted, after cleanUp and while deactivated. m_player may
    // still be set in the last case.
    return m_playerLayer ? m_playerLayer->player().get() : nullptr;
}

PlumoAVPlayerItem* PlumoGameWallAVPlayerView::currentItem() const {
    auto* shown = shownPlayer();
    return shown ? shown->currentItem().get() : nullptr;
}

bool PlumoGameWallAVPlayerView::isPaused() const {
    auto* shown = shownPlayer();
    // No shown player counts as paused, so isPaused and isPlaying agree when there is no video.
    return !shown || shown->rate() == 0;
}

bool PlumoGameWallAVPlayerView::isPlaying() const {
    auto* shown = shownPlayer();
    return shown && shown->rate() > 0;
}

bool PlumoGameWallAVPlayerView::isStatusReadyToPlay() const {
    auto* item = currentItem();
    // Asks the item rather than the player, whose own status may still be ready from an earlier
    // item while this one is loading.
    return item && item->media().status() == PlumoVideoMedia::kStatusReadyToPlay;
}

bool PlumoGameWallAVPlayerView::isStatusFailed() const {
    auto* item = currentItem();
    return item && item->media().status() == PlumoVideoMedia::kStatusFailed;
}

bool PlumoGameWallAVPlayerView::isItemSet() const {
    return currentItem() != nullptr;
}

bool PlumoGameWallAVPlayerView::isItemUriSet() const {
    auto* item = currentItem();
    if (!item)
        return false;
    // True only if the latest access log entry exists and carries a URI; earlier entries are not
    // looked at.
    const auto last = item->media().lastAccessLogEvent();
    return last && last->uri.has_value();
}

bool PlumoGameWallAVPlayerView::isLikelyToKeepUp() const {
    auto* item = currentItem();
    return item && item->media().isPlaybackLikelyToKeepUp();
}

bool PlumoGameWallAVPlayerView::isBufferEmpty() const {
    auto* item = currentItem();
    // Having no item counts as an empty buffer.
    return !item || item->media().isPlaybackBufferEmpty();
}

float PlumoGameWallAVPlayerView::getProgressProcent() const {
    auto* item = currentItem();
    if (!item)
        return 0;
    // A fraction from 0 to 1, not a percentage: 5 seconds of 20 give 0.25. An unknown duration
    // (NaN), 0 divided by 0 and values above 1 all end up as 0.
    const float p = static_cast<float>(item->media().currentTime() / item->media().duration());
    if (std::isnan(p) || p > 1 || p <= 0)
        return 0;
    return p;
}

float PlumoGameWallAVPlayerView::getTimeLeft() const {
    auto* item = currentItem();
    if (!item)
        return 0;
    const double left = item->media().duration() - item->media().currentTime();
    // NaN becomes 0, so 0 can mean the end or an unknown duration. An infinite duration is
    // returned as infinity.
    return std::isnan(left) ? 0.0f : static_cast<float>(left);
}

float PlumoGameWallAVPlayerView::getTime() const {
    auto* item = currentItem();
    if (!item)
        return 0;
    const double t = item->media().currentTime();
    return std::isnan(t) ? 0.0f : static_cast<float>(t);
}

// --- Reports

void PlumoGameWallAVPlayerView::mediaEvent(const std::shared_ptr<PlumoAVPlayerItem>& item, PlumoVideoMedia::Event e) {
    if (pf::RunLoop::main().isMainThread())
        return handleMediaEvent(item, e);
    // The posted task holds the item weakly: if the item is gone by the time it runs, the event is
    // dropped. Otherwise the lock keeps it alive throughout the handler.
    pf::RunLoop::main().post(m_lifetime.guard([this, weak = std::weak_ptr(item), e] {
        if (const auto strong = weak.lock())
            handleMediaEvent(strong, e);
    }));
}

void PlumoGameWallAVPlayerView::routeChange(std::uint32_t reason) {
    if (pf::RunLoop::main().isMainThread())
        return handleRouteChange(reason);
    pf::RunLoop::main().post(m_lifetime.guard([this, reason] { handleRouteChange(reason); }));
}

void PlumoGameWallAVPlayerView::handleRouteChange(std::uint32_t reason) {
    PlumoLogger::debug("Notif received: AVAudioSessionRouteChangeNotification {reason = " + std::to_string(reason) +
                       "}");
    // Only the loss of the device in use, such as unplugged headphones, concerns the manager;
    // other reasons are just logged.
    if (reason != pf::AudioSession::kRouteChangeReasonOldDeviceUnavailable || !m_manager)
        return;
    m_manager->onAudioDeviceChange();
    // The manager is told twice, at once and 0.3 seconds later. m_manager is checked again then,
    // as it may have been cleared in between.
    m_routeChangeTimers += pf::RunLoop::main().after(0.3, [this] {
        if (m_manager)
            m_manager->onAudioDeviceChange();
    });
}

void PlumoGameWallAVPlayerView::handleMediaEvent(const std::shared_ptr<PlumoAVPlayerItem>& item, Event e) {
    auto* shown = shownPlayer();
    // A replaced item can still deliver a late event. Without this comparison, the end of the old
    // video would be reported as the end of the new one.
    const bool current = shown && shown->currentItem() == item;
    auto* m = m_manager;
    switch (e) {
    case Event::PlayedToEnd:
        PlumoLogger::debug("Notif received: AVPlayerItemDidPlayToEndTimeNotification");
        if (current && m)
            m->onDidPlayToEndTime();
        return;
    case Event::TimeJumped:
        PlumoLogger::debug("Notif received: AVPlayerItemTimeJumpedNotification");
        if (current && m)
            m->onTimeJumped();
        return;
    case Event::FailedToPlayToEnd:
        PlumoLogger::debug("Notif received: AVPlayerItemFailedToPlayToEndTimeNotification");
        if (current && m)
            m->onFailedToPlayToEndTime();
        return;
    case Event::PlaybackStalled:
        PlumoLogger::debug("Notif received: AVPlayerItemPlaybackStalledNotification");
        if (current && m)
            m->onPlaybackStalled();
        return;
    case Event::NewAccessLogEntry: {
        PlumoLogger::debug("Notif received: AVPlayerItemNewAccessLogEntryNotification");
        if (!current || !m)
            return;
        // The manager hears of this entry only when its URI is missing.
        const auto last = item->media().lastAccessLogEvent();
        if (!last || !last->uri)
            m->onMisingItemURI();
        return;
    }
    case Event::NewErrorLogEntry: {
        PlumoLogger::debug("Notif received: AVPlayerItemNewErrorLogEntryNotification " + item->video());
        if (!current)
            return;
        const auto last = item->media().lastErrorLogEvent();
        if (!last)
            return;
        if (last->statusCode == kBandwidthExceeded) {
            PlumoLogger::debug("CoreMediaErrorDomain -12318 Segment exceeds specified bandwidth for variant");
            return;
        }
        // For domain "CoreMediaErrorDomain" and code -12645 the flag is true and the text reads
        // "Error: CoreMediaErrorDomain -12645 " followed by the comment.
        if (m)
            m->onVideoErrorErrorStr(last->statusCode == kNoResponseTimeout, "Error: " + last->domain + " " +
                                                                                std::to_string(last->statusCode) + " " +
                                                                                last->comment);
        return;
    }
    case Event::RateChanged:
        if (!current)
            return;
        PlumoLogger::debug(formatFloat("playerLayer.player.rate %f", shown->rate()));
        // The rate is read now, not when the event arose, so a posted event reports the latest
        // value.
        if (m)
            m->onStatusRate(shown->rate());
        return;
    case Event::StatusChanged: {
        if (!current)
            return;
        // The player's status is reported before the item's. When a second video becomes ready the
        // player's status does not change, so onStatusReadyToPlay is skipped and only
        // onItemStatusReadyToPlay follows.
        if (shown->updateStatusFromItem()) {
            if (shown->status() == PlumoVideoMedia::kStatusReadyToPlay) {
                PlumoLogger::debug("playerLayer.player.status AVPlayerStatusReadyToPlay");
                if (m)
                    m->onStatusReadyToPlay();
            } else {
                PlumoLogger::debug(shown->status() == PlumoVideoMedia::kStatusFailed
                                       ? "playerLayer.player.status AVPlayerStatusFailed"
                                       : "playerLayer.player.status AVPlayerStatusUnknown");
                if (m)
                    m->onStatusError();
            }
        }
        // The manager may have cleaned the view up in the meantime.
        if (currentItem() != item.get())
            return;
        // Uses item, which the caller keeps alive, and m_manager afresh; shown and m were read
        // before the calls above and may be out of date.
        const int status = item->media().status();
        if (status == PlumoVideoMedia::kStatusReadyToPlay) {
            PlumoLogger::debug("currentItem.status AVPlayerStatusReadyToPlay");
            if (m_manager)
                m_manager->onItemStatusReadyToPlay();
        } else if (status == PlumoVideoMedia::kStatusFailed) {
            PlumoLogger::debug("currentItem.status AVPlayerStatusFailed");
            if (m_manager)
                m_manager->onItemStatusError();
        } else {
            PlumoLogger::debug("currentItem.status AVPlayerStatusUnknown");
        }
        return;
    }
    case Event::LikelyToKeepUpChanged:
        if (!current)
            return;
        PlumoLogger::debug("playbackLikelyToKeepUp");
        // As with the rate, the current value is passed, so two quick changes may report the same
        // value twice.
        if (m)
            m->onPlaybackLikelyToKeepUp(item->media().isPlaybackLikelyToKeepUp());
        return;
    case Event::BufferEmptyChanged:
        if (!current)
            return;
        PlumoLogger::debug("playbackBufferEmpty");
        if (m)
            m->onPlaybackBufferEmpty(item->media().isPlaybackBufferEmpty());
        return;
    }
}
