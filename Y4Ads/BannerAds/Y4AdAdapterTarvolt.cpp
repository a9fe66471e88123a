/*
 * Passes the house-ad view's callbacks on to the adapter's delegate, adding the adapter as the
 * sender. With no delegate set, questions about images, parameters or a controller get an empty
 * answer, and an app-link click is reported as not handled. The provider has to be set before
 * loadNewAd, which takes it from a weak pointer.
 */
#include "Y4Ads/BannerAds/Y4AdAdapterTarvolt.h"

#include "Platform/Core/Device.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"

bool Y4AdAdapterTarvolt::loadNewAd() {
    // Whether the provider was never set or is already gone, the false result makes the banner
    // view drop this record and try the next in its queue.
    auto provider = m_adProviderObj.lock();
    if (!provider)
        return false;
    if (m_adTarvolt) {
        m_adTarvolt->setAdProvider(provider);
        m_adTarvolt->refreshAd();
    } else {
        m_adTarvolt = pf::View::make<TarvoltAdView>(provider, pf::Device::isPad() ? 21 : 11, this);
    }
    return true;
}

void Y4AdAdapterTarvolt::cleanUp() {
    if (m_adTarvolt) {
        // The delegate and provider are cut before the view is let go, so a view that someone else
        // still holds cannot call back into this adapter, which may be in its destructor.
        m_adTarvolt->setDelegate(nullptr);
        m_adTarvolt->setAdProvider(nullptr);
        m_adTarvolt->removeFromSuperview();
    }
    m_adTarvolt.reset();
    m_adProviderObj.reset();
}

void Y4AdAdapterTarvolt::TarvoltAdRequestSucceeded(TarvoltAdView&) {
    Y4AdLogSystem::logToFile("Tarvolt adRequestSucceeded");
    if (m_delegate)
        m_delegate->Y4AdDidLoad(*this);
}

void Y4AdAdapterTarvolt::TarvoltAdRequestFailed(TarvoltAdView&, const std::string&) {
    Y4AdLogSystem::logToFile("Tarvolt adRequestFailed");
    // The reason text stops here: the banner view receives no error object and so works with code
    // 0.
    if (m_delegate)
        m_delegate->Y4AdDidFailToLoadWithError(*this, std::nullopt);
}

std::optional<std::vector<std::string>> Y4AdAdapterTarvolt::TarvoltAdDefaultImages(TarvoltAdView&) {
    Y4AdLogSystem::logToFile("Tarvolt TarvoltAdDefaultImages req");
    return m_delegate ? m_delegate->Y4AdDefaultImageNames(*this) : std::nullopt;
}

std::optional<nlohmann::json> Y4AdAdapterTarvolt::TarvoltAdRequestParameters() {
    return m_delegate ? m_delegate->Y4AdRequestParameters(*this) : std::nullopt;
}

void Y4AdAdapterTarvolt::TarvoltAdClickOnDefaultAd(TarvoltAdView&) {
    Y4AdLogSystem::logToFile("Tarvolt adClickOnDefaultAd");
    if (m_delegate)
        m_delegate->Y4AdDefaultAction(*this);
}

bool Y4AdAdapterTarvolt::TarvoltAdClickWithAppLink(const std::string& url) {
    Y4AdLogSystem::logToFile("Tarvolt TarvoltAdClickWithAppLink");
    if (!m_delegate)
        return false;
    m_delegate->Y4AdClickWithAppLinkAdapter(url, *this);
    return true;
}

void Y4AdAdapterTarvolt::TarvoltAdWillPresentFullScreen(TarvoltAdView&) {
    Y4AdLogSystem::logToFile("Tarvolt adWillPresentScreen");
    if (m_delegate)
        m_delegate->Y4AdWillPresentModalView(*this);
}

void Y4AdAdapterTarvolt::TarvoltAdDidDismissFullScreen(TarvoltAdView&) {
    Y4AdLogSystem::logToFile("Tarvolt adDidDismissScreen");
    if (m_delegate)
        m_delegate->Y4AdDidDismissModalView(*this);
}

std::shared_ptr<pf::ViewController> Y4AdAdapterTarvolt::TarvoltAdViewControllerForFullScreen(TarvoltAdView&) {
    // The banner view's root view controller, which the composer opens over.
    return m_delegate ? m_delegate->Y4AdRootViewControllerForAdAdapter(*this) : nullptr;
}
