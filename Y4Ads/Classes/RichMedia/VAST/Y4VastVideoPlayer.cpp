/*
 * Adapts a remote pf::VideoPlayer to the interface the movie player drives. Queries and commands
 * go to it directly, while its events come back through the one Observer that setObserver stores.
 * Up to two subscriptions feed that observer, one for the playback state and one for the other
 * events, and both post to the main run loop instead of calling out at once. The posted turn looks
 * up the stored callbacks only when it runs.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastVideoPlayer.h"

#include <cmath>
#include <limits>

#include "Platform/Core/RunLoop.h"
#include "Platform/Media/VideoPlayer.h"

namespace {
Y4VastPlatformPlayer::PlaybackState playbackStateOf(pf::VideoPlaybackState state) {
    using S = Y4VastPlatformPlayer::PlaybackState;
    switch (state) {
    case pf::VideoPlaybackState::Playing:
        return S::Playing;
    case pf::VideoPlaybackState::Paused:
        return S::Paused;
    case pf::VideoPlaybackState::SeekingForward:
        return S::SeekingForward;
    case pf::VideoPlaybackState::SeekingBackward:
        return S::SeekingBackward;
    case pf::VideoPlaybackState::Stopped:
        break;
    }
    return S::Stopped;
}
} // namespace

// A media file is named by the ad's document: it is fetched from the network, never read from disk.
Y4VastVideoPlayer::Y4VastVideoPlayer(const std::string& url) : m_player(pf::VideoPlayer::createRemote(url)) {}

void Y4VastVideoPlayer::setObserver(Observer observer) {
    // Cancelling ends new events, but turns already posted still run. They read m_observer at that
    // point, so they reach the new callbacks, or nothing once an empty observer is set.
    m_playerObserver.cancel();
    m_stateObserver.cancel();
    m_observer = std::move(observer);
    if (m_observer.playbackStateChanged)
        m_stateObserver = m_player->observePlaybackState([this](pf::VideoPlaybackState state) {
            pf::RunLoop::main().post(m_lifetime.guard([this, state] {
                // The callback is copied first, so it outlives its own call even if it replaces
                // the observer. The state is the one captured at the event, not the current one.
                if (auto changed = m_observer.playbackStateChanged)
                    changed(playbackStateOf(state));
            }));
        });
    if (!m_observer.statusChanged && !m_observer.rateChanged && !m_observer.playbackBufferEmptyChanged &&
        !m_observer.playbackLikelyToKeepUpChanged && !m_observer.didPlayToEnd)
        return;
    // The platform player tells its observers inside play() and pause(); the movie player expects
    // changes on a later turn of the run loop (its resume report depends on it), so they are posted.
    m_playerObserver = m_player->observe([this](pf::VideoPlayer&, pf::VideoPlayerEvent event) {
        if (event == pf::VideoPlayerEvent::PictureChanged)
            return; // every frame: the picture view draws it itself
        pf::RunLoop::main().post(m_lifetime.guard([this, event] { deliver(event); }));
    });
    if (m_observer.statusChanged)
        m_observer.statusChanged(status());
}

// Events carry no values: status, rate and buffering are read here, a turn after the change. If
// the rate goes to 1 and back to 0 before the posted turns run, both report 0.
void Y4VastVideoPlayer::deliver(pf::VideoPlayerEvent event) {
    const Observer observer = m_observer; // a call may replace it
    const pf::VideoPlayer& player = *m_player;
    switch (event) {
    case pf::VideoPlayerEvent::StatusChanged:
        if (observer.statusChanged)
            observer.statusChanged(status());
        break;
    case pf::VideoPlayerEvent::RateChanged:
        if (observer.rateChanged)
            observer.rateChanged(player.rate());
        break;
    // One event stands for both buffer values, so both callbacks run whichever value changed. The
    // second still goes to the copied observer if the first call replaced it.
    case pf::VideoPlayerEvent::BufferChanged:
        if (observer.playbackBufferEmptyChanged)
            observer.playbackBufferEmptyChanged(player.isPlaybackBufferEmpty());
        if (observer.playbackLikelyToKeepUpChanged)
            observer.playbackLikelyToKeepUpChanged(player.isPlaybackLikelyToKeepUp());
        break;
    case pf::VideoPlayerEvent::PlayedToEnd:
        if (observer.didPlayToEnd)
            observer.didPlayToEnd(std::nullopt);
        break;
    case pf::VideoPlayerEvent::FailedToPlayToEnd:
        // An end without an error means normal completion, so a failure needs one even when the
        // player has none to give.
        if (observer.didPlayToEnd)
            observer.didPlayToEnd(player.error() ? *player.error()
                                                 : pf::Error{pf::VideoPlayer::kErrorDomain, 1, "playback broke off"});
        break;
    case pf::VideoPlayerEvent::PictureChanged:
    case pf::VideoPlayerEvent::PlaybackStalled:  // told through the buffer values
    case pf::VideoPlayerEvent::NewErrorLogEntry: // and the end it leads to
        break;
    }
}

Y4VastPlatformPlayer::Status Y4VastVideoPlayer::status() const {
    switch (m_player->status()) {
    case pf::VideoPlayerStatus::ReadyToPlay:
        return Status::ReadyToPlay;
    case pf::VideoPlayerStatus::Failed:
        return Status::Failed;
    case pf::VideoPlayerStatus::Unknown:
        break;
    }
    return Status::Unknown;
}

double Y4VastVideoPlayer::rate() const {
    return m_player->rate();
}

void Y4VastVideoPlayer::setRate(double rate) {
    // The inherited play() and pause() arrive here as 1 and 0, which a float holds exactly; a rate
    // such as 1.1 is rounded.
    m_player->setRate(static_cast<float>(rate));
}

double Y4VastVideoPlayer::currentTime() const {
    return m_player->currentTime();
}

double Y4VastVideoPlayer::duration() const {
    // Not a number means "not known yet", which keeps the wait for readiness apart from an endless
    // stream.
    if (m_player->status() != pf::VideoPlayerStatus::ReadyToPlay)
        return std::nan("");
    // The platform answers 0 for a stream whose length it cannot know.
    const double d = m_player->duration();
    // A ready 12.5 second file gives 12.5, and a reported 0 gives infinity.
    return d > 0 ? d : std::numeric_limits<double>::infinity();
}

bool Y4VastVideoPlayer::isPlaybackBufferEmpty() const {
    return m_player->isPlaybackBufferEmpty();
}

bool Y4VastVideoPlayer::isPlaybackLikelyToKeepUp() const {
    return m_player->isPlaybackLikelyToKeepUp();
}

void Y4VastVideoPlayer::seekToTime(double seconds, std::function<void(bool finished)> completion) {
    m_player->seekToTime(seconds, std::move(completion));
}

pf::Subscription Y4VastVideoPlayer::observePeriodicTime(double interval, std::function<void(double)> observer) {
    // The caller owns this subscription; setObserver neither cancels nor replaces it.
    return m_player->observePeriodicTime(interval, std::move(observer));
}

std::shared_ptr<pf::View> Y4VastVideoPlayer::pictureView() {
    // Made on the first request, then the same view is returned each time.
    if (!m_view) {
        m_view = pf::View::make<pf::VideoPlayerView>();
        m_view->setPlayer(m_player);
    }
    return m_view;
}

void Y4VastVideoPlayer::setMuted(bool muted) {
    // The base keeps the flag that isMuted() answers from; the volume does the silencing. Unmuting
    // sets full volume, not an earlier one.
    Y4VastPlatformPlayer::setMuted(muted);
    if (m_player)
        m_player->setVolume(muted ? 0.0f : 1.0f);
}
