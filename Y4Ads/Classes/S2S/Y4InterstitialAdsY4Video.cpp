/*
 * Runs one video clip per request and passes its notices on to an interstitial delegate.
 * requestNewAd replaces the old clip and starts the new one; the clip's callbacks then move the
 * playing and ready flags, which isAdReady and the next requestNewAd read. The object must be held
 * by a shared_ptr, as requests and callbacks use shared_from_this.
 */
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsY4Video.h"

Y4InterstitialAdsY4Video::~Y4InterstitialAdsY4Video() {
    dropClip();
}

void Y4InterstitialAdsY4Video::dropClip() {
    if (m_videoClip) {
        // Detached before cleanUp, so nothing the clip does while winding down comes back here as
        // a notice.
        m_videoClip->setDelegate({});
        m_videoClip->cleanUp();
        m_videoClip.reset();
    }
}

bool Y4InterstitialAdsY4Video::requestNewAd() {
    if (m_isVideoPlaying)
        return false;
    dropClip();
    m_videoClip = Y4VideoClip::initVideoClipForTypeParams("clip", m_s2sParams);
    m_videoClip->setDelegate(
        std::weak_ptr<Y4VideClipDelegate>(std::static_pointer_cast<Y4InterstitialAdsY4Video>(shared_from_this())));
    m_isVideoPlaying = false;
    m_isVideoReady = false;
    return m_videoClip->requestAd();
}

bool Y4InterstitialAdsY4Video::displayAd() {
    return m_videoClip && m_videoClip->displayAd();
}

void Y4InterstitialAdsY4Video::videoClipFailedWithError(int) {
    auto keep = shared_from_this();
    // Flags change before the delegate is told, so isAdReady already answers false inside its
    // call.
    m_isVideoPlaying = false;
    m_isVideoReady = false;
    if (m_delegate)
        m_delegate->interstitalAdFailed(*this);
}

void Y4InterstitialAdsY4Video::videoClipReady() {
    auto keep = shared_from_this();
    m_isVideoReady = true;
    if (m_delegate)
        m_delegate->interstitalAdReady(*this);
}

void Y4InterstitialAdsY4Video::videoClipWillBeShown() {
    auto keep = shared_from_this();
    m_isVideoPlaying = true;
    if (m_delegate)
        m_delegate->interstitalAdWillBeShown(*this);
}

void Y4InterstitialAdsY4Video::videoClipClosed() {
    auto keep = shared_from_this();
    m_isVideoPlaying = false;
    m_isVideoReady = false;
    if (m_delegate)
        m_delegate->interstitalAdWasDismissed(*this);
}
