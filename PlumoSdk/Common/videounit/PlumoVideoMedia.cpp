/*
 * Plays one video through the platform's player and translates the player's reports into the
 * events of PlumoVideoMedia. The make function picks the implementation: a factory installed by
 * tests for web addresses, otherwise the platform's form. Player events enter at deliver, which
 * first updates the stored log entries and buffer flags and then calls the single observer, so the
 * observer can read the new state from inside its callback.
 */
#include "PlumoSdk/Common/videounit/PlumoVideoMedia.h"

#include <cmath>
#include <mutex>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Media/VideoPlayer.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// Guards g_factory alone; the media objects themselves take no lock.
std::mutex g_factoryMutex;
PlumoVideoMedia::Factory g_factory;

// The platform player's reports turned into the item's: buffer changes split into their two values,
// a finished seek reported as a time jump, an access log entry once the media opened, stalls and
// the error-log entries of a stream that broke off passed on as they come.
class PlatformVideoMedia : public PlumoVideoMedia {
public:
    explicit PlatformVideoMedia(const std::string& url)
        : m_player(pf::VideoPlayer::createRemote(url)), m_view(pf::View::make<pf::VideoPlayerView>()) {
        m_view->setPlayer(m_player);
        m_view->setVideoGravity(pf::VideoGravity::ResizeAspect);
        // Takes the starting values before observing, so that bufferChanged reports only real
        // differences from them.
        m_likely = m_player->isPlaybackLikelyToKeepUp();
        m_empty = m_player->isPlaybackBufferEmpty();
        m_playerObserver = m_player->observe([this](pf::VideoPlayer&, pf::VideoPlayerEvent e) { deliver(e); });
    }
    // The view is handed out as a shared pointer and can outlive this object, so it has to let go
    // of the player here.
    ~PlatformVideoMedia() override {
        // First, so that nobody hears of the pause.
        m_playerObserver.cancel();
        m_player->pause();
        m_view->setPlayer(nullptr);
    }

    // Replaces any earlier observer. Events that came before are not repeated, so a new observer
    // has to read the current state itself.
    void setObserver(std::function<void(Event)> observer) override { m_observer = std::move(observer); }
    int status() const override {
        switch (m_player->status()) {
        case pf::VideoPlayerStatus::ReadyToPlay:
            return kStatusReadyToPlay;
        case pf::VideoPlayerStatus::Failed:
            return kStatusFailed;
        default:
            return kStatusUnknown;
        }
    }
    float rate() const override { return m_player->rate(); }
    void setRate(float rate) override { m_player->setRate(rate); }
    bool isMuted() const override { return m_muted; }
    // Muting works through the volume, and the flag is remembered here because the player is not
    // asked for it. Unmuting sets full volume, not an earlier level.
    void setMuted(bool muted) override {
        m_muted = muted;
        m_player->setVolume(muted ? 0.0f : 1.0f);
    }
    double currentTime() const override { return m_player->currentTime(); }
    // NaN until the player is ready, and also after a failure. Comparisons with NaN are false, so
    // callers need std::isnan to detect it.
    double duration() const override {
        return m_player->status() == pf::VideoPlayerStatus::ReadyToPlay ? m_player->duration() : std::nan("");
    }
    void seekToTime(double seconds) override {
        // The guard ties the callback to this object's lifetime, since a seek can complete later.
        // A seek that did not finish sends no event.
        m_player->seekToTime(seconds, m_lifetime.guard([this](bool finished) {
            if (finished)
                notify(Event::TimeJumped);
        }));
    }
    bool isPlaybackLikelyToKeepUp() const override { return m_player->isPlaybackLikelyToKeepUp(); }
    bool isPlaybackBufferEmpty() const override { return m_player->isPlaybackBufferEmpty(); }
    std::optional<AccessLogEvent> lastAccessLogEvent() const override { return m_access; }
    std::optional<ErrorLogEvent> lastErrorLogEvent() const override { return m_errorLog; }
    // The player's time argument is dropped; the callback asks currentTime if it needs it. The
    // returned token belongs to this media's player and is what removeTimeObserver expects.
    std::uint64_t addPeriodicTimeObserver(double interval, std::function<void()> fn) override {
        return m_player->addPeriodicTimeObserver(interval, [fn = std::move(fn)](double) { fn(); });
    }
    void removeTimeObserver(std::uint64_t token) override { m_player->removeObserver(token); }
    std::shared_ptr<pf::View> pictureView() override { return m_view; }
    void setStretches(bool resize) override {
        m_view->setVideoGravity(resize ? pf::VideoGravity::Resize : pf::VideoGravity::ResizeAspect);
    }

private:
    void notify(Event e) {
        if (m_observer)
            m_observer(e);
    }
    void deliver(pf::VideoPlayerEvent e) {
        switch (e) {
        case pf::VideoPlayerEvent::StatusChanged:
            // The error is stored before StatusChanged goes out, so the observer can read it
            // through lastErrorLogEvent. No NewErrorLogEntry follows for it.
            if (m_player->status() == pf::VideoPlayerStatus::Failed && m_player->error()) {
                const auto& err = *m_player->error();
                m_errorLog = ErrorLogEvent{err.domain, static_cast<long>(err.code), err.message};
            }
            notify(Event::StatusChanged);
            if (m_player->status() == pf::VideoPlayerStatus::ReadyToPlay) {
                // On becoming ready the observer hears StatusChanged, then NewAccessLogEntry, then
                // any buffer changes. Until then lastAccessLogEvent is empty.
                m_access = AccessLogEvent{m_player->url()};
                notify(Event::NewAccessLogEntry);
                bufferChanged();
            }
            break;
        case pf::VideoPlayerEvent::RateChanged:
            notify(Event::RateChanged);
            break;
        case pf::VideoPlayerEvent::BufferChanged:
            bufferChanged();
            break;
        case pf::VideoPlayerEvent::PlayedToEnd:
            notify(Event::PlayedToEnd);
            break;
        case pf::VideoPlayerEvent::FailedToPlayToEnd:
            notify(Event::FailedToPlayToEnd);
            break;
        case pf::VideoPlayerEvent::PlaybackStalled:
            notify(Event::PlaybackStalled);
            break;
        case pf::VideoPlayerEvent::NewErrorLogEntry:
            // Without an entry to read, the report is dropped and the previous error stays.
            if (const auto& entry = m_player->lastErrorLogEntry()) {
                m_errorLog = ErrorLogEvent{entry->domain, static_cast<long>(entry->code), entry->message};
                notify(Event::NewErrorLogEntry);
            }
            break;
        // Has no counterpart among the events of PlumoVideoMedia, so it ends here.
        case pf::VideoPlayerEvent::PictureChanged:
            break;
        }
    }
    // Stores both new values before the first notice, so a nested call does not report the same
    // change twice. When empty goes from true to false and likely from false to true,
    // BufferEmptyChanged comes first, then LikelyToKeepUpChanged; with no difference nothing is
    // sent.
    void bufferChanged() {
        const bool likely = m_player->isPlaybackLikelyToKeepUp();
        const bool empty = m_player->isPlaybackBufferEmpty();
        const bool likelyChanged = likely != m_likely;
        const bool emptyChanged = empty != m_empty;
        m_likely = likely;
        m_empty = empty;
        if (emptyChanged)
            notify(Event::BufferEmptyChanged);
        if (likelyChanged)
            notify(Event::LikelyToKeepUpChanged);
    }

    std::shared_ptr<pf::VideoPlayer> m_player;
    std::shared_ptr<pf::VideoPlayerView> m_view;
    std::function<void(Event)> m_observer;
    std::optional<AccessLogEvent> m_access;
    std::optional<ErrorLogEvent> m_errorLog;
    bool m_muted = false;
    bool m_likely = false;
    bool m_empty = true;
    // Members are destroyed in reverse order, so the subscription and the lifetime, declared last,
    // go before the player and the observer that their callbacks use.
    pf::Subscription m_playerObserver;
    pf::Lifetime m_lifetime;
};

} // namespace

std::shared_ptr<PlumoVideoMedia> PlumoVideoMedia::make(const std::string& url) {
    // A local file or any other scheme fails as a platform player would, whoever plays the rest.
    if (!PlumoUtils::isWebUrl(url)) {
        PlumoLogger::normal("Refusing the video address " + url + ": only http and https are played");
        // The test factory is not asked for such an address, and the caller still gets an object,
        // not null.
        return std::make_shared<PlatformVideoMedia>(url);
    }
    // Copied under the lock but called outside it: the mutex is not recursive, so a factory that
    // itself calls make or setFactoryForTests would otherwise deadlock.
    Factory factory;
    {
        std::lock_guard lock(g_factoryMutex);
        factory = g_factory;
    }
    if (factory)
        return factory(url);
    return std::make_shared<PlatformVideoMedia>(url);
}

// An empty factory brings back the platform's form. Media made earlier are not affected.
void PlumoVideoMedia::setFactoryForTests(Factory factory) {
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
}
