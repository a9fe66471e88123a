#pragma once
// The interstitial provider for clip names ("s2s:" names whose provider part holds "_clip"): wraps
// one S2S clip at a time, a new one per request, and turns its notices into the interstitial
// controller's. Owned by the controller's queue; main thread.
#include <memory>

#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"
#include "Y4Ads/Classes/S2S/Y4VideoClip.h"

class Y4InterstitialAdsY4Video : public Y4InterstitialAdsProviderBase, public Y4VideClipDelegate {
public:
    ~Y4InterstitialAdsY4Video() override;

    // False while a clip of this provider is on screen.
    bool requestNewAd() override;
    bool isAdReady() override { return m_isVideoReady; }
    bool displayAd() override;

    bool isVideoPlaying() const { return m_isVideoPlaying; }
    const std::shared_ptr<Y4VideoClip>& videoClip() const { return m_videoClip; }

    // Y4VideClipDelegate (no reward: interstitials pay none)
    void videoClipFailedWithError(int code) override;
    void videoClipReady() override;
    void videoClipClosed() override;
    void videoClipWillBeShown() override;
    std::shared_ptr<pf::ViewController> applicationViewController() override { return parentController(); }

private:
    void dropClip();

    bool m_isVideoPlaying = false;
    bool m_isVideoReady = false;
    std::shared_ptr<Y4VideoClip> m_videoClip;
};
