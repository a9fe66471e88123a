/*
 * Runs one rewarded clip at a time and passes its notices on through the base class's report
 * methods. m_isVideoPlaying, set when the clip is about to show and cleared when it closes or
 * fails, keeps loadAd() from replacing a clip on screen.
 */
#include "Y4Ads/Classes/S2S/Y4AdRewardsS2S.h"

Y4AdRewardsS2S::~Y4AdRewardsS2S() {
    dropClip();
}

std::shared_ptr<Y4AdRewardsS2S> Y4AdRewardsS2S::sharedS2S() {
    static const auto shared = initWithRewardsDelegate(nullptr);
    return shared;
}

void Y4AdRewardsS2S::dropClip() {
    if (m_videoClip) {
        // Detached first, so nothing cleanUp() sets off is reported as this provider's news.
        m_videoClip->setDelegate({});
        m_videoClip->cleanUp();
        m_videoClip.reset();
    }
}

bool Y4AdRewardsS2S::loadAd() {
    if (m_isVideoPlaying)
        return false;
    dropClip();
    m_videoClip = Y4VideoClip::initVideoClipForTypeParams("clip", s2sParams());
    // Weak, because the provider owns the clip; a strong pointer back would keep both alive.
    m_videoClip->setDelegate(
        std::weak_ptr<Y4VideClipDelegate>(std::static_pointer_cast<Y4AdRewardsS2S>(shared_from_this())));
    m_videoClip->setIsRewardedClip(true);
    m_isVideoPlaying = false;
    return m_videoClip->requestAd();
}

bool Y4AdRewardsS2S::displayAd() {
    return m_videoClip && m_videoClip->displayAd();
}

void Y4AdRewardsS2S::videoClipFailedWithError(int) {
    m_isVideoPlaying = false;
    reportFailed();
}

void Y4AdRewardsS2S::videoClipReady() {
    reportReady();
}

void Y4AdRewardsS2S::videoClipWillBeShown() {
    m_isVideoPlaying = true;
    reportWillBeShown();
}

void Y4AdRewardsS2S::videoClipClosed() {
    m_isVideoPlaying = false;
    reportDismissed();
}

void Y4AdRewardsS2S::videoClipRewardedComplete() {
    reportReward();
}
