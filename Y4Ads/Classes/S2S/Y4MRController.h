#pragma once
// Renders server-to-server MRAID ad HTML handed over directly: the ad's web view with the ads' media
// settings, the MRAID page script and command bridge over it, and a closable ad view around it. It
// tells the page a fixed set-up (no features, its placement, the default state, its sizes, ready)
// and reports to its delegate (not owned; the owner clears it before it goes). Clicks go to its
// destination agent. Main thread.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDParser.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXViewabilityTracker.h"
#include "Y4Ads/Classes/S2S/Y4AdDestinationDisplayAgent.h"
#include "Y4Ads/Classes/S2S/Y4MPWebView.h"

class Y4MRController;

class Y4MRControllerDelegate {
public:
    virtual ~Y4MRControllerDelegate() = default;
    virtual void adDidLoad(Y4MRController&, const std::shared_ptr<pf::View>& /*adView*/) {}
    virtual void adDidFailToLoad(Y4MRController&) {}
    virtual void adWillClose(Y4MRController&) {}
    virtual void adDidClose(Y4MRController&) {}
    virtual void appShouldSuspendForAd(Y4MRController&) {}
    virtual void appShouldResumeFromAd(Y4MRController&) {}
    virtual void rewardedVideoEnded(Y4MRController&) {}
    virtual std::string adUnitId() { return {}; }
    // The ad network's own configuration of the ad; S2S ads carry none.
    virtual std::optional<nlohmann::json> adConfiguration() { return std::nullopt; }
    virtual std::optional<std::string> location() { return std::nullopt; }
    virtual std::shared_ptr<pf::ViewController> viewControllerForPresentingModalView() { return nullptr; }
};

class Y4MRController : public pf::WebViewDelegate, public std::enable_shared_from_this<Y4MRController> {
public:
    enum PlacementType { kInline = 0, kInterstitial = 1 };
    enum CloseButtonType { kCloseButtonNone = 0, kCloseButtonTappableWithImage = 2 };

    static std::shared_ptr<Y4MRController> initWithAdViewFrameAdPlacementType(const pf::Rect& frame, int placementType);
    Y4MRController(const pf::Rect& frame, int placementType); // for std::make_shared
    ~Y4MRController() override;

    Y4MRControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4MRControllerDelegate* d) { m_delegate = d; }

    void loadAdWithContent(const std::string& html);
    void setFingerprintIndexType(int index, int type);
    void setAppstoreUrl(const std::string& url);
    // The older web view kind: the "uUWV" switch of the ad settings' "s2SC", or a system below 8.0.
    static bool shouldUseUIWebView();

    const std::shared_ptr<Y4AdDestinationDisplayAgent>& destinationDisplayAgent() const { return m_agent; }
    const std::shared_ptr<pf::View>& adView() const { return m_adView; }
    const std::shared_ptr<Y4MPWebView>& mraidWebView() const { return m_webView; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }
    void setCloseButtonType(int type);
    bool isLoading() const { return m_loading; }
    // While off, the ad's requests are ignored (the interstitial screen's transitions).
    void setRequestHandlingEnabled(bool enabled) { m_handleRequests = enabled; }
    bool isRequestHandlingEnabled() const { return m_handleRequests; }
    // The interstitial screen hands its presentation over once shown.
    void handlePresentation() { m_handleRequests = true; }

    // Closes the ad as its close control does.
    void close();

    // The ad's viewability as the page knows it; an inline ad can follow it itself from where its
    // view stands on the screen (off at creation).
    bool isViewable() const { return m_viewable; }
    void setIsViewable(bool viewable);
    void setTracksViewability(bool tracks);
    bool tracksViewability() const { return m_tracksViewability; }

    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                         pf::WebNavigationType type) override;
    void webViewDidFinishLoad(pf::WebView&) override;
    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error&) override;

private:
    void loadedAdSetUp();
    void command(const std::string& url);

    pf::Rect m_frame;
    int m_placementType;
    Y4MRControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<Y4AdDestinationDisplayAgent> m_agent;
    std::shared_ptr<Y4MPWebView> m_webView;
    std::shared_ptr<pf::View> m_adView;
    std::shared_ptr<pf::Button> m_closeButton;
    Y4QXMRAIDParser m_parser;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_handleRequests = true;
    bool m_viewable = false;
    bool m_tracksViewability = false;
    std::unique_ptr<Y4QXViewabilityTracker> m_viewabilityTracker;
    pf::Subscription m_closeButtonAction;
};
