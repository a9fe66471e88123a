#pragma once
// Plays one offer video and turns what its player and item report into the calls of
// PlumoGameWallVideoManager; it holds no playback policy (the owner's), only answers state queries
// and obeys pause, mute and activate commands. The owner (the rewarded video screen or the wall's
// video cell) creates it, is its manager and calls cleanUp before letting it go. Every report
// reaches the manager on the main thread, also those the platform makes on another one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "PlumoSdk/Common/videounit/PlumoVideoMedia.h"

class PlumoAVPlayer;
class PlumoAVPlayerItem;
class PlumoGameWallVideoManager;

enum class PlumoVideoGravity { Resize, ResizeAspect };

// The layer that shows a player's current item; it shows nothing while it has no player.
class PlumoPlayerLayer : public pf::View {
public:
protected:
    friend class pf::View;
    explicit PlumoPlayerLayer(const pf::Rect& frame) : pf::View(frame) { setUserInteractionEnabled(false); }

public:
    const std::shared_ptr<PlumoAVPlayer>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<PlumoAVPlayer> player);
    void setVideoGravity(PlumoVideoGravity gravity);
    // Shows the player's current item again (after a replacement).
    void refresh();

private:
    std::shared_ptr<PlumoAVPlayer> m_player;
    std::shared_ptr<pf::View> m_shown;
    PlumoVideoGravity m_gravity = PlumoVideoGravity::Resize;
};

class PlumoGameWallAVPlayerView : public pf::View {
public:
protected:
    friend class pf::View;
    PlumoGameWallAVPlayerView(const pf::Rect& frame, PlumoGameWallVideoManager* manager);

public:
    ~PlumoGameWallAVPlayerView() override;

    std::optional<PlumoVideoGravity> videoGravity() const { return m_videoGravity; }
    void setVideoGravity(std::optional<PlumoVideoGravity> g) { m_videoGravity = g; }
    PlumoGameWallVideoManager* manager() const { return m_manager; }
    void setManager(PlumoGameWallVideoManager* manager) { m_manager = manager; }

    void prepareForVideoStartMuted(const std::string& url, bool startMuted);
    // An empty URL leaves the player without an item.
    void replaceVideo(const std::string& url);
    void onPauseChange(bool paused);
    void onActiveChange(bool active);
    void onMuteChange(bool muted);
    void cleanUp();

    bool isPaused() const;
    bool isPlaying() const;
    bool isStatusReadyToPlay() const;
    bool isStatusFailed() const;
    bool isItemSet() const;
    bool isItemUriSet() const;
    bool isLikelyToKeepUp() const;
    bool isBufferEmpty() const;
    float getProgressProcent() const;
    float getTimeLeft() const;
    float getTime() const;

    const std::shared_ptr<PlumoPlayerLayer>& playerLayer() const { return m_playerLayer; }
    const std::shared_ptr<PlumoAVPlayer>& player() const { return m_player; }
    const std::shared_ptr<PlumoAVPlayerItem>& playerItem() const { return m_playerItem; }

    // From the player and its items (any thread; handled on the main thread).
    void mediaEvent(const std::shared_ptr<PlumoAVPlayerItem>& item, PlumoVideoMedia::Event event);
    void routeChange(std::uint32_t reason);

private:
    void handleMediaEvent(const std::shared_ptr<PlumoAVPlayerItem>& item, PlumoVideoMedia::Event event);
    void handleRouteChange(std::uint32_t reason);
    // The player the layer shows and its current item (none while deactivated).
    PlumoAVPlayer* shownPlayer() const;
    PlumoAVPlayerItem* currentItem() const;
    void dropPlayer();

    std::optional<PlumoVideoGravity> m_videoGravity;
    PlumoGameWallVideoManager* m_manager;
    std::shared_ptr<PlumoPlayerLayer> m_playerLayer;
    std::shared_ptr<PlumoAVPlayer> m_player;
    std::shared_ptr<PlumoAVPlayerItem> m_playerItem;
    pf::Subscription m_playerTimeObserver;
    pf::Subscriptions m_routeChangeTimers;
    pf::Lifetime m_lifetime;
};
