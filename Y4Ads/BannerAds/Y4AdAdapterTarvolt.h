#pragma once
// The house-ad adapter: serves the built-in house ad ("y4default") and the server house ads
// ("tarvolt:" and "tarvoltp:" names) through one TarvoltAdView that it creates on its first request
// and refreshes afterwards. No fingerprint strip is drawn for the house ad. Main thread.
#include <memory>

#include "Y4Ads/BannerAds/TarvoltAdView.h"
#include "Y4Ads/BannerAds/Y4BaseAdAdapter.h"

class Y4AdProvider;

class Y4AdAdapterTarvolt : public Y4BaseAdAdapter, public TarvoltAdViewDelegate {
public:
    using Y4BaseAdAdapter::Y4BaseAdAdapter;
    ~Y4AdAdapterTarvolt() override { cleanUp(); }

    // Set by the banner view before the first request; not owned.
    void setAdProviderObj(const std::shared_ptr<Y4AdProvider>& provider) { m_adProviderObj = provider; }
    bool loadNewAd() override;
    std::shared_ptr<pf::View> getAdView() override { return m_adTarvolt; }
    const std::shared_ptr<TarvoltAdView>& adTarvolt() const { return m_adTarvolt; }
    void cleanUp();

    void TarvoltAdRequestSucceeded(TarvoltAdView& view) override;
    void TarvoltAdRequestFailed(TarvoltAdView& view, const std::string& reason) override;
    std::optional<std::vector<std::string>> TarvoltAdDefaultImages(TarvoltAdView& view) override;
    std::optional<nlohmann::json> TarvoltAdRequestParameters() override;
    void TarvoltAdClickOnDefaultAd(TarvoltAdView& view) override;
    bool TarvoltAdClickWithAppLink(const std::string& url) override;
    void TarvoltAdWillPresentFullScreen(TarvoltAdView& view) override;
    void TarvoltAdDidDismissFullScreen(TarvoltAdView& view) override;
    std::shared_ptr<pf::ViewController> TarvoltAdViewControllerForFullScreen(TarvoltAdView& view) override;

private:
    std::weak_ptr<Y4AdProvider> m_adProviderObj;
    std::shared_ptr<TarvoltAdView> m_adTarvolt;
};
