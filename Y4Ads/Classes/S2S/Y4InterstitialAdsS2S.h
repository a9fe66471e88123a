#pragma once
// The server-to-server interstitial adapters. The interstitial controller makes one for an "s2s:"
// name that is not a clip: Y4InterstitialAdsS2S renders the template's ad HTML in the system's
// full-screen MRAID interstitial (the ad settings' "s2SC" "e" is "nexage"), Y4InterstitialAdsS2SMP in
// the engine's interstitial screen. Both fetch an "interstitial" template, run it behind a script
// bridge, and support stored ads (ready at once, rendered at display). The clip player also uses
// Y4InterstitialAdsS2SMP directly for playables. Owned by the controller's queue; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDInterstitial.h"
#include "Y4Ads/Classes/S2S/Y4MRAIDInterstitialViewController.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"
#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"

namespace pf {
class View;
}

// What the two adapters share: template, bridge, stored HTML, request and display.
class Y4InterstitialS2SAdapter : public Y4InterstitialAdsProviderBase,
                                 public Y4S2SInterfaceDelegate,
                                 public Y4S2STemplateDelegate {
public:
    ~Y4InterstitialS2SAdapter() override;

    // Always true: the outcome is told later.
    bool requestNewAd() override;
    bool displayAd() override;
    void cancelLoading();
    void setupS2STemplate(const std::optional<std::string>& s2sParams);
    virtual void prepareAdView(const std::string& html) = 0;
    virtual void showAd() = 0;
    static pf::Rect getInterstitialViewFrame();

    const std::shared_ptr<Y4S2SInterface>& s2sInterface() const { return m_s2sInterface; }
    const std::shared_ptr<Y4S2STemplate>& s2sTemplate() const { return m_s2sTemplate; }
    const std::optional<std::string>& storedData() const { return m_storedData; }

    // Y4S2STemplateDelegate
    void templateRetrieved(const std::optional<std::string>& page) override;
    void noTemplatesFound() override;
    // Y4S2SInterfaceDelegate
    void adDataReceived(const std::optional<std::string>& html) override;
    void adDataReceivedForStoring(const std::optional<std::string>& html) override;

protected:
    virtual void resetForRequest() {}
    std::shared_ptr<Y4InterstitialS2SAdapter> self() {
        return std::static_pointer_cast<Y4InterstitialS2SAdapter>(shared_from_this());
    }
    void dropBridge();
    void dropTemplate();

    std::shared_ptr<Y4S2SInterface> m_s2sInterface;
    std::shared_ptr<Y4S2STemplate> m_s2sTemplate;
    std::optional<std::string> m_storedData;
};

class Y4InterstitialAdsS2S : public Y4InterstitialS2SAdapter,
                             public Y4QXMRAIDInterstitialDelegate,
                             public Y4QXMRAIDServiceDelegate,
                             public Y4QXBrowserDelegate,
                             public pf::WebViewDelegate {
public:
    ~Y4InterstitialAdsS2S() override;

    bool isAdReady() override;
    void prepareAdView(const std::string& html) override;
    void showAd() override;
    void openBrowser(const std::string& url);
    const std::shared_ptr<Y4QXMRAIDInterstitial>& adView() const { return m_adView; }
    const std::shared_ptr<Y4QXBrowser>& browser() const { return m_browser; }

    void adFailed() override;

    void mraidInterstitialAdReady(Y4QXMRAIDInterstitial&) override;
    void mraidInterstitialAdFailed(Y4QXMRAIDInterstitial&) override;
    void mraidInterstitialWillShow(Y4QXMRAIDInterstitial&) override;
    void mraidInterstitialDidHide(Y4QXMRAIDInterstitial&) override;
    void mraidInterstitialNavigateWithURL(Y4QXMRAIDInterstitial&, const std::string& url) override;
    void mraidServiceCreateCalendarEventWithEventJSON(const std::string& json) override;
    void mraidServicePlayVideoWithUrlString(const std::string& url) override;
    void mraidServiceOpenBrowserWithUrlString(const std::string& url) override;
    void mraidServiceStorePictureWithUrlString(const std::string& url) override;
    void vandrelBrowserClosed(Y4QXBrowser&) override;
    void vandrelBrowserWillExitApp(Y4QXBrowser&) override;
    // pf::WebViewDelegate: a display web view that fails fails the ad.
    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error& error) override;

private:
    void browserDone(Y4QXBrowser& reporter, const std::string& line);
    static void releaseQXBrowser(const std::shared_ptr<Y4QXBrowser>& browser);
    void dropAdView();
    // The ad's browser and its own close both end one showing: the delegate hears of it once.
    void reportDismissedOnce();

    std::shared_ptr<Y4QXMRAIDInterstitial> m_adView;
    std::shared_ptr<Y4QXBrowser> m_browser;
    std::shared_ptr<pf::View> m_fingerprintRegion;
    bool m_dismissalReported = false;
};

class Y4InterstitialAdsS2SMP : public Y4InterstitialS2SAdapter, public Y4MRAIDInterstitialViewControllerDelegate {
public:
    ~Y4InterstitialAdsS2SMP() override;

    bool isAdReady() override;
    void prepareAdView(const std::string& html) override;
    void showAd() override;
    // True hides the screen's close button (and its control); false shows the tappable one.
    void toggleCloseButtonHidden(bool hidden);
    void addFingerprint(int index);
    bool isInterstitialReady() const { return m_isInterstitialReady; }
    const std::shared_ptr<Y4MRAIDInterstitialViewController>& mraidController() const { return m_mraidController; }
    const std::shared_ptr<pf::View>& fingerprintView() const { return m_fingerprintView; }

    void adDataReceivedForStoring(const std::optional<std::string>& html) override;
    void adFailed() override;
    void finished() override;

    void interstitialDidLoadAd(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidFailToLoadAd(Y4MRAIDInterstitialViewController&) override;
    void interstitialWillAppear(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidAppear(Y4MRAIDInterstitialViewController&) override;
    void interstitialWillDisappear(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidDisappear(Y4MRAIDInterstitialViewController&) override;
    void interstitialDidReceiveTapEvent(Y4MRAIDInterstitialViewController&) override;
    void interstitialWillLeaveApplication(Y4MRAIDInterstitialViewController&) override;
    std::string adUnitId() override { return ""; }

protected:
    void resetForRequest() override { m_isInterstitialReady = false; }

private:
    void dropScreen();
    // Logs the line, drops the screen once the current call (the screen's) has returned, then dismissed.
    void dropScreenAndDismiss(const char* line);

    bool m_isInterstitialReady = false;
    std::shared_ptr<pf::View> m_fingerprintView;
    std::shared_ptr<Y4MRAIDInterstitialViewController> m_mraidController;
};
