#pragma once
// The VAST players' platform player over pf::VideoPlayer: the media file decoded and shown by the
// platform, its events turned into the observer calls the movie player expects. Main thread.
#include <memory>
#include <string>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastPlatformPlayer.h"

namespace pf {
class VideoPlayer;
class VideoPlayerView;
enum class VideoPlayerEvent;
} // namespace pf

class Y4VastVideoPlayer : public Y4VastPlatformPlayer {
public:
    explicit Y4VastVideoPlayer(const std::string& url);

    void setObserver(Observer observer) override;
    Status status() const override;
    double rate() const override;
    void setRate(double rate) override;
    bool hasItem() const override { return true; }
    double currentTime() const override;
    double duration() const override;
    bool isPlaybackBufferEmpty() const override;
    bool isPlaybackLikelyToKeepUp() const override;
    void seekToTime(double seconds, std::function<void(bool finished)> completion) override;
    pf::Subscription observePeriodicTime(double interval, std::function<void(double time)> observer) override;
    std::shared_ptr<pf::View> pictureView() override;
    void setMuted(bool muted) override;

    const std::shared_ptr<pf::VideoPlayer>& videoPlayer() const { return m_player; }

private:
    void deliver(pf::VideoPlayerEvent event);

    std::shared_ptr<pf::VideoPlayer> m_player;
    std::shared_ptr<pf::VideoPlayerView> m_view;
    Observer m_observer;
    pf::Subscription m_playerObserver;
    pf::Subscription m_stateObserver;
    // Observer calls are posted a turn later; none reaches a destroyed adapter.
    pf::Lifetime m_lifetime;
};
