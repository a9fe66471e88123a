#pragma once
// The rewarded provider for "s2s:" names of the rewarded controller: wraps one S2S clip at a time,
// rewarded, a new one per load, and turns its notices into the controller's, the reward included.
// Made anew for each load sequence and owned by the controller; main thread.
#include <memory>

#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"
#include "Y4Ads/Classes/S2S/Y4VideoClip.h"

class Y4AdRewardsS2S : public Y4AdRewardsProviderBase, public Y4VideClipDelegate {
public:
    explicit Y4AdRewardsS2S(Y4AdRewardsDelegate* delegate = nullptr) : Y4AdRewardsProviderBase(delegate) {}
    ~Y4AdRewardsS2S() override;
    static std::shared_ptr<Y4AdRewardsS2S> initWithRewardsDelegate(Y4AdRewardsDelegate* delegate) {
        return std::make_shared<Y4AdRewardsS2S>(delegate);
    }
    // Made on first use with no delegate; nothing in the app asks for it.
    static std::shared_ptr<Y4AdRewardsS2S> sharedS2S();

    // False while a clip of this provider is on screen.
    bool loadAd() override;
    bool displayAd() override;
    bool isVideoPlaying() const { return m_isVideoPlaying; }
    const std::shared_ptr<Y4VideoClip>& videoClip() const { return m_videoClip; }

    // Y4VideClipDelegate
    void videoClipFailedWithError(int code) override;
    void videoClipReady() override;
    void videoClipClosed() override;
    void videoClipWillBeShown() override;
    std::shared_ptr<pf::ViewController> applicationViewController() override { return parentController(); }
    bool respondsToVideoClipRewardedComplete() const override { return true; }
    void videoClipRewardedComplete() override;

private:
    void dropClip();

    bool m_isVideoPlaying = false;
    std::shared_ptr<Y4VideoClip> m_videoClip;
};
