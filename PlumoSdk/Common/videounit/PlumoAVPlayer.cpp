/*
 * Plays one item at a time and carries state from item to item. Play, pause, seek and rate go
 * straight to the current item's media, while mute and the time observers are also held here so
 * that replaceCurrentItemWithPlayerItem can apply them to the next media. The status moves only
 * when updateStatusFromItem is called. Without an item the rate reads 0 and playback calls do
 * nothing.
 */
#include "PlumoSdk/Common/videounit/PlumoAVPlayer.h"

#include <nlohmann/json.hpp>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/WeakSubscription.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"

std::shared_ptr<PlumoAVPlayer> PlumoAVPlayer::initWithPlayerItemAndObserver(std::shared_ptr<PlumoAVPlayerItem> item,
                                                                            PlumoGameWallAVPlayerView* observer) {
    return std::shared_ptr<PlumoAVPlayer>(new PlumoAVPlayer(std::move(item), observer));
}

PlumoAVPlayer::PlumoAVPlayer(std::shared_ptr<PlumoAVPlayerItem> item, PlumoGameWallAVPlayerView* observer)
    : m_item(std::move(item)), m_observer(observer) {
    addObserverForAll();
}

PlumoAVPlayer::~PlumoAVPlayer() {
    // The item is shared and may outlive the player, so its media is stopped here rather than left
    // running.
    if (m_item)
        m_item->media().setRate(0);
}

void PlumoAVPlayer::addObserverForAll() {
    if (!m_observer || m_registered)
        return;
    m_registered = true;
    m_routeChangeObserver = pf::NotificationCenter::defaultCenter().observe(
        pf::AudioSession::kRouteChangeNotification, nullptr, [this](const pf::Notification& n) {
            // A notification without a reason yields a null value, which fails the number check
            // and is ignored.
            const auto& reason = n.userInfo().value("reason", nlohmann::json());
            if (m_observer && reason.is_number())
                m_observer->routeChange(reason.get<std::uint32_t>());
        });
}

void PlumoAVPlayer::removeObserverForAll() {
    if (!m_observer || !m_registered)
        return;
    m_registered = false;
    m_routeChangeObserver.cancel();
}

void PlumoAVPlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlumoAVPlayerItem> item) {
    // Read before the swap, since rate() asks the current item.
    const float rate = this->rate();
    if (m_item) {
        // These media tokens belong to the old media. The map keys stay, so callers' subscriptions
        // survive the swap.
        for (auto& [token, o] : m_timeObservers)
            m_item->media().removeTimeObserver(o.mediaToken);
        m_item->media().setRate(0);
    }
    m_item = std::move(item);
    if (!m_item)
        return;
    m_item->media().setMuted(m_muted);
    for (auto& [token, o] : m_timeObservers)
        o.mediaToken = m_item->media().addPeriodicTimeObserver(o.interval, o.fn);
    // A playing video hands its rate on; after a paused one (rate 0) the new item is not started.
    if (rate > 0)
        m_item->media().setRate(rate);
}

void PlumoAVPlayer::play() {
    if (m_item)
        m_item->media().setRate(1);
}

void PlumoAVPlayer::pause() {
    if (m_item)
        m_item->media().setRate(0);
}

float PlumoAVPlayer::rate() const {
    return m_item ? m_item->media().rate() : 0.0f;
}

bool PlumoAVPlayer::updateStatusFromItem() {
    if (!m_item)
        return false;
    const int item = m_item->media().status();
    // Unknown is not taken over: a player that was ready stays ready while a new item loads, and
    // that item becoming ready then returns false.
    if (item == PlumoVideoMedia::kStatusUnknown || item == m_status)
        return false;
    m_status = item;
    return true;
}

void PlumoAVPlayer::setMuted(bool muted) {
    m_muted = muted;
    if (m_item)
        m_item->media().setMuted(muted);
}

void PlumoAVPlayer::seekToTime(double seconds) {
    if (m_item)
        m_item->media().seekToTime(seconds);
}

pf::Subscription PlumoAVPlayer::observePeriodicTime(double interval, std::function<void()> fn) {
    const auto token = ++m_nextToken;
    // With no item the media token stays 0 until a replacement registers fn. The call gets fn
    // before the next line moves it away.
    const std::uint64_t mediaToken = m_item ? m_item->media().addPeriodicTimeObserver(interval, fn) : 0;
    m_timeObservers[token] = TimeObserver{interval, std::move(fn), mediaToken};
    return pf::weakSubscription(
        weak_from_this(), token, [](PlumoAVPlayer& p, std::uint64_t t) { p.removeTimeObserver(t); },
        [](PlumoAVPlayer& p, std::uint64_t t) { return p.m_timeObservers.count(t) != 0; });
}

void PlumoAVPlayer::removeTimeObserver(std::uint64_t token) {
    const auto it = m_timeObservers.find(token);
    if (it == m_timeObservers.end())
        return;
    if (m_item)
        m_item->media().removeTimeObserver(it->second.mediaToken);
    m_timeObservers.erase(it);
}
