#pragma once
// The player of a player view: plays its current item, keeps the player's own status (ready once an
// item became ready, failed when one failed), mute and periodic time observers across item
// replacements, and registers the view for audio route changes for the player's whole life. Owned by
// the player view. Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "Platform/Core/Subscription.h"
#include "PlumoSdk/Common/videounit/PlumoAVPlayerItem.h"

class PlumoAVPlayer : public std::enable_shared_from_this<PlumoAVPlayer> {
public:
    // The only way to make a player: the time observers' subscriptions reach it through a weak link.
    static std::shared_ptr<PlumoAVPlayer> initWithPlayerItemAndObserver(std::shared_ptr<PlumoAVPlayerItem> item,
                                                                        PlumoGameWallAVPlayerView* observer);
    ~PlumoAVPlayer();
    PlumoAVPlayer(const PlumoAVPlayer&) = delete;
    PlumoAVPlayer& operator=(const PlumoAVPlayer&) = delete;

    void addObserverForAll();
    void removeObserverForAll();

    const std::shared_ptr<PlumoAVPlayerItem>& currentItem() const { return m_item; }
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlumoAVPlayerItem> item);
    void play();
    void pause();
    float rate() const;
    int status() const { return m_status; }
    // Takes the current item's status over; true when the player's own status changed.
    bool updateStatusFromItem();
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    void seekToTime(double seconds);
    // At the end the player stays on the last picture; pausing is the only action kept.
    void setActionAtItemEndPause() {}
    // Calls fn every interval of play, whichever item is current, while the subscription lasts.
    pf::Subscription observePeriodicTime(double interval, std::function<void()> fn);

private:
    PlumoAVPlayer(std::shared_ptr<PlumoAVPlayerItem> item, PlumoGameWallAVPlayerView* observer);
    void removeTimeObserver(std::uint64_t token);

    std::shared_ptr<PlumoAVPlayerItem> m_item;
    PlumoGameWallAVPlayerView* m_observer;
    bool m_registered = false;
    bool m_muted = false;
    int m_status = PlumoVideoMedia::kStatusUnknown;
    struct TimeObserver {
        double interval;
        std::function<void()> fn;
        std::uint64_t mediaToken;
    };
    std::map<std::uint64_t, TimeObserver> m_timeObservers;
    std::uint64_t m_nextToken = 0;
    pf::Subscription m_routeChangeObserver;
};
