#pragma once
// The server-to-server banner adapters. The banner view makes one per request for an "s2s:" name:
// Y4S2SAdAdapter renders the template's ad HTML in the system's MRAID view (the ad settings' "s2SC"
// "e" is "nexage"), Y4S2SMPAdAdapter in the engine's MRAID controller. Both fetch a "banner"
// template, run it behind a script bridge and report to the banner view. Owned by the banner view's
// provider record; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/WebView.h"
#include "Y4Ads/BannerAds/Y4BaseAdAdapter.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDViewDelegate.h"
#include "Y4Ads/Classes/S2S/Y4MRController.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"
#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"

class Y4QXMRAIDView;

// What the two adapters share: the parameter string, template, bridge and the load.
class Y4S2SBannerAdapter : public Y4BaseAdAdapter,
                           public Y4S2SInterfaceDelegate,
                           public Y4S2STemplateDelegate,
                           public std::enable_shared_from_this<Y4S2SBannerAdapter> {
public:
    explicit Y4S2SBannerAdapter(Y4AdAdapterDelegate* delegate) : Y4BaseAdAdapter(delegate) {}
    ~Y4S2SBannerAdapter() override;

    const std::optional<std::string>& s2sParams() const { return m_s2sParams; }
    void setS2sParams(const std::optional<std::string>& v) { m_s2sParams = v; }
    // Always true: the outcome is told later.
    bool loadNewAd() override;
    void cancelLoading();
    virtual void cleanUp() = 0;
    void setupS2STemplate(const std::optional<std::string>& s2sParams);
    static pf::Rect getBannerViewFrame();

    const std::shared_ptr<Y4S2SInterface>& s2sInterface() const { return m_s2sInterface; }
    const std::shared_ptr<Y4S2STemplate>& s2sTemplate() const { return m_s2sTemplate; }

    // Y4S2STemplateDelegate
    void templateRetrieved(const std::optional<std::string>& page) override;
    void noTemplatesFound() override;

protected:
    void reportLoadFailed();
    virtual const char* templateFailureLine() const = 0;
    void dropTemplateAndBridge();

    std::optional<std::string> m_s2sParams;
    std::shared_ptr<Y4S2SInterface> m_s2sInterface;
    std::shared_ptr<Y4S2STemplate> m_s2sTemplate;
};

class Y4S2SAdAdapter : public Y4S2SBannerAdapter,
                       public Y4QXMRAIDViewDelegate,
                       public Y4QXMRAIDServiceDelegate,
                       public Y4QXBrowserDelegate,
                       public pf::WebViewDelegate {
public:
    using Y4S2SBannerAdapter::Y4S2SBannerAdapter;
    ~Y4S2SAdAdapter() override;

    std::shared_ptr<pf::View> getAdView() override;
    void cleanUp() override;
    void openBrowser(const std::string& url);
    const std::shared_ptr<Y4QXMRAIDView>& adView() const { return m_adView; }
    const std::shared_ptr<Y4QXBrowser>& browser() const { return m_browser; }

    // Y4S2SInterfaceDelegate
    void adDataReceived(const std::optional<std::string>& html) override;
    void adFailed() override;

    // Y4QXMRAIDViewDelegate, Y4QXMRAIDServiceDelegate
    void mraidViewAdReady(Y4QXMRAIDView&) override;
    void mraidViewAdFailed(Y4QXMRAIDView&) override;
    void mraidViewWillExpand(Y4QXMRAIDView&) override;
    void mraidViewDidClose(Y4QXMRAIDView&) override;
    void mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) override;
    std::optional<bool> mraidViewShouldResizeToPositionAllowOffscreen(Y4QXMRAIDView&, const pf::Rect&, bool) override;
    void mraidServiceCreateCalendarEventWithEventJSON(const std::string& json) override;
    void mraidServicePlayVideoWithUrlString(const std::string& url) override;
    void mraidServiceOpenBrowserWithUrlString(const std::string& url) override;
    void mraidServiceStorePictureWithUrlString(const std::string& url) override;

    // Y4QXBrowserDelegate
    void vandrelBrowserClosed(Y4QXBrowser&) override;
    void vandrelBrowserWillExitApp(Y4QXBrowser&) override;

    // pf::WebViewDelegate: a display web view that fails ends the ad with the web error's code.
    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error& error) override;

protected:
    const char* templateFailureLine() const override { return "== Banners S2S == Failed to retrieve S2S template"; }

private:
    void logNotice(const std::string& name) const;
    void browserDone(const std::string& line);

    std::shared_ptr<Y4QXMRAIDView> m_adView;
    std::shared_ptr<Y4QXBrowser> m_browser;
    std::shared_ptr<pf::View> m_fingerprintRegion;
};

class Y4S2SMPAdAdapter : public Y4S2SBannerAdapter, public Y4MRControllerDelegate {
public:
    using Y4S2SBannerAdapter::Y4S2SBannerAdapter;
    ~Y4S2SMPAdAdapter() override;

    std::shared_ptr<pf::View> getAdView() override;
    void cleanUp() override;
    const std::shared_ptr<pf::View>& view() const { return m_view; }
    const std::shared_ptr<Y4MRController>& mraidController() const { return m_mraidController; }

    // Y4S2SInterfaceDelegate
    void adDataReceived(const std::optional<std::string>& html) override;
    void adFailed() override;
    void finished() override;

    // Y4MRControllerDelegate
    void adDidLoad(Y4MRController&, const std::shared_ptr<pf::View>& adView) override;
    void adDidFailToLoad(Y4MRController&) override;
    void adDidClose(Y4MRController&) override;
    void appShouldSuspendForAd(Y4MRController&) override;
    void appShouldResumeFromAd(Y4MRController&) override;
    std::string adUnitId() override { return ""; }
    std::optional<nlohmann::json> adConfiguration() override { return std::nullopt; }
    std::shared_ptr<pf::ViewController> viewControllerForPresentingModalView() override;

protected:
    const char* templateFailureLine() const override { return "== Banner S2S == Failed to retrieve S2S template"; }

private:
    std::shared_ptr<pf::View> m_view;
    std::shared_ptr<Y4MRController> m_mraidController;
};
